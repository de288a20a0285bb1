#include "zelvik/transport/ssh/ChannelBridge.h"

#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/ssh/HopConnection.h"
#include "zelvik/transport/WakePipe.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zelvik::ssh {

using transport::ConnectError;
using transport::WakePipe;

namespace {

constexpr size_t chunkSize = 32 * 1024;
// Bytes from the jump host held for the next hop before the channel is read no further; the
// unread channel then holds back the sender through the SSH window.
constexpr size_t maxPending = 256 * 1024;

} // namespace

ChannelBridge::ChannelBridge(std::unique_ptr<HopConnection> jump, const std::string &host, uint16_t port)
    : _jump(std::move(jump)), _stop(std::make_unique<WakePipe>())
{
    ssh_session session = _jump->session();
    _channel = ssh_channel_new(session);
    if (_channel == nullptr) throw ConnectError("Cannot create a channel on jump host " + _jump->hop().address);
    if (ssh_channel_open_forward(_channel, host.c_str(), port, "127.0.0.1", 0) != SSH_OK) {
        const std::string error = ssh_get_error(session);
        ssh_channel_free(_channel);
        _channel = nullptr;
        throw ConnectError("Jump host " + _jump->hop().address + " could not reach " + host + " port " +
                           std::to_string(port) + ": " + error);
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        ssh_channel_free(_channel);
        _channel = nullptr;
        throw ConnectError("Cannot create a socket pair for the jump host");
    }
    _pumpFd = pair[0];
    _localFd = pair[1];
    fcntl(_pumpFd, F_SETFL, fcntl(_pumpFd, F_GETFL) | O_NONBLOCK);
    _thread = std::thread([this] { pump(); });
}

ChannelBridge::~ChannelBridge()
{
    _stopping.store(true);
    _stop->signal();
    if (_thread.joinable()) _thread.join();
    if (_localFd >= 0) ::close(_localFd);
}

int ChannelBridge::takeLocalFd()
{
    const int fd = _localFd;
    _localFd = -1;
    return fd;
}

void ChannelBridge::pump()
{
    ssh_session session = _jump->session();
    const int sshFd = _jump->fd();
    std::string toLocal;
    bool localEof = false;   // the next hop will send nothing more
    bool channelEof = false; // the jump host will send nothing more
    bool hangup = false;     // the jump host's connection is gone
    char buffer[chunkSize];

    while (!_stopping.load()) {
        // Drain what libssh already decoded before sleeping: poll(2) cannot see its buffers.
        while (!channelEof && toLocal.size() < maxPending) {
            const int n = ssh_channel_read_nonblocking(_channel, buffer, sizeof buffer, 0);
            if (n > 0) {
                toLocal.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == SSH_ERROR || ssh_channel_is_eof(_channel) || ssh_channel_is_closed(_channel)) channelEof = true;
            break;
        }
        while (!toLocal.empty()) {
            const ssize_t n = ::send(_pumpFd, toLocal.data(), toLocal.size(), MSG_NOSIGNAL);
            if (n > 0) {
                toLocal.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
            _stopping.store(true); // the next hop went away
            break;
        }
        if (hangup) break;
        if (channelEof && toLocal.empty()) {
            ::shutdown(_pumpFd, SHUT_WR);
            if (localEof || !ssh_is_connected(session)) break;
        }

        const bool watchLocal = !localEof || !toLocal.empty();
        pollfd fds[3] = {
            {watchLocal ? _pumpFd : -1, short((localEof ? 0 : POLLIN) | (toLocal.empty() ? 0 : POLLOUT)), 0},
            {sshFd, POLLIN, 0},
            {_stop->fd(), POLLIN, 0},
        };
        if (::poll(fds, 3, -1) < 0 && errno != EINTR) break;
        if (fds[2].revents) _stop->drain();
        if (fds[1].revents & (POLLERR | POLLNVAL)) break;
        if (!localEof && (fds[0].revents & (POLLIN | POLLHUP))) {
            const ssize_t n = ::recv(_pumpFd, buffer, sizeof buffer, 0);
            if (n > 0) {
                if (ssh_channel_write(_channel, buffer, static_cast<uint32_t>(n)) < 0) break;
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                localEof = true;
                ssh_channel_send_eof(_channel);
                if (channelEof) break;
            }
        }
        // The next turn drains what libssh still holds, then ends.
        if (fds[1].revents & POLLHUP) hangup = true;
    }
    // Ending the channel tells the next hop that its transport is gone.
    ::shutdown(_pumpFd, SHUT_RDWR);
    ::close(_pumpFd);
    ssh_channel_close(_channel);
    ssh_channel_free(_channel);
    _channel = nullptr;
    _jump.reset();
}

} // namespace zelvik::ssh
