// The server's network front end against its real process on loopback: which TLS suites it
// takes, whose address it counts a request against behind a proxy, and how it keeps descriptors
// for everyone when some clients hold many.
#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Srp.h"
#include "server/store/Database.h"
#include "support/Engines.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

// Named, so that the test program's other files may share one translation unit with it.
namespace network_server_test {

// A TLS handshake offering one protocol version and the given suites; the suite the server
// chose, or empty when it refused.
std::string handshake(int port, int version, const std::string &suites)
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx, version);
    SSL_CTX_set_max_proto_version(ctx, version);
    // Level 0 lets this client offer what a careless client would; the server decides.
    if (version == TLS1_3_VERSION) SSL_CTX_set_ciphersuites(ctx, suites.c_str());
    else SSL_CTX_set_cipher_list(ctx, (suites + ":@SECLEVEL=0").c_str());
    std::string chosen;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        SSL *ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_connect(ssl) == 1) chosen = SSL_get_cipher_name(ssl);
        SSL_free(ssl);
    }
    ::close(fd);
    SSL_CTX_free(ctx);
    return chosen;
}

// TLS 1.2 only with ephemeral ECDH and an AEAD; TLS 1.3 as OpenSSL offers it; nothing older.
TEST(NetworkServerTest, TlsTakesOnlySuitesWithForwardSecrecyAndAuthenticatedEncryption)
{
    char folderTemplate[] = "/tmp/qv-sync-tls-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const std::string cert = folder + "/cert.pem", key = folder + "/key.pem";
    // An RSA certificate, so that the static-RSA suites could be chosen at all.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout '" + key +
        "' -out '" + cert + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    char dataTemplate[] = "/tmp/qv-sync-XXXXXX";
    const std::string data = std::string(mkdtemp(dataTemplate));
    {
        ServerProcess server({"--listen", "127.0.0.1:0", "--threads", "2", "--data", data + "/sync.db", "--tls-cert",
                              cert, "--tls-key", key});
        ASSERT_NE(server.port(), 0) << server.banner();
        struct Case {
            int version;
            const char *suites;
            bool taken;
        };
        const Case cases[] = {
            {TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256", true},
            {TLS1_2_VERSION, "ECDHE-RSA-AES256-GCM-SHA384", true},
            {TLS1_2_VERSION, "ECDHE-RSA-CHACHA20-POLY1305", true},
            {TLS1_2_VERSION, "AES128-GCM-SHA256", false},
            {TLS1_2_VERSION, "AES256-GCM-SHA384", false},
            {TLS1_2_VERSION, "AES256-SHA256", false},
            {TLS1_2_VERSION, "AES128-SHA", false},
            {TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA", false},
            {TLS1_2_VERSION, "ECDHE-RSA-AES256-SHA384", false},
            {TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA256", false},
            {TLS1_2_VERSION, "DHE-RSA-AES128-GCM-SHA256", false},
            {TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", true},
            {TLS1_3_VERSION, "TLS_CHACHA20_POLY1305_SHA256", true},
            {TLS1_1_VERSION, "ECDHE-RSA-AES128-SHA", false},
        };
        for (const auto &c : cases) {
            const std::string chosen = handshake(server.port(), c.version, c.suites);
            if (c.taken) EXPECT_EQ(chosen, c.suites) << "refused: " << c.suites;
            else EXPECT_EQ(chosen, "") << "taken: " << c.suites;
        }
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(data);
}

// A TCP connection to the server on 127.0.0.1 from a loopback address of the caller's choice
// (the whole of 127/8 is this machine's).
class Connection {
public:
    Connection(int port, const std::string &from)
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &source.sin_addr);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(_fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0 ||
            ::connect(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(_fd);
            _fd = -1;
        }
    }
    ~Connection()
    {
        if (_fd >= 0) ::close(_fd);
    }
    Connection(const Connection &) = delete;
    bool open() const { return _fd >= 0; }

    bool send(const std::string &bytes) const
    {
        return _fd >= 0 && ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Reads until `done` holds of what came, the connection ends or nothing comes for the time.
    bool readUntil(const std::function<bool(const std::string &)> &done, int timeoutMs = 10'000)
    {
        while (!done(_in)) {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) != 1) return false;
            char buffer[4096];
            const ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                _ended = true;
                return done(_in);
            }
            _in.append(buffer, size_t(n));
        }
        return true;
    }
    // One request and its answer (the connection stays open unless the server closes it).
    Reply exchange(const std::string &request)
    {
        _in.clear();
        Reply reply;
        if (!send(request)) return reply;
        const auto whole = [](const std::string &in) {
            const auto end = in.find("\r\n\r\n");
            if (end == std::string::npos) return false;
            std::smatch m;
            const std::string head = in.substr(0, end);
            const size_t length = std::regex_search(head, m, std::regex(R"(Content-Length: (\d+))", std::regex::icase))
                ? std::stoul(m[1].str())
                : 0;
            return in.size() >= end + 4 + length;
        };
        if (!readUntil(whole)) return reply;
        reply.status = std::stoi(_in.substr(9, 3));
        reply.body = _in.substr(_in.find("\r\n\r\n") + 4);
        return reply;
    }
    // Whether the server ended the connection (an end of stream, or a WebSocket close frame).
    bool endedByServer(int timeoutMs = 10'000)
    {
        return readUntil([this](const std::string &in) { return _ended || closeFrameIn(in); }, timeoutMs);
    }
    std::string &received() { return _in; }
    bool ended() const { return _ended; }
    void finishSending() const { ::shutdown(_fd, SHUT_WR); }
    // Whether the connection, once the server closed it, ends in order when read again (an end of
    // stream), not with a reset.
    bool endsInOrder(int timeoutMs = 10'000) const
    {
        pollfd p{_fd, POLLIN, 0};
        char byte;
        return ::poll(&p, 1, timeoutMs) == 1 && ::recv(_fd, &byte, 1, 0) == 0;
    }

private:
    static bool closeFrameIn(const std::string &in)
    {
        for (size_t at = 0; at + 2 <= in.size();) {
            const size_t length = static_cast<uint8_t>(in[at + 1]) & 0x7f;
            if ((in[at] & 0x0f) == 8) return true;
            at += 2 + length;
        }
        return false;
    }

    int _fd = -1;
    std::string _in;
    bool _ended = false;
};

std::string requestText(const std::string &method, const std::string &target, const std::string &body = {},
                        const std::string &headers = {})
{
    std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers;
    if (method != "GET")
        r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

std::string signInStart(const std::string &email)
{
    return json{{"email", email}, {"a", toBase64(srp::clientEphemeral().publicValue)}}.dump();
}

// Behind a TLS proxy the server counts each client by the address the proxy forwards, and only
// a proxy the operator named may forward one.
class ForwardedAddressTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!_store.make(GetParam(), whyNot)) GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot;
        std::vector<std::string> args{"--listen",    "127.0.0.1:0",     "--threads",    "2",
                                      "--test-mode", "--trusted-proxy", "127.0.0.2,::1"};
        std::map<std::string, std::string> env;
        if (GetParam() == Engine::Postgres) {
            env["QUORVANE_SYNC_POSTGRES"] = _store.conninfo;
            env["QUORVANE_SYNC_KEYS"] = _store.keysPath;
        } else args.insert(args.end(), {"--data", _store.sqlitePath});
        _server = std::make_unique<ServerProcess>(args, env);
        ASSERT_NE(_server->port(), 0) << _server->banner();
    }
    // The status of one sign-in start from `peer`, forwarding `forwarded` when not empty.
    int start(const std::string &peer, const std::string &forwarded)
    {
        Connection c(_server->port(), peer);
        const std::string header = forwarded.empty() ? std::string() : "X-Forwarded-For: " + forwarded + "\r\n";
        return c.exchange(requestText("POST", "/api/v1/signin/start", signInStart("kai@example.com"), header)).status;
    }
    // Uses up a minute's sign-in starts of one client; the status of the one after them.
    int exhaust(const std::string &peer, const std::string &forwarded)
    {
        Connection c(_server->port(), peer);
        const std::string header = forwarded.empty() ? std::string() : "X-Forwarded-For: " + forwarded + "\r\n";
        for (int i = 0; i < 60; ++i) {
            const auto status =
                c.exchange(requestText("POST", "/api/v1/signin/start", signInStart("kai@example.com"), header)).status;
            if (status != 200) return -status;
        }
        return c.exchange(requestText("POST", "/api/v1/signin/start", signInStart("kai@example.com"), header)).status;
    }

    TestStore _store;
    std::unique_ptr<ServerProcess> _server;
};

TEST_P(ForwardedAddressTest, ATrustedProxyNamesTheClientAndNoOtherPeerCan)
{
    // Through the proxy: one client's minute is used up, the next client is not held up by it,
    // and what a client writes left of the address the proxy added counts for nothing.
    EXPECT_EQ(exhaust("127.0.0.2", "198.51.100.7"), 429);
    EXPECT_EQ(start("127.0.0.2", "198.51.100.8"), 200);
    EXPECT_EQ(start("127.0.0.2", "198.51.100.99, 198.51.100.7"), 429);
    EXPECT_EQ(start("127.0.0.2", "198.51.100.7, 198.51.100.9"), 200);
    // A chain of trusted proxies: the address before the nearest of them.
    EXPECT_EQ(start("127.0.0.2", "198.51.100.7, 127.0.0.2"), 429);
    // Any other peer is itself the client, whatever it forwards.
    EXPECT_EQ(exhaust("127.0.0.3", "198.51.100.20"), 429);
    EXPECT_EQ(start("127.0.0.3", "198.51.100.21"), 429);
    EXPECT_EQ(start("127.0.0.3", ""), 429);
    EXPECT_EQ(start("127.0.0.4", "198.51.100.20"), 200);
    // The proxy's own requests without the header count against the proxy.
    EXPECT_EQ(exhaust("127.0.0.2", ""), 429);
    EXPECT_EQ(start("127.0.0.2", "garbage"), 429);
    EXPECT_EQ(start("127.0.0.2", "198.51.100.10"), 200);

    // A client forwarded from elsewhere is not on this machine: the test hooks are not for it.
    Connection hooks(_server->port(), "127.0.0.2");
    EXPECT_EQ(
        hooks.exchange(requestText("GET", "/test/v1/outbox?to=kai@example.com", {}, "X-Forwarded-For: 203.0.113.5\r\n"))
            .status,
        404);
    EXPECT_EQ(hooks.exchange(requestText("GET", "/test/v1/outbox?to=kai@example.com")).status, 200);
}

// One IPv6 host may send from every address of its /64: every limit counts the /64 as one client.
TEST_P(ForwardedAddressTest, AnIpv6ClientIsCountedByItsSlash64)
{
    EXPECT_EQ(exhaust("127.0.0.2", "2001:db8:1:2::7"), 429);
    EXPECT_EQ(start("127.0.0.2", "2001:db8:1:2:ffff:ffff:ffff:99"), 429);
    EXPECT_EQ(start("127.0.0.2", "2001:db8:1:3::7"), 200);
}

INSTANTIATE_TEST_SUITE_P(Engines, ForwardedAddressTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         engineName);

rlim_t hardOpenFilesLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_max;
}

// The limits of a running process, from /proc/<pid>/limits: soft and hard.
std::pair<std::string, std::string> openFilesOf(int pid)
{
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    std::smatch m;
    while (std::getline(limits, line))
        if (std::regex_search(line, m, std::regex(R"(^Max open files\s+(\S+)\s+(\S+))"))) return {m[1], m[2]};
    return {};
}

size_t descriptorsOf(int pid)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto &entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        ++n;
    return n;
}

// Processor time the process used so far, in clock ticks (utime + stime of /proc/<pid>/stat).
long cpuTicksOf(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

class DescriptorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/qv-sync-XXXXXX";
        _folder = mkdtemp(folder);
    }
    void TearDown() override { std::filesystem::remove_all(_folder); }
    std::vector<std::string> args(std::vector<std::string> more) const
    {
        std::vector<std::string> all{"--listen", "127.0.0.1:0", "--threads", "2", "--data", _folder + "/sync.db"};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    std::string _folder;
};

// A service's usual soft limit is raised to the hard one; one client address gets its share of
// connections and no more, and the others are still answered; a trusted proxy is not capped.
TEST_F(DescriptorsTest, TheOpenFilesLimitIsRaisedAndOneAddressHoldsOnlyItsShare)
{
    const rlim_t hard = hardOpenFilesLimit();
    ASSERT_GT(hard, 300u);
    ServerProcess server(args({"--max-connections-per-address", "8", "--trusted-proxy", "127.0.0.5"}), {},
                         {256, static_cast<unsigned long>(hard)});
    ASSERT_NE(server.port(), 0) << server.banner();
    const auto [soft, hardSeen] = openFilesOf(server.pid());
    // The hard limit is raised too where the system lets the process (as root).
    EXPECT_EQ(soft, hardSeen);
    EXPECT_GE(std::stoull(hardSeen), static_cast<unsigned long long>(hard));

    const std::string ask = requestText("GET", "/api/v1/server");
    std::vector<std::unique_ptr<Connection>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(std::make_unique<Connection>(server.port(), "127.0.0.3"));
        ASSERT_EQ(held.back()->exchange(ask).status, 200) << "connection " << i;
    }
    Connection ninth(server.port(), "127.0.0.3");
    ASSERT_TRUE(ninth.open());
    EXPECT_TRUE(ninth.endedByServer()) << "the ninth connection of one address was kept";
    EXPECT_EQ(ninth.received(), "");
    Connection other(server.port(), "127.0.0.4");
    EXPECT_EQ(other.exchange(ask).status, 200);
    for (int i = 0; i < 12; ++i) {
        held.push_back(std::make_unique<Connection>(server.port(), "127.0.0.5"));
        EXPECT_EQ(held.back()->exchange(ask).status, 200) << "proxy connection " << i;
    }
}

