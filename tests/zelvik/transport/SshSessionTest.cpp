// SshSession against a real OpenSSH server on a loopback port: signing in every way, the server's
// key, what a live session carries, and how sessions end.

#include "zelvik/transport/ssh/SshSession.h"
#include "tests/support/sshd/TestSshd.h"
#include "tests/zelvik/transport/OpenDescriptors.h"
#include "tests/zelvik/transport/RecordingListener.h"
#include "tests/zelvik/transport/TestProxy.h"
#include "zelvik/transport/ssh/ErrorTexts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace zelvik::ssh;
using namespace zelvik::transport;
using qv::test::openDescriptors;
using qv::test::RecordingListener;
using qv::test::TestProxy;
using qv::test::TestSshd;

namespace {

class SshSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestSshd::Options options;
        options.banner = "Authorised use only\n";
        _sshd = std::make_unique<TestSshd>(options);
        _sshd->start();
    }
    static void TearDownTestSuite() { _sshd.reset(); }

    // A hop to the test server that trusts its key.
    static SshHopConfig keyHop()
    {
        SshHopConfig hop;
        hop.address = _sshd->address();
        hop.port = _sshd->port();
        hop.username = _sshd->userName();
        hop.auths = {KeyAuth{_sshd->userPrivateKey(), std::nullopt}};
        hop.knownKeys = {{"ssh-ed25519", _sshd->hostPublicKey()}};
        return hop;
    }

    // A further server for one test: keys only, so no account is made for it.
    static TestSshd::Options ownServer()
    {
        TestSshd::Options options;
        options.passwordUser = false;
        return options;
    }

    std::unique_ptr<SshSession> open(SshOpenConfig config)
    {
        auto session = std::make_unique<SshSession>(std::move(config), _listener, _router);
        session->start();
        return session;
    }

    static std::unique_ptr<TestSshd> _sshd;
    QuestionRouter _router;
    RecordingListener _listener{_router};
};

std::unique_ptr<TestSshd> SshSessionTest::_sshd;

TEST_F(SshSessionTest, KeySignInOpensAShellThatEchoesAndEndsWithItsExitStatus)
{
    SshOpenConfig config;
    config.hop = keyHop();
    auto session = open(config);
    ASSERT_TRUE(_listener.waitConnected()) << _listener.waitClosed()->error.value_or("");
    session->write("echo hello-$((40+2))\n");
    EXPECT_TRUE(_listener.waitOutput("hello-42"));
    session->write("exit 3\n");
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
    EXPECT_EQ(end->exitStatus, 3);
    EXPECT_EQ(_listener.closedCount(), 1);
    EXPECT_TRUE(_listener.hostKeyRequests().empty()); // the key was known

    const auto stages = _listener.stages();
    auto hasStage = [&](const std::string &prefix) {
        for (const auto &stage : stages) {
            if (stage.rfind(prefix, 0) == 0) return true;
        }
        return false;
    };
    EXPECT_TRUE(hasStage("Looking up"));
    EXPECT_TRUE(hasStage("Connecting to"));
    EXPECT_TRUE(hasStage("Checking the key"));
    EXPECT_TRUE(hasStage("Authenticating as " + _sshd->userName()));
    EXPECT_TRUE(hasStage("Opening shell"));
    ASSERT_EQ(_listener.banners().size(), 1u);
    EXPECT_EQ(_listener.banners()[0], "Authorised use only\n");
}

TEST_F(SshSessionTest, PasswordSignIn)
{
    const auto &user = _sshd->passwordUser();
    if (!user) GTEST_SKIP() << _sshd->passwordSkipReason();
    SshOpenConfig config;
    config.hop = keyHop();
    config.hop.username = user->name;
    config.hop.auths = {PasswordAuth{user->password}};
    config.command = "id -un";
    auto session = open(config);
    EXPECT_TRUE(_listener.waitOutput(user->name));
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
    EXPECT_EQ(end->exitStatus, 0);
}

