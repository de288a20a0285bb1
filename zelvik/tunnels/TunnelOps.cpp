#include "zelvik/tunnels/TunnelOps.h"

#include "zelvik/Implement.h"
#include "zelvik/sftp/SftpOps.h"
#include "zelvik/tunnels/Tunnel.h"

#include "core_api/wire/ops/ToolsOps.h"

#include <netdb.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace zelvik::tunnels {

namespace {

namespace ops = wire::ops::tools;

constexpr const char *kDefaultBind = "127.0.0.1";

// Running tunnels by id, with the connection that carries each: a stop goes to that connection's
// thread, where the tunnel lives.
class TunnelIds final {
public:
    static TunnelIds &shared()
    {
        static auto *ids = new TunnelIds();
        return *ids;
    }
    bool add(uint64_t tunnel, uint64_t connection)
    {
        std::lock_guard lock(_mutex);
        return _connections.emplace(tunnel, connection).second;
    }
    void remove(uint64_t tunnel)
    {
        std::lock_guard lock(_mutex);
        _connections.erase(tunnel);
    }
    std::optional<uint64_t> connectionOf(uint64_t tunnel)
    {
        std::lock_guard lock(_mutex);
        auto it = _connections.find(tunnel);
        if (it == _connections.end()) return std::nullopt;
        return it->second;
    }

private:
    std::mutex _mutex;
    std::map<uint64_t, uint64_t> _connections;
};

// The addresses of `host` for TCP; "*" (or a passive look-up of none) is every address here.
std::vector<SocketAddress> resolve(const std::string &host, bool passive)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    addrinfo *found = nullptr;
    const char *node = passive && host == "*" ? nullptr : host.c_str();
    const int rc = ::getaddrinfo(node, "0", &hints, &found);
    if (rc != 0) throw std::runtime_error("Cannot resolve " + host + ": " + ::gai_strerror(rc));
    std::vector<SocketAddress> addresses;
    for (addrinfo *a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        SocketAddress address;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

// Finds the running tunnel `id` among the connection's services.
Tunnel *findTunnel(transport::ConnectionScope &scope, uint64_t id)
{
    for (auto &service : scope.services) {
        auto *tunnel = dynamic_cast<Tunnel *>(service.get());
        if (tunnel != nullptr && tunnel->id() == id && !tunnel->finished()) return tunnel;
    }
    return nullptr;
}

void failStream(const std::shared_ptr<Tunnel::Events> &events, const std::string &message)
{
    events->send(wire::TunnelEventFailed{message});
    events->close();
}

} // namespace

void implementTunnelOperations(Dispatcher &d)
{
    implement<ops::TunnelStart>(
        d,
        [](TypedReply<void> setup, TypedSink<wire::TunnelEvent> sink, uint64_t tunnelId, uint64_t connectionId,
           uint8_t kind, std::optional<std::string> &&bindAddress, uint16_t bindPort, std::string &&destinationHost,
           uint16_t destinationPort) {
            if (kind > uint8_t(ForwardKind::Dynamic)) {
                const std::string text = "unknown forward kind " + std::to_string(kind);
                sink.fail(text);
                setup.fail(text);
                return;
            }
            if (!TunnelIds::shared().add(tunnelId, connectionId)) {
                const std::string text = "the tunnel id " + std::to_string(tunnelId) + " is already in use";
                sink.fail(text);
                setup.fail(text);
                return;
            }
            setup.ok();
            // From here on every outcome is an event of the stream.
            auto events = std::make_shared<Tunnel::Events>(std::move(sink));
            events->send(wire::TunnelEventStarting{});
            TunnelPlan plan;
            plan.id = tunnelId;
            plan.kind = ForwardKind(kind);
            plan.bindAddress = bindAddress && !bindAddress->empty() ? *bindAddress : kDefaultBind;
            plan.bindPort = bindPort;
            plan.destinationHost = destinationHost;
            plan.destinationPort = destinationPort;
            try {
                if (plan.kind != ForwardKind::Dynamic && (plan.destinationHost.empty() || plan.destinationPort == 0)) {
                    throw std::runtime_error("This forward needs a destination address and port");
                }
                // Names are looked up here, on a worker thread, never on the connection's thread.
                if (plan.kind == ForwardKind::Remote) plan.destinations = resolve(plan.destinationHost, false);
                else plan.listenHere = resolve(plan.bindAddress, true);
            } catch (const std::exception &e) {
                TunnelIds::shared().remove(tunnelId);
                failStream(events, e.what());
                return;
            }
            auto task = [plan = std::move(plan), events](transport::ConnectionScope *scope) mutable {
                const uint64_t id = plan.id;
                if (scope == nullptr) {
                    TunnelIds::shared().remove(id);
                    failStream(events, "The connection to the server ended");
                    return;
                }
                auto tunnel = std::make_unique<Tunnel>(std::move(plan), events,
                                                       [](uint64_t ended) { TunnelIds::shared().remove(ended); });
                try {
                    tunnel->open(scope->session);
                } catch (const std::exception &e) {
                    tunnel->abandon(e.what());
                    return;
                }
                scope->services.push_back(std::move(tunnel));
            };
            if (auto error = sftp::queueOnConnection(connectionId, std::move(task))) {
                TunnelIds::shared().remove(tunnelId);
                failStream(events, "The tunnel has no connection: " + *error);
            }
        });
    implement<ops::TunnelStop>(d, [](TypedReply<void> reply, uint64_t tunnelId) {
        const auto connection = TunnelIds::shared().connectionOf(tunnelId);
        // A tunnel that is not running (it ended, or never started) is stopped already.
        if (!connection) {
            reply.ok();
            return;
        }
        auto shared = std::make_shared<TypedReply<void>>(std::move(reply));
        auto task = [shared, tunnelId](transport::ConnectionScope *scope) {
            if (scope != nullptr) {
                if (Tunnel *tunnel = findTunnel(*scope, tunnelId)) tunnel->stop(scope->session);
            }
            shared->ok();
        };
        // A connection that is gone took its tunnels with it.
        if (sftp::queueOnConnection(*connection, std::move(task))) shared->ok();
    });
}

} // namespace zelvik::tunnels
