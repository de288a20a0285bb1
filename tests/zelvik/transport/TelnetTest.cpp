// Telnet sessions: against a real telnet daemon on loopback (log-in, typing and reading, the
// window size and terminal type reaching the server, 0xFF passing both ways), and against a
// scripted server for the negotiation's edge cases.

#include "zelvik/transport/ssh/QuestionRouter.h"
#include "zelvik/transport/telnet/TelnetProtocol.h"
#include "zelvik/transport/telnet/TelnetSession.h"

#include "tests/zelvik/transport/LineFixtures.h"
#include "tests/zelvik/transport/RecordingListener.h"
#include "tests/zelvik/transport/TestProxy.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>

namespace {

using namespace zelvik::telnet;
using qv::test::RecordingListener;
using qv::test::TelnetDaemon;

constexpr char IAC = char(0xFF);
constexpr char SB = char(250);
constexpr char SE = char(240);
constexpr char WILL = char(251);
constexpr char WONT = char(252);
constexpr char DO = char(253);
constexpr char DONT = char(254);

std::string cmd(char verb, uint8_t opt) { return {IAC, verb, char(opt)}; }

size_t countOf(const std::string &haystack, const std::string &needle)
{
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

// --- Against inetutils telnetd -------------------------------------------------------------------

class TelnetDaemonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { daemon = std::make_unique<TelnetDaemon>(); }
    static void TearDownTestSuite() { daemon.reset(); }

    TelnetConfig loginConfig()
    {
        TelnetConfig config;
        config.host = "127.0.0.1";
        config.port = daemon->port();
        config.username = TelnetDaemon::user;
        config.password = zelvik::transport::SecretText(TelnetDaemon::password);
        return config;
    }

    static inline std::unique_ptr<TelnetDaemon> daemon;
    zelvik::ssh::QuestionRouter router;
    RecordingListener listener{router};
};

TEST_F(TelnetDaemonTest, LogsInRunsTheStartUpTextAndWhatIsTyped)
{
    TelnetConfig config = loginConfig();
    config.loginScript = "echo start-$((6*7))\recho second-$((1+1))";
    TelnetSession session(std::move(config), listener);
    session.start();
    ASSERT_TRUE(listener.waitConnected());
    ASSERT_TRUE(listener.waitOutput("start-42")) << listener.output();
    ASSERT_TRUE(listener.waitOutput("second-2")) << listener.output();
    session.write("echo typed-$((40+3))\r");
    ASSERT_TRUE(listener.waitOutput("typed-43")) << listener.output();
    EXPECT_EQ(listener.output().find(TelnetDaemon::password), std::string::npos) << "the password was echoed";

    // Logging out ends the session cleanly: the server closes the connection.
    session.write("exit\r");
    const auto end = listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
    EXPECT_EQ(listener.closedCount(), 1);
}

TEST_F(TelnetDaemonTest, TheServerSeesTheTerminalTypeAndEveryWindowSize)
{
    TelnetConfig config = loginConfig();
    config.term = "vt220";
    config.cols = 91;
    config.rows = 27;
    TelnetSession session(std::move(config), listener);
    session.start();
    ASSERT_TRUE(listener.waitOutput("$ ")) << listener.output();
    session.write("echo \"term=$TERM\"; stty size\r");
    ASSERT_TRUE(listener.waitOutput("term=vt220")) << listener.output();
    ASSERT_TRUE(listener.waitOutput("27 91")) << listener.output();
    session.resize(132, 43);
    session.write("stty size\r");
    ASSERT_TRUE(listener.waitOutput("43 132")) << listener.output();
    session.close();
    ASSERT_TRUE(listener.waitClosed());
}

TEST_F(TelnetDaemonTest, ByteFFPassesBothWaysIntact)
{
    TelnetSession session(loginConfig(), listener);
    session.start();
    ASSERT_TRUE(listener.waitOutput("$ ")) << listener.output();
    // From the server: printf writes the byte, the daemon doubles it, we un-double it.
    session.write("printf 'x\\377y\\n'\r");
    ASSERT_TRUE(listener.waitOutput("x\xffy")) << listener.output();
    // To the server: three typed bytes, 0xFF among them, reach the shell's program as three.
    session.write("head -c 3 | od -An -tx1\r");
    session.write("a\xff"
                  "b\r");
    ASSERT_TRUE(listener.waitOutput("61 ff 62")) << listener.output();
    session.close();
    ASSERT_TRUE(listener.waitClosed());
}

// --- Against a scripted server -------------------------------------------------------------------

// A loopback server that the test drives by hand: one connection, bytes out as the case says.
class ScriptedServer final {
public:
    ScriptedServer()
    {
        _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(_listenFd, 4);
        getsockname(_listenFd, reinterpret_cast<sockaddr *>(&address), &length);
        _port = ntohs(address.sin_port);
    }
    ~ScriptedServer()
    {
        if (_client >= 0) ::close(_client);
        ::close(_listenFd);
    }
    uint16_t port() const { return _port; }

