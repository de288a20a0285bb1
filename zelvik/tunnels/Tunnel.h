#pragma once

// One port-forwarding rule running on an SSH connection (RFC 4254 section 7): a local forward
// listens here and opens a "direct-tcpip" channel to the destination for each connection; a
// remote forward asks the server to listen ("tcpip-forward") and connects here for each
// "forwarded-tcpip" channel it opens; a dynamic forward listens here as a SOCKS 4, 4a and 5 proxy
// (SocksHandshake) and opens a "direct-tcpip" channel to whatever each client asks for, by name
// when it gave one, so that the server resolves it.
//
// It is a service of the connection (transport::ConnectionService): opened and stopped by tasks
// in blocking mode, and otherwise stepped by the session's thread without blocking, between its
// reads and beside SFTP and the other tunnels. Each direction of a connection holds a bounded
// buffer; the channel gets no more than the server's window takes, and a full buffer leaves the
// other side unread, which holds its sender back (TCP, or the SSH window). A connection that the
// destination refuses or that breaks ends alone. The rule's outcome goes to its event stream:
// active with the bound port, the live count of connections, and one final stopped or failed.

#include "zelvik/Implement.h"
#include "zelvik/transport/RemoteCommand.h"

#include "core_api/wire/records/ToolsRecords.h"

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ssh_channel_struct;

namespace zelvik::tunnels {

enum class ForwardKind : uint8_t { Local = 0, Remote = 1, Dynamic = 2 };

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// What a tunnel does, with the names it needs here already resolved (off the session's thread).
struct TunnelPlan {
    uint64_t id = 0;
    ForwardKind kind = ForwardKind::Local;
    std::vector<SocketAddress> listenHere; // local and dynamic: where to listen, any port
    std::string bindAddress;               // remote: the address asked of the server
    uint16_t bindPort = 0;
    std::string destinationHost; // local: as passed to the server
    uint16_t destinationPort = 0;
    std::vector<SocketAddress> destinations; // remote: where to connect here, in order
};

class Tunnel final : public transport::ConnectionService {
public:
    using Events = TypedSink<wire::TunnelEvent>;

    // `ended` is called once, when the tunnel has sent its last event.
    Tunnel(TunnelPlan plan, std::shared_ptr<Events> events, std::function<void(uint64_t id)> ended);
    ~Tunnel() override;
    Tunnel(const Tunnel &) = delete;
    Tunnel &operator=(const Tunnel &) = delete;

    // Listens here, or has the server listen, in blocking mode; reports active with the bound
    // port. Throws std::runtime_error with the reason it cannot.
    void open(ssh_session_struct *session);
    // Ends every connection and the listening, in blocking mode, and reports stopped.
    void stop(ssh_session_struct *session);
    // Ends it at once and reports failed with `why` (a set-up that could not be completed).
    void abandon(const std::string &why);

    bool step(ssh_session_struct *session) override;
    void watch(std::vector<pollfd> &fds) const override;
    bool finished() const override { return _ended; }

    uint64_t id() const { return _plan.id; }
    uint16_t boundPort() const { return _boundPort; }

private:
    struct Link;

    bool acceptHere(ssh_session_struct *session);
    bool acceptFromServer(ssh_session_struct *session);
    void adoptChannel(ssh_channel_struct *channel);
    bool stepLink(ssh_session_struct *session, Link &link);
    bool stepOpening(ssh_session_struct *session, Link &link);
    bool stepConnecting(Link &link);
    bool pump(ssh_session_struct *session, Link &link);
    bool connectNext(Link &link);
    void closeAll();
    void end(const wire::TunnelEvent &last);

    TunnelPlan _plan;
    std::shared_ptr<Events> _events;
    std::function<void(uint64_t)> _onEnded;
    std::vector<int> _listeners;
    std::vector<std::unique_ptr<Link>> _links;
    ssh_session_struct *_session = nullptr; // remote: the connection the server listens for
    uint16_t _boundPort = 0;
    size_t _reported = 0; // connections last reported
    bool _ended = false;
};

} // namespace zelvik::tunnels
