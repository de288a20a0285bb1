#include "zelvik/tunnels/Tunnel.h"

#include "zelvik/tunnels/SocksHandshake.h"

#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

namespace zelvik::tunnels {

namespace {

// Bytes held per direction of a connection before its sender is read no further.
constexpr size_t kBufferLimit = 512 * 1024;
constexpr size_t kChunk = 64 * 1024;
// New connections taken at a time, so that a flood of them cannot starve the others.
constexpr int kAcceptsPerStep = 32;
constexpr int kBacklog = 128;

// A queue of bytes that drops what went out without copying the rest each time.
class ByteQueue final {
public:
    size_t size() const { return _bytes.size() - _head; }
    bool empty() const { return size() == 0; }
    const char *data() const { return _bytes.data() + _head; }
    void append(const char *bytes, size_t n)
    {
        if (_head > 0 && _head == _bytes.size()) clear();
        _bytes.append(bytes, n);
    }
    void append(const std::string &bytes) { append(bytes.data(), bytes.size()); }
    void consume(size_t n)
    {
        _head += n;
        if (_head >= _bytes.size()) clear();
        else if (_head > kChunk && _head > _bytes.size() / 2) {
            _bytes.erase(0, _head);
            _head = 0;
        }
    }

private:
    void clear()
    {
        _bytes.clear();
        _head = 0;
    }
    std::string _bytes;
    size_t _head = 0;
};

std::string numericHost(const sockaddr *address, socklen_t length, uint16_t *port)
{
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (::getnameinfo(address, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) !=
        0)
        return "127.0.0.1";
    if (port) *port = static_cast<uint16_t>(std::atoi(service));
    return host;
}

void setPort(SocketAddress &address, uint16_t port)
{
    if (address.storage.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 &>(address.storage).sin6_port = htons(port);
    else reinterpret_cast<sockaddr_in &>(address.storage).sin_port = htons(port);
}

void freeChannel(ssh_channel channel)
{
    if (channel == nullptr) return;
    if (ssh_channel_is_open(channel)) ssh_channel_close(channel);
    ssh_channel_free(channel);
}

bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// Holds a TCP socket's output back until uncorked (then sent at once); false for other sockets.
bool setCork(int fd, bool on)
{
    const int value = on ? 1 : 0;
    return fd >= 0 && ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &value, sizeof value) == 0;
}

// The remote tunnels of each connection: the server's "forwarded-tcpip" channels of a connection
// come in one queue whoever asked for them, and go to the tunnel whose port they arrived on.
class RemoteRoutes final {
public:
    static RemoteRoutes &shared()
    {
        static auto *routes = new RemoteRoutes();
        return *routes;
    }
    void add(ssh_session session, uint16_t port, Tunnel *tunnel)
    {
        std::lock_guard lock(_mutex);
        _routes[{session, port}] = tunnel;
    }
    void remove(ssh_session session, Tunnel *tunnel)
    {
        std::lock_guard lock(_mutex);
        std::erase_if(_routes,
                      [&](const auto &entry) { return entry.first.first == session && entry.second == tunnel; });
    }
    Tunnel *find(ssh_session session, uint16_t port)
    {
        std::lock_guard lock(_mutex);
        auto it = _routes.find({session, port});
        return it == _routes.end() ? nullptr : it->second;
    }

private:
    std::mutex _mutex;
    std::map<std::pair<ssh_session, uint16_t>, Tunnel *> _routes;
};

} // namespace

struct Tunnel::Link {
    enum class Phase {
        Greeting,   // dynamic: reading the client's SOCKS request
        Opening,    // local and dynamic: the server opens the channel to the destination
        Connecting, // remote: connecting here to the destination
        Open,       // carrying bytes both ways
        Refusing,   // sending the last reply before closing
        Done,
    };

