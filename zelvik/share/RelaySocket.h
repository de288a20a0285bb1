#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zelvik::share {

// One WebSocket (RFC 6455) to the share relay of the sync server, on a thread of its own over
// libcurl's connect-only transfer (so TLS is libcurl's), opened again after a failure with a
// growing pause until stopped or refused. Sends never wait: they queue, and a message marked
// latest-wins replaces one so marked that has not gone out yet.
class RelaySocket final {
public:
    struct Handlers {
        // The socket is open (again).
        std::function<void()> opened;
        std::function<void(std::string message, bool binary)> message;
        // The line dropped; `gone` when the relay refused the socket (the seat is no more), after
        // which no reconnection is tried.
        std::function<void(bool gone)> closed;
    };

    // `server` is the sync server's base address, `path` the socket's path there.
    RelaySocket(std::string server, std::string path, std::string secret, Handlers handlers);
    ~RelaySocket();
    RelaySocket(const RelaySocket &) = delete;
    RelaySocket &operator=(const RelaySocket &) = delete;

    void send(std::string message, bool binary, bool latestWins = false);
    // Sends what is queued (bounded in time), closes and joins the thread. Handlers are not
    // called after it returns.
    void stop();

    struct Out {
        std::string bytes;
        bool binary = false;
        bool latestWins = false;
    };

private:
    void run();
    struct Line;
    friend struct Line;

    const std::string _server;
    const std::string _path;
    const std::string _secret;
    Handlers _handlers;
    std::mutex _mutex;
    std::deque<Out> _out;
    bool _stopping = false;
    int _wakeFd = -1;
    std::thread _thread;
};

} // namespace zelvik::share