    bool accept()
    {
        pollfd p{_listenFd, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1) return false;
        _client = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        return _client >= 0;
    }
    void send(const std::string &bytes) { ::send(_client, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Everything the client sent so far, read until `needle` came.
    const std::string &readUntil(const std::string &needle)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char chunk[4096];
        while (_received.find(needle) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{_client, POLLIN, 0};
            if (::poll(&p, 1, 1000) != 1) continue;
            const ssize_t n = ::recv(_client, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            _received.append(chunk, size_t(n));
        }
        return _received;
    }
    void hangUp()
    {
        ::close(_client);
        _client = -1;
    }

private:
    int _listenFd = -1;
    int _client = -1;
    uint16_t _port = 0;
    std::string _received;
};

struct NegotiationCase {
    const char *name;
    std::string server;                                    // what the server sends after the client's opening
    std::string typed;                                     // then typed by the user
    std::vector<std::pair<std::string, size_t>> sentTimes; // sequences the client sent, and how often in all
    std::string shown;                                     // shown on the terminal
};

const std::string kNawsDefault = std::string{IAC, SB, 31, 0, 80, 0, 24, IAC, SE};
const std::string kTtypeSend = std::string{IAC, SB, 24, 1, IAC, SE};
const std::string kTtypeIs = std::string{IAC, SB, 24, 0} + "xterm-256color" + std::string{IAC, SE};

const NegotiationCase kNegotiationCases[] = {
    {"UnknownOptionsAreRefused",
     cmd(DO, 39) + cmd(WILL, 5) + cmd(DO, 200) + cmd(WILL, 34),
     "",
     {{cmd(WONT, 39), 1}, {cmd(DONT, 5), 1}, {cmd(WONT, 200), 1}, {cmd(DONT, 34), 1}},
     ""},
    {"ARepeatedRequestIsAnsweredOnce",
     cmd(WILL, 1) + cmd(WILL, 1) + cmd(DO, 31) + cmd(DO, 31) + cmd(WILL, 3) + cmd(WILL, 3) + cmd(DO, 3) + cmd(DO, 3),
     "",
     {{cmd(DO, 1), 1}, {cmd(WILL, 31), 1}, {kNawsDefault, 1}, {cmd(DO, 3), 1}, {cmd(WILL, 3), 1}},
     ""},
    {"RefusalsOfOurRequestsGetNoAnswer",
     cmd(WONT, 1) + cmd(DONT, 31) + cmd(DONT, 24) + cmd(WONT, 0) + cmd(DONT, 0) + cmd(DONT, 77) + cmd(WONT, 78),
     "",
     {{cmd(DONT, 1), 0},
      {cmd(WONT, 31), 0},
      {cmd(WONT, 24), 0},
      {cmd(DONT, 0), 0},
      {cmd(WONT, 0), 0},
      {cmd(WONT, 77), 0},
      {cmd(DONT, 78), 0},
      {kNawsDefault, 0}},
     ""},
    {"AnOptionTurnedOffByTheServerIsAcknowledgedOnce",
     cmd(WILL, 1) + cmd(WONT, 1) + cmd(WONT, 1),
     "",
     {{cmd(DONT, 1), 1}},
     ""},
    {"AServerThatWillNotEchoGetsLocalEcho", cmd(WONT, 1), "hi\r", {{cmd(DONT, 1), 0}}, "hi\r\nZ"},
    {"TheTerminalTypeIsNamedOnRequest", cmd(DO, 24) + kTtypeSend + kTtypeSend, "", {{kTtypeIs, 2}}, ""},
    {"ATruncatedSubnegotiationIsDroppedAndTheCommandThatCutItIsTaken",
     cmd(DO, 24) + std::string{IAC, SB, 24, 1} + cmd(WILL, 1) + "after",
     "",
     {{kTtypeIs, 0}},
     "after"},
    {"AnOverlongSubnegotiationIsDropped",
     cmd(DO, 24) + std::string{IAC, SB, 24, 1} + std::string(5000, 'x') + std::string{IAC, SE} + "after" + kTtypeSend,
     "",
     {{kTtypeIs, 1}},
     "after"},
    {"ASubnegotiationBeforeItsOptionIsOnIsIgnored",
     std::string{IAC, SB, 24, 1, IAC, SE} + "plain",
     "",
     {{kTtypeIs, 0}},
     "plain"},
    {"DoubledIacAndCrNulReadAsOneByte",
     cmd(WONT, 0) + "a" + std::string{IAC, IAC} + "b\r" + std::string(1, '\0') + "c\r\nd",
     "",
     {},
     "a\xff"
     "b\rc\r\nd"},
    {"TypedIacIsDoubledAndCrGetsNulOutsideBinaryMode",
     cmd(DONT, 0),
     "x\xff"
     "y\r",
     {{"x\xff\xff"
       "y\r" +
           std::string(1, '\0'),
       1}},
     ""},
    {"InBinaryModeACrGoesAlone", cmd(DO, 0), "k\r", {{std::string("k\r") + "Z", 1}}, ""},
};

class TelnetNegotiation : public ::testing::TestWithParam<NegotiationCase> { };

TEST_P(TelnetNegotiation, AgainstAScriptedServer)
{
    const NegotiationCase &c = GetParam();
    ScriptedServer server;
    zelvik::ssh::QuestionRouter router;
    RecordingListener listener(router);
    TelnetConfig config;
    config.host = "127.0.0.1";
    config.port = server.port();
    TelnetSession session(std::move(config), listener);
    session.start();
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(listener.waitConnected());
    const std::string opening = server.readUntil(cmd(DO, 0)); // the last of the client's requests
    server.send(c.server + "<mark>");
    ASSERT_TRUE(listener.waitOutput("<mark>")) << listener.output();
    // Typed after the server's script was read: it follows every answer to it on the wire.
    session.write(c.typed + "Z");
    const std::string sent = server.readUntil("Z");
    for (const auto &[sequence, times] : c.sentTimes) EXPECT_EQ(countOf(sent, sequence), times) << c.name;
    if (!c.shown.empty()) {
        EXPECT_NE(listener.output().find(c.shown), std::string::npos) << listener.output();
    }
    // A server that never spoke of echoing gets no local echo.
    if (c.shown.empty() && !c.typed.empty()) {
        EXPECT_EQ(listener.output().find(c.typed), std::string::npos);
    }

    // The server hanging up ends the session once, without an error.
    server.hangUp();
    const auto end = listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error);
    EXPECT_EQ(listener.closedCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TelnetNegotiation, ::testing::ValuesIn(kNegotiationCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TelnetSessionEdges, AWindowSizeWithFFIsEscapedInsideTheSubnegotiation)
{
    TelnetProtocol protocol("vt100", 80, 24);
    protocol.opening();
    const auto got = protocol.receive(cmd(DO, 31));
    EXPECT_EQ(got.answers, kNawsDefault);
    EXPECT_EQ(protocol.resize(255, 0x1FF), (std::string{IAC, SB, 31, 0, IAC, IAC, 1, IAC, IAC, IAC, SE}));
}

TEST(TelnetSessionEdges, PiecesCutAnywhereReadAsTheWhole)
{
    std::string script;
    for (const NegotiationCase &c : kNegotiationCases) script += c.server;
    script += std::string{IAC, SB, 24, 1, IAC, SE} + "tail" + std::string{IAC, IAC} + "\r" + std::string(1, '\0');
    TelnetProtocol whole("vt100", 80, 24);
    whole.opening();
    const auto expected = whole.receive(script);
    TelnetProtocol bytewise("vt100", 80, 24);
    bytewise.opening();
    TelnetProtocol::Received got;
    for (char c : script) {
        const auto piece = bytewise.receive(std::string_view(&c, 1));
        got.data += piece.data;
        got.answers += piece.answers;
    }
    EXPECT_EQ(got.data, expected.data);
    EXPECT_EQ(got.answers, expected.answers);
}

TEST(TelnetSessionEdges, GarbageGetsBoundedAnswersAndLeavesTheProtocolUsable)
{
    std::mt19937 random(1073);
    TelnetProtocol protocol("vt100", 80, 24);
    protocol.opening();
    for (int round = 0; round < 2000; ++round) {
        std::string piece(random() % 600, '\0');
        // IAC and the command bytes are made common, so that every state is reached often.
        for (char &c : piece) c = char(random() % 3 == 0 ? 240 + random() % 16 : random() % 256);
        const auto got = protocol.receive(piece);
        // Each command of the piece has at most one answer, a type or a size.
        EXPECT_LE(got.answers.size(), piece.size() * 3 + 64);
        EXPECT_LE(got.data.size(), piece.size());
    }
    // Whatever state the garbage left, the end of a subnegotiation and a plain byte read again.
    const auto after = protocol.receive(std::string{IAC, SE, 'q', IAC, SE, 'q'});
    EXPECT_NE(after.data.find('q'), std::string::npos);
}

TEST(TelnetSessionEdges, ARefusedPortEndsWithTheReason)
{
    int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    const uint16_t port = ntohs(address.sin_port); // bound, never listening: refused
    zelvik::ssh::QuestionRouter router;
    RecordingListener listener(router);
    TelnetConfig config;
    config.host = "127.0.0.1";
    config.port = port;
    TelnetSession session(std::move(config), listener);
    session.start();
    const auto end = listener.waitClosed();
    ::close(probe);
    ASSERT_TRUE(end && end->error);
    EXPECT_EQ(*end->error, "Could not connect to 127.0.0.1 port " + std::to_string(port) + ": Connection refused");
    EXPECT_FALSE(listener.connected());
}

TEST(TelnetSessionEdges, ConnectsThroughASocksProxy)
{
    ScriptedServer server;
    qv::test::TestProxy proxy(qv::test::TestProxy::Kind::socks5, std::make_pair("pu", "pp"));
    zelvik::ssh::QuestionRouter router;
    RecordingListener listener(router);
    TelnetConfig config;
    config.host = "127.0.0.1";
    config.port = server.port();
    zelvik::ssh::ProxyConfig viaProxy;
    viaProxy.kind = zelvik::ssh::ProxyKind::socks5;
    viaProxy.host = "127.0.0.1";
    viaProxy.port = proxy.port();
    viaProxy.username = "pu";
    viaProxy.password = zelvik::transport::SecretText("pp");
    config.proxy = std::move(viaProxy);
    TelnetSession session(std::move(config), listener);
    session.start();
    ASSERT_TRUE(server.accept());
    server.send("through");
    ASSERT_TRUE(listener.waitOutput("through")) << listener.output();
    EXPECT_EQ(proxy.targets(), std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())});
    session.close();
    const auto end = listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error);
}

TEST(TelnetSessionEdges, LoginAnswersEachPromptOnceAndSendsNoPasswordWithoutOne)
{
    TelnetLogin login("bob", std::nullopt, std::string("uptime\r"));
    EXPECT_EQ(login.onText("Welcome\r\nLogin: "), "bob\ruptime\r");
    EXPECT_TRUE(login.done());
    EXPECT_EQ(login.onText("Password: "), "") << "the user answers a password prompt";

    TelnetLogin withPassword("bob", zelvik::transport::SecretText("pw"), std::nullopt);
    EXPECT_EQ(withPassword.onText("user"), "");
    EXPECT_EQ(withPassword.onText("name: "), "bob\r") << "a prompt cut between two reads";
    EXPECT_EQ(withPassword.onText("Password:"), "pw\r");
    EXPECT_EQ(withPassword.onText("login: "), "") << "a second login prompt (a refused log-in) is the user's";
}

} // namespace
