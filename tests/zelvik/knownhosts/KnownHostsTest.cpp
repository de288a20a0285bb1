// known_hosts lines as OpenSSH writes them (sshd(8), SSH_KNOWN_HOSTS FILE FORMAT), read by the
// core and imported through the real core library.
#include "zelvik/knownhosts/KnownHostsFile.h"

#include "tests/support/RealCore.h"

#include "core_api/wire/records/ToolsRecords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zelvik::knownhosts {
namespace {

const std::string kEd = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIJJS3J8AW1ll3+47sLA1MMRuFGRlGJ7gMgepMDW7NKZs";
const std::string kEdPrint = "SHA256:DBiv7HyCw58TMlxRpV6QAv0pDJ/6JYbpOQ2RY8hqMVk";
const std::string kEc = "ecdsa-sha2-nistp256 AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBAB9sh1aUhcWaj/"
                        "AmrE5RK0IjAUxQjwTdeZ9MXYGGmd94GMVV5kVboS6ZMcmtIdhLhTNsok4jB7u/upvIZf3QZM=";
const std::string kEcPrint = "SHA256:lrXZdmgqusohypax4KlesjlG5BjquvT7ErIODXqxM9s";
// ssh-keygen -H of "gamma.example <ed>" and "[gamma.example]:2222 <ec>".
const std::string kHashedGamma = "|1|ParP1Y2GcRnkLct//LzKAHYekSA=|SwpPtti4eokDf5XJ35guTSmKAAk=";
const std::string kHashedGamma2222 = "|1|93pl/+wzR173Fr41XQksnYdpq8c=|pIz885dRi0kMCRkxzqQgsNPbE80=";

KnownHostEntry ed(std::string host, uint16_t port = 22)
{
    return {std::move(host), port, "ssh-ed25519", kEdPrint, kEd};
}
KnownHostEntry ec(std::string host, uint16_t port = 22)
{
    return {std::move(host), port, "ecdsa-sha2-nistp256", kEcPrint, kEc};
}

struct LineCase {
    const char *what;
    std::string line;
    std::vector<KnownHostEntry> entries;
    uint32_t unresolved = 0;
    uint32_t marked = 0;
};

class KnownHostsLines : public testing::TestWithParam<LineCase> { };

TEST_P(KnownHostsLines, GiveTheirTrustedKeys)
{
    const LineCase &c = GetParam();
    const std::vector<HostPort> candidates{{"beta.example", 22}, {"gamma.example", 22}, {"gamma.example", 2222}};
    const KnownHostsRead read = readKnownHosts(c.line, candidates);
    EXPECT_EQ(read.entries, c.entries);
    EXPECT_EQ(read.unresolvedNames, c.unresolved);
    EXPECT_EQ(read.markedLines, c.marked);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KnownHostsLines,
    testing::Values(
        LineCase{"plain", "alpha.example " + kEd + " me@laptop", {ed("alpha.example")}},
        LineCase{
            "several names and an address", "alpha.example,192.0.2.7 " + kEd, {ed("alpha.example"), ed("192.0.2.7")}},
        LineCase{"a port", "[alpha.example]:2222 " + kEc, {ec("alpha.example", 2222)}},
        LineCase{"IPv6 with and without a port", "::1,[2001:db8::5]:2200 " + kEd, {ed("::1"), ed("2001:db8::5", 2200)}},
        LineCase{"hashed, matched", kHashedGamma + " " + kEd, {ed("gamma.example")}},
        LineCase{"hashed with a port, matched", kHashedGamma2222 + " " + kEc, {ec("gamma.example", 2222)}},
        LineCase{"hashed, matching no known name",
                 "|1|AAAAAAAAAAAAAAAAAAAAAAAAAAA=|AAAAAAAAAAAAAAAAAAAAAAAAAAA= " + kEd,
                 {},
                 1},
        LineCase{"negated and wildcard patterns name no host",
                 "*.example,!bad.example,delta.example " + kEd,
                 {ed("delta.example")}},
        LineCase{"a comment and blank lines", "# a comment\n\n   \n\t# indented comment\n", {}},
        LineCase{"revoked is never trusted", "@revoked alpha.example " + kEd, {}, 0, 1},
        LineCase{"a certificate authority is not a host key", "@cert-authority *.example " + kEc, {}, 0, 1},
        LineCase{"Windows line ends", "alpha.example " + kEd + "\r\n", {ed("alpha.example")}},
        LineCase{"one key under two lines counts once",
                 "alpha.example " + kEd + "\nalpha.example " + kEd,
                 {ed("alpha.example")}}),
    [](const testing::TestParamInfo<LineCase> &info) { return "case" + std::to_string(info.index); });

struct BadCase {
    std::string text;
    std::string error;
};

TEST(KnownHostsBadLines, FailWithTheLineAndWhatIsWrong)
{
    const std::vector<BadCase> cases{
        {"alpha.example ssh-ed25519", "line 1: expected host names, a key type and a key"},
        {"# fine\nalpha.example ssh-foo AAAA", "line 2: unknown key type ssh-foo"},
        {"alpha.example ssh-ed25519 not*base64", "line 1: the key is not a valid ssh-ed25519 key"},
        {"alpha.example ssh-rsa " + kEd.substr(12), "line 1: the key is not a valid ssh-rsa key"},
        {"[alpha.example]:99999 " + kEd, "line 1: the host name [alpha.example]:99999 does not read"},
        {"alpha.example:22 " + kEd, "line 1: the host name alpha.example:22 does not read"},
        {"|1|short|hash " + kEd, "line 1: a hashed host name that does not read"},
        {"alpha.example,," + kEd, "line 1: expected host names, a key type and a key"},
        {"a,,b " + kEd, "line 1: an empty host name"},
        {"@trusted alpha.example " + kEd, "line 1: unknown marker @trusted"},
        {std::string("al\x01pha ") + kEd, "line 1: the host name alpha does not read"},
        // Names the vault would show: a right-to-left override, a C1 control, bytes that are not
        // UTF-8.
        {"ab\xe2\x80\xaelpmaxe.com " + kEd, "line 1: the host name ablpmaxe.com does not read"},
        {"x\xc2\x9b"
         "31m.example " +
             kEd,
         "line 1: the host name x31m.example does not read"},
        {"10.0.0\xb8.1 " + kEd, "line 1: the host name 10.0.0\xef\xbf\xbd.1 does not read"},
        // What the file says is quoted without bidi controls, and bytes that are not UTF-8 show
        // as replacement characters.
        {"@\xe2\x80\xae"
         "evil alpha.example " +
             kEd,
         "line 1: unknown marker @evil"},
        {"alpha.example ssh-\xfa AAAA", "line 1: unknown key type ssh-\xef\xbf\xbd"},
    };
    for (const BadCase &c : cases) {
        try {
            readKnownHosts(c.text);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const KnownHostsError &e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.text;
        }
    }
}

TEST(KnownHostsHashing, MatchesWhatSshKeygenWrote)
{
    EXPECT_TRUE(hashedNameMatches(kHashedGamma, "gamma.example"));
    EXPECT_FALSE(hashedNameMatches(kHashedGamma, "gamma.exampl"));
    EXPECT_TRUE(hashedNameMatches(kHashedGamma2222, "[gamma.example]:2222"));
    EXPECT_FALSE(hashedNameMatches(kHashedGamma2222, "gamma.example"));
    EXPECT_FALSE(hashedNameMatches("|2|x|y", "gamma.example"));
    const std::string salt(20, '\x42');
    EXPECT_TRUE(hashedNameMatches(hashName("host.example", salt), "host.example"));
    // RFC 2202 test case 2 (key "Jefe"), the salt standing for the key.
    EXPECT_EQ(hashName("what do ya want for nothing?", "Jefe"), "|1|SmVmZQ==|7/zfauXrL6LSdBbV8YTfnCWafHk=");
}

TEST(KnownHostsConfig, NamesTheHostsHashedNamesAreTriedAgainst)
{
    const auto hosts = configuredHosts("Host gamma *.wild !neg\n  HostName gamma.example\n  Port 2222\n"
                                       "Host beta\nHostname=beta.example\nMatch all\n  HostName %h.x\n");
    const std::vector<HostPort> expected{{"gamma", 2222},       {"gamma", 22}, {"gamma.example", 2222},
                                         {"gamma.example", 22}, {"beta", 22},  {"beta.example", 22}};
    EXPECT_EQ(hosts, expected);
}

// --- through the real core library ---------------------------------------------------------------

class ImportThroughTheCore : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qv::test::RealCore::instance().loaded()) << qv::test::RealCore::instance().loadError();
        char pattern[] = "/tmp/qv-knownhosts.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Calls tools.importKnownHosts: the first byte of the reply is its action.
    std::vector<uint8_t> import(const std::optional<std::string> &path)
    {
        wire::Writer args;
        wire::encode(args, path);
        auto &core = qv::test::RealCore::instance();
        const auto reply = core.next(core.callAsync(157, args));
        return reply.value_or(std::vector<uint8_t>{});
    }
    void write(const std::string &name, const std::string &text)
    {
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    std::filesystem::path folder;
};

