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
// growing pause until stopped or refused. Sends never wait: they queue, and a message of a slot
// (the screen, the pointers) replaces one of that slot that has not gone out yet. What has no slot
// is capped, but for the relay's own ops (text), which are few and small.
class RelaySocket final {
public:
    enum class Slot { none, screen, pointers };
    // Bytes without a slot that may wait; a line further behind than this cannot catch up.
    static constexpr size_t kMaxQueued = 4u << 20;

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

    // False when the message would pass the cap (it is not queued), or after stop().
    bool send(std::string message, bool binary, Slot slot = Slot::none);
    // Sends what is queued (bounded in time), closes and joins the thread. Handlers are not
    // called after it returns. True when everything queued went out: false while the line was
    // down, so what was queued last (an end) never reached the relay.
    bool stop();

    struct Out {
        std::string bytes;
        bool binary = false;
        Slot slot = Slot::none;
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
    size_t _queued = 0; // bytes of _out without a slot
    bool _stopping = false;
    bool _delivered = false;
    int _wakeFd = -1;
    std::thread _thread;
};

} // namespace zelvik::share