TEST_F(SshSessionTest, KeyboardInteractiveAsksTheAppAndUsesItsAnswers)
{
    const auto &user = _sshd->passwordUser();
    if (!user) GTEST_SKIP() << _sshd->passwordSkipReason();
    SshOpenConfig config;
    config.hop = keyHop();
    config.hop.username = user->name;
    config.hop.auths = {KeyboardInteractiveAuth{}};
    config.command = "id -un";
    _listener.promptAnswer = [&](const PromptRequest &request) {
        return std::vector<std::string>(request.prompts.size(), user->password);
    };
    auto session = open(config);
    EXPECT_TRUE(_listener.waitOutput(user->name));
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
    const auto prompts = _listener.promptRequests();
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts[0].origin, _sshd->address());
    EXPECT_FALSE(prompts[0].viaJump);
    ASSERT_EQ(prompts[0].prompts.size(), 1u);
    EXPECT_FALSE(prompts[0].prompts[0].echo); // a password prompt hides what is typed
}

// Every way of failing to sign in ends with the phrase the app treats as needing the user.
TEST_F(SshSessionTest, FailedSignInsEndWithTheAuthenticationPhrase)
{
    struct Case {
        const char *name;
        bool needsPasswordUser;
        std::function<void(SshHopConfig &)> setUp;
        const char *alsoContains;
    };
    const Case cases[] = {
        {"wrong password", true, [](SshHopConfig &hop) { hop.auths = {PasswordAuth{"not-the-password"}}; }, nullptr},
        {"prompt refused", true, [](SshHopConfig &hop) { hop.auths = {KeyboardInteractiveAuth{}}; }, nullptr},
        {"unreadable key", false,
         [](SshHopConfig &hop) {
             hop.auths = {KeyAuth{"-----BEGIN OPENSSH PRIVATE KEY-----\nbroken\n", std::nullopt}};
         },
         "key not valid"},
        {"no ways at all", false, [](SshHopConfig &hop) { hop.auths.clear(); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPasswordUser && !_sshd->passwordUser()) continue;
        QuestionRouter router;
        RecordingListener listener(router);
        SshOpenConfig config;
        config.hop = keyHop();
        if (c.needsPasswordUser) config.hop.username = _sshd->passwordUser()->name;
        c.setUp(config.hop);
        listener.promptAnswer = [](const PromptRequest &) { return std::nullopt; };
        SshSession session(config, listener, router);
        session.start();
        auto end = listener.waitClosed();
        ASSERT_TRUE(end);
        ASSERT_TRUE(end->error);
        EXPECT_NE(end->error->find(ErrorTexts::authenticationFailed), std::string::npos) << *end->error;
        if (c.alsoContains) {
            EXPECT_NE(end->error->find(c.alsoContains), std::string::npos) << *end->error;
        }
        EXPECT_FALSE(listener.connected());
        EXPECT_EQ(listener.closedCount(), 1);
    }
}

// Debian's default server takes passwords but no keyboard-interactive: without a saved password
// the app is asked for one, and a failure names what failed.
TEST_F(SshSessionTest, WithoutKeyboardInteractiveAPasswordIsAskedWhenNoneIsSaved)
{
    TestSshd::Options options;
    options.keyboardInteractive = false;
    TestSshd sshd(options);
    sshd.start();
    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();
    const auto user = *sshd.passwordUser();
    struct Case {
        const char *name;
        std::vector<SshAuth> auths;
        std::optional<std::string> typed; // none: the question is refused
        size_t questions;
        const char *error; // none when the sign-in succeeds
    };
    const Case cases[] = {
        {"typed right", {KeyboardInteractiveAuth{}}, user.password, 1, nullptr},
        {"typed wrong",
         {KeyboardInteractiveAuth{}},
         std::string("not-the-password"),
         1,
         "the password was not accepted"},
        {"refused", {KeyboardInteractiveAuth{}}, std::nullopt, 1, "the sign-in questions were not answered"},
        {"saved wrong",
         {PasswordAuth{"not-the-password"}, KeyboardInteractiveAuth{}},
         user.password,
         0,
         "the password was not accepted"},
        {"saved right", {PasswordAuth{user.password}, KeyboardInteractiveAuth{}}, std::nullopt, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QuestionRouter router;
        RecordingListener listener(router);
        SshOpenConfig config;
        config.hop.address = sshd.address();
        config.hop.port = sshd.port();
        config.hop.username = user.name;
        config.hop.auths = c.auths;
        config.hop.knownKeys = {{"ssh-ed25519", sshd.hostPublicKey()}};
        config.command = "id -un";
        listener.promptAnswer = [&](const PromptRequest &) -> std::optional<std::vector<std::string>> {
            if (!c.typed) return std::nullopt;
            return std::vector<std::string>{*c.typed};
        };
        SshSession session(config, listener, router);
        session.start();
        auto end = listener.waitClosed();
        ASSERT_TRUE(end);
        const auto prompts = listener.promptRequests();
        ASSERT_EQ(prompts.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(prompts[0].origin, sshd.address());
            ASSERT_EQ(prompts[0].prompts.size(), 1u);
            EXPECT_EQ(prompts[0].prompts[0].prompt, "Password:");
            EXPECT_FALSE(prompts[0].prompts[0].echo);
        }
        if (!c.error) {
            EXPECT_FALSE(end->error) << *end->error;
            EXPECT_EQ(end->exitStatus, 0);
            continue;
        }
        ASSERT_TRUE(end->error);
        EXPECT_NE(end->error->find(ErrorTexts::authenticationFailed), std::string::npos) << *end->error;
        EXPECT_NE(end->error->find(c.error), std::string::npos) << *end->error;
    }
}

TEST_F(SshSessionTest, UnknownServerKeyIsPutToTheAppAndAcceptedOnlyOnItsWord)
{
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        QuestionRouter router;
        RecordingListener listener(router);
        SshOpenConfig config;
        config.hop = keyHop();
        config.hop.knownKeys.clear();
        config.command = "true";
        listener.hostKeyAnswer = [accept](const HostKeyRequest &) { return accept; };
        SshSession session(config, listener, router);
        session.start();
        auto end = listener.waitClosed();
        ASSERT_TRUE(end);
        const auto asked = listener.hostKeyRequests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].host, _sshd->address());
        EXPECT_EQ(asked[0].port, _sshd->port());
        EXPECT_EQ(asked[0].algorithm, "ssh-ed25519");
        EXPECT_EQ(asked[0].fingerprint.rfind("SHA256:", 0), 0u);
        EXPECT_EQ(_sshd->hostPublicKey().rfind(asked[0].openssh, 0), 0u); // the stored line, comment aside
        EXPECT_FALSE(asked[0].changed);
        EXPECT_EQ(listener.connected(), accept);
        if (accept) {
            EXPECT_FALSE(end->error);
        } else {
            ASSERT_TRUE(end->error);
            EXPECT_NE(end->error->find(ErrorTexts::identityNotAccepted), std::string::npos) << *end->error;
        }
    }
}