TEST_F(ImportThroughTheCore, ReadsAFileOfEveryKindOfLine)
{
    write("config", "Host gamma\n  HostName gamma.example\n  Port 2222\n");
    write("known_hosts",
          "# made by ssh\nalpha.example,192.0.2.7 " + kEd + "\n[alpha.example]:2222 " + kEc + "\n" + kHashedGamma +
              " " + kEd + "\n" + kHashedGamma2222 + " " + kEc + "\n@revoked beta.example " + kEd +
              "\n@cert-authority *.example " + kEc + "\n");
    const auto reply = import((folder / "known_hosts").string());
    ASSERT_FALSE(reply.empty());
    ASSERT_EQ(reply[0], uint8_t(wire::ReplyAction::Success));
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    wire::KnownHostsResult result;
    wire::decode(reader, result);
    ASSERT_TRUE(reader.ok()) << reader.error();
    std::vector<std::pair<std::string, uint16_t>> hosts;
    for (const auto &h : result.hosts) hosts.emplace_back(h.host, h.port);
    const std::vector<std::pair<std::string, uint16_t>> expected{{"alpha.example", 22},
                                                                 {"192.0.2.7", 22},
                                                                 {"alpha.example", 2222},
                                                                 {"gamma.example", 22},
                                                                 {"gamma.example", 2222}};
    EXPECT_EQ(hosts, expected);
    EXPECT_EQ(result.hosts[0].fingerprint, kEdPrint);
    EXPECT_EQ(result.hosts[2].openssh, kEc);
    EXPECT_EQ(result.field1, 4u) << "lines with a trusted key";
    EXPECT_EQ(result.field3, 2u) << "revoked and certificate-authority lines";
    for (const auto &h : result.hosts) EXPECT_NE(h.host, "beta.example") << "a revoked key is never trusted";
}