    Phase phase = Phase::Opening;
    int fd = -1;
    ssh_channel channel = nullptr;
    std::string origin;
    uint16_t originPort = 0;
    SocksHandshake socks;
    std::string request; // what a SOCKS client sent before its request was complete
    SocksTarget target;
    size_t nextAddress = 0;
    ByteQueue toChannel;
    ByteQueue toSocket;
    bool socketEof = false;  // the client here will send nothing more
    bool eofSent = false;    // the server was told so
    bool channelEof = false; // the server will send nothing more
    bool socketShut = false; // the client here was told so

    Link() = default;
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;
    ~Link()
    {
        freeChannel(channel);
        if (fd >= 0) ::close(fd);
    }
};

Tunnel::Tunnel(TunnelPlan plan, std::shared_ptr<Events> events, std::function<void(uint64_t)> ended)
    : _plan(std::move(plan)), _events(std::move(events)), _onEnded(std::move(ended))
{ }

Tunnel::~Tunnel()
{
    closeAll();
    if (!_ended) end(wire::TunnelEventFailed{"The connection to the server ended"});
}

void Tunnel::open(ssh_session session)
{
    if (_plan.kind == ForwardKind::Remote) {
        int bound = 0;
        if (ssh_channel_listen_forward(session, _plan.bindAddress.c_str(), _plan.bindPort, &bound) != SSH_OK) {
            throw std::runtime_error("The server refused to listen on " + _plan.bindAddress + " port " +
                                     std::to_string(_plan.bindPort) + ": " + ssh_get_error(session));
        }
        // The server names the port only when it chose it (RFC 4254 section 7.1).
        _boundPort = _plan.bindPort != 0 ? _plan.bindPort : static_cast<uint16_t>(bound);
        _session = session;
        RemoteRoutes::shared().add(session, _boundPort, this);
    } else {
        std::string lastError = "no address to listen on";
        uint16_t port = _plan.bindPort;
        for (SocketAddress address : _plan.listenHere) {
            const int fd = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                lastError = std::strerror(errno);
                continue;
            }
            const int one = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            // Each family listens apart, so that "localhost" can take both on one port.
            if (address.storage.ss_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
            setPort(address, port);
            if (::bind(fd, reinterpret_cast<sockaddr *>(&address.storage), address.length) != 0 ||
                ::listen(fd, kBacklog) != 0) {
                lastError = std::strerror(errno);
                ::close(fd);
                continue;
            }
            if (port == 0) {
                SocketAddress bound;
                bound.length = sizeof bound.storage;
                ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound.storage), &bound.length);
                numericHost(reinterpret_cast<sockaddr *>(&bound.storage), bound.length, &port);
            }
            _listeners.push_back(fd);
        }
        if (_listeners.empty()) {
            throw std::runtime_error("Cannot listen on " + _plan.bindAddress + " port " +
                                     std::to_string(_plan.bindPort) + ": " + lastError);
        }
        _boundPort = port;
    }
    _events->send(wire::TunnelEventActive{_boundPort});
}

void Tunnel::stop(ssh_session session)
{
    if (_ended) return;
    if (_session != nullptr) {
        // Whatever the server answers, nothing of this tunnel listens for it any more.
        ssh_channel_cancel_forward(session, _plan.bindAddress.c_str(), _boundPort);
    }
    closeAll();
    end(wire::TunnelEventStopped{});
}

void Tunnel::abandon(const std::string &why)
{
    if (_ended) return;
    closeAll();
    end(wire::TunnelEventFailed{why});
}

void Tunnel::closeAll()
{
    if (_session != nullptr) {
        RemoteRoutes::shared().remove(_session, this);
        _session = nullptr;
    }
    for (int fd : _listeners) ::close(fd);
    _listeners.clear();
    _links.clear();
}

void Tunnel::end(const wire::TunnelEvent &last)
{
    _ended = true;
    _events->send(last);
    _events->close();
    if (_onEnded) _onEnded(_plan.id);
}

