// The app's own SSH agent against OpenSSH's programs: ssh-add lists its keys, ssh signs in to a
// throw-away sshd through it with every kind of key, the approval questions, and clients that
// send what no real client sends.

#include "zelvik/agent/AgentServer.h"

#include "tests/support/securitykey/SoftAuthenticator.h"
#include "tests/support/sshd/TestSshd.h"
#include "zelvik/securitykey/SecurityKeys.h"
#include "zelvik/transport/LocalAgentSocket.h"
#include "zelvik/transport/SecretText.h"
#include "zelvik/transport/ssh/AgentKeys.h"
#include "zelvik/transport/ssh/Base64.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zelvik::agent {
namespace {

using qv::test::TestSshd;

constexpr const char *kSshKeygen = "/usr/bin/ssh-keygen";

std::string readText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string firstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

struct MadeKey {
    std::string kind;
    std::string privateKey;
    std::string publicKey;
    std::optional<std::string> passphrase;
};

// Answers the approve questions as told, and keeps the events.
struct Asker {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<wire::SshAgentEvent> events;
    std::function<std::optional<bool>(const wire::SshAgentEventApprove &)> decide;
    // The PIN typed for a security key's request (none: cancelled).
    std::function<std::optional<std::string>(const wire::SshAgentEventSecurityKeyPin &)> pinFor;

