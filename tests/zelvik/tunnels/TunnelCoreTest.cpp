// Port forwards through the real libzelvik.so over a side connection to a throw-away sshd on
// loopback, driven by curl: a local forward (IPv4 and ::1, a port the system chose); a dynamic one
// spoken to as SOCKS 5 (addresses and names), 4 and 4a, where a refused destination ends that
// connection and not the tunnel; remote forwards on a fixed port and on port 0, bound where the
// server's GatewayPorts says; SFTP on the same connection while a tunnel's connection is stalled
// with its window full; and no listener left once a tunnel is stopped or its connection closed.

#include "tests/support/RealCore.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"
#include "tests/zelvik/tunnels/LoopbackHttp.h"

#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/TerminalRecords.h"
#include "core_api/wire/records/ToolsRecords.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <variant>

namespace tunnel_core_test {

namespace fs = std::filesystem;
using qv::test::LoopbackHttp;
using qv::test::RealCore;
using qv::test::TestSshd;
using TerminalLog = qv::test::StreamLog<wire::TerminalEvent>;
using TunnelLog = qv::test::StreamLog<wire::TunnelEvent>;

enum : int32_t {
    kAnswerHostKey = 44,
    kConnectionClose = 90,
    kConnectionOpen = 96,
    kFsHome = 144,
    kFsList = 145,
    kTunnelStart = 373,
    kTunnelStop = 374,
};
enum : uint8_t { kLocal = 0, kRemote = 1, kDynamic = 2 };

RealCore &core() { return RealCore::instance(); }

template<class V> const V *last(const TunnelLog &log)
{
    for (auto it = log.events.rbegin(); it != log.events.rend(); ++it)
        if (auto *v = std::get_if<V>(&*it)) return v;
    return nullptr;
}

bool succeeded(const RealCore::Message &reply)
{
    return !reply.empty() && reply[0] == uint8_t(wire::ReplyAction::Success);
}

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Whether anything accepts a connection on 127.0.0.1:`port` now.
bool listening(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return connected;
}

class TunnelCore : public qv::test::SshdSuite {
protected:
    static void SetUpTestSuite()
    {
        SshdSuite::SetUpTestSuite();
        _http = std::make_unique<LoopbackHttp>("127.0.0.1", "hello through the tunnel\n");
        _http6 = std::make_unique<LoopbackHttp>("::1", "hello over ::1\n");
    }
    static void TearDownTestSuite()
    {
        _http.reset();
        _http6.reset();
        SshdSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        ASSERT_TRUE(core().loaded()) << core().loadError();
        std::random_device random;
        _folder = fs::temp_directory_path() / ("qv-tunnel-" + std::to_string(random()));
        fs::create_directories(_folder);
        _connection = openConnection(*_sshd);
        ASSERT_NE(_connection, 0u);
    }
    void TearDown() override
    {
        if (_connection != 0) core().async(kConnectionClose, _connection);
        fs::remove_all(_folder);
    }

    // A side connection to `sshd`, connected, or 0.
    uint64_t openConnection(const TestSshd &sshd)
    {
        const uint64_t id = ++_nextId;
        wire::SshHop h;
        h.address = sshd.address();
        h.port = sshd.port();
        h.username = sshd.userName();
        h.auths.push_back(wire::SshAuthKey{sshd.userPrivateKey(), std::nullopt});
        const int64_t port = core().stream(kConnectionOpen, id, h, std::vector<wire::SshHop>{});
        bool answered = false;
        const TerminalLog log = core().waitForLog<wire::TerminalEvent>(port, [&](const TerminalLog &l) {
            for (const auto &e : l.events) {
                if (auto *q = std::get_if<wire::TerminalEventHostKeyRequest>(&e); q && !answered) {
                    core().async(kAnswerHostKey, q->requestId, true);
                    answered = true;
                }
                if (std::holds_alternative<wire::TerminalEventConnected>(e)) return true;
            }
            return l.closed;
        });
        for (const auto &e : log.events)
            if (std::holds_alternative<wire::TerminalEventConnected>(e)) return id;
        ADD_FAILURE() << "the side connection did not come up: " << log.error;
        return 0;
    }

