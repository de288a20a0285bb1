#include "zelvik/transport/ssh/ChannelBridge.h"

#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/WakePipe.h"
#include "zelvik/transport/ssh/HopConnection.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

// Bytes waiting to go one way. What went is dropped from the front only once it is half of what
// is held: a partial send then moves no bytes, where erasing each time moved all the rest.
class Pending {
public:
    const char *data() const { return _bytes.data() + _head; }
    size_t size() const { return _bytes.size() - _head; }
    bool empty() const { return size() == 0; }
    void append(const char *bytes, size_t n) { _bytes.append(bytes, n); }
    void consume(size_t n)
    {
        _head += n;
        if (_head == _bytes.size()) {
            _bytes.clear();
            _head = 0;
        } else if (_head >= chunkSize && _head >= _bytes.size() / 2) {
            _bytes.erase(0, _head);
            _head = 0;
        }
    }

private:
    std::string _bytes;
    size_t _head = 0;
};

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
    // From here on this thread makes every libssh call on the jump connection, and none of them
    // may wait on the jump host: a blocked pump reads neither side, and with both directions busy
    // each end then waits for the other's window for ever.
    ssh_set_blocking(session, 0);
    Pending toLocal;         // from the jump host, for the next hop
    Pending toChannel;       // from the next hop, for the jump host
    bool localEof = false;   // the next hop will send nothing more
    bool eofSent = false;    // the jump host was told so
    bool channelEof = false; // the jump host will send nothing more
    bool localShut = false;  // the next hop was told so
    bool hangup = false;     // the jump host's connection is gone
    bool flushDue = false;   // libssh's output may now go out
    char buffer[chunkSize];

    while (!_stopping.load()) {
        // Window adjustments and data left queued in libssh when the socket was full.
        if (flushDue) {
            flushDue = false;
            ssh_blocking_flush(session, 0);
            if (!ssh_is_connected(session)) break;
        }
        // Only as much as the jump host's window takes (RFC 4254 section 5.2); the rest waits
        // for its window adjustments.
        const size_t room = std::min<size_t>(toChannel.size(), ssh_channel_window_size(_channel));
        if (room > 0) {
            const int n = ssh_channel_write(_channel, toChannel.data(), static_cast<uint32_t>(room));
            if (n == SSH_ERROR) break;
            if (n > 0) toChannel.consume(static_cast<size_t>(n));
        }
        if (localEof && !eofSent && toChannel.empty()) {
            ssh_channel_send_eof(_channel);
            eofSent = true;
        }
        // Drain what libssh holds for the channel after the calls above, any of which may have
        // read the socket: poll(2) cannot see libssh's buffers. Past the cap the channel stays
        // unread, which holds the jump host back through the window.
        const uint32_t windowBefore = ssh_channel_window_size(_channel);
        bool held = false; // libssh may hold more for the channel than the cap let in
        while (!channelEof) {
            if (toLocal.size() >= maxPending) {
                held = true;
                break;
            }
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
                toLocal.consume(static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
            _stopping.store(true); // the next hop went away
            break;
        }
        if (hangup) break;
        if (channelEof && toLocal.empty()) {
            if (!localShut) ::shutdown(_pumpFd, SHUT_WR);
            localShut = true;
            if (eofSent || !ssh_is_connected(session)) break;
        }
        // Room was made for what libssh still holds, or the reads opened the jump host's window:
        // go on before sleeping, since no socket event will announce either.
        if (held && toLocal.size() < maxPending) continue;
        if (!toChannel.empty() && ssh_channel_window_size(_channel) > windowBefore) continue;

        // The jump connection is read only while there is room for what it brings: with the
        // buffer full its socket stays readable, and watching it would spin.
        const bool readJump = toLocal.size() < maxPending;
        // libssh clears its write-pending flag only from its own poll, which a flush with nothing
        // buffered never reaches: the flag can outlive its bytes, and watching for room on a
        // writable socket would then spin. The flush tells whether bytes still wait.
        bool writeJump = false;
        if (ssh_get_poll_flags(session) & SSH_WRITE_PENDING) {
            writeJump = ssh_blocking_flush(session, 0) == SSH_AGAIN;
            if (!ssh_is_connected(session)) break;
            // A flush with bytes to write also reads the socket, and poll(2) cannot see what it
            // brought for the channel: that is drained first (there is room for it).
            if (readJump && !channelEof && ssh_channel_poll(_channel, 0) != 0) continue;
        }
        const bool readLocal = !localEof && toChannel.size() < maxPending;
        const short localEvents = short((readLocal ? POLLIN : 0) | (toLocal.empty() ? 0 : POLLOUT));
        // Left out when nothing is wanted from it: a hung-up socket would wake every poll.
        pollfd fds[3] = {
            {localEvents != 0 ? _pumpFd : -1, localEvents, 0},
            {sshFd, short((readJump ? POLLIN : 0) | (writeJump ? POLLOUT : 0)), 0},
            {_stop->fd(), POLLIN, 0},
        };
        if (::poll(fds, 3, -1) < 0 && errno != EINTR) break;
        if (fds[2].revents) _stop->drain();
        if (fds[1].revents & (POLLERR | POLLNVAL)) break;
        if (fds[1].revents & POLLOUT) flushDue = true;
        if (readLocal && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const size_t want = std::min(sizeof buffer, maxPending - toChannel.size());
            const ssize_t n = ::recv(_pumpFd, buffer, want, 0);
            if (n > 0) {
                toChannel.append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                localEof = true;
            }
        }
        // A hung-up socket may still hold the jump host's last data: the next turn reads it,
        // then ends.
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