    AgentServer::Sink sink()
    {
        return [this](const wire::SshAgentEvent &event) {
            std::optional<bool> answer;
            uint64_t id = 0;
            {
                std::lock_guard lock(mutex);
                events.push_back(event);
                arrived.notify_all();
                if (const auto *approve = std::get_if<wire::SshAgentEventApprove>(&event); approve && decide) {
                    answer = decide(*approve);
                    id = approve->requestId;
                }
                if (const auto *asked = std::get_if<wire::SshAgentEventSecurityKeyPin>(&event); asked && pinFor) {
                    std::thread([id = asked->requestId, pin = pinFor(*asked)] {
                        AgentServer::shared().answerPin(id, pin);
                    }).detach();
                }
            }
            // Answered from another thread, as the app's answer comes.
            if (answer) std::thread([id, allow = *answer] { AgentServer::shared().answer(id, allow); }).detach();
            return true;
        };
    }
    // Waits (at most 30 s) until the events say so.
    bool waitFor(const std::function<bool()> &done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::unique_lock lock(mutex);
        while (true) {
            lock.unlock();
            const bool ok = done();
            lock.lock();
            if (ok) return true;
            if (arrived.wait_until(lock, until) == std::cv_status::timeout) return done();
        }
    }
    template<class E> std::vector<E> all()
    {
        std::lock_guard lock(mutex);
        std::vector<E> out;
        for (const auto &event : events)
            if (const auto *e = std::get_if<E>(&event)) out.push_back(*e);
        return out;
    }
};

class AgentServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/qv-agent-XXXXXX";
        folder = mkdtemp(pattern);
        // Each kind as ssh-keygen writes it (OpenSSH's own format), and one with a passphrase.
        const std::vector<std::pair<std::string, std::vector<std::string>>> kinds{
            {"ed25519", {"-t", "ed25519"}},
            {"ecdsa256", {"-t", "ecdsa", "-b", "256"}},
            {"ecdsa384", {"-t", "ecdsa", "-b", "384"}},
            {"ecdsa521", {"-t", "ecdsa", "-b", "521"}},
            {"rsa3072", {"-t", "rsa", "-b", "3072"}},
            {"rsa2048pem", {"-t", "rsa", "-b", "2048", "-m", "PEM"}},
            {"rsalocked", {"-t", "rsa", "-b", "3072"}},
            {"locked", {"-t", "ed25519"}}};
        sshd = std::make_unique<TestSshd>();
        sshd->start();
        for (const auto &[name, args] : kinds) {
            MadeKey key;
            key.kind = name;
            if (name == "locked" || name == "rsalocked") key.passphrase = "agent phrase";
            std::vector<std::string> argv{kSshKeygen, "-q", "-N", key.passphrase.value_or(""),
                                          "-C",       name, "-f", folder + "/" + name};
            argv.insert(argv.end(), args.begin(), args.end());
            ASSERT_EQ(TestSshd::runProgram(argv), 0) << name;
            key.privateKey = readText(folder + "/" + name);
            key.publicKey = firstLine(readText(folder + "/" + name + ".pub"));
            sshd->authorizeKey(key.publicKey);
            keys.push_back(key);
        }
    }
    static void TearDownTestSuite()
    {
        AgentServer::shared().stop();
        EXPECT_FALSE(transport::LocalAgentSocket::get());
        sshd.reset();
        std::filesystem::remove_all(folder);
    }
    void SetUp() override
    {
        // Every question allowed, unless a test answers them itself.
        allowAll.decide = [](const wire::SshAgentEventApprove &) { return true; };
        AgentServer::shared().setSink(allowAll.sink());
        AgentServer::shared().setRememberInTerminals(false);
        AgentServer::shared().setAlways({});
        AgentServer::shared().setQuestionTimeout(std::chrono::seconds(60));
        AgentServer::shared().setIdleTimeout(std::chrono::minutes(10));
        path = AgentServer::shared().start();
    }

    static wire::SshAgentKey agentKey(const MadeKey &key, const std::string &policy = "always")
    {
        wire::SshAgentKey out;
        out.id = "id-" + key.kind;
        out.label = key.kind;
        out.privateKey = key.privateKey;
        out.passphrase = key.passphrase;
        out.publicKey = key.publicKey;
        out.policy = policy;
        out.minutes = 5;
        return out;
    }
    // Runs a program with the agent's socket as SSH_AUTH_SOCK; its exit status and output.
    std::pair<int, std::string> run(std::vector<std::string> argv) const
    {
        argv.insert(argv.begin(), {"/usr/bin/env", "SSH_AUTH_SOCK=" + path});
        static std::atomic<int> runs{0};
        const std::string out = folder + "/out-" + std::to_string(++runs) + ".txt";
        const int status = TestSshd::runProgram(argv, out);
        return {status, readText(out)};
    }
    // `ssh … true` to the test sshd with only the agent's keys; from a shell when told.
    int signIn(bool fromShell = false, const std::vector<std::string> &options = {},
               const TestSshd *server = nullptr) const
    {
        if (server == nullptr) server = sshd.get();
        std::vector<std::string> argv{"/usr/bin/ssh",
                                      "-F",
                                      "/dev/null",
                                      "-o",
                                      "IdentityAgent=" + path,
                                      "-o",
                                      "IdentityFile=none",
                                      "-o",
                                      "BatchMode=yes",
                                      "-o",
                                      "StrictHostKeyChecking=no",
                                      "-o",
                                      "UserKnownHostsFile=/dev/null",
                                      "-o",
                                      "PasswordAuthentication=no",
                                      "-o",
                                      "KbdInteractiveAuthentication=no",
                                      "-p",
                                      std::to_string(server->port()),
                                      server->userName() + "@" + server->address(),
                                      "true"};
        argv.insert(argv.begin() + 3, options.begin(), options.end());
        if (fromShell) argv.insert(argv.begin(), {"/bin/sh", "-c", "\"$0\" \"$@\"; status=$?; exit $status"});
        return run(argv).first;
    }
    // A raw client of the socket.
    int connectRaw() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        return fd;
    }

    static inline std::string folder;
    static inline std::unique_ptr<TestSshd> sshd;
    static inline std::vector<MadeKey> keys;
    Asker allowAll;
    std::string path;
};