    struct Started {
        uint64_t tunnel = 0;
        int64_t port = 0;    // the event stream
        uint16_t bound = 0;  // 0 when it did not become active
        std::string failure; // the failed event's message
    };
    Started start(uint8_t kind, std::optional<std::string> bind, uint16_t bindPort, const std::string &destination,
                  uint16_t destinationPort, uint64_t connection = 0)
    {
        Started s;
        s.tunnel = ++_nextId;
        s.port = core().stream(kTunnelStart, s.tunnel, connection ? connection : _connection, kind, bind, bindPort,
                               destination, destinationPort);
        const TunnelLog log = core().waitForLog<wire::TunnelEvent>(
            s.port, [](const TunnelLog &l) { return l.closed || last<wire::TunnelEventActive>(l) != nullptr; });
        if (auto *active = last<wire::TunnelEventActive>(log)) s.bound = active->boundPort;
        if (auto *failed = last<wire::TunnelEventFailed>(log)) s.failure = failed->message;
        return s;
    }
    void stop(const Started &s)
    {
        EXPECT_TRUE(succeeded(core().async(kTunnelStop, s.tunnel)));
        const TunnelLog log = core().waitForLog<wire::TunnelEvent>(s.port, [](const TunnelLog &l) { return l.closed; });
        ASSERT_TRUE(log.closed);
        EXPECT_NE(last<wire::TunnelEventStopped>(log), nullptr);
    }