TEST_F(SshSessionTest, ServerKeyIsRefusedWhenNobodyCanBeAsked)
{
    SshOpenConfig config;
    config.hop = keyHop();
    config.hop.knownKeys.clear();
    auto session = open(config); // the listener has no host-key answer: the question is not taken
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    ASSERT_TRUE(end->error);
    EXPECT_NE(end->error->find(ErrorTexts::identityNotAccepted), std::string::npos);
    EXPECT_FALSE(_listener.connected());
}

TEST_F(SshSessionTest, ChangedServerKeyIsAskedAsChangedAndARefusalEndsTheSession)
{
    SshOpenConfig config;
    config.hop = keyHop();
    // Another key is on record for this address and port.
    config.hop.knownKeys = {{"ssh-ed25519", _sshd->userPublicKey()}};
    _listener.hostKeyAnswer = [](const HostKeyRequest &) { return false; };
    auto session = open(config);
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    const auto asked = _listener.hostKeyRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].changed);
    ASSERT_TRUE(end->error);
    EXPECT_NE(end->error->find(ErrorTexts::identityNotAccepted), std::string::npos);
    EXPECT_FALSE(_listener.connected());
}

TEST_F(SshSessionTest, TerminalSizeFollowsResize)
{
    SshOpenConfig config;
    config.hop = keyHop();
    config.cols = 80;
    config.rows = 24;
    auto session = open(config);
    ASSERT_TRUE(_listener.waitConnected());
    session->write("stty size\n");
    EXPECT_TRUE(_listener.waitOutput("24 80"));
    session->resize(132, 43);
    session->write("stty size\n");
    EXPECT_TRUE(_listener.waitOutput("43 132"));
    session->close();
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
}

