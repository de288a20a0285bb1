// A forwarded agent through the real libzelvik.so, against the test sshd: programs on the server
// see the offered key, a signature is made only after the app allows it on the agent-request
// stream, a denial fails the program, and while the app is locked nothing is listed or signed and
// nobody is asked.

#include "tests/support/RealCore.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/records/ProtocolsRecords.h"
#include "core_api/wire/records/TerminalRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using qv::test::RealCore;
using qv::test::TestSshd;
namespace fs = std::filesystem;

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template<class... Args> RealCore::Message callCore(int32_t id, const Args &...args)
{
    wire::Writer w;
    (wire::encode(w, args), ...);
    return RealCore::instance().next(RealCore::instance().callAsync(id, w)).value_or(RealCore::Message{});
}

class AgentForwardingThroughTheCore : public testing::Test {
protected:
    void SetUp() override
    {
        RealCore &core = RealCore::instance();
        ASSERT_TRUE(core.loaded()) << core.loadError();
        TestSshd::Options options;
        options.passwordUser = false;
        _sshd = std::make_unique<TestSshd>(options);
        _sshd->start();
        _work = fs::path(_sshd->folder()) / "agent-work";
        fs::create_directories(_work);
        std::ofstream(_work / "key.pub") << _sshd->userPublicKey() << "\n";
        std::ofstream(_work / "data") << "sign me\n";

        if (_requests == 0) {
            wire::Writer none;
            int64_t setup = 0;
            _requests = core.openStream(40, none, setup);
            ASSERT_EQ(core.next(setup).value_or(RealCore::Message{1}).at(0), uint8_t(wire::ReplyAction::Success));
        }
    }

    // Opens an SSH session through the core that forwards an agent with these options.
    void openSession(wire::AgentOptions agent)
    {
        RealCore &core = RealCore::instance();
        wire::SshOpenOptions open;
        open.hop.address = _sshd->address();
        open.hop.port = _sshd->port();
        open.hop.username = _sshd->userName();
        open.hop.auths = {wire::SshAuthKey{_sshd->userPrivateKey(), std::nullopt}};
        open.cols = 120;
        open.rows = 30;
        open.agent = std::move(agent);
        wire::Writer args;
        wire::encode(args, _id);
        wire::encode(args, open);
        int64_t setup = 0;
        _events = core.openStream(180, args, setup);
        ASSERT_EQ(core.next(setup).value_or(RealCore::Message{1}).at(0), uint8_t(wire::ReplyAction::Success));
        ASSERT_TRUE(untilAfterEvents([&] { return _connected; }));
    }

    wire::AgentOptions askingAgent() const
    {
        return {{wire::AgentKeyItem{"Deploy key", _sshd->userPrivateKey(), std::nullopt}}, true, "build-server"};
    }

    void TearDown() override
    {
        callCore(42, false);
        callCore(322, _id);
    }

    void type(const std::string &text)
    {
        wire::Writer args;
        wire::encode(args, _id);
        wire::encode(args, std::vector<uint8_t>(text.begin(), text.end()));
        RealCore::instance().callSync(354, args);
    }

    // Runs a line in the remote shell; its exit status lands in a file of its own.
    void run(const std::string &name, const std::string &line)
    {
        type("cd '" + _work.string() + "' && { " + line + " ; echo $? > " + name + ".status; }; echo ran-" + name +
             "\r");
    }
    std::optional<int> status(const std::string &name)
    {
        const std::string text = readFile(_work / (name + ".status"));
        if (text.empty() || text.back() != '\n') return std::nullopt;
        return std::stoi(text);
    }

    // Checks after every event of the session until `check` holds; false when it goes quiet.
    template<class Check> bool untilAfterEvents(Check check)
    {
        for (int i = 0; i < 5000; ++i) {
            if (check()) return true;
            const auto message = RealCore::instance().next(_events, std::chrono::seconds(20));
            if (!message || message->at(0) != uint8_t(wire::ReplyAction::Success)) return check();
            wire::Reader reader(message->data() + 1, message->size() - 1);
            wire::TerminalEvent event;
            wire::decode(reader, event);
            if (auto *question = std::get_if<wire::TerminalEventHostKeyRequest>(&event))
                callCore(44, question->requestId, true);
            if (std::holds_alternative<wire::TerminalEventConnected>(event)) _connected = true;
        }
        return false;
    }

