#pragma once

#include "server/service/Api.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <variant>

namespace qvsync {

class Wakes;

struct ServerOptions {
    std::string address = "127.0.0.1";
    uint16_t port = 8443;
    int threads = 4;            // workers that run requests (and wait on the store while they do)
    std::string tlsCertificate; // PEM chain; TLS when set
    std::string tlsKey;         // PEM private key
    size_t bodyLimit = 1 << 20;
};

// The vault watch: a WebSocket (RFC 6455) at /api/v1/watch that tells the client which of its
// vaults changed. `authorize` answers the upgrade request with the vaults to watch or a refusal.
struct WatchHooks {
    std::function<std::variant<std::set<std::string>, HttpResponse>(const HttpRequest &)> authorize;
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
    HttpServer(ServerOptions options, Handler handler, WatchHooks watch = {});
    ~HttpServer();
    uint16_t port() const;
    bool tls() const;
    // Serves until stop() or SIGINT/SIGTERM.
    void run();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace qvsync