TEST_F(AgentServerTest, SocketIsPrivateAndSshAddListsTheKeys)
{
    struct stat st { };
    ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The app's local shells get the socket as SSH_AUTH_SOCK while the agent runs.
    EXPECT_EQ(transport::LocalAgentSocket::get(), path);

    std::vector<wire::SshAgentKey> all;
    for (const MadeKey &key : keys) all.push_back(agentKey(key));
    EXPECT_TRUE(AgentServer::shared().setKeys(all).empty()); // every key opened, the locked one too
    const auto [listed, list] = run({"/usr/bin/ssh-add", "-l"});
    EXPECT_EQ(listed, 0) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), long(keys.size())) << list;
    const auto [shown, lines] = run({"/usr/bin/ssh-add", "-L"});
    EXPECT_EQ(shown, 0);
    for (const MadeKey &key : keys) {
        const std::string typeAndBlob = key.publicKey.substr(0, key.publicKey.rfind(' '));
        EXPECT_NE(lines.find(typeAndBlob), std::string::npos) << key.kind;
    }
    // ssh-add -T signs with each key and checks the signature; for RSA it asks for SHA-1, which
    // this agent refuses (ssh signs in with RSA through SHA-2, below).
    for (const MadeKey &key : keys) {
        if (key.kind.starts_with("rsa")) continue;
        std::ofstream(folder + "/" + key.kind + ".check.pub") << key.publicKey << "\n";
        EXPECT_EQ(run({"/usr/bin/ssh-add", "-T", folder + "/" + key.kind + ".check.pub"}).first, 0) << key.kind;
    }
    // Keys live in the vault: ssh-add cannot add or remove one.
    EXPECT_NE(run({"/usr/bin/ssh-add", folder + "/ed25519"}).first, 0);
    EXPECT_NE(run({"/usr/bin/ssh-add", "-D"}).first, 0);
    const std::string after = run({"/usr/bin/ssh-add", "-l"}).second;
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), long(keys.size()));
}

TEST_F(AgentServerTest, SshSignsInWithEveryKindOfKey)
{
    for (const MadeKey &key : keys) {
        SCOPED_TRACE(key.kind);
        AgentServer::shared().setKeys({agentKey(key)});
        EXPECT_EQ(signIn(), 0);
    }
    // No key: no way in.
    AgentServer::shared().setKeys({});
    EXPECT_NE(signIn(), 0);
    // A wrong passphrase leaves the key out.
    MadeKey wrong = keys.back();
    wrong.passphrase = "not it";
    EXPECT_EQ(AgentServer::shared().setKeys({agentKey(wrong)}), std::vector<std::string>{"id-locked"});
    for (MadeKey rsa : keys)
        if (rsa.kind == "rsalocked") {
            rsa.passphrase = "not it";
            EXPECT_EQ(AgentServer::shared().setKeys({agentKey(rsa)}), std::vector<std::string>{"id-rsalocked"});
        }
}

TEST_F(AgentServerTest, AskedKeysSignOnlyWhenAllowed)
{
    Asker asker;
    bool allow = true;
    asker.decide = [&allow](const wire::SshAgentEventApprove &) { return allow; };
    AgentServer::shared().setSink(asker.sink());
    AgentServer::shared().setKeys({agentKey(keys.front(), "ask")});
    EXPECT_EQ(signIn(), 0);
    auto approvals = asker.all<wire::SshAgentEventApprove>();
    ASSERT_EQ(approvals.size(), 1u);
    EXPECT_EQ(approvals[0].purpose, "login");
    EXPECT_EQ(approvals[0].user, sshd->userName());
    EXPECT_EQ(approvals[0].keyId, "id-ed25519");
    EXPECT_EQ(approvals[0].policy, "ask");
    EXPECT_FALSE(approvals[0].locked);
    // ssh binds the session to the server's Ed25519 host key, which names the server.
    ASSERT_TRUE(approvals[0].hostKey);
    EXPECT_EQ(approvals[0].hostKey->substr(0, approvals[0].hostKey->find(' ')), "ssh-ed25519");
    EXPECT_EQ(*approvals[0].hostKey, firstLine(sshd->hostPublicKey()).substr(0, approvals[0].hostKey->size()));
    // The program is ssh itself; the rule key is the first program above it that is no relay.
    ASSERT_FALSE(approvals[0].chain.empty());
    EXPECT_EQ(approvals[0].chain.front().name, "ssh");
    EXPECT_NE(approvals[0].appId.substr(approvals[0].appId.rfind('/') + 1), "ssh");
    EXPECT_EQ(asker.all<wire::SshAgentEventRequestEnded>().size(), 1u);

    allow = false;
    EXPECT_NE(signIn(), 0);
    const auto signedEvents = asker.all<wire::SshAgentEventSigned>();
    ASSERT_GE(signedEvents.size(), 2u);
    EXPECT_TRUE(signedEvents.front().signed_);
    EXPECT_FALSE(signedEvents.back().signed_);

    // "remember": asked once, then the same program signs without a question (for a program run
    // from a shell only when approvals are remembered for terminals, then for the same server).
    allow = true;
    AgentServer::shared().setKeys({agentKey(keys.front(), "remember")});
    AgentServer::shared().setRememberInTerminals(true);
    size_t before = asker.all<wire::SshAgentEventApprove>().size();
    EXPECT_EQ(signIn(), 0);
    EXPECT_EQ(signIn(), 0);
    EXPECT_EQ(asker.all<wire::SshAgentEventApprove>().size(), before + 1);
    AgentServer::shared().setKeys({agentKey(keys.front(), "remember")});
    AgentServer::shared().setRememberInTerminals(false);
    before = asker.all<wire::SshAgentEventApprove>().size();
    EXPECT_EQ(signIn(true), 0);
    EXPECT_EQ(signIn(true), 0);
    ASSERT_EQ(asker.all<wire::SshAgentEventApprove>().size(), before + 2);
    EXPECT_TRUE(asker.all<wire::SshAgentEventApprove>().back().interactive);

    // While locked the keys are listed, and a signature is asked about as locked; the key signs
    // once the app has handed the keys again.
    AgentServer::shared().setKeys({agentKey(keys.front(), "always")});
    AgentServer::shared().lock();
    EXPECT_EQ(run({"/usr/bin/ssh-add", "-l"}).first, 0);
    asker.decide = [](const wire::SshAgentEventApprove &approve) -> std::optional<bool> {
        if (!approve.locked) return true;
        AgentServer::shared().setKeys({agentKey(keys.front(), "always")}); // the app unlocked
        return true;
    };
    EXPECT_EQ(signIn(), 0);
    EXPECT_TRUE(asker.all<wire::SshAgentEventApprove>().back().locked);
}