    std::optional<wire::AgentSignEvent> nextRequest(std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const auto message = RealCore::instance().next(_requests, limit);
        if (!message || message->at(0) != uint8_t(wire::ReplyAction::Success)) return std::nullopt;
        wire::Reader reader(message->data() + 1, message->size() - 1);
        wire::AgentSignEvent event;
        wire::decode(reader, event);
        return event;
    }

    static inline int64_t _requests = 0;
    static inline uint64_t _lastId = 660000;
    uint64_t _id = ++_lastId;
    std::unique_ptr<TestSshd> _sshd;
    fs::path _work;
    int64_t _events = 0;
    bool _connected = false;
};

TEST_F(AgentForwardingThroughTheCore, SignsOnlyWhatTheAppAllows)
{
    ASSERT_NO_FATAL_FAILURE(openSession(askingAgent()));
    run("list", "ssh-add -L > listed");
    ASSERT_TRUE(untilAfterEvents([&] { return status("list").has_value(); }));
    EXPECT_EQ(status("list"), 0);
    const std::string publicKey = _sshd->userPublicKey();
    EXPECT_NE(readFile(_work / "listed").find(publicKey.substr(0, publicKey.rfind(' '))), std::string::npos);
    EXPECT_NE(readFile(_work / "listed").find("Deploy key"), std::string::npos);

    run("allowed", "ssh-keygen -q -Y sign -n file -f key.pub data");
    const auto asked = nextRequest();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->ask);
    EXPECT_EQ(asked->host, "build-server");
    EXPECT_EQ(asked->keyLabel, "Deploy key");
    EXPECT_EQ(asked->detail, "Signature in the namespace file");
    callCore(39, asked->requestId, true);
    ASSERT_TRUE(untilAfterEvents([&] { return status("allowed").has_value(); }));
    EXPECT_EQ(status("allowed"), 0);
    run("check", "ssh-keygen -Y check-novalidate -n file -s data.sig < data");
    ASSERT_TRUE(untilAfterEvents([&] { return status("check").has_value(); }));
    EXPECT_EQ(status("check"), 0); // a valid signature by the key

    fs::remove(_work / "data.sig");
    run("denied", "ssh-keygen -q -Y sign -n file -f key.pub data");
    const auto second = nextRequest();
    ASSERT_TRUE(second);
    EXPECT_NE(second->requestId, asked->requestId);
    callCore(39, second->requestId, false);
    ASSERT_TRUE(untilAfterEvents([&] { return status("denied").has_value(); }));
    EXPECT_NE(status("denied"), 0);
    EXPECT_FALSE(fs::exists(_work / "data.sig"));
}

// The server opens a channel for each program that wants the agent; channels opened while others
// are served (the core takes them as it reads the session) are served too, and none is lost.
TEST_F(AgentForwardingThroughTheCore, ManyProgramsAtOnceEachGetTheKeys)
{
    ASSERT_NO_FATAL_FAILURE(openSession(askingAgent()));
    run("many",
        "for i in $(seq 1 48); do ssh-add -L > listed-$i & done; wait; "
        "cat listed-* | grep -c 'Deploy key' > count");
    ASSERT_TRUE(untilAfterEvents([&] { return status("many").has_value(); }));
    EXPECT_EQ(status("many"), 0);
    EXPECT_EQ(readFile(_work / "count"), "48\n");
}

TEST_F(AgentForwardingThroughTheCore, LockingRefusesOpenAndNewRequests)
{
    ASSERT_NO_FATAL_FAILURE(openSession(askingAgent()));
    run("open", "ssh-keygen -q -Y sign -n git -f key.pub data");
    const auto asked = nextRequest();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->detail, "Signature in the namespace git");
    callCore(42, true); // the open question is refused by the lock
    ASSERT_TRUE(untilAfterEvents([&] { return status("open").has_value(); }));
    EXPECT_NE(status("open"), 0);
    callCore(39, asked->requestId, true); // too late: nothing happens

    run("locked", "ssh-add -L; ssh-keygen -q -Y sign -n file -f key.pub data");
    ASSERT_TRUE(untilAfterEvents([&] { return status("locked").has_value(); }));
    EXPECT_NE(status("locked"), 0);
    EXPECT_FALSE(fs::exists(_work / "data.sig"));
    EXPECT_FALSE(nextRequest(std::chrono::seconds(0))); // nobody was asked
}

