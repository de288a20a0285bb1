#include "zelvik/transport/SocketIo.h"

#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/SessionInbox.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelvik::transport {

bool SocketIo::waitFor(short events)
{
    while (true) {
        if (_inbox.closeRequested()) throw SessionCancelled{};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fds[2] = {{_fd, events, 0}, {_inbox.waker().fd(), POLLIN, 0}};
        const int n = ::poll(fds, 2, static_cast<int>(left));
        if (n < 0 && errno != EINTR) return false;
        if (fds[1].revents) _inbox.waker().drain();
        if (fds[0].revents) return true;
    }
}

void SocketIo::writeAll(std::string_view bytes, const std::string &what)
{
    while (!bytes.empty()) {
        if (!waitFor(POLLOUT)) throw ConnectError(what + ": timed out");
        const ssize_t n = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            throw ConnectError(what + ": " + std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void SocketIo::readExact(char *into, size_t count, const std::string &what)
{
    while (count > 0) {
        if (!waitFor(POLLIN)) throw ConnectError(what + ": timed out");
        const ssize_t n = ::recv(_fd, into, count, MSG_DONTWAIT);
        if (n == 0) throw ConnectError(what + ": the connection was closed");
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            throw ConnectError(what + ": " + std::strerror(errno));
        }
        into += n;
        count -= static_cast<size_t>(n);
    }
}

} // namespace zelvik::transport