// Whatever host key the server signs the session with, the verified binding names the server:
// its key as "type base64" and that key's fingerprint; a binding whose signature does not hold
// names none.
TEST_F(AgentServerTest, EveryHostKeyTypeNamesTheServer)
{
    std::vector<std::string> extra;
    for (const char *bits : {"256", "384", "521"}) {
        const std::string file = folder + "/host_ecdsa" + bits;
        ASSERT_EQ(TestSshd::runProgram({kSshKeygen, "-q", "-t", "ecdsa", "-b", bits, "-N", "", "-f", file}), 0);
        extra.push_back("HostKey " + file);
    }
    TestSshd::Options options;
    options.rsaHostKeyBits = 2048;
    options.extraConfig = extra;
    TestSshd server(options);
    server.start();
    server.authorizeKey(keys.front().publicKey);

    Asker asker;
    asker.decide = [](const wire::SshAgentEventApprove &) { return true; };
    AgentServer::shared().setSink(asker.sink());
    AgentServer::shared().setKeys({agentKey(keys.front(), "ask")});
    const struct {
        std::string algorithm;
        std::string publicFile;
    } cases[] = {
        {"ssh-ed25519", server.folder() + "/host_ed25519.pub"}, {"rsa-sha2-256", server.folder() + "/host_rsa.pub"},
        {"rsa-sha2-512", server.folder() + "/host_rsa.pub"},    {"ecdsa-sha2-nistp256", folder + "/host_ecdsa256.pub"},
        {"ecdsa-sha2-nistp384", folder + "/host_ecdsa384.pub"}, {"ecdsa-sha2-nistp521", folder + "/host_ecdsa521.pub"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.algorithm);
        const size_t before = asker.all<wire::SshAgentEventApprove>().size();
        EXPECT_EQ(signIn(false, {"-o", "HostKeyAlgorithms=" + c.algorithm}, &server), 0);
        const auto approvals = asker.all<wire::SshAgentEventApprove>();
        ASSERT_EQ(approvals.size(), before + 1);
        const std::string line = firstLine(readText(c.publicFile));
        const std::string typeAndBlob = line.substr(0, line.find(' ', line.find(' ') + 1));
        ASSERT_TRUE(approvals.back().hostKey);
        EXPECT_EQ(*approvals.back().hostKey, typeAndBlob);
        const std::string listed = run({kSshKeygen, "-l", "-f", c.publicFile}).second;
        const size_t from = listed.find(' ') + 1;
        ASSERT_TRUE(approvals.back().hostFingerprint);
        EXPECT_EQ(*approvals.back().hostFingerprint, listed.substr(from, listed.find(' ', from) - from));
    }

    // The check itself over each kind of key: its own signature of the session holds; one of
    // other data, by another key, or an RSA signature through SHA-1 does not.
    const std::string other =
        ssh::readAgentKey("x", transport::SecretText(keys.front().privateKey), std::nullopt)->blob;
    for (const MadeKey &made : keys) {
        if (made.kind == "locked" || made.kind == "rsalocked") continue;
        SCOPED_TRACE(made.kind);
        const auto key = ssh::readAgentKey(made.kind, transport::SecretText(made.privateKey), std::nullopt);
        ASSERT_TRUE(key);
        for (uint32_t flags : {0u, 2u, 4u}) {
            if (flags != 0 && key->type != "ssh-rsa") continue;
            const std::string reply = ssh::agentSignature(*key, "session id", flags ? flags : 2u);
            size_t at = 1;
            std::string_view signature;
            ASSERT_TRUE(ssh::getString(reply, at, signature));
            EXPECT_TRUE(ssh::verifyHostSignature(key->blob, signature, "session id"));
            EXPECT_FALSE(ssh::verifyHostSignature(key->blob, signature, "session ie"));
            if (key->blob != other) {
                EXPECT_FALSE(ssh::verifyHostSignature(other, signature, "session id"));
            }
        }
        if (key->type == "ssh-rsa") {
            // The same signature bytes named "ssh-rsa" (SHA-1) are not taken.
            const std::string reply = ssh::agentSignature(*key, "session id", 2u);
            size_t at = 1, in = 0;
            std::string_view signature, name, bytes;
            ASSERT_TRUE(ssh::getString(reply, at, signature));
            ASSERT_TRUE(ssh::getString(signature, in, name) && ssh::getString(signature, in, bytes));
            std::string renamed;
            ssh::putAgentString(renamed, "ssh-rsa");
            ssh::putAgentString(renamed, bytes);
            EXPECT_FALSE(ssh::verifyHostSignature(key->blob, renamed, "session id"));
        }
    }
}