TEST_F(AgentForwardingThroughTheCore, SignsWithPemRsaAndEcdsaKeysAndReportsUsesThatNeedNoAnswer)
{
    for (const char *type : {"rsa", "ecdsa"}) {
        const fs::path key = _work / (std::string("id_") + type);
        ASSERT_EQ(
            std::system(
                ("ssh-keygen -q -m PEM -t " + std::string(type) + " -N '' -C '' -f '" + key.string() + "'").c_str()),
            0);
    }
    openSession({{wire::AgentKeyItem{"RSA key", readFile(_work / "id_rsa"), std::nullopt},
                  wire::AgentKeyItem{"ECDSA key", readFile(_work / "id_ecdsa"), std::nullopt}},
                 false,
                 "ci-server"});
    run("list", "ssh-add -L > listed");
    ASSERT_TRUE(untilAfterEvents([&] { return status("list").has_value(); }));
    const std::string listed = readFile(_work / "listed");
    EXPECT_NE(listed.find("ssh-rsa "), std::string::npos) << listed;
    EXPECT_NE(listed.find("ecdsa-sha2-nistp256 "), std::string::npos) << listed;
    for (const char *type : {"rsa", "ecdsa"}) {
        const std::string name = type;
        run(name,
            "ssh-keygen -q -Y sign -n file -f id_" + name +
                ".pub data && "
                "ssh-keygen -Y check-novalidate -n file -s data.sig < data && rm data.sig");
        const auto reported = nextRequest();
        ASSERT_TRUE(reported) << name;
        EXPECT_FALSE(reported->ask);
        EXPECT_EQ(reported->host, "ci-server");
        EXPECT_EQ(reported->keyLabel, name == "rsa" ? "RSA key" : "ECDSA key");
        ASSERT_TRUE(untilAfterEvents([&] { return status(name).has_value(); }));
        EXPECT_EQ(status(name), 0) << name;
    }
}

// RSA keys as ssh-keygen and the keychain write them (OpenSSH's own format), plain and under a
// passphrase: libssh opens them but cannot hand them to OpenSSL, and they are still offered.
TEST_F(AgentForwardingThroughTheCore, OffersAndSignsWithRsaKeysInOpenSshsOwnFormat)
{
    const fs::path plain = _work / "id_rsa_plain";
    const fs::path locked = _work / "id_rsa_locked";
    ASSERT_EQ(std::system(("ssh-keygen -q -t rsa -b 2048 -N '' -C '' -f '" + plain.string() + "'").c_str()), 0);
    ASSERT_EQ(
        std::system(("ssh-keygen -q -t rsa -b 2048 -N 'horse staple' -C '' -f '" + locked.string() + "'").c_str()), 0);
    ASSERT_NE(readFile(plain).find("BEGIN OPENSSH PRIVATE KEY"), std::string::npos);
    openSession({{wire::AgentKeyItem{"Plain RSA", readFile(plain), std::nullopt},
                  wire::AgentKeyItem{"Locked RSA", readFile(locked), std::string("horse staple")}},
                 false,
                 "ci-server"});
    run("list", "ssh-add -l > listed");
    ASSERT_TRUE(untilAfterEvents([&] { return status("list").has_value(); }));
    EXPECT_EQ(status("list"), 0);
    const std::string listed = readFile(_work / "listed");
    EXPECT_NE(listed.find("Plain RSA (RSA)"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Locked RSA (RSA)"), std::string::npos) << listed;
    for (const char *name : {"id_rsa_plain", "id_rsa_locked"}) {
        const std::string file = name;
        run(file,
            "ssh-keygen -q -Y sign -n file -f " + file +
                ".pub data && ssh-keygen -Y check-novalidate -n file -s data.sig < data && rm data.sig");
        ASSERT_TRUE(nextRequest()) << file; // the use is reported
        ASSERT_TRUE(untilAfterEvents([&] { return status(file).has_value(); }));
        EXPECT_EQ(status(file), 0) << file;
    }
}

} // namespace
