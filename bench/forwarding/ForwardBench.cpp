// Port forwarding through the real libzelvik.so against OpenSSH's own client in the same run, over
// loopback against a throw-away sshd that offers one cipher: bulk bytes through a local forward
// (ours against `ssh -N -L`) and through a SOCKS5 forward (ours against `ssh -N -D`), then many
// short connections through each, with their p50 and p99. Source and sink are this program's own.

#include "tests/support/RealCore.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/TerminalRecords.h"
#include "core_api/wire/records/ToolsRecords.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using qv::test::RealCore;
using qv::test::TestSshd;

constexpr int32_t kAnswerHostKey = 44;
constexpr int32_t kConnectionClose = 90;
constexpr int32_t kConnectionOpen = 96;
constexpr int32_t kTunnelStart = 373;
constexpr int32_t kTunnelStop = 374;

RealCore &core() { return RealCore::instance(); }

struct Options {
    uint64_t megabytes = 1024; // MiB through each forward
    unsigned connections = 1000;
    unsigned rounds = 3;
    std::vector<std::string> ciphers = {"chacha20-poly1305@openssh.com", "aes128-gcm@openssh.com"};
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool sendAll(int fd, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

bool recvAll(int fd, char *data, size_t n)
{
    while (n > 0) {
        const ssize_t r = ::recv(fd, data, n, 0);
        if (r <= 0) return false;
        data += r;
        n -= size_t(r);
    }
    return true;
}

int connectTo(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

uint16_t freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The sink: each connection is read to its end, then the count of bytes goes back as 8 bytes and
// the connection closes. One thread per connection.
class Sink {
public:
    Sink()
    {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(_fd, 1024);
        socklen_t len = sizeof a;
        ::getsockname(_fd, reinterpret_cast<sockaddr *>(&a), &len);
        _port = ntohs(a.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~Sink()
    {
        _stop = true;
        ::shutdown(_fd, SHUT_RDWR);
        ::close(_fd);
        _thread.join();
    }
    uint16_t port() const { return _port; }

private:
    void serve()
    {
        while (!_stop) {
            const int c = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                if (_stop) return;
                continue;
            }
            std::thread([c] {
                std::vector<char> buffer(1 << 18);
                uint64_t total = 0;
                while (true) {
                    const ssize_t r = ::recv(c, buffer.data(), buffer.size(), 0);
                    if (r <= 0) break;
                    total += uint64_t(r);
                }
                sendAll(c, reinterpret_cast<const char *>(&total), sizeof total);
                ::close(c);
            }).detach();
        }
    }

    int _fd = -1;
    uint16_t _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// SOCKS5 without authentication, CONNECT to 127.0.0.1:port; false when refused.
bool socksConnect(int fd, uint16_t port)
{
    const char hello[] = {5, 1, 0};
    char choice[2];
    if (!sendAll(fd, hello, sizeof hello) || !recvAll(fd, choice, 2) || choice[1] != 0) return false;
    const char request[] = {5, 1, 0, 1, 127, 0, 0, 1, char(port >> 8), char(port & 0xff)};
    char reply[10];
    return sendAll(fd, request, sizeof request) && recvAll(fd, reply, sizeof reply) && reply[1] == 0;
}

// One connection through the forward at `port`: SOCKS first when asked, then `bytes` out, the end
// of sending, and the sink's count back. Negative when it did not all arrive.
double oneConnection(uint16_t port, bool socks, uint16_t sinkPort, uint64_t bytes, const std::vector<char> &block)
{
    const auto start = Clock::now();
    const int fd = connectTo(port);
    if (fd < 0) return -1;
    if (socks && !socksConnect(fd, sinkPort)) {
        ::close(fd);
        return -1;
    }
    for (uint64_t sent = 0; sent < bytes;) {
        const size_t n = size_t(std::min<uint64_t>(block.size(), bytes - sent));
        if (!sendAll(fd, block.data(), n)) {
            ::close(fd);
            return -1;
        }
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
    uint64_t got = 0;
    const bool ok = recvAll(fd, reinterpret_cast<char *>(&got), sizeof got);
    ::close(fd);
    if (!ok || got != bytes) return -1;
    return seconds(Clock::now() - start);
}

bool waitListening(uint16_t port, pid_t child)
{
    for (int i = 0; i < 2000; ++i) {
        const int fd = connectTo(port);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) return false;
        ::poll(nullptr, 0, 5);
    }
    return false;
}

// Our side: a side connection and one tunnel on it.
class Ours {
public:
    explicit Ours(TestSshd &sshd) : _sshd(sshd) { }
    ~Ours()
    {
        if (_tunnel) core().async(kTunnelStop, _tunnel);
        if (_id) core().async(kConnectionClose, _id);
    }
    bool connect()
    {
        wire::SshHop h;
        h.address = _sshd.address();
        h.port = _sshd.port();
        h.username = _sshd.userName();
        h.auths.push_back(wire::SshAuthKey{_sshd.userPrivateKey(), std::nullopt});
        _id = ++_next;
        const int64_t port = core().stream(kConnectionOpen, _id, h, std::vector<wire::SshHop>{});
        bool answered = false, up = false;
        core().waitForLog<wire::TerminalEvent>(port, [&](const auto &l) {
            for (const auto &e : l.events) {
                if (auto *q = std::get_if<wire::TerminalEventHostKeyRequest>(&e); q && !answered) {
                    core().async(kAnswerHostKey, q->requestId, true);
                    answered = true;
                }
                up |= std::holds_alternative<wire::TerminalEventConnected>(e);
            }
            return up || l.closed;
        });
        return up;
    }
    // The bound port of a new tunnel of that kind (0 local, 2 dynamic), or 0.
    uint16_t start(uint8_t kind, uint16_t sinkPort)
    {
        if (_tunnel) core().async(kTunnelStop, _tunnel);
        _tunnel = ++_next;
        const int64_t port = core().stream(kTunnelStart, _tunnel, _id, kind, std::optional<std::string>("127.0.0.1"),
                                           uint16_t(0), std::string(kind == 2 ? "" : "127.0.0.1"),
                                           uint16_t(kind == 2 ? 0 : sinkPort));
        uint16_t bound = 0;
        core().waitForLog<wire::TunnelEvent>(port, [&](const auto &l) {
            for (const auto &e : l.events) {
                if (auto *a = std::get_if<wire::TunnelEventActive>(&e)) bound = a->boundPort;
                if (auto *f = std::get_if<wire::TunnelEventFailed>(&e))
                    std::fprintf(stderr, "  tunnel failed: %s\n", f->message.c_str());
            }
            return bound != 0 || l.closed;
        });
        return bound;
    }

private:
    TestSshd &_sshd;
    uint64_t _id = 0;
    uint64_t _tunnel = 0;
    static inline uint64_t _next = 7'700'000;
};

// OpenSSH's client forwarding to the same server with the same cipher.
class OpenSsh {
public:
    OpenSsh(TestSshd &sshd, std::string cipher, const fs::path &work) : _sshd(sshd), _cipher(std::move(cipher))
    {
        _key = work / "id_ed25519";
        std::ofstream(_key) << sshd.userPrivateKey();
        fs::permissions(_key, fs::perms::owner_read | fs::perms::owner_write);
    }
    ~OpenSsh() { stop(); }
    // -L port:127.0.0.1:sink, or -D port; the listening port, or 0.
    uint16_t start(bool socks, uint16_t sinkPort)
    {
        stop();
        const uint16_t port = freePort();
        const std::string spec = socks ? std::to_string(port)
                                       : std::to_string(port) + ":127.0.0.1:" + std::to_string(sinkPort);
        const std::vector<std::string> argv{"/usr/bin/ssh",
                                            "-N",
                                            "-F",
                                            "/dev/null",
                                            "-i",
                                            _key.string(),
                                            "-o",
                                            "StrictHostKeyChecking=no",
                                            "-o",
                                            "UserKnownHostsFile=/dev/null",
                                            "-o",
                                            "LogLevel=ERROR",
                                            "-c",
                                            _cipher,
                                            "-p",
                                            std::to_string(_sshd.port()),
                                            socks ? "-D" : "-L",
                                            spec,
                                            _sshd.userName() + "@" + _sshd.address()};
        _pid = ::fork();
        if (_pid == 0) {
            std::vector<char *> args;
            for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        return waitListening(port, _pid) ? port : 0;
    }
    void stop()
    {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

private:
    TestSshd &_sshd;
    std::string _cipher;
    fs::path _key;
    pid_t _pid = -1;
};

struct Figures {
    double bulk = -1; // seconds, best of the rounds
    std::vector<double> shortTimes;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void measure(const char *what, bool socks, Ours &ours, OpenSsh &theirs, const Sink &sink, const Options &o)
{
    const uint64_t bytes = o.megabytes << 20;
    const std::vector<char> block(1 << 18, 'q');
    const std::vector<char> small(64, 's');
    const uint16_t oursPort = ours.start(socks ? 2 : 0, sink.port());
    const uint16_t theirPort = theirs.start(socks, sink.port());
    if (oursPort == 0 || theirPort == 0) {
        std::printf("  %s: could not start (ours %u, OpenSSH %u)\n", what, oursPort, theirPort);
        return;
    }
    Figures a, b;
    // The two sides alternate; the best bulk time of each counts (the machine is shared).
    for (unsigned round = 0; round < o.rounds; ++round) {
        const double mine = oneConnection(oursPort, socks, sink.port(), bytes, block);
        const double their = oneConnection(theirPort, socks, sink.port(), bytes, block);
        if (mine > 0 && (a.bulk < 0 || mine < a.bulk)) a.bulk = mine;
        if (their > 0 && (b.bulk < 0 || their < b.bulk)) b.bulk = their;
    }
    unsigned failedOurs = 0, failedTheirs = 0;
    for (unsigned i = 0; i < o.connections; ++i) {
        const double mine = oneConnection(oursPort, socks, sink.port(), small.size(), small);
        const double their = oneConnection(theirPort, socks, sink.port(), small.size(), small);
        if (mine > 0) a.shortTimes.push_back(mine);
        else ++failedOurs;
        if (their > 0) b.shortTimes.push_back(their);
        else ++failedTheirs;
    }
    const double mb = double(bytes) / 1e6;
    std::printf("  %-6s %llu MiB: ours %.1f MB/s, OpenSSH %.1f MB/s, ours/OpenSSH %.0f %%\n", what,
                static_cast<unsigned long long>(o.megabytes), a.bulk > 0 ? mb / a.bulk : 0.0,
                b.bulk > 0 ? mb / b.bulk : 0.0, a.bulk > 0 && b.bulk > 0 ? 100.0 * b.bulk / a.bulk : 0.0);
    std::printf("  %-6s %u short connections: ours p50 %.2f ms p99 %.2f ms (%u failed), OpenSSH p50 %.2f ms p99 "
                "%.2f ms (%u failed)\n",
                what, o.connections, 1000 * percentile(a.shortTimes, 0.5), 1000 * percentile(a.shortTimes, 0.99),
                failedOurs, 1000 * percentile(b.shortTimes, 0.5), 1000 * percentile(b.shortTimes, 0.99), failedTheirs);
    std::fflush(stdout);
}

void runCipher(const std::string &cipher, const Options &o, const fs::path &work)
{
    TestSshd::Options so;
    so.passwordUser = false;
    so.logLevel = "ERROR";
    so.extraConfig = {"Ciphers " + cipher, "MaxSessions 100"};
    TestSshd sshd(so);
    sshd.start();
    Ours ours(sshd);
    if (!ours.connect()) {
        std::printf("  could not connect through the core\n");
        return;
    }
    OpenSsh theirs(sshd, cipher, work);
    Sink sink;
    std::printf("cipher %s\n", cipher.c_str());
    measure("local", false, ours, theirs, sink, o);
    measure("socks5", true, ours, theirs, sink, o);
}

} // namespace

int main(int argc, char **argv)
{
    ::signal(SIGPIPE, SIG_IGN);
    Options o;
    std::vector<std::string> ciphers;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--mb") o.megabytes = std::stoull(next());
        else if (a == "--connections") o.connections = unsigned(std::stoul(next()));
        else if (a == "--rounds") o.rounds = unsigned(std::stoul(next()));
        else if (a == "--cipher") ciphers.push_back(next());
        else {
            std::fprintf(stderr, "usage: %s [--mb MiB] [--connections N] [--rounds N] [--cipher NAME]\n", argv[0]);
            return 2;
        }
    }
    if (!ciphers.empty()) o.ciphers = ciphers;
    if (!core().loaded()) {
        std::fprintf(stderr, "cannot load the core: %s\n", core().loadError().c_str());
        return 1;
    }
    const fs::path work = fs::temp_directory_path() / ("qv-forward-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    for (const auto &cipher : o.ciphers) runCipher(cipher, o, work);
    fs::remove_all(work);
    return 0;
}