// Security keys of the software authenticator, as the core writes them: ssh signs in with them
// (sshd checks the signature), ssh-keygen signs for git with them, the touch prompt lasts the
// request, and a key that wants its PIN asks the app for it, again after a wrong one.
TEST_F(AgentServerTest, SecurityKeysSignThroughTheirAuthenticator)
{
    auto device = std::make_shared<qv::test::SoftAuthenticator>();
    zelvik::securitykey::setAuthenticator(device);
    struct Made {
        std::string name;
        wire::SecurityKeyOutcomeCreated key;
    };
    std::vector<Made> made;
    for (const char *algorithm : {"ed25519", "ecdsa"}) {
        auto outcome = zelvik::securitykey::createSecurityKey(std::string("sk-") + algorithm, "ssh:", algorithm, false,
                                                              false, std::nullopt);
        ASSERT_TRUE(std::holds_alternative<wire::SecurityKeyOutcomeCreated>(outcome)) << algorithm;
        made.push_back({algorithm, std::get<wire::SecurityKeyOutcomeCreated>(outcome)});
    }
    Asker asker;
    asker.decide = [](const wire::SshAgentEventApprove &) { return true; };
    AgentServer::shared().setSink(asker.sink());
    std::ofstream(folder + "/sk-data") << "signed commit\n";
    for (const Made &m : made) {
        SCOPED_TRACE(m.name);
        EXPECT_TRUE(m.key.publicKey.starts_with(m.name == "ed25519" ? "sk-ssh-ed25519@openssh.com "
                                                                    : "sk-ecdsa-sha2-nistp256@openssh.com "));
        sshd->authorizeKey(m.key.publicKey);
        wire::SshAgentKey key;
        key.id = "id-" + m.name;
        key.label = "sk " + m.name;
        key.privateKey = m.key.privateKey;
        key.publicKey = m.key.publicKey;
        key.policy = "always";
        key.minutes = 5;
        EXPECT_TRUE(AgentServer::shared().setKeys({key}).empty());
        const size_t before = asker.all<wire::SshAgentEventSecurityKeyTouch>().size();
        EXPECT_EQ(signIn(), 0);
        const auto touches = asker.all<wire::SshAgentEventSecurityKeyTouch>();
        ASSERT_EQ(touches.size(), before + 1);
        EXPECT_EQ(touches.back().keyLabel, "sk " + m.name);
        const auto ended = asker.all<wire::SshAgentEventRequestEnded>();
        EXPECT_TRUE(std::any_of(ended.begin(), ended.end(),
                                [&](const auto &e) { return e.requestId == touches.back().requestId; }));

        const std::string pub = folder + "/sk-" + m.name + ".pub";
        std::ofstream(pub) << m.key.publicKey << "\n";
        std::filesystem::remove(folder + "/sk-data.sig");
        EXPECT_EQ(run({kSshKeygen, "-q", "-Y", "sign", "-n", "git", "-f", pub, folder + "/sk-data"}).first, 0);
        EXPECT_EQ(run({"/bin/sh", "-c",
                       std::string(kSshKeygen) + " -Y check-novalidate -n git -s '" + folder + "/sk-data.sig' < '" +
                           folder + "/sk-data'"})
                      .first,
                  0);
    }

    // A key that wants its PIN: a wrong one is asked again, the right one signs; a cancel fails.
    device->pin = "4711";
    auto outcome = zelvik::securitykey::createSecurityKey("pinned", "ssh:", "ed25519", true, false, "4711");
    ASSERT_TRUE(std::holds_alternative<wire::SecurityKeyOutcomeCreated>(outcome));
    const auto pinned = std::get<wire::SecurityKeyOutcomeCreated>(outcome);
    sshd->authorizeKey(pinned.publicKey);
    wire::SshAgentKey key;
    key.id = "id-pinned";
    key.label = "pinned";
    key.privateKey = pinned.privateKey;
    key.publicKey = pinned.publicKey;
    key.policy = "always";
    key.minutes = 5;
    AgentServer::shared().setKeys({key});
    std::vector<bool> wrongs;
    asker.pinFor = [&wrongs](const wire::SshAgentEventSecurityKeyPin &asked) -> std::optional<std::string> {
        wrongs.push_back(asked.wrong);
        return wrongs.size() == 1 ? "1234" : "4711";
    };
    EXPECT_EQ(signIn(), 0);
    EXPECT_EQ(wrongs, (std::vector<bool>{false, true}));
    asker.pinFor = [](const wire::SshAgentEventSecurityKeyPin &) { return std::optional<std::string>(); };
    EXPECT_NE(signIn(), 0);
    zelvik::securitykey::setAuthenticator(nullptr);
}