TEST_F(SshSessionTest, CommandRunsInsteadOfAShellWithItsEnvironmentAndExitStatus)
{
    SshOpenConfig config;
    config.hop = keyHop();
    config.env = {{"QV_GREETING", "bonjour"}, {"", "dropped"}};
    config.term = "vt100";
    config.command = "echo \"$QV_GREETING $TERM\"; exit 7";
    auto session = open(config);
    EXPECT_TRUE(_listener.waitOutput("bonjour vt100"));
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error);
    EXPECT_EQ(end->exitStatus, 7);
    auto details = session->connectionDetails();
    EXPECT_FALSE(details); // gone with the session
}

TEST_F(SshSessionTest, ConnectionDetailsNameTheKeyExchangeAndServer)
{
    SshOpenConfig config;
    config.hop = keyHop();
    auto session = open(config);
    ASSERT_TRUE(_listener.waitConnected());
    auto details = session->connectionDetails();
    ASSERT_TRUE(details);
    EXPECT_FALSE(details->kex.empty());
    EXPECT_FALSE(details->postQuantum);
    EXPECT_NE(details->serverSoftware.find("OpenSSH"), std::string::npos);
}

// Goes on the session's thread once the connection is lost, before the session lets go of its
// socket: it then takes every free descriptor number up to a little past the highest in use, the
// socket's among them when the library has closed that already.
class DescriptorSquatter final : public ConnectionAttachment {
public:
    explicit DescriptorSquatter(std::vector<int> &taken) : _taken(taken) { }
    ~DescriptorSquatter() override
    {
        int highest = 0;
        for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        while (true) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) return;
            if (fd > highest + 8) {
                ::close(fd);
                return;
            }
            _taken.push_back(fd);
        }
    }

private:
    std::vector<int> &_taken;
};

TEST_F(SshSessionTest, KilledServerProcessReadsAsALostConnection)
{
    TestSshd own(ownServer()); // killing sessions must not touch the other tests' server
    own.start();
    SshOpenConfig config;
    config.hop = keyHop();
    config.hop.port = own.port();
    config.hop.auths = {KeyAuth{own.userPrivateKey(), std::nullopt}};
    config.hop.knownKeys = {{"ssh-ed25519", own.hostPublicKey()}};
    auto session = open(config);
    ASSERT_TRUE(_listener.waitConnected());
    session->write("echo ready\n");
    ASSERT_TRUE(_listener.waitOutput("ready"));
    std::vector<int> taken;
    std::promise<bool> attached;
    ASSERT_TRUE(session->runOnConnection([&](ConnectionScope *scope) {
        if (scope) scope->attachment = std::make_unique<DescriptorSquatter>(taken);
        attached.set_value(scope != nullptr);
    }));
    ASSERT_TRUE(attached.get_future().get());
    own.killSessions();
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    ASSERT_TRUE(end->error);
    EXPECT_EQ(*end->error, ErrorTexts::connectionLost);
    EXPECT_EQ(_listener.closedCount(), 1);
    // The session closes its socket once: files opened meanwhile by other threads stay open.
    EXPECT_FALSE(taken.empty());
    for (const int fd : taken) {
        EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "descriptor " << fd << " was closed under its owner";
        ::close(fd);
    }
}

