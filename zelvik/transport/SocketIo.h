#pragma once

// Blocking reads and writes on a socket with a deadline, which give up at once when the session's
// close is asked for. Used while a connection is set up (TCP connect, proxy handshakes).

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace zelvik::transport {

class SessionInbox;

class SocketIo final {
public:
    using Clock = std::chrono::steady_clock;

    SocketIo(int fd, Clock::time_point deadline, SessionInbox &inbox) : _fd(fd), _deadline(deadline), _inbox(inbox) { }

    // Each throws ConnectError(`what` + reason) on failure or time-out, SessionCancelled on close.
    void writeAll(std::string_view bytes, const std::string &what);
    void readExact(char *into, size_t count, const std::string &what);
    // Waits until the descriptor is ready for `events` (poll(2) flags); false on time-out.
    bool waitFor(short events);

private:
    int _fd;
    Clock::time_point _deadline;
    SessionInbox &_inbox;
};

} // namespace zelvik::transport