TEST_F(AgentServerTest, AlwaysAsksOnceForTheProgramAndTheServerOrNamespace)
{
    Asker asker;
    asker.decide = [](const wire::SshAgentEventApprove &) { return true; };
    AgentServer::shared().setSink(asker.sink());
    AgentServer::shared().setKeys({agentKey(keys.front(), "always")});
    EXPECT_EQ(signIn(), 0);
    EXPECT_EQ(signIn(), 0);
    ASSERT_EQ(asker.all<wire::SshAgentEventApprove>().size(), 1u);
    const auto granted = asker.all<wire::SshAgentEventAlwaysGranted>();
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_EQ(granted[0].keyId, "id-ed25519");
    // Kept for the program above ssh and for this user at this server's host key.
    EXPECT_NE(granted[0].appId.substr(granted[0].appId.rfind('/') + 1), "ssh");
    const auto approve = asker.all<wire::SshAgentEventApprove>().front();
    EXPECT_EQ(granted[0].scope, "login:" + sshd->userName() + "@" + approve.hostFingerprint.value_or("?"));
    EXPECT_TRUE(approve.hostFingerprint && approve.hostFingerprint->starts_with("SHA256:"));

    // The rules the app hands replace the agent's: none left, so the next use asks again.
    AgentServer::shared().setAlways({});
    EXPECT_EQ(signIn(), 0);
    EXPECT_EQ(asker.all<wire::SshAgentEventApprove>().size(), 2u);

    // An SSHSIG signature is asked about by its namespace, and its rule holds for that namespace.
    const std::string message = folder + "/message.txt";
    std::ofstream(message) << "signed text\n";
    const std::string pub = folder + "/sig.pub";
    std::ofstream(pub) << keys.front().publicKey << "\n";
    const size_t before = asker.all<wire::SshAgentEventApprove>().size();
    EXPECT_EQ(run({kSshKeygen, "-Y", "sign", "-n", "git", "-f", pub, message}).first, 0);
    EXPECT_EQ(run({kSshKeygen, "-Y", "sign", "-n", "git", "-f", pub, message}).first, 0);
    const auto approvals = asker.all<wire::SshAgentEventApprove>();
    ASSERT_EQ(approvals.size(), before + 1);
    EXPECT_EQ(approvals.back().purpose, "signature");
    EXPECT_EQ(approvals.back().namespace_, "git");
    EXPECT_EQ(asker.all<wire::SshAgentEventAlwaysGranted>().back().scope, "sshsig:git");
    // The signature verifies against the key.
    const std::string signers = folder + "/allowed_signers";
    std::ofstream(signers) << "me@example " << keys.front().publicKey << "\n";
    EXPECT_EQ(run({"/bin/sh", "-c",
                   std::string(kSshKeygen) + " -Y verify -f " + signers + " -I me@example -n git -s " + message +
                       ".sig < " + message})
                  .first,
              0);
}

