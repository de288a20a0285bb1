#pragma once

// The live state of the open vault's port-forwarding tunnels (the running form of its port
// rules): starting a rule opens a side connection to its host recorded as a tunnel, asks the core
// to forward over it and follows the tunnel's events; stopping ends the tunnel and closes the
// connection. Nothing is stored: states live in memory while the vault is open, one per rule id
// asked for. The controller owns the manager (app::VaultTunnels) and stops every tunnel when the
// vault is left; the tunnels pages and the rail read states and listen to changed().
//
// A rule that listens beyond loopback (rules sync, also from shared vaults) is never opened
// unseen: the first start of such a rule on this device asks the exposure question, and the
// answer is kept per rule, address and host in the device's settings.

#include "app/sessions/VaultTunnels.h"
#include "core_api/EventStream.h"
#include "core_api/wire/records/ToolsRecords.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vault {
class Host;
class PortRule;
} // namespace vault

namespace app {
class ToolConnection;
class ToolConnections;
} // namespace app

namespace tunnels {

struct TunnelState {
    bool starting = false;
    bool active = false;
    std::optional<QString> error; // the last failure, cleared by the next start
    std::optional<int> port;      // the port the core reported bound
    std::shared_ptr<app::ToolConnection> connection;
    std::optional<uint64_t> toolId;
    std::optional<core::EventStream<wire::TunnelEvent>> subscription;
    uint64_t attempt = 0; // which start is current: a stop makes a waiting start stale
};

enum class TunnelStatus { open, opening, failed, closed };
TunnelStatus statusOf(const TunnelState &state);

// Whether a rule listens on more than this device's loopback (or, remote, the server's).
bool listensBeyondLoopback(const vault::PortRule &rule);

// The core as the manager uses it; tests put their own in place.
class TunnelCore {
public:
    virtual ~TunnelCore() = default;
    virtual QCoro::Task<std::shared_ptr<app::ToolConnection>> open(app::ToolConnections &connections,
                                                                   std::shared_ptr<vault::Host> host) = 0;
    virtual uint64_t newToolId() = 0;
    virtual core::EventStream<wire::TunnelEvent> start(uint64_t toolId, uint64_t connectionId, uint8_t kind,
                                                       const QString &bindAddress, uint16_t bindPort,
                                                       const QString &destination, uint16_t destinationPort) = 0;
    virtual QCoro::Task<void> stop(uint64_t toolId) = 0;
    virtual QCoro::Task<void> close(std::shared_ptr<app::ToolConnection> connection) = 0;

    // The loaded core library and real side connections.
    static std::shared_ptr<TunnelCore> zelvik();
};

class TunnelManager final : public app::VaultTunnels {
    Q_OBJECT

public:
    // Asks whether a rule that listens beyond loopback may open; `server` is the host's title.
    using ExposureQuestion = std::function<QCoro::Task<bool>(const vault::PortRule &rule, const QString &server)>;

    explicit TunnelManager(app::ToolConnections &connections, std::shared_ptr<TunnelCore> core = nullptr);
    ~TunnelManager() override;

    // The rule's state, made on first use (and kept, also after the rule is deleted).
    TunnelState &stateOf(const QString &ruleId);
    TunnelStatus statusOf(const QString &ruleId) { return tunnels::statusOf(stateOf(ruleId)); }

    // Sets the rule going; every failure ends in the state's error. A rule that is starting or
    // open is left as it is.
    QCoro::Task<void> start(std::shared_ptr<vault::PortRule> rule);
    // Ends the tunnel and clears the state; a failed stop of the core is recorded as the error.
    QCoro::Task<void> stop(QString ruleId);
    QCoro::Task<void> stopAll() override;
    int openCount() const override;

    // Without a question, a rule beyond loopback does not open.
    void setExposureQuestion(ExposureQuestion question) { _askExposure = std::move(question); }

private:
    QCoro::Task<bool> mayExpose(const vault::PortRule &rule, const vault::Host &host);
    void onEvent(const QString &ruleId, uint64_t attempt, const wire::TunnelEvent &event);
    void clear(TunnelState &state);
    void fail(const QString &ruleId, uint64_t attempt, const QString &message);
    // Stops the tunnels of rules that are gone from the vault.
    void dropRemoved();

    app::ToolConnections &_connections;
    std::shared_ptr<TunnelCore> _core;
    ExposureQuestion _askExposure;
    std::vector<QString> _order;            // rule ids in the order first asked for
    std::map<QString, TunnelState> _states; // references stay valid as states are added
};

} // namespace tunnels