// Out of descriptors, the server waits for one to free instead of spinning on the failed accept,
// and answers again once they are back.
TEST_F(DescriptorsTest, OutOfDescriptorsTheServerWaitsAndRecovers)
{
    constexpr unsigned long kLimit = 64;
    // The cap on connections, which keeps descriptors for new clients, set past the limit here.
    ServerProcess server(args({"--max-connections", "1000"}), {}, {kLimit, kLimit});
    ASSERT_NE(server.port(), 0) << server.banner();
    const std::string ask = requestText("GET", "/api/v1/server");
    std::vector<std::unique_ptr<Connection>> held;
    // One connection an address, so that no address is over its share: only the process's limit
    // stops them. Those past it wait in the listening backlog.
    for (int i = 0; i < int(kLimit) + 16; ++i) {
        held.push_back(std::make_unique<Connection>(server.port(), "127.0.1." + std::to_string(10 + i)));
        ASSERT_TRUE(held.back()->open());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (descriptorsOf(server.pid()) < kLimit && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_GE(descriptorsOf(server.pid()), kLimit);
    // A spinning accept loop keeps a core busy: a second of it is about 100 ticks.
    const long before = cpuTicksOf(server.pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long spent = cpuTicksOf(server.pid()) - before;
    EXPECT_LT(spent, 20) << "ticks of processor time in a second out of descriptors";

    held.clear();
    Connection after(server.port(), "127.0.0.6");
    EXPECT_EQ(after.exchange(ask).status, 200);
}

// Connections are capped below the open-files limit: once all the process may hold are open, a
// new client takes the place of the oldest connection of the address holding the most, so slow
// connections from a few addresses never lock new clients out.
TEST_F(DescriptorsTest, ANewClientIsAnsweredWhileFewAddressesHoldEveryConnection)
{
    constexpr unsigned long kLimit = 256;
    ServerProcess server(args({}), {}, {kLimit, kLimit});
    ASSERT_NE(server.port(), 0) << server.banner();
    const std::string ask = requestText("GET", "/api/v1/server");
    std::vector<std::unique_ptr<Connection>> held;
    // More than the limit, from five addresses, each under its own share; slow: nothing sent.
    for (int i = 0; i < int(kLimit) + 40; ++i) {
        held.push_back(std::make_unique<Connection>(server.port(), "127.0.2." + std::to_string(10 + i % 5)));
        ASSERT_TRUE(held.back()->open());
    }
    Connection canary(server.port(), "127.0.0.9");
    EXPECT_EQ(canary.exchange(ask).status, 200);
    EXPECT_LT(descriptorsOf(server.pid()), kLimit);
    // Kept up by those addresses, it still holds.
    for (int i = 0; i < 40; ++i) held.push_back(std::make_unique<Connection>(server.port(), "127.0.2.11"));
    Connection again(server.port(), "127.0.0.8");
    EXPECT_EQ(again.exchange(ask).status, 200);
}

// The server stops on SIGTERM with a client's connection still open, and exits cleanly.
TEST_F(DescriptorsTest, StopsWhileAClientKeepsItsConnection)
{
    ServerProcess server(args({}));
    ASSERT_NE(server.port(), 0) << server.banner();
    Connection kept(server.port(), "127.0.0.3");
    ASSERT_EQ(kept.exchange(requestText("GET", "/api/v1/server")).status, 200);
    ASSERT_EQ(::kill(server.pid(), SIGTERM), 0);
    EXPECT_EQ(server.wait(), 0);
}

// A body over the limit is refused once its head is read; what the client still sends is read
// and dropped until it stops, so that the client gets the refusal and the close, not a reset.
TEST_F(DescriptorsTest, TheRestOfARefusedBodyIsTakenBeforeTheConnectionCloses)
{
    ServerProcess server(args({}));
    ASSERT_NE(server.port(), 0) << server.banner();
    Connection client(server.port(), "127.0.0.3");
    const std::string body(2u << 20, 'a');
    const std::string request = requestText("POST", "/api/v1/signup/code", body);
    EXPECT_EQ(client.exchange(request.substr(0, request.size() - body.size())).status, 413);
    ASSERT_TRUE(client.endedByServer());
    EXPECT_TRUE(client.send(body)) << "the server stopped reading";
    client.finishSending();
    EXPECT_TRUE(client.endsInOrder()) << "the connection was reset";
}

// Watches of the vault: the account's devices, signed in by hand as the core does.
class WatchLimitsTest : public ::testing::TestWithParam<Engine> {
protected:
    static constexpr const char *kPassword = "a watch test password";
    static constexpr const char *kSecretKey = "Q1-3K7M2P-9QRSTV-WXYZ01-23456A-BCDEFG";
    static constexpr const char *kEmail = "wes@example.com";

    void SetUp() override
    {
        std::string whyNot;
        if (!_store.make(GetParam(), whyNot)) GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot;
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--threads", "2", "--test-mode", "--watch-check", "1"};
        std::map<std::string, std::string> env;
        if (GetParam() == Engine::Postgres) {
            env["QUORVANE_SYNC_POSTGRES"] = _store.conninfo;
            env["QUORVANE_SYNC_KEYS"] = _store.keysPath;
        } else args.insert(args.end(), {"--data", _store.sqlitePath});
        _server = std::make_unique<ServerProcess>(args, env);
        ASSERT_NE(_server->port(), 0) << _server->banner();
    }

    static json device(const std::string &token, const std::string &name)
    {
        return {{"token", token}, {"name", name}, {"kind", 0}};
    }
    // The first device's session; the account's personal vault in `_vault`.
    std::string signUp()
    {
        EXPECT_EQ(_server->post("/api/v1/signup/code", {{"email", kEmail}}).status, 200);
        const std::string body = _server->get(std::string("/test/v1/outbox?to=") + kEmail).json()["mails"][0]["body"];
        std::smatch m;
        std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)"));
        const Bytes salt = randomBytes(AuthKdf::kSaltSize);
        const KdfParams params = KdfParams::light();
        const TwoSecretKeys keys = AuthKdf::derive(kPassword, kSecretKey, kEmail, salt, params);
        _vault = "vault-" + toHex(randomBytes(8));
        const json registration = {
            {"email", kEmail},
            {"code", m[1].str()},
            {"device", device("0123456789abcdef", "laptop")},
            {"auth",
             {{"salt", toBase64(salt)},
              {"verifier", toBase64(srp::verifier(keys.srpX))},
              {"kdf", {{"alg", "argon2id13"}, {"ops", params.ops}, {"mem", params.memBytes}}}}},
            {"keys", {{"public_key", toBase64(randomBytes(32))}, {"sealed_keyset", toBase64(randomBytes(80))}}},
            {"vault", {{"id", _vault}, {"wrapped_key", toBase64(randomBytes(72))}}}};
        const auto done = _server->post("/api/v1/signup/register", registration);
        EXPECT_EQ(done.status, 200) << done.body;
        return done.json()["session"].value("token", "");
    }
    // Another device's session; its device id in `deviceId`.
    std::string signIn(const std::string &deviceToken, std::string *deviceId = nullptr)
    {
        const srp::Ephemeral ephemeral = srp::clientEphemeral();
        const json s =
            _server->post("/api/v1/signin/start", {{"email", kEmail}, {"a", toBase64(ephemeral.publicValue)}}).json();
        const Bytes salt = *fromBase64(s["salt"].get<std::string>());
        const TwoSecretKeys keys = AuthKdf::derive(kPassword, kSecretKey, kEmail, salt,
                                                   KdfParams{s["kdf"]["ops"], s["kdf"]["mem"]});
        const auto session = srp::clientSession(kEmail, salt, keys.srpX, ephemeral,
                                                *fromBase64(s["b"].get<std::string>()));
        const auto done = _server->post(
            "/api/v1/signin/finish",
            {{"challenge", s["challenge"]},
             {"m1", toBase64(session->clientProof)},
             {"device", device(toHex(Bytes(deviceToken.begin(), deviceToken.end())), deviceToken)}});
        EXPECT_EQ(done.status, 200) << done.body;
        if (deviceId) *deviceId = done.json().value("device_id", "");
        return done.json()["session"].value("token", "");
    }
    // A watch of this session, open once the server said it is ready; null when refused (its
    // status in `status`).
    std::unique_ptr<Connection> watch(const std::string &token, int *status = nullptr)
    {
        auto c = std::make_unique<Connection>(_server->port(), "127.0.0.1");
        c->send("GET /api/v1/watch HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                "Authorization: Bearer " +
                token + "\r\n\r\n");
        c->readUntil([](const std::string &in) { return in.find("\r\n\r\n") != std::string::npos; });
        std::string &in = c->received();
        const int code = in.size() > 12 ? std::stoi(in.substr(9, 3)) : 0;
        if (status) *status = code;
        if (code != 101) return nullptr;
        in.erase(0, in.find("\r\n\r\n") + 4);
        if (!heard(*c, "ready")) return nullptr;
        return c;
    }
    // The server's next frame (RFC 6455 section 5.2; unmasked, short): opcode and payload; none
    // when the connection ended or nothing came in time.
    static std::optional<std::pair<int, std::string>> frame(Connection &c)
    {
        const auto whole = [](const std::string &in) {
            return in.size() >= 2 && in.size() >= size_t(2 + (static_cast<uint8_t>(in[1]) & 0x7f));
        };
        if (!c.readUntil(whole)) return std::nullopt;
        std::string &in = c.received();
        const size_t length = static_cast<uint8_t>(in[1]) & 0x7f;
        std::pair<int, std::string> out{in[0] & 0x0f, in.substr(2, length)};
        in.erase(0, 2 + length);
        return out;
    }
    // Whether the watch's next message is this event.
    static bool heard(Connection &c, const std::string &event)
    {
        const auto next = frame(c);
        return next && next->first == 1 && json::parse(next->second, nullptr, false).value("event", "") == event;
    }
    // Whether the server closes the watch (a close frame, or the end of the connection) before it
    // sends any other message.
    static bool closesNext(Connection &c)
    {
        const auto next = frame(c);
        return next ? next->first == 8 : c.ended();
    }
    void push(const std::string &token, const std::string &id)
    {
        const auto pushed = _server->post(
            "/api/v1/vaults/" + _vault + "/push",
            {{"items", {{{"id", id}, {"base_version", 0}, {"sealed", toBase64(randomBytes(60))}, {"deleted", false}}}}},
            token);
        ASSERT_EQ(pushed.status, 200) << pushed.body;
    }

    TestStore _store;
    std::unique_ptr<ServerProcess> _server;
    std::string _vault;
};

// A session holds a few watches (a newer one ends its oldest) and an account a bounded number; a
// watch whose device is removed, or whose session signs out, ends and hears no more pushes.
TEST_P(WatchLimitsTest, WatchesAreCountedAndEndWithTheirSession)
{
    const std::string laptop = signUp();
    std::string desktopId;
    const std::string desktop = signIn("desktop", &desktopId);
    std::vector<std::unique_ptr<Connection>> ofDesktop;
    for (int i = 0; i < 4; ++i) {
        ofDesktop.push_back(watch(desktop));
        ASSERT_TRUE(ofDesktop.back()) << "watch " << i;
    }
    auto fifth = watch(desktop);
    ASSERT_TRUE(fifth);
    EXPECT_TRUE(closesNext(*ofDesktop.front())) << "the session's oldest watch stayed open";
    ofDesktop.erase(ofDesktop.begin());
    ofDesktop.push_back(std::move(fifth));
    push(laptop, "item-1");
    for (auto &w : ofDesktop) EXPECT_TRUE(heard(*w, "vault"));

    // The account: 64 watches in all, over sixteen sessions; the 65th is refused.
    std::vector<std::unique_ptr<Connection>> ofAccount;
    for (int s = 0; s < 15; ++s) {
        const std::string token = signIn("device-" + std::to_string(s));
        for (int i = 0; i < 4; ++i) {
            ofAccount.push_back(watch(token));
            ASSERT_TRUE(ofAccount.back()) << "session " << s << " watch " << i;
        }
    }
    int status = 0;
    EXPECT_FALSE(watch(laptop, &status));
    EXPECT_EQ(status, 429);
    ofAccount.clear();

    // The desktop is removed: its watches are woken at once (its sync then finds it was signed
    // out), end at the next check, and hear nothing after it.
    ASSERT_EQ(_server->post("/api/v1/devices/" + desktopId + "/remove", json::object(), laptop).status, 200);
    for (auto &w : ofDesktop) {
        EXPECT_TRUE(heard(*w, "vault")) << "a removed device's watch was not woken";
        EXPECT_TRUE(closesNext(*w)) << "a removed device's watch stayed open";
    }

    // A session that signs out: the same.
    const std::string phone = signIn("phone");
    auto ofPhone = watch(phone);
    ASSERT_TRUE(ofPhone);
    auto ofLaptop = watch(laptop);
    ASSERT_TRUE(ofLaptop);
    ASSERT_EQ(_server->post("/api/v1/signout", json::object(), phone).status, 200);
    EXPECT_TRUE(closesNext(*ofPhone)) << "a signed-out session's watch stayed open";
    push(laptop, "item-3");
    EXPECT_TRUE(heard(*ofLaptop, "vault"));
}

// Watches held open (an account's 64, all from one address) and slow connections from two others
// take more than the process may hold at its open-files limit: a new client is still answered,
// at the cost of the oldest connections of the address that holds the most.
TEST_P(WatchLimitsTest, ManyWatchesLeaveRoomForANewClient)
{
    std::vector<std::string> args{"--listen", "127.0.0.1:0", "--threads", "2", "--test-mode"};
    std::map<std::string, std::string> env;
    if (GetParam() == Engine::Postgres) {
        env["QUORVANE_SYNC_POSTGRES"] = _store.conninfo;
        env["QUORVANE_SYNC_KEYS"] = _store.keysPath;
    } else args.insert(args.end(), {"--data", _store.sqlitePath});
    _server.reset();
    constexpr unsigned long kLimit = 140;
    _server = std::make_unique<ServerProcess>(args, env, OpenFilesLimit{kLimit, kLimit});
    ASSERT_NE(_server->port(), 0) << _server->banner();
    const std::string laptop = signUp();
    std::vector<std::unique_ptr<Connection>> held;
    for (int s = 0; s < 16; ++s) {
        const std::string token = s == 0 ? laptop : signIn("device-" + std::to_string(s));
        for (int i = 0; i < 4; ++i) {
            held.push_back(watch(token));
            ASSERT_TRUE(held.back()) << "watch " << s << "." << i;
        }
    }
    for (int i = 0; i < 80; ++i) {
        held.push_back(std::make_unique<Connection>(_server->port(), "127.0.2." + std::to_string(20 + i % 2)));
        ASSERT_TRUE(held.back()->open());
    }
    Connection canary(_server->port(), "127.0.0.9");
    EXPECT_EQ(canary.exchange(requestText("GET", "/api/v1/server")).status, 200);
    EXPECT_LT(descriptorsOf(_server->pid()), kLimit);
}

INSTANTIATE_TEST_SUITE_P(Engines, WatchLimitsTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace network_server_test