TEST_F(AgentServerTest, AWaitingQuestionBlocksNoOtherClientAndEndsWithItsClient)
{
    Asker asker; // never answers
    AgentServer::shared().setSink(asker.sink());
    AgentServer::shared().setKeys({agentKey(keys.front(), "ask")});
    // A client asks for a signature, which waits for the user.
    const std::string line = keys.front().publicKey;
    const size_t from = line.find(' ') + 1;
    const std::string blob = ssh::Base64::decode(line.substr(from, line.find(' ', from) - from)).value();
    std::string request(1, char(13));
    ssh::putAgentString(request, blob);
    ssh::putAgentString(request, "data to sign");
    ssh::putAgentU32(request, 0);
    std::string frame;
    ssh::putAgentString(frame, request);
    const int fd = connectRaw();
    ASSERT_EQ(::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    ASSERT_TRUE(asker.waitFor([&] { return !asker.all<wire::SshAgentEventApprove>().empty(); }));
    const auto approve = asker.all<wire::SshAgentEventApprove>().front();
    EXPECT_EQ(approve.purpose, "other");
    // Another client is served meanwhile.
    EXPECT_EQ(run({"/usr/bin/ssh-add", "-l"}).first, 0);
    EXPECT_TRUE(asker.all<wire::SshAgentEventRequestEnded>().empty());
    // The asking client goes: its question ends.
    ::close(fd);
    ASSERT_TRUE(asker.waitFor([&] { return !asker.all<wire::SshAgentEventRequestEnded>().empty(); }));
    EXPECT_EQ(asker.all<wire::SshAgentEventRequestEnded>().front().requestId, approve.requestId);
    // Its refusal is the client thread's last event: the asker must outlive it.
    ASSERT_TRUE(asker.waitFor([&] { return !asker.all<wire::SshAgentEventSigned>().empty(); }));
    EXPECT_FALSE(asker.all<wire::SshAgentEventSigned>().front().signed_);
    // A late answer reaches nothing.
    AgentServer::shared().answer(approve.requestId, true);
}

TEST_F(AgentServerTest, FramesNoRealClientSendsEndTheClient)
{
    AgentServer::shared().setKeys({agentKey(keys.front())});
    struct Case {
        std::string name;
        std::string bytes;
    };
    const auto frame = [](uint32_t length) {
        std::string out;
        for (int i = 3; i >= 0; --i) out += char((length >> (8 * i)) & 0xFF);
        return out;
    };
    for (const Case &c :
         std::vector<Case>{{"oversized", frame(256 * 1024 + 1) + std::string(16, 'x')}, {"empty", frame(0)}}) {
        SCOPED_TRACE(c.name);
        const int fd = connectRaw();
        ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), ssize_t(c.bytes.size()));
        char byte;
        EXPECT_LE(::recv(fd, &byte, 1, 0), 0); // closed without an answer
        ::close(fd);
    }
    // A malformed sign request is refused, and the client is served on.
    const int fd = connectRaw();
    const std::string bad = frame(3) + std::string("\x0d\x00\x00", 3);
    ASSERT_EQ(::send(fd, bad.data(), bad.size(), MSG_NOSIGNAL), ssize_t(bad.size()));
    char answer[5];
    ASSERT_EQ(::recv(fd, answer, 5, MSG_WAITALL), 5);
    EXPECT_EQ(answer[4], char(5));
    ::close(fd);
    EXPECT_EQ(run({"/usr/bin/ssh-add", "-l"}).first, 0);
}

