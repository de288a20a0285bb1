// OpenSSH client configurations read by our reader, checked against what the system's own client
// makes of the same file (`ssh -G -F file host`, which prints the options it would use and
// connects to nothing).
#include "zelvik/imports/SshConfig.h"
#include "zelvik/imports/ImportText.h"

#include "tests/zelvik/imports/ImportFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

namespace zelvik::imports {
namespace {

using Options = std::map<std::string, std::vector<std::string>>;

std::string replaced(std::string text, const std::string &what, const std::string &with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The options `ssh -G` prints for `alias`, those an import keeps. The test's own HOME and -F keep
// the machine user's configuration out.
Options sshG(const std::filesystem::path &config, const std::string &alias)
{
    const std::string command = "ssh -G -F '" + config.string() + "' '" + alias + "' </dev/null 2>/dev/null";
    FILE *pipe = ::popen(command.c_str(), "r");
    Options out;
    if (!pipe) return out;
    std::string text;
    char buffer[4096];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    ::pclose(pipe);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string key = line.substr(0, space);
        static const std::set<std::string> kept{"hostname",     "user",         "port",          "forwardagent",
                                                "proxyjump",    "localforward", "remoteforward", "dynamicforward",
                                                "identityfile", "gatewayports"};
        if (kept.count(key)) out[key].push_back(line.substr(space + 1));
    }
    // ssh prints an address of every interface as written ("*" or nothing); the import calls it
    // 0.0.0.0, and makes GatewayPorts' all interfaces explicit the same way.
    const bool gateway = out["gatewayports"] == std::vector<std::string>{"yes"};
    out.erase("gatewayports");
    for (const char *key : {"localforward", "remoteforward", "dynamicforward"})
        for (std::string &f : out[key]) {
            f = replaced(replaced(f, "[*]:", "[0.0.0.0]:"), "[]:", "[0.0.0.0]:");
            if (gateway && f[0] != '[' && std::string(key) != "remoteforward") f = "[0.0.0.0]:" + f;
        }
    for (auto it = out.begin(); it != out.end();) it = it->second.empty() ? out.erase(it) : std::next(it);
    std::transform(out["hostname"][0].begin(), out["hostname"][0].end(), out["hostname"][0].begin(), ::tolower);
    return out;
}

// The same options as ssh prints them, from the imported host.
Options printed(const wire::ImportedHost &host, const std::string &localUser, bool withIdentityFiles)
{
    Options out;
    std::string name = host.address;
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    out["hostname"] = {name};
    out["user"] = {host.username.value_or(localUser)};
    out["port"] = {std::to_string(host.port.value_or(22))};
    out["forwardagent"] = {host.forwardAgent ? "yes" : "no"};
    std::string jumps;
    for (const auto &j : host.jumps) {
        if (!jumps.empty()) jumps += ',';
        if (j.username) jumps += *j.username + "@";
        jumps += j.port && j.host.find(':') != std::string::npos ? "[" + j.host + "]" : j.host;
        if (j.port) jumps += ":" + std::to_string(*j.port);
    }
    if (!jumps.empty()) out["proxyjump"] = {jumps};
    for (const auto &f : host.forwards) {
        std::string text = f.bindAddress ? "[" + *f.bindAddress + "]:" + std::to_string(f.bindPort)
                                         : std::to_string(f.bindPort);
        if (f.kind != "dynamic")
            text += " [" + f.destinationHost.value_or("") + "]:" + std::to_string(*f.destinationPort);
        out[f.kind + "forward"].push_back(text);
    }
    if (withIdentityFiles)
        for (const auto &file : host.identityFiles) out["identityfile"].push_back(file);
    return out;
}

struct OracleCase {
    const char *what;
    std::string config; // $DIR stands for the test's folder, $ME for the local user
    std::map<std::string, std::string> moreFiles;
    std::vector<std::string> aliases;
};

class ConfigAgainstSsh : public testing::TestWithParam<OracleCase> { };

TEST_P(ConfigAgainstSsh, ResolvesEveryHostAsSshDoes)
{
    const OracleCase &c = GetParam();
    qv::test::ImportFolder folder;
    const std::string dir = folder.path().string();
    const ConfigContext context = ConfigContext::ofThisProcess();
    for (const auto &[name, text] : c.moreFiles) folder.write(name, replaced(text, "$DIR", dir));
    const auto file = folder.write("config", replaced(replaced(c.config, "$DIR", dir), "$ME", context.localUser));
    SshConfig config = SshConfig::read(file, context);
    ASSERT_EQ(config.aliases(), c.aliases);
    for (const std::string &alias : c.aliases) {
        const wire::ImportedHost host = config.resolve(alias);
        const Options expected = sshG(file, alias);
        ASSERT_FALSE(expected.empty()) << "ssh -G gave nothing for " << alias;
        Options ours = printed(host, context.localUser, !host.identityFiles.empty());
        Options theirs = expected;
        if (host.identityFiles.empty()) theirs.erase("identityfile"); // ssh lists its default keys
        EXPECT_EQ(ours, theirs) << c.what << ", host " << alias;
        EXPECT_EQ(host.label, alias);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigAgainstSsh,
    testing::Values(OracleCase{"defaults of Host * and the first value winning",
                               "Host web\n  HostName web.example\n  Port 2201\n  IdentityFile /keys/web\n"
                               "Host *.example web\n  Port 2202\n  User fromstar\n  IdentityFile /keys/star\n"
                               "Host *\n  User everyone\n  ForwardAgent yes\n  Port 2203\n"
                               "Host plain\n",
                               {},
                               {"web", "plain"}},
                    OracleCase{"negated patterns and ? wildcards",
                               "Host *.prod !bastion.prod\n  User ops\n  ProxyJump bastion.prod\n"
                               "Host bastion.prod db?.prod\n  Port 2222\n"
                               "Host db1.prod Db2.Prod\n  User dbadmin\n"
                               "Host !db1.prod *\n  ForwardAgent yes\n",
                               {},
                               {"bastion.prod", "db1.prod", "Db2.Prod"}},
                    OracleCase{
                        "Include with globs, nested, and inside a Host block",
                        "Include $DIR/conf.d/*.conf\n"
                        "Host gamma\n  Include $DIR/gamma.inc\n  User aftergamma\n"
                        "Host *\n  User last\n",
                        {{"conf.d/10-alpha.conf", "Host alpha\n  HostName alpha.example\n  Include $DIR/port.inc\n"},
                         {"conf.d/20-beta.conf", "Host beta\n  User bee\nHost alpha\n  User first-alpha\n"},
                         {"conf.d/notes.txt", "Host never\n"},
                         {"port.inc", "Port 2022\n"},
                         {"gamma.inc", "HostName gamma.example\nHost other\n  Port 1\n"}},
                        {"alpha", "beta", "gamma", "other"}},
                    OracleCase{"Match blocks by host, original host, user and negation",
                               "Host web\n  HostName %h.example\n"
                               "Match host *.example user alice\n  Port 2300\n"
                               "Match originalhost web\n  User alice\n"
                               "Match user alice\n  ForwardAgent yes\n"
                               "Match !host *.example\n  Port 2400\n"
                               "Match host web.example\n  IdentityFile /keys/matched\n"
                               "Match all\n  Port 2500\n"
                               "Host db\n  HostName db.internal\n",
                               {},
                               {"web", "db"}},
                    OracleCase{"ProxyJump chains, none, and ProxyCommand coming first",
                               "Host chain\n  ProxyJump u1@j1:2201,j2,ssh://u3@j3:2203\n"
                               "Host direct\n  ProxyJump none\nHost direct late\n  ProxyJump never\n"
                               "Host commanded\n  ProxyCommand nc %h %p\n  ProxyJump ignored\n"
                               "Host v6\n  ProxyJump admin@[2001:db8::7]:2222\n",
                               {},
                               {"chain", "direct", "late", "commanded", "v6"}},
                    OracleCase{"forwards on every interface, the loopback and IPv6",
                               "Host fw\n  LocalForward 0.0.0.0:8080 web:80\n  LocalForward 127.0.0.1:8081 web:81\n"
                               "  LocalForward [::1]:8082 [2001:db8::1]:82\n  LocalForward 8083 localhost:83\n"
                               "  LocalForward *:8084 web:84\n  RemoteForward 9000 localhost:9000\n"
                               "  RemoteForward 0.0.0.0:9001 localhost:22\n  DynamicForward 1080\n"
                               "  DynamicForward 127.0.0.1:1081\n"
                               "Host gw\n  GatewayPorts yes\n  LocalForward 8090 web:90\n  DynamicForward 1090\n"
                               "  RemoteForward 9090 web:90\n"
                               "Host cleared\n  LocalForward 8100 web:100\n  ClearAllForwardings yes\n",
                               {},
                               {"fw", "gw", "cleared"}},
                    OracleCase{"options before any Host, Include inside Match, the local user and the case of names",
                               "Port 2001\n"
                               "Match originalhost inc* !host *.skip\n  Include $DIR/match.inc\n"
                               "Match localuser $ME host mixed.example\n  User local-matched\n"
                               "Match user $ME\n  ForwardAgent yes\n"
                               "Host Mixed\n  HostName Mixed.Example\n"
                               "Host inc1 inc2 inc1\n  User incuser\n"
                               "Host inc2\n  HostName inc2.skip\n"
                               "Match originalhost mixed all\n  IdentityFile /keys/lower\n",
                               {{"match.inc", "User from-include\nLocalForward 7000 inner:70\n"}},
                               {"Mixed", "inc1", "inc2"}},
                    OracleCase{"the same forward and key named by two blocks",
                               "Host web\n  LocalForward 8080 h:80\n  IdentityFile /keys/a\n  DynamicForward 1080\n"
                               "Host *\n  LocalForward 8080 h:80\n  IdentityFile /keys/a\n  IdentityFile /keys/b\n"
                               "  DynamicForward 1080\n  LocalForward 8080 h:81\n",
                               {},
                               {"web"}},
                    OracleCase{"keywords in any case, = and quotes",
                               "HOST \"quoted\"\n  hostname=quoted.example\n  PORT = 2600\n  user \"sp ace\"\n"
                               "# a comment\n\n  ForwardAgent no # trailing comment\n",
                               {},
                               {"quoted"}}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

class ConfigReader : public testing::Test {
protected:
    qv::test::ImportFolder folder;
    ConfigContext context{folder.path().string(), "tester", "laptop.lan", "1000"};
    wire::ImportResult import(const std::string &text)
    {
        return importSshConfig(folder.write(".ssh/config", replaced(text, "$DIR", folder.path().string())), context);
    }
};

TEST_F(ConfigReader, RunsNoCommandAndNotesEachLineThatNeedsOne)
{
    const auto result = import("Host *\n  ProxyCommand touch $DIR/ran-proxy\n"
                               "Host a b\n  LocalCommand touch $DIR/ran-local\n  PermitLocalCommand yes\n"
                               "  KnownHostsCommand touch $DIR/ran-known\n"
                               "Match exec \"touch $DIR/ran-exec\"\n  User fromexec\n"
                               "Match !exec \"touch $DIR/ran-exec2\" host a\n  Port 2\n");
    for (const char *file : {"ran-proxy", "ran-local", "ran-known", "ran-exec", "ran-exec2"})
        EXPECT_FALSE(std::filesystem::exists(folder.path() / file)) << file;
    ASSERT_EQ(result.hosts.size(), 2u);
    for (const auto &h : result.hosts) {
        EXPECT_FALSE(h.username) << "a Match exec block is never entered";
        EXPECT_FALSE(h.port);
        EXPECT_TRUE(h.jumps.empty());
    }
    const std::vector<std::string> notes{
        "config:2: ProxyCommand is never run; the host is imported without it",
        "config:4: LocalCommand is never run; skipped",
        "config:6: KnownHostsCommand is never run; skipped",
        "config:7: Match exec is never run; the block is skipped",
        "config:9: Match exec is never run; the block is skipped",
    };
    EXPECT_EQ(result.notes, notes);
}

TEST_F(ConfigReader, ExpandsTokensHomeAndVariablesInKeyPaths)
{
    ::setenv("QV_IMPORT_KEYS", "/vault", 1);
    const auto result = import("Host web\n  HostName web.example\n  User alice\n  Port 2222\n"
                               "  IdentityFile ~/.ssh/id_%h_%r\n  IdentityFile %d/%u/%p/%n/%l/%L/%i/100%%\n"
                               "  IdentityFile ${QV_IMPORT_KEYS}/web\n  IdentityFile none\n");
    ASSERT_EQ(result.hosts.size(), 1u);
    const std::string home = folder.path().string();
    const std::vector<std::string> files{home + "/.ssh/id_web.example_alice",
                                         home + "/tester/2222/web/laptop.lan/laptop/1000/100%", "/vault/web"};
    EXPECT_EQ(result.hosts[0].identityFiles, files);
}

TEST_F(ConfigReader, FindsIncludesByTildeAndBesideTheUsersConfig)
{
    folder.write(".ssh/config.d/work.conf", "Host work\n  HostName work.example\n");
    folder.write(".ssh/extra.conf", "\xEF\xBB\xBFHost extra\r\n  User x\r\n");
    const auto result = import("Include config.d/*\nInclude ~/.ssh/extra.conf\nInclude missing/*.conf\n");
    ASSERT_EQ(result.hosts.size(), 2u);
    EXPECT_EQ(result.hosts[0].address, "work.example");
    EXPECT_EQ(result.hosts[1].username, "x");
    EXPECT_TRUE(result.notes.empty()) << "an Include that matches nothing is no fault";
}

TEST_F(ConfigReader, RefusesAMissingFileAndAnIncludeLoopWhole)
{
    EXPECT_THROW(importSshConfig(folder.path() / "absent", context), ImportError);
    try {
        import("Host a\nInclude $DIR/.ssh/config\n");
        FAIL() << "an Include loop must fail";
    } catch (const ImportError &e) {
        EXPECT_NE(std::string(e.what()).find("more than 16"), std::string::npos) << e.what();
    }
    // No loop, but each level includes both files of the next: 2^13 reads at the bottom.
    for (int level = 0; level < 13; ++level)
        for (const char *side : {"a", "b"})
            folder.write("l" + std::to_string(level) + side + ".conf",
                         "Include " + folder.path().string() + "/l" + std::to_string(level + 1) + "?.conf\n");
    try {
        import("Include $DIR/l0?.conf\n");
        FAIL() << "includes that multiply must stop";
    } catch (const ImportError &e) {
        EXPECT_NE(std::string(e.what()).find("more than 4096 files"), std::string::npos) << e.what();
    }
}

TEST_F(ConfigReader, KeepsRisksVisibleAndSkipsWhatItCannotTake)
{
    const auto result = import("Host risky\n  ForwardAgent /run/agent.sock\n  LocalForward :8080 web:80\n"
                               "  RemoteForward 9000\n  LocalForward /tmp/sock web:80\n  Port http\n"
                               "  DynamicForward 0.0.0.0:1080\n  ProxyJump a@b:c\n"
                               "Host \xE2\x80\xAEgnp.exe\n  HostName evil\x1b[31m.example\n");
    ASSERT_EQ(result.hosts.size(), 2u);
    const auto &h = result.hosts[0];
    EXPECT_TRUE(h.forwardAgent);
    ASSERT_EQ(h.forwards.size(), 2u);
    EXPECT_EQ(h.forwards[0].kind, "dynamic");
    EXPECT_EQ(h.forwards[0].bindAddress, "0.0.0.0");
    EXPECT_EQ(h.forwards[1].bindAddress, "0.0.0.0") << "an empty address listens on every interface";
    EXPECT_FALSE(h.port);
    EXPECT_TRUE(h.jumps.empty());
    ASSERT_EQ(result.notes.size(), 4u);
    EXPECT_EQ(result.notes[0], "config:6: Port http is not a number from 1 to 65535; skipped");
    EXPECT_EQ(result.notes[1].rfind("config:8: ProxyJump", 0), 0u);
    EXPECT_EQ(result.notes[2].rfind("config:5: LocalForward", 0), 0u);
    EXPECT_EQ(result.notes[3].rfind("config:4: RemoteForward without a destination", 0), 0u);
    EXPECT_EQ(result.hosts[1].label, "gnp.exe") << "bidirectional controls are removed";
    EXPECT_EQ(result.hosts[1].address, "evil[31m.example");
}

TEST_F(ConfigReader, EntersNoMatchBlockItCannotJudge)
{
    const auto result = import("Match final\n  Port 1\nMatch canonical host a\n  Port 2\n"
                               "Match localnetwork 192.0.2.0/24\n  Port 3\nMatch host\n  Port 4\n"
                               "Match address 10.0.0.1\n  Port 5\nMatch\n  Port 6\nHost a\n");
    ASSERT_EQ(result.hosts.size(), 1u);
    EXPECT_FALSE(result.hosts[0].port);
    const std::vector<std::string> notes{
        "config:1: Match final is not imported; the block is skipped",
        "config:3: Match canonical is not imported; the block is skipped",
        "config:5: Match localnetwork depends on the network; the block is skipped",
        "config:7: Match host without a value; the block is skipped",
        "config:9: Match address is not understood; the block is skipped",
        "config:11: Match without criteria; the block is skipped",
    };
    EXPECT_EQ(result.notes, notes);
}

TEST_F(ConfigReader, TakesJumpHostsByAddressAsWritten)
{
    const auto result = import("Host six\n  ProxyJump [2001:db8::9],ops@[2001:db8::a]:2200,alias\n");
    ASSERT_EQ(result.hosts.size(), 1u);
    const auto &jumps = result.hosts[0].jumps;
    ASSERT_EQ(jumps.size(), 3u);
    EXPECT_EQ(jumps[0].host, "2001:db8::9");
    EXPECT_FALSE(jumps[0].port);
    EXPECT_EQ(jumps[1].username, "ops");
    EXPECT_EQ(jumps[1].host, "2001:db8::a");
    EXPECT_EQ(jumps[1].port, 2200);
    EXPECT_EQ(jumps[2].host, "alias") << "a jump is found among the imported hosts by its label";
    EXPECT_TRUE(result.notes.empty());
}

// A forward's two ends and a jump host as ssh_config writes them: host:port, [v6]:port, the
// host/port form, brackets around any name, an empty address; and what is no host and port.
TEST_F(ConfigReader, ReadsEachFormOfAHostAndPort)
{
    struct Case {
        const char *listen, *target;
        const char *forward; // "address port host port", or empty when refused
    };
    const std::vector<Case> cases{
        {"8080", "web:80", "- 8080 web 80"},
        {"127.0.0.1:8080", "web/80", "127.0.0.1 8080 web 80"},
        {"[::1]:8080", "[2001:db8::1]:80", "::1 8080 2001:db8::1 80"},
        {"::1/8080", "2001:db8::1/80", "::1 8080 2001:db8::1 80"},
        {"[::1]/8080", "[web]:80", "::1 8080 web 80"},
        {":8080", "[fe80::1%eth0]:80", "0.0.0.0 8080 fe80::1%eth0 80"},
        {"*:8080", "localhost:65535", "0.0.0.0 8080 localhost 65535"},
        {"8080", "web", ""},
        {"8080", "2001:db8::1", ""},
        {"8080", "[2001:db8::1]", ""},
        {"8080", "2001:db8::1:80", ""},
        {"8080", "web:0", ""},
        {"8080", "web:65536", ""},
        {"8080", "[web:80", ""},
        {"8080", ":80", ""},
        {"web:x", "web:80", ""},
        {"[2001:db8::1]:", "web:80", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.listen) + " " + c.target);
        const auto result = import(std::string("Host f\n  LocalForward ") + c.listen + " " + c.target + "\n");
        ASSERT_EQ(result.hosts.size(), 1u);
        const auto &forwards = result.hosts[0].forwards;
        if (!*c.forward) {
            EXPECT_TRUE(forwards.empty());
            EXPECT_EQ(result.notes.size(), 1u);
            continue;
        }
        ASSERT_EQ(forwards.size(), 1u);
        const auto &f = forwards[0];
        EXPECT_EQ(f.bindAddress.value_or("-") + " " + std::to_string(f.bindPort) + " " +
                      f.destinationHost.value_or("-") + " " + std::to_string(f.destinationPort.value_or(0)),
                  c.forward);
    }

    const std::vector<std::pair<const char *, const char *>> jumps{
        {"j1", "j1 -"},
        {"j1:2201", "j1 2201"},
        {"[2001:db8::9]:2200", "2001:db8::9 2200"},
        {"[2001:db8::9]", "2001:db8::9 -"},
        {"2001:db8::9", "2001:db8::9 -"},
        {"[alias]:22", "alias 22"},
        {"j1:", ""},
        {"j1:http", ""},
        {"j1/22", ""},
        {"[j1", ""},
    };
    for (const auto &[jump, expected] : jumps) {
        SCOPED_TRACE(jump);
        const auto result = import(std::string("Host j\n  ProxyJump ") + jump + "\n");
        ASSERT_EQ(result.hosts.size(), 1u);
        const auto &hops = result.hosts[0].jumps;
        if (!*expected) {
            EXPECT_TRUE(hops.empty());
            EXPECT_EQ(result.notes.size(), 1u);
            continue;
        }
        ASSERT_EQ(hops.size(), 1u);
        EXPECT_EQ(hops[0].host + " " + (hops[0].port ? std::to_string(*hops[0].port) : "-"), expected);
    }
}

} // namespace
} // namespace zelvik::imports