TEST_F(SshSessionTest, KeepAliveKeepsAQuietConnection)
{
    SshOpenConfig config;
    config.hop = keyHop();
    config.keepaliveSecs = 1;
    // Quiet for longer than deadAfterSecs(1): only keep-alive answers show the server is there.
    config.command = "sleep 6; echo still-here";
    auto session = open(config);
    EXPECT_TRUE(_listener.waitOutput("still-here"));
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
}

TEST_F(SshSessionTest, KeepAliveFindsAServerThatStoppedAnswering)
{
    TestSshd own(ownServer());
    own.start();
    SshOpenConfig config;
    config.hop = keyHop();
    config.hop.port = own.port();
    config.hop.auths = {KeyAuth{own.userPrivateKey(), std::nullopt}};
    config.hop.knownKeys = {{"ssh-ed25519", own.hostPublicKey()}};
    config.keepaliveSecs = 1;
    auto session = open(config);
    ASSERT_TRUE(_listener.waitConnected());
    own.freezeSessions();
    // Bounded by far more than deadAfterSecs(1); the connection itself stays open all along.
    auto end = _listener.waitClosed(RecordingListener::Seconds(30));
    ASSERT_TRUE(end);
    ASSERT_TRUE(end->error);
    EXPECT_EQ(*end->error, ErrorTexts::connectionLost);
}

TEST_F(SshSessionTest, CheckAliveKeepsALiveConnectionAndDropsADeadOne)
{
    TestSshd own(ownServer());
    own.start();
    SshOpenConfig config;
    config.hop = keyHop();
    config.hop.port = own.port();
    config.hop.auths = {KeyAuth{own.userPrivateKey(), std::nullopt}};
    config.hop.knownKeys = {{"ssh-ed25519", own.hostPublicKey()}};
    auto session = open(config); // no keep-alive of its own
    ASSERT_TRUE(_listener.waitConnected());
    session->checkAlive(5000);
    session->write("echo alive-$((2*5))\n");
    ASSERT_TRUE(_listener.waitOutput("alive-10"));
    own.freezeSessions();
    session->checkAlive(1000);
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end && end->error);
    EXPECT_EQ(*end->error, ErrorTexts::connectionLost);
}

TEST_F(SshSessionTest, UnreachableServerEndsWithTheSystemsReason)
{
    TestSshd stopped(ownServer());
    stopped.start();
    const uint16_t port = stopped.port();
    stopped.stop(); // nothing listens there any more
    SshOpenConfig config;
    config.hop = keyHop();
    config.hop.port = port;
    auto session = open(config);
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    ASSERT_TRUE(end->error);
    EXPECT_NE(end->error->find("refused"), std::string::npos) << *end->error;
    EXPECT_EQ(_listener.closedCount(), 1);
}

TEST_F(SshSessionTest, CloseWhileAQuestionIsOpenEndsCleanlyAndDropsTheQuestion)
{
    SshOpenConfig config;
    config.hop = keyHop();
    config.hop.knownKeys.clear();
    _listener.holdQuestions = true;
    auto session = open(config);
    ASSERT_TRUE(_listener.waitHostKeyRequest());
    session->close();
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
    EXPECT_FALSE(_listener.connected());
    // A late answer finds nothing waiting.
    EXPECT_FALSE(_router.answerHostKey(_listener.hostKeyRequests().at(0).requestId, true));
}

TEST_F(SshSessionTest, PostQuantumRequirementsAreRefusedClearly)
{
    {
        SCOPED_TRACE("the host setting requires it");
        QuestionRouter router;
        RecordingListener listener(router);
        SshOpenConfig config;
        config.hop = keyHop();
        config.hop.kex = "require";
        SshSession session(config, listener, router);
        session.start();
        auto end = listener.waitClosed();
        ASSERT_TRUE(end && end->error);
        EXPECT_EQ(*end->error, ErrorTexts::postQuantumRequired);
    }
    {
        SCOPED_TRACE("the server offers nothing else");
        TestSshd::Options options = ownServer();
        options.kexAlgorithms = "sntrup761x25519-sha512@openssh.com";
        TestSshd pqOnly(options);
        pqOnly.start();
        QuestionRouter router;
        RecordingListener listener(router);
        SshOpenConfig config;
        config.hop = keyHop();
        config.hop.port = pqOnly.port();
        SshSession session(config, listener, router);
        session.start();
        auto end = listener.waitClosed();
        ASSERT_TRUE(end && end->error);
        EXPECT_EQ(*end->error, ErrorTexts::serverWantsPostQuantum);
    }
}

