// The agent's lines in ~/.ssh/config as ssh itself reads them, and the private key files that
// ssh-keygen writes found, read and deleted in a home folder of the test's own.

#include "zelvik/agent/AgentSetup.h"

#include "tests/support/sshd/TestSshd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace zelvik::agent {
namespace {

namespace fs = std::filesystem;
using qv::test::TestSshd;

std::string readText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AgentSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qv-agent-home-XXXXXX";
        home = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(home); }

    std::string ssh() const { return home + "/.ssh"; }
    std::string config() const { return ssh() + "/config"; }
    void write(const std::string &path, const std::string &text) const
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // What ssh makes of the file for a host: its `identityagent` line, empty when none.
    std::string identityAgent() const
    {
        const std::string out = home + "/ssh-G.txt";
        EXPECT_EQ(TestSshd::runProgram({"/usr/bin/ssh", "-G", "-F", config(), "example.org"}, out), 0);
        std::istringstream lines(readText(out));
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("identityagent ")) {
                std::string value = line.substr(14);
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                return value;
            }
        return {};
    }
    int keygen(const std::vector<std::string> &args) const
    {
        std::vector<std::string> argv{"/usr/bin/ssh-keygen", "-q"};
        argv.insert(argv.end(), args.begin(), args.end());
        return TestSshd::runProgram(argv);
    }

    std::string home;
    const std::string socket = "/run/user/1000/quorvane agent/agent.sock";
};

TEST_F(AgentSetupTest, InstallPutsTheLinesFirstAndRemovalRestoresTheFileByteForByte)
{
    const std::string mine = "# my own settings\nIdentityAgent /tmp/other.sock\nHost build\n  User me\n  "
                             "SetEnv SSH_AUTH_SOCK=/x\n# no line break at the end";
    write(config(), mine);
    AgentSetup setup(home);
    auto info = setup.config(socket);
    EXPECT_TRUE(info.exists);
    EXPECT_FALSE(info.installed);
    EXPECT_FALSE(info.isLink);
    EXPECT_EQ(info.otherAgents, (std::vector<std::string>{"IdentityAgent /tmp/other.sock", "SetEnv SSH_AUTH_SOCK=/x"}));
    EXPECT_EQ(info.shellLine, "export SSH_AUTH_SOCK='" + socket + "'");

    const auto copy = setup.install(socket);
    ASSERT_TRUE(copy);
    EXPECT_EQ(readText(*copy), mine);
    EXPECT_EQ(readText(config()), info.lines + mine);
    // ssh takes the first value: ours, above the user's own.
    EXPECT_EQ(identityAgent(), socket);
    info = setup.config(socket);
    EXPECT_TRUE(info.installed);
    EXPECT_FALSE(info.outdated);
    EXPECT_EQ(info.otherAgents.size(), 2u);

    // Another socket: outdated until set up again, which replaces our lines and keeps the rest.
    const std::string moved = "/run/user/1000/elsewhere.sock";
    EXPECT_TRUE(setup.config(moved).outdated);
    ASSERT_TRUE(setup.install(moved));
    EXPECT_EQ(readText(config()), AgentSetup::blockFor(moved) + mine);
    EXPECT_FALSE(setup.config(moved).outdated);

    const auto removed = setup.remove();
    ASSERT_TRUE(removed);
    EXPECT_EQ(readText(*removed), AgentSetup::blockFor(moved) + mine);
    EXPECT_EQ(readText(config()), mine);
    EXPECT_FALSE(setup.config(moved).installed);
    EXPECT_THROW(setup.remove(), std::runtime_error); // nothing of ours left
}