bool Tunnel::step(ssh_session session)
{
    if (_ended) return false;
    // The open connections first: what arrived for them goes on before the listeners are
    // looked at; new ones then take their first step at once.
    bool changed = false;
    for (auto &link : _links) changed |= stepLink(session, *link);
    if (_plan.kind == ForwardKind::Remote) {
        const size_t open = _links.size();
        changed |= acceptFromServer(session);
        for (size_t i = open; i < _links.size(); ++i) changed |= stepLink(session, *_links[i]);
    } else {
        changed |= acceptHere(session);
    }
    std::erase_if(_links, [](const auto &link) { return link->phase == Link::Phase::Done; });
    if (_links.size() != _reported) {
        _reported = _links.size();
        _events->send(wire::TunnelEventConnections{static_cast<uint32_t>(_reported)});
    }
    return changed;
}

bool Tunnel::acceptHere(ssh_session session)
{
    bool changed = false;
    for (int listener : _listeners) {
        for (int i = 0; i < kAcceptsPerStep; ++i) {
            SocketAddress peer;
            peer.length = sizeof peer.storage;
            const int fd = ::accept4(listener, reinterpret_cast<sockaddr *>(&peer.storage), &peer.length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) break;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto link = std::make_unique<Link>();
            link->fd = fd;
            link->origin = numericHost(reinterpret_cast<sockaddr *>(&peer.storage), peer.length, &link->originPort);
            if (_plan.kind == ForwardKind::Dynamic) {
                link->phase = Link::Phase::Greeting;
            } else {
                link->target = {_plan.destinationHost, _plan.destinationPort};
                link->phase = Link::Phase::Opening;
            }
            _links.push_back(std::move(link));
            // Its channel is asked for before the next one is accepted.
            stepLink(session, *_links.back());
            changed = true;
        }
    }
    return changed;
}

bool Tunnel::acceptFromServer(ssh_session session)
{
    bool changed = false;
    while (true) {
        int port = 0;
        char *originator = nullptr;
        int originatorPort = 0;
        // A time-out of 0 looks at what the connection holds without waiting.
        ssh_channel channel = ssh_channel_open_forward_port(session, 0, &port, &originator, &originatorPort);
        ssh_string_free_char(originator);
        if (channel == nullptr) break;
        changed = true;
        Tunnel *owner = RemoteRoutes::shared().find(session, static_cast<uint16_t>(port));
        if (owner == nullptr) {
            freeChannel(channel); // a port no tunnel listens on any more
            continue;
        }
        owner->adoptChannel(channel);
    }
    return changed;
}

void Tunnel::adoptChannel(ssh_channel channel)
{
    auto link = std::make_unique<Link>();
    link->channel = channel;
    link->phase = Link::Phase::Connecting;
    if (connectNext(*link)) _links.push_back(std::move(link));
}

bool Tunnel::connectNext(Link &link)
{
    if (link.fd >= 0) {
        ::close(link.fd);
        link.fd = -1;
    }
    while (link.nextAddress < _plan.destinations.size()) {
        SocketAddress address = _plan.destinations[link.nextAddress++];
        setPort(address, _plan.destinationPort);
        const int fd = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address.storage), address.length) == 0 ||
            errno == EINPROGRESS) {
            link.fd = fd;
            return true;
        }
        ::close(fd);
    }
    // Closing the channel ends the connection on the server's side.
    link.phase = Link::Phase::Done;
    return false;
}