    // Runs curl with `args` before the URL; the exit status, the body in `body`.
    int curl(const std::vector<std::string> &args, const std::string &url, std::string &body)
    {
        const fs::path out = _folder / ("body-" + std::to_string(++_nextId));
        const fs::path errors = _folder / "curl-errors";
        std::vector<std::string> argv = {"/usr/bin/curl", "-q", "-sS", "--max-time", "30", "-o", out.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(url);
        const int status = TestSshd::runProgram(argv, errors.string());
        body = readAll(out);
        if (status != 0) _curlErrors = readAll(errors);
        return status;
    }

    static inline std::unique_ptr<LoopbackHttp> _http;
    static inline std::unique_ptr<LoopbackHttp> _http6;
    static inline uint64_t _nextId = 9'300'000;
    uint64_t _connection = 0;
    fs::path _folder;
    std::string _curlErrors;
};

TEST_F(TunnelCore, LocalForwardCarriesHttpOverIpv4AndIpv6)
{
    struct Case {
        const char *bind;
        const char *destination;
        LoopbackHttp *http;
        const char *url;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", _http.get(), "http://127.0.0.1:"},
        {"::1", "::1", _http6.get(), "http://[::1]:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bind);
        const Started tunnel = start(kLocal, std::string(c.bind), 0, c.destination, c.http->port());
        ASSERT_NE(tunnel.bound, 0) << tunnel.failure;
        std::string body;
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(curl({"--noproxy", "*"}, c.url + std::to_string(tunnel.bound) + "/", body), 0) << _curlErrors;
            EXPECT_EQ(body, c.http->body());
        }
        // The live count went up with each connection and back to none.
        const TunnelLog log = core().waitForLog<wire::TunnelEvent>(tunnel.port, [](const TunnelLog &l) {
            auto *count = last<wire::TunnelEventConnections>(l);
            return count && count->active == 0;
        });
        bool sawOne = false;
        for (const auto &e : log.events)
            if (auto *count = std::get_if<wire::TunnelEventConnections>(&e)) sawOne |= count->active == 1;
        EXPECT_TRUE(sawOne);
        stop(tunnel);
    }
}

TEST_F(TunnelCore, DynamicForwardSpeaksSocksAndARefusalEndsOneConnection)
{
    const Started tunnel = start(kDynamic, std::nullopt, 0, "", 0);
    ASSERT_NE(tunnel.bound, 0) << tunnel.failure;
    const std::string proxy = "127.0.0.1:" + std::to_string(tunnel.bound);
    const std::string port = std::to_string(_http->port());
    const std::string port6 = std::to_string(_http6->port());
    struct Case {
        const char *option;
        std::string url;
        const LoopbackHttp *http;
    };
    const Case cases[] = {
        {"--socks5", "http://127.0.0.1:" + port + "/", _http.get()},
        {"--socks5", "http://[::1]:" + port6 + "/", _http6.get()},
        // The name goes to the server, which resolves it.
        {"--socks5-hostname", "http://localhost:" + port + "/", _http.get()},
        {"--socks4", "http://127.0.0.1:" + port + "/", _http.get()},
        {"--socks4a", "http://localhost:" + port + "/", _http.get()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.url);
        std::string body;
        ASSERT_EQ(curl({c.option, proxy}, c.url, body), 0) << _curlErrors;
        EXPECT_EQ(body, c.http->body());
    }

    // Nothing listens there: the server refuses, curl hears so, and the tunnel stays.
    const std::string closed = std::to_string(qv::test::freeLoopbackPort());
    std::string body;
    EXPECT_NE(curl({"--socks5-hostname", proxy}, "http://localhost:" + closed + "/", body), 0);
    EXPECT_NE(_curlErrors.find("SOCKS"), std::string::npos) << _curlErrors;
    ASSERT_EQ(curl({"--socks5", proxy}, "http://127.0.0.1:" + port + "/", body), 0) << _curlErrors;
    EXPECT_EQ(body, _http->body());
    stop(tunnel);
}

TEST_F(TunnelCore, RemoteForwardListensOnTheServerOnAFixedPortAndOnPortZero)
{
    const uint16_t fixed = qv::test::freeLoopbackPort();
    for (const uint16_t asked : {fixed, uint16_t(0)}) {
        SCOPED_TRACE(asked);
        const Started tunnel = start(kRemote, std::string("127.0.0.1"), asked, "127.0.0.1", _http->port());
        ASSERT_NE(tunnel.bound, 0) << tunnel.failure;
        if (asked != 0) {
            EXPECT_EQ(tunnel.bound, asked);
        }
        // GatewayPorts no: the server binds loopback whatever was asked.
        EXPECT_EQ(qv::test::listenersOf(tunnel.bound), "127.0.0.1");
        std::string body;
        ASSERT_EQ(curl({"--noproxy", "*"}, "http://127.0.0.1:" + std::to_string(tunnel.bound) + "/", body), 0)
            << _curlErrors;
        EXPECT_EQ(body, _http->body());
        stop(tunnel);
        EXPECT_FALSE(listening(tunnel.bound));
    }
}

TEST_F(TunnelCore, RemoteForwardBindsEveryAddressWhenTheServerHasGatewayPorts)
{
    TestSshd::Options options;
    options.passwordUser = false;
    options.extraConfig = {"GatewayPorts yes"};
    TestSshd gateway(options);
    gateway.start();
    const uint64_t connection = openConnection(gateway);
    ASSERT_NE(connection, 0u);
    const Started tunnel = start(kRemote, std::string("127.0.0.1"), 0, "127.0.0.1", _http->port(), connection);
    ASSERT_NE(tunnel.bound, 0) << tunnel.failure;
    EXPECT_NE(qv::test::listenersOf(tunnel.bound).find("0.0.0.0"), std::string::npos)
        << qv::test::listenersOf(tunnel.bound);
    std::string body;
    ASSERT_EQ(curl({"--noproxy", "*"}, "http://127.0.0.1:" + std::to_string(tunnel.bound) + "/", body), 0)
        << _curlErrors;
    EXPECT_EQ(body, _http->body());
    stop(tunnel);
    core().async(kConnectionClose, connection);
}

TEST_F(TunnelCore, AListenerThatCannotBeOpenedFailsTheTunnel)
{
    const Started first = start(kLocal, std::string("127.0.0.1"), 0, "127.0.0.1", _http->port());
    ASSERT_NE(first.bound, 0) << first.failure;
    const Started taken = start(kLocal, std::string("127.0.0.1"), first.bound, "127.0.0.1", _http->port());
    EXPECT_EQ(taken.bound, 0);
    EXPECT_NE(taken.failure.find("Cannot listen on 127.0.0.1 port " + std::to_string(first.bound)), std::string::npos)
        << taken.failure;
    stop(first);
}

// A connection whose client reads nothing fills its buffers and the channel's window; the
// connection's thread must go on serving SFTP meanwhile, and the stalled download then completes.
TEST_F(TunnelCore, SftpGoesOnWhileATunnelsConnectionIsStalled)
{
    std::string big(24 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    LoopbackHttp bulk("127.0.0.1", big);
    const Started tunnel = start(kLocal, std::string("127.0.0.1"), 0, "127.0.0.1", bulk.port());
    ASSERT_NE(tunnel.bound, 0) << tunnel.failure;

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(tunnel.bound);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    const int small = 16 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), ssize_t(request.size()));
    // The first bytes show the download is under way; then it is left unread.
    std::string received(4096, '\0');
    ASSERT_GT(::recv(fd, received.data(), received.size(), MSG_WAITALL), 0);