TEST_F(SshSessionTest, JumpHostCarriesTheConnectionToTheTarget)
{
    TestSshd::Options verbose = ownServer();
    verbose.logLevel = "DEBUG1";
    TestSshd jump(verbose);
    jump.start();
    SshOpenConfig config;
    config.hop = keyHop();
    SshHopConfig via = keyHop();
    via.port = jump.port();
    via.auths = {KeyAuth{jump.userPrivateKey(), std::nullopt}};
    via.knownKeys.clear(); // the jump host's key is asked about, as the jump host
    config.jumps = {via};
    config.command = "echo through-$((6*7))";
    _listener.hostKeyAnswer = [&](const HostKeyRequest &request) {
        return request.port == jump.port() && _sshd->hostPublicKey() != request.openssh;
    };
    auto session = open(config);
    EXPECT_TRUE(_listener.waitOutput("through-42"));
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
    EXPECT_EQ(end->exitStatus, 0);
    ASSERT_EQ(_listener.hostKeyRequests().size(), 1u);
    EXPECT_EQ(_listener.hostKeyRequests()[0].port, jump.port());
    // The jump host opened the channel to the target (sshd logs direct-tcpip requests verbosely).
    const std::string jumpLog = jump.log();
    EXPECT_NE(jumpLog.find("direct-tcpip"), std::string::npos) << jumpLog;
    bool stagedThrough = false;
    for (const auto &stage : _listener.stages()) {
        stagedThrough |= stage.rfind("Connecting to", 0) == 0 && stage.find("through") != std::string::npos;
    }
    EXPECT_TRUE(stagedThrough);
}