bool Tunnel::stepLink(ssh_session session, Link &link)
{
    switch (link.phase) {
    case Link::Phase::Greeting: {
        char buffer[SocksHandshake::kMaxRequest + 1];
        const size_t room = sizeof buffer - std::min(sizeof buffer, link.request.size());
        const ssize_t n = room > 0 ? ::recv(link.fd, buffer, room, 0) : 0;
        if (n < 0 && wouldBlock()) return false;
        if (n <= 0 && room > 0) {
            link.phase = Link::Phase::Done;
            return true;
        }
        link.request.append(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0)));
        std::string reply;
        const auto status = link.socks.read(link.request, reply);
        link.toSocket.append(reply);
        if (status == SocksHandshake::Status::Ready) {
            link.target = link.socks.target();
            // What the client sent past its request is for the destination.
            const size_t used = link.socks.consumed();
            link.toChannel.append(link.request.data() + used, link.request.size() - used);
            link.request.clear();
            link.phase = Link::Phase::Opening;
        } else if (status == SocksHandshake::Status::Refused) {
            link.phase = Link::Phase::Refusing;
        }
        // The method choice of SOCKS 5 goes out now; the client waits for it.
        while (link.phase != Link::Phase::Refusing && !link.toSocket.empty()) {
            const ssize_t sent = ::send(link.fd, link.toSocket.data(), link.toSocket.size(), MSG_NOSIGNAL);
            if (sent <= 0) break;
            link.toSocket.consume(static_cast<size_t>(sent));
        }
        if (link.phase == Link::Phase::Opening) stepOpening(session, link);
        return true;
    }
    case Link::Phase::Opening:
        return stepOpening(session, link);
    case Link::Phase::Connecting:
        return stepConnecting(link);
    case Link::Phase::Open:
        return pump(session, link);
    case Link::Phase::Refusing: {
        if (!link.toSocket.empty()) {
            const ssize_t sent = ::send(link.fd, link.toSocket.data(), link.toSocket.size(), MSG_NOSIGNAL);
            if (sent < 0 && wouldBlock()) return false;
            if (sent > 0) link.toSocket.consume(static_cast<size_t>(sent));
            if (sent > 0 && !link.toSocket.empty()) return true;
        }
        link.phase = Link::Phase::Done;
        return true;
    }
    case Link::Phase::Done:
        return false;
    }
    return false;
}

bool Tunnel::stepOpening(ssh_session session, Link &link)
{
    if (link.channel == nullptr) {
        link.channel = ssh_channel_new(session);
        if (link.channel == nullptr) {
            link.phase = Link::Phase::Done;
            return true;
        }
    }
    // Called again while the server has not answered; it then goes on with the same request.
    const int rc = ssh_channel_open_forward(link.channel, link.target.host.c_str(), link.target.port,
                                            link.origin.c_str(), link.originPort);
    if (rc == SSH_AGAIN) return false;
    if (rc == SSH_OK) {
        link.phase = Link::Phase::Open;
        if (_plan.kind == ForwardKind::Dynamic) link.toSocket.append(link.socks.succeeded());
        // What the client sent meanwhile goes out now, not one turn of the loop later.
        pump(session, link);
        return true;
    }
    // The server could not reach the destination: this connection ends, the tunnel goes on.
    ssh_channel_free(link.channel);
    link.channel = nullptr;
    if (_plan.kind == ForwardKind::Dynamic) {
        link.toSocket.append(link.socks.refused());
        link.phase = Link::Phase::Refusing;
    } else {
        link.phase = Link::Phase::Done;
    }
    return true;
}

