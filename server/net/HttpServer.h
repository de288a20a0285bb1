#pragma once

#include "server/service/Api.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace qvsync {

class Wakes;

struct ServerOptions {
    std::string address = "127.0.0.1";
    uint16_t port = 8443;
    int threads = 4; // workers that run requests (and wait on the store while they do)
    // Sign-in steps (`Api::isSignInStep`: an exponentiation each, asked by anyone without a
    // session) run on workers of their own, which get a core only when no other thread of the
    // system wants it (SCHED_IDLE; nice 10 where that is refused), and at most this many wait or
    // run at once; one more is refused without work. A flood of them from rotating addresses then
    // takes what the signed-in devices leave of the processor, not their share.
    int signInThreads = 1;
    size_t signInWaiting = 32;
    std::string tlsCertificate; // PEM chain; TLS when set
    std::string tlsKey;         // PEM private key
    size_t bodyLimit = 1 << 20;
    // Proxies whose X-Forwarded-For names the client (a TLS proxy in front); any other peer is
    // its own client address, whatever it sends.
    std::vector<std::string> trustedProxies;
    // Connections open at once from one client address (an IPv6 one counted by its /64);
    // trusted proxies are not counted.
    size_t connectionsPerAddress = 256;
    // Connections open at once in all, kept below the open-files limit so that a new client is
    // always accepted (0: the limit less a quarter, at least 32, kept for the store and the rest):
    // past it, the new connection takes the place of the oldest one of the address holding the
    // most (itself refused when that is its own address).
    size_t maxConnections = 0;
    // How often an open watch's session is checked again, and how long a watch lasts at most
    // (the client then opens another).
    std::chrono::seconds watchCheck{60};
    std::chrono::seconds watchLifetime{3600};
    // What a socket of a shared terminal may hold unread before its client is dropped.
    size_t shareBehindLimit = 16u << 20;
};

// What an accepted watch upgrade is granted: the vaults to hear of, and whose session it is
// (watches are counted per session and per account).
struct WatchGrant {
    std::set<std::string> vaults;
    std::string accountId;
    std::string session;
};

// The vault watch: a WebSocket (RFC 6455) at /api/v1/watch that tells the client which of its
// vaults changed. `authorize` answers the upgrade request with the vaults to watch or a refusal.
// A session holds at most `kWatchesPerSession` (a newer one ends its oldest, as a device that
// reconnects leaves a dead one behind) and an account `kWatchesPerAccount` in this process (more
// are refused).
struct WatchHooks {
    static constexpr size_t kWatchesPerSession = 4;
    static constexpr size_t kWatchesPerAccount = 64;
    // Asked again while the watch is open: a refusal ends it.
    std::function<std::variant<WatchGrant, HttpResponse>(const HttpRequest &)> authorize;
    Wakes *wakes = nullptr;
};

// The network front end: HTTP/1.1 (over TLS when configured) on Boost.Beast. Requests are read
// whole, bounded in size, and handed to the handler on the server's worker threads; reading and
// writing run on threads of their own, one per core the process may use, so that a request that
// waits on the store never holds up the bytes of other connections. This is the only file set
// of the server that sees Beast or Asio.
class HttpServer {
public:
    // Answers through `Respond` once, from any thread, possibly after it returned.
    using Handler = std::function<void(const HttpRequest &, Respond)>;
    // Binds the listening socket; throws std::runtime_error when it cannot.
    // `shares`, when given, serves the sockets of shared terminals (/api/v1/shares/...).
    HttpServer(ServerOptions options, Handler handler, WatchHooks watch = {}, Shares *shares = nullptr);
    ~HttpServer();
    uint16_t port() const;
    // Whether `text` is an IPv4 or IPv6 address as options name them.
    static bool isAddress(const std::string &text);
    bool tls() const;
    // Serves until stop() or SIGINT/SIGTERM.
    void run();
    // Runs `work` on a thread of the workers' priority and returns once it ran (rethrowing what
    // it threw): how a sign-in step holds the store's writer without its own low priority
    // holding up the requests that wait for it. Where the server does not run, it runs here.
    void runAtNormalPriority(const std::function<void()> &work);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace qvsync