TEST_F(SshSessionTest, ProxiesCarryTheConnection)
{
    struct Case {
        const char *name;
        TestProxy::Kind kind;
        bool remoteDns;
        bool withCredentials;
        const char *expectedTarget; // before ":port"
    };
    const Case cases[] = {
        {"socks5, resolved here", TestProxy::Kind::socks5, false, false, "127.0.0.1"},
        {"socks5, named to the proxy, with a password", TestProxy::Kind::socks5, true, true, "localhost"},
        {"http connect", TestProxy::Kind::http, true, false, "localhost"},
        {"http connect with a password", TestProxy::Kind::http, false, true, "127.0.0.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::pair<std::string, std::string>> credentials;
        if (c.withCredentials) credentials = std::make_pair(std::string("proxy-user"), std::string("proxy-secret"));
        TestProxy proxy(c.kind, credentials);
        QuestionRouter router;
        RecordingListener listener(router);
        SshOpenConfig config;
        config.hop = keyHop();
        config.hop.address = "localhost";
        config.hop.proxy = ProxyConfig{c.kind == TestProxy::Kind::http ? ProxyKind::http : ProxyKind::socks5,
                                       "127.0.0.1",
                                       proxy.port(),
                                       std::nullopt,
                                       std::nullopt,
                                       c.remoteDns};
        if (credentials) {
            config.hop.proxy->username = credentials->first;
            config.hop.proxy->password = credentials->second;
        }
        config.command = "echo proxied";
        SshSession session(config, listener, router);
        session.start();
        EXPECT_TRUE(listener.waitOutput("proxied"));
        auto end = listener.waitClosed();
        ASSERT_TRUE(end);
        EXPECT_FALSE(end->error) << *end->error;
        ASSERT_EQ(proxy.targets().size(), 1u);
        EXPECT_EQ(proxy.targets()[0], std::string(c.expectedTarget) + ":" + std::to_string(_sshd->port()));
    }
}

TEST_F(SshSessionTest, ProxyRefusalsEndWithTheirReason)
{
    struct Case {
        const char *name;
        TestProxy::Kind kind;
        const char *contains;
    };
    const Case cases[] = {
        {"socks5 wrong password", TestProxy::Kind::socks5, "authentication failed"},
        {"http wrong password", TestProxy::Kind::http, "authentication failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestProxy proxy(c.kind, std::make_pair(std::string("proxy-user"), std::string("proxy-secret")));
        QuestionRouter router;
        RecordingListener listener(router);
        SshOpenConfig config;
        config.hop = keyHop();
        config.hop.proxy = ProxyConfig{c.kind == TestProxy::Kind::http ? ProxyKind::http : ProxyKind::socks5,
                                       "127.0.0.1",
                                       proxy.port(),
                                       "proxy-user",
                                       "wrong",
                                       false};
        SshSession session(config, listener, router);
        session.start();
        auto end = listener.waitClosed();
        ASSERT_TRUE(end && end->error);
        EXPECT_NE(end->error->find(c.contains), std::string::npos) << *end->error;
        EXPECT_FALSE(listener.connected());
    }
}

TEST_F(SshSessionTest, JumpCarriesBulkDataBothWaysAndLeavesNoDescriptorsOpen)
{
    TestSshd jump(ownServer());
    jump.start();
    const size_t before = openDescriptors();
    {
        QuestionRouter router;
        RecordingListener listener(router);
        SshOpenConfig config;
        config.hop = keyHop();
        SshHopConfig via = keyHop();
        via.port = jump.port();
        via.auths = {KeyAuth{jump.userPrivateKey(), std::nullopt}};
        via.knownKeys = {{"ssh-ed25519", jump.hostPublicKey()}};
        config.jumps = {via};
        // Counts what it is sent, then prints a long listing: both directions pass the bridge.
        config.command = "stty raw -echo; echo go-$((1+1)); head -c 300000 | wc -c; seq 1 100000";
        SshSession session(config, listener, router);
        session.start();
        ASSERT_TRUE(listener.waitOutput("go-2")); // raw from here on: no line limit, no echo
        const std::string block(1000, 'x');
        for (int i = 0; i < 300; ++i) session.write(block);
        EXPECT_TRUE(listener.waitOutput("300000"));
        EXPECT_TRUE(listener.waitOutput("\n99999\n100000\n")); // raw: no CR added to line ends
        auto end = listener.waitClosed();
        ASSERT_TRUE(end);
        EXPECT_FALSE(end->error) << *end->error;
        EXPECT_EQ(end->exitStatus, 0);
    }
    {
        SCOPED_TRACE("a session that fails half way");
        QuestionRouter router;
        RecordingListener listener(router);
        SshOpenConfig config;
        config.hop = keyHop();
        config.hop.auths.clear();
        SshHopConfig via = keyHop();
        via.port = jump.port();
        via.auths = {KeyAuth{jump.userPrivateKey(), std::nullopt}};
        via.knownKeys = {{"ssh-ed25519", jump.hostPublicKey()}};
        config.jumps = {via};
        SshSession session(config, listener, router);
        session.start();
        ASSERT_TRUE(listener.waitClosed());
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(SshSessionTest, ServerCharacterSetIsConvertedBothWays)
{
    SshOpenConfig config;
    config.hop = keyHop();
    config.charset = "ISO-8859-1";
    config.command = "stty raw -echo; echo go-$((1+1)); head -c 1 | od -An -tx1; printf 'caf\\351\\n'";
    auto session = open(config);
    ASSERT_TRUE(_listener.waitOutput("go-2"));
    session->write("\xc3\xa9"); // é typed as UTF-8 arrives as the single Latin-1 byte E9
    EXPECT_TRUE(_listener.waitOutput("e9"));
    EXPECT_TRUE(_listener.waitOutput("caf\xc3\xa9")); // and the server's E9 comes back as UTF-8
    EXPECT_TRUE(_listener.waitClosed());
}

} // namespace