bool Tunnel::stepConnecting(Link &link)
{
    pollfd ready{link.fd, POLLOUT, 0};
    if (::poll(&ready, 1, 0) <= 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(link.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == 0) {
        link.phase = Link::Phase::Open;
    } else {
        connectNext(link);
    }
    return true;
}

bool Tunnel::pump(ssh_session session, Link &link)
{
    bool moved = false;
    char buffer[kChunk];
    auto broken = [&link] {
        link.phase = Link::Phase::Done;
        return true;
    };
    // From the client here: read first, so that what it sent (and its end) leaves in this turn.
    // A short read is not taken as the end of what waits: the client's end often follows its
    // last bytes at once, and it is told to the server now rather than a turn of the loop later.
    bool reset = false;
    while (!link.socketEof && link.toChannel.size() < kBufferLimit) {
        const size_t want = std::min(sizeof buffer, kBufferLimit - link.toChannel.size());
        const ssize_t n = ::recv(link.fd, buffer, want, 0);
        if (n > 0) {
            link.toChannel.append(buffer, static_cast<size_t>(n));
            moved = true;
            continue;
        }
        if (n < 0 && wouldBlock()) break;
        reset = n < 0;
        if (reset) break;
        link.socketEof = true;
        moved = true;
    }
    // Towards the server: only what its window takes (RFC 4254 section 5.2), and nothing while
    // libssh still holds earlier packets for a full socket, so that its output stays bounded.
    const bool socketBusy = (ssh_get_poll_flags(session) & SSH_WRITE_PENDING) != 0;
    // The client's last bytes and its end: one segment for both, so that the server takes
    // them in one read (a short connection's whole request often is just that).
    const int sshFd = ssh_get_fd(session);
    const bool corked = link.socketEof && !link.eofSent && !link.toChannel.empty() && !socketBusy &&
        link.toChannel.size() <= ssh_channel_window_size(link.channel) && setCork(sshFd, true);
    // Uncorked on every way out: a corked socket holds the whole connection's output back.
    struct Uncork {
        int fd;
        bool on;
        void now()
        {
            if (on) setCork(fd, false);
            on = false;
        }
        ~Uncork() { now(); }
    } uncork{sshFd, corked};
    if (!link.toChannel.empty() && !socketBusy) {
        const size_t room = std::min<size_t>(link.toChannel.size(), ssh_channel_window_size(link.channel));
        if (room > 0) {
            const int n = ssh_channel_write(link.channel, link.toChannel.data(), static_cast<uint32_t>(room));
            if (n == SSH_ERROR) return broken();
            if (n > 0) {
                link.toChannel.consume(static_cast<size_t>(n));
                moved = true;
            }
        }
    }
    if (reset) return broken(); // what was read before goes; nothing more goes either way
    if (link.socketEof && !link.eofSent && link.toChannel.empty()) {
        ssh_channel_send_eof(link.channel);
        link.eofSent = true;
        moved = true;
    }
    uncork.now();
    // From the server: what libssh holds, up to the limit; the rest stays in the channel, whose
    // window then closes.
    while (!link.channelEof && link.toSocket.size() < kBufferLimit) {
        const size_t want = std::min(sizeof buffer, kBufferLimit - link.toSocket.size());
        const int n = ssh_channel_read_nonblocking(link.channel, buffer, static_cast<uint32_t>(want), 0);
        if (n > 0) {
            link.toSocket.append(buffer, static_cast<size_t>(n));
            moved = true;
            continue;
        }
        if (n < 0 || ssh_channel_is_eof(link.channel) || ssh_channel_is_closed(link.channel)) {
            link.channelEof = true;
            moved = true;
        }
        break;
    }
    while (!link.toSocket.empty()) {
        const ssize_t n = ::send(link.fd, link.toSocket.data(), link.toSocket.size(), MSG_NOSIGNAL);
        if (n > 0) {
            link.toSocket.consume(static_cast<size_t>(n));
            moved = true;
            continue;
        }
        if (n < 0 && wouldBlock()) break;
        return broken(); // the client here went away
    }
    if (link.channelEof && link.toSocket.empty() && !link.socketShut) {
        ::shutdown(link.fd, SHUT_WR);
        link.socketShut = true;
        moved = true;
    }
    // Done when both directions ended, or the server closed the channel and its last bytes went.
    const bool outDone = link.socketEof && link.eofSent;
    const bool inDone = link.channelEof && link.socketShut;
    if ((outDone && inDone) || (ssh_channel_is_closed(link.channel) && inDone)) return broken();
    return moved;
}

void Tunnel::watch(std::vector<pollfd> &fds) const
{
    for (int fd : _listeners) fds.push_back({fd, POLLIN, 0});
    for (const auto &link : _links) {
        short events = 0;
        switch (link->phase) {
        case Link::Phase::Greeting:
            events = POLLIN;
            break;
        case Link::Phase::Connecting:
        case Link::Phase::Refusing:
            events = POLLOUT;
            break;
        case Link::Phase::Open:
            if (!link->socketEof && link->toChannel.size() < kBufferLimit) events |= POLLIN;
            if (!link->toSocket.empty()) events |= POLLOUT;
            break;
        case Link::Phase::Opening:
        case Link::Phase::Done:
            break;
        }
        // A socket that is wanted for nothing stays out: a hung-up one would wake every poll.
        if (events != 0) fds.push_back({link->fd, events, 0});
    }
}

} // namespace zelvik::tunnels