TEST_F(AgentSetupTest, AMissingFileIsMadeAndALinkedOneIsLeftAlone)
{
    AgentSetup setup(home);
    EXPECT_FALSE(setup.config(socket).exists);
    EXPECT_FALSE(setup.install(socket)); // no copy: the file is new
    EXPECT_EQ(readText(config()), AgentSetup::blockFor(socket));
    struct stat st { };
    ASSERT_EQ(::stat(ssh().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(config().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string target = home + "/dotfiles/ssh_config";
    write(target, "Host *\n  User me\n");
    fs::remove(config());
    fs::create_symlink(target, config());
    const auto info = setup.config(socket);
    EXPECT_TRUE(info.isLink);
    EXPECT_THROW(setup.install(socket), std::runtime_error);
    EXPECT_THROW(setup.remove(), std::runtime_error);
    EXPECT_EQ(readText(target), "Host *\n  User me\n");
    EXPECT_TRUE(fs::is_symlink(config()));
}

TEST_F(AgentSetupTest, TheScanFindsThePrivateKeysSshKeygenWrites)
{
    fs::create_directories(ssh());
    // name, ssh-keygen arguments, what the .pub beside it becomes.
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string pub; // "keep", "remove" or "blank"
        bool encrypted;
        std::string description;
    };
    const std::vector<Case> cases{
        {"id_ed25519", {"-t", "ed25519", "-N", ""}, "keep", false, "ED25519 256"},
        {"id_pem", {"-t", "rsa", "-b", "2048", "-m", "PEM", "-N", ""}, "remove", false, "RSA 2048"},
        {"id_pkcs8", {"-t", "ecdsa", "-b", "384", "-m", "PKCS8", "-N", ""}, "blank", false, "ECDSA 384"},
        {"id_locked", {"-t", "ed25519", "-N", "phrase"}, "remove", true, "ED25519 256"},
        {"id_locked_pem", {"-t", "ecdsa", "-m", "PEM", "-N", "phrase"}, "remove", true, ""},
    };
    for (const Case &c : cases) {
        const std::string path = ssh() + "/" + c.name;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-C", c.name + "@test", "-f", path});
        ASSERT_EQ(keygen(args), 0) << c.name;
        if (c.pub == "remove") fs::remove(path + ".pub");
        if (c.pub == "blank") write(path + ".pub", "\n");
    }
    // A certificate beside one key, and files that hold no private key.
    ASSERT_EQ(keygen({"-t", "ed25519", "-N", "", "-f", ssh() + "/ca"}), 0);
    ASSERT_EQ(keygen({"-s", ssh() + "/ca", "-I", "cert", "-n", "me", ssh() + "/id_ed25519.pub"}), 0);
    fs::remove(ssh() + "/ca");
    write(ssh() + "/known_hosts", "example.org ssh-ed25519 AAAA\n");
    write(ssh() + "/notes.txt", "not a key\n");

    AgentSetup setup(home);
    const auto found = setup.scanKeys();
    std::map<std::string, wire::FoundSshKey> byName;
    for (const auto &key : found) byName[key.file] = key;
    ASSERT_EQ(byName.size(), cases.size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto &key = byName.at(c.name);
        EXPECT_EQ(key.path, ssh() + "/" + c.name);
        EXPECT_EQ(key.encrypted, c.encrypted);
        EXPECT_EQ(key.description.value_or(""), c.description);
        // The public key beside it, or the one the key tells without its passphrase.
        EXPECT_EQ(key.publicKey.has_value(), !c.description.empty());
        if (c.pub == "keep") {
            EXPECT_EQ(key.note, c.name + "@test");
        }
    }
    EXPECT_TRUE(byName.at("id_ed25519").field6); // its certificate
    const std::string pubLine = readText(ssh() + "/id_ed25519.pub");
    EXPECT_EQ(*byName.at("id_ed25519").publicKey, pubLine.substr(0, pubLine.rfind(' ')));

    // Reading: only plain files of ~/.ssh that hold a private key.
    const std::string key = ssh() + "/id_pem";
    EXPECT_EQ(setup.readKey(key), readText(key));
    EXPECT_THROW(setup.readKey(ssh() + "/notes.txt"), std::runtime_error);
    EXPECT_THROW(setup.readKey(home + "/elsewhere"), std::runtime_error);
    EXPECT_THROW(setup.readKey(ssh() + "/../.ssh/id_pem"), std::runtime_error);

    // Deleting: only when the file still holds the very key; its .pub stays.
    EXPECT_THROW(setup.deleteOriginal(key, "another key"), std::runtime_error);
    EXPECT_TRUE(fs::exists(key));
    setup.deleteOriginal(ssh() + "/id_ed25519", readText(ssh() + "/id_ed25519"));
    EXPECT_FALSE(fs::exists(ssh() + "/id_ed25519"));
    EXPECT_TRUE(fs::exists(ssh() + "/id_ed25519.pub"));
}

} // namespace
} // namespace zelvik::agent