    for (int round = 0; round < 5; ++round) {
        RealCore::Message home = core().async(kFsHome, std::optional<uint64_t>(_connection));
        ASSERT_TRUE(succeeded(home));
        RealCore::Message listed = core().async(kFsList, std::optional<uint64_t>(_connection), _folder.string());
        ASSERT_TRUE(succeeded(listed));
    }

    size_t total = received.size();
    char buffer[65536];
    while (true) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    ::close(fd);
    const size_t header = std::string("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(big.size()) +
                                      "\r\nConnection: close\r\n\r\n")
                              .size();
    EXPECT_EQ(total, header + big.size());
    stop(tunnel);
}

TEST_F(TunnelCore, ClosingTheConnectionEndsItsTunnelsAndTheirListeners)
{
    const Started local = start(kLocal, std::string("127.0.0.1"), 0, "127.0.0.1", _http->port());
    const Started dynamic = start(kDynamic, std::nullopt, 0, "", 0);
    ASSERT_NE(local.bound, 0) << local.failure;
    ASSERT_NE(dynamic.bound, 0) << dynamic.failure;
    EXPECT_TRUE(listening(local.bound));

    EXPECT_TRUE(succeeded(core().async(kConnectionClose, _connection)));
    _connection = 0;
    for (const Started *tunnel : {&local, &dynamic}) {
        const TunnelLog log = core().waitForLog<wire::TunnelEvent>(tunnel->port,
                                                                   [](const TunnelLog &l) { return l.closed; });
        ASSERT_TRUE(log.closed);
        const auto *failed = last<wire::TunnelEventFailed>(log);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->message, "The connection to the server ended");
        EXPECT_EQ(qv::test::listenersOf(tunnel->bound), "");
        // Stopping a tunnel that ended is no error.
        EXPECT_TRUE(succeeded(core().async(kTunnelStop, tunnel->tunnel)));
    }
}

TEST_F(TunnelCore, ARuleWithoutADestinationOrConnectionFailsAsAnEvent)
{
    const Started noDestination = start(kLocal, std::nullopt, 0, "", 0);
    EXPECT_EQ(noDestination.bound, 0);
    EXPECT_EQ(noDestination.failure, "This forward needs a destination address and port");
    const Started noConnection = start(kDynamic, std::nullopt, 0, "", 0, 77);
    EXPECT_EQ(noConnection.bound, 0);
    EXPECT_EQ(noConnection.failure, "The tunnel has no connection: there is no connection 77");
}

} // namespace tunnel_core_test