TEST_F(AgentServerTest, IdleClientsWithoutEndLeaveRoomForANewOne)
{
    AgentServer::shared().setKeys({agentKey(keys.front())});
    // Far more idle connections than the agent serves at once: each would hold a thread and a
    // descriptor of the app's process for as long as it stays.
    std::vector<int> idle;
    for (int i = 0; i < 400; ++i) idle.push_back(connectRaw());
    // A new client is still answered.
    EXPECT_EQ(run({"/usr/bin/ssh-add", "-l"}).first, 0);
    // The first ones were let go, oldest first, and the agent holds a bounded number.
    char byte;
    pollfd first{idle.front(), POLLIN, 0};
    ASSERT_EQ(::poll(&first, 1, 30000), 1) << "the oldest idle client was not let go";
    EXPECT_EQ(::recv(idle.front(), &byte, 1, 0), 0);
    size_t open = 0;
    for (const int fd : idle) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) == 0) ++open;
    }
    EXPECT_LE(open, 128u);
    EXPECT_GE(open, 100u) << "only as many as needed are let go";
    for (const int fd : idle) ::close(fd);
}

TEST_F(AgentServerTest, AClientSilentForItsIdleTimeIsLetGoAndOneThatAsksIsServedMeanwhile)
{
    AgentServer::shared().setKeys({agentKey(keys.front())});
    AgentServer::shared().setIdleTimeout(std::chrono::milliseconds(300));
    const int silent = connectRaw();
    const int asking = connectRaw();
    // A listing asked for: the asking client is answered, and its idle time starts again.
    std::string frame;
    ssh::putAgentString(frame, std::string(1, char(ssh::agent_msg::kRequestIdentities)));
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(::send(asking, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    char head[4];
    ASSERT_EQ(::recv(asking, head, 4, MSG_WAITALL), 4);
    std::string reply(ssh::getU32(std::string_view(head, 4), 0), '\0');
    ASSERT_EQ(::recv(asking, reply.data(), reply.size(), MSG_WAITALL), ssize_t(reply.size()));
    EXPECT_EQ(uint8_t(reply[0]), ssh::agent_msg::kIdentitiesAnswer);
    // Both end once silent for their idle time: their descriptors and threads go.
    for (const int fd : {silent, asking}) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 30000), 1) << "a silent client was kept";
        char byte;
        EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(300));
    ::close(silent);
    ::close(asking);
    EXPECT_EQ(run({"/usr/bin/ssh-add", "-l"}).first, 0);
}

TEST_F(AgentServerTest, OutOfDescriptorsIdleClientsMakeRoomForANewOne)
{
    // An agent in a process of its own whose descriptors run out after a few clients: the app's
    // other files and connections hold the rest of them.
    const std::string runtime = folder + "/fd-limit";
    std::filesystem::create_directories(runtime);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        AgentServer agent;
        agent.start();
        size_t open = 0;
        for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) (void)entry, ++open;
        const rlimit limit{open + 6, open + 6};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
        for (;;) ::pause(); // until the test ends it
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    const std::string socket = runtime + "/quorvane-agent-" + std::to_string(::getuid()) + "/agent.sock";
    const auto connectTo = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        return fd;
    };
    // Idle clients, more than the descriptors left.
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) idle.push_back(connectTo());
    std::string frame;
    ssh::putAgentString(frame, std::string(1, char(ssh::agent_msg::kRequestIdentities)));
    // A new client is refused while no descriptor is free, and served once the client idle longest
    // was let go.
    bool served = false;
    for (int attempt = 0; attempt < 40 && !served; ++attempt) {
        const int fd = connectTo();
        char head[5];
        served = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == ssize_t(frame.size()) &&
            ::recv(fd, head, 5, MSG_WAITALL) == 5 && uint8_t(head[4]) == ssh::agent_msg::kIdentitiesAnswer;
        ::close(fd);
    }
    EXPECT_TRUE(served) << "no new client was served while idle ones held every descriptor";
    pollfd first{idle.front(), POLLIN, 0};
    EXPECT_EQ(::poll(&first, 1, 0), 1) << "the oldest idle client was kept";
    for (const int fd : idle) ::close(fd);
    ::kill(child, SIGKILL);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
}

} // namespace
} // namespace zelvik::agent