TEST_F(ImportThroughTheCore, ABadLineOrAMissingFileFailsWithItsText)
{
    write("known_hosts", "alpha.example " + kEd + "\nalpha.example ssh-ed25519\n");
    auto reply = import((folder / "known_hosts").string());
    ASSERT_FALSE(reply.empty());
    ASSERT_EQ(reply[0], uint8_t(wire::ReplyAction::Error));
    {
        wire::Reader reader(reply.data() + 1, reply.size() - 1);
        EXPECT_NE(reader.string().find("line 2: expected host names, a key type and a key"), std::string::npos);
    }
    reply = import((folder / "absent").string());
    ASSERT_FALSE(reply.empty());
    ASSERT_EQ(reply[0], uint8_t(wire::ReplyAction::Error));
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    EXPECT_EQ(reader.string(), "there is no file " + (folder / "absent").string());
}

TEST_F(ImportThroughTheCore, WithoutAPathReadsTheUsersOwnFile)
{
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ASSERT_FALSE(home.empty());
    std::filesystem::create_directories(std::filesystem::path(home) / ".ssh");
    std::ofstream(std::filesystem::path(home) / ".ssh" / "known_hosts") << "omega.example " << kEd << "\n";
    const auto reply = import(std::nullopt);
    ASSERT_FALSE(reply.empty());
    ASSERT_EQ(reply[0], uint8_t(wire::ReplyAction::Success));
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    wire::KnownHostsResult result;
    wire::decode(reader, result);
    ASSERT_EQ(result.hosts.size(), 1u);
    EXPECT_EQ(result.hosts[0].host, "omega.example");
    std::filesystem::remove(std::filesystem::path(home) / ".ssh" / "known_hosts");
}

} // namespace
} // namespace zelvik::knownhosts
