#include "app/tunnels/service/TunnelManager.h"

#include "app/connections/tools/ToolConnection.h"
#include "app/sessions/ToolConnections.h"
#include "app/tunnels/service/TunnelTexts.h"
#include "core_api/ShownText.h"
#include "core_api/modules/Tools.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/PortRule.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace tunnels {

namespace {

class ZelvikTunnelCore final : public TunnelCore {
public:
    QCoro::Task<std::shared_ptr<app::ToolConnection>> open(app::ToolConnections &connections,
                                                           std::shared_ptr<vault::Host> host) override
    {
        co_return co_await app::openToolConnection(connections, std::move(host), wire::ConnectionKind::Tunnel);
    }
    uint64_t newToolId() override { return core::tools::newToolId(); }
    core::EventStream<wire::TunnelEvent> start(uint64_t toolId, uint64_t connectionId, uint8_t kind,
                                               const QString &bindAddress, uint16_t bindPort,
                                               const QString &destination, uint16_t destinationPort) override
    {
        return core::tools::tunnelStart(toolId, connectionId, kind, bindAddress.toStdString(), bindPort,
                                        destination.toStdString(), destinationPort);
    }
    QCoro::Task<void> stop(uint64_t toolId) override { co_await core::tools::tunnelStop(toolId); }
    QCoro::Task<void> close(std::shared_ptr<app::ToolConnection> connection) override { co_await connection->close(); }
};

QString failureText(std::exception_ptr error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return core::shownError(e);
    } catch (...) { }
    return QStringLiteral("The tunnel failed");
}

// Closes a side connection without anybody waiting; a failure only goes to the log.
QCoro::Task<void> closeLater(std::shared_ptr<TunnelCore> core, std::shared_ptr<app::ToolConnection> connection)
{
    try {
        co_await core->close(std::move(connection));
    } catch (const std::exception &e) {
        qWarning() << "Tunnel connection not closed:" << e.what();
    }
}

QString exposureKey(const vault::PortRule &rule)
{
    return rule.id + QLatin1Char(' ') + rule.hostId.value_or(QString()) + QLatin1Char(' ') +
        rule.bindAddress.trimmed().toLower();
}

} // namespace

std::shared_ptr<TunnelCore> TunnelCore::zelvik() { return std::make_shared<ZelvikTunnelCore>(); }

TunnelStatus statusOf(const TunnelState &state)
{
    if (state.active) return TunnelStatus::open;
    if (state.starting) return TunnelStatus::opening;
    if (state.error) return TunnelStatus::failed;
    return TunnelStatus::closed;
}

bool listensBeyondLoopback(const vault::PortRule &rule)
{
    const QString address = rule.bindAddress.trimmed().toLower();
    // An empty address is stored as 127.0.0.1.
    if (address.isEmpty()) return false;
    return address != QLatin1String("127.0.0.1") && address != QLatin1String("localhost") &&
        address != QLatin1String("::1") && address != QLatin1String("[::1]");
}

TunnelManager::TunnelManager(app::ToolConnections &connections, std::shared_ptr<TunnelCore> core)
    : _connections(connections), _core(core ? std::move(core) : TunnelCore::zelvik())
{
    QObject::connect(&_connections.data(), &vault::AppData::updated, this, &TunnelManager::dropRemoved);
}

TunnelManager::~TunnelManager()
{
    for (auto &[id, state] : _states) {
        if (state.subscription) state.subscription->cancel();
    }
}

TunnelState &TunnelManager::stateOf(const QString &ruleId)
{
    auto it = _states.find(ruleId);
    if (it == _states.end()) {
        it = _states.emplace(ruleId, TunnelState{}).first;
        _order.push_back(ruleId);
    }
    return it->second;
}

QCoro::Task<bool> TunnelManager::mayExpose(const vault::PortRule &rule, const vault::Host &host)
{
    auto &prefs = appdata::DevicePrefs::shared();
    const QString key = exposureKey(rule);
    if (prefs.tunnelsExposed.contains(key)) co_return true;
    if (!_askExposure) co_return false;
    QPointer<TunnelManager> self(this);
    const bool allowed = co_await _askExposure(rule, host.title());
    if (!self || !allowed) co_return false;
    prefs.change([&key](appdata::DevicePrefs &p) {
        if (!p.tunnelsExposed.contains(key)) p.tunnelsExposed << key;
    });
    co_return true;
}

QCoro::Task<void> TunnelManager::start(std::shared_ptr<vault::PortRule> rule)
{
    if (!rule) co_return;
    const QString id = rule->id;
    // A second start of a rule that is on its way or open changes nothing.
    if (stateOf(id).starting || stateOf(id).active) co_return;
    const TunnelTexts t(_connections.language());
    std::shared_ptr<vault::Host> host = _connections.data().host(rule->hostId);
    QPointer<TunnelManager> self(this);
    if (host && listensBeyondLoopback(*rule)) {
        const bool allowed = co_await mayExpose(*rule, *host);
        if (!self) co_return;
        if (!allowed) {
            TunnelState &state = stateOf(id);
            if (state.starting || state.active) co_return;
            state.error = t.t("exposedRefused");
            Q_EMIT changed();
            co_return;
        }
        if (stateOf(id).starting || stateOf(id).active) co_return;
    }

    TunnelState &state = stateOf(id);
    const uint64_t attempt = ++state.attempt;
    state.starting = true;
    state.error.reset();
    Q_EMIT changed();
    if (!host) {
        fail(id, attempt, t.t("chooseHost"));
        co_return;
    }
    if (rule->kind != vault::ForwardKind::dynamic && (rule->destAddress.isEmpty() || rule->destPort == 0)) {
        fail(id, attempt, t.t("setDestination"));
        co_return;
    }
    const std::shared_ptr<TunnelCore> core = _core;
    std::shared_ptr<app::ToolConnection> connection;
    try {
        connection = co_await core->open(_connections, host);
    } catch (const std::exception &e) {
        if (self) fail(id, attempt, core::shownError(e));
        co_return;
    }
    // Stopped (or the vault left) while the connection was opening: it goes again, unused.
    if (!self || stateOf(id).attempt != attempt) {
        closeLater(core, std::move(connection));
        co_return;
    }
    state.connection = connection;
    state.toolId = core->newToolId();
    try {
        const auto kind = static_cast<uint8_t>(rule->kind);
        auto stream = core->start(*state.toolId, connection->id(), kind, rule->bindAddress,
                                  static_cast<uint16_t>(rule->bindPort), rule->destAddress,
                                  static_cast<uint16_t>(rule->destPort));
        state.subscription = stream;
        stream.listen(
            this, [this, id, attempt](const wire::TunnelEvent &event) { onEvent(id, attempt, event); },
            [this, id, attempt](std::exception_ptr error) { fail(id, attempt, failureText(error)); },
            [this, id, attempt] {
                // The stream ended without saying how: nothing runs any more.
                TunnelState &s = stateOf(id);
                if (s.attempt != attempt || (!s.starting && !s.active)) return;
                clear(s);
                Q_EMIT changed();
            });
    } catch (const std::exception &e) {
        fail(id, attempt, core::shownError(e));
    }
}

void TunnelManager::onEvent(const QString &ruleId, uint64_t attempt, const wire::TunnelEvent &event)
{
    TunnelState &state = stateOf(ruleId);
    if (state.attempt != attempt) return;
    if (std::holds_alternative<wire::TunnelEventStarting>(event)) {
        state.starting = true;
    } else if (auto *active = std::get_if<wire::TunnelEventActive>(&event)) {
        state.starting = false;
        state.active = true;
        state.port = active->boundPort;
    } else if (std::holds_alternative<wire::TunnelEventStopped>(event)) {
        clear(state);
    } else if (auto *failed = std::get_if<wire::TunnelEventFailed>(&event)) {
        clear(state);
        state.error = core::shownFromServer(QString::fromStdString(failed->message));
    }
    Q_EMIT changed();
}

void TunnelManager::fail(const QString &ruleId, uint64_t attempt, const QString &message)
{
    TunnelState &state = stateOf(ruleId);
    if (state.attempt != attempt) return;
    clear(state);
    state.error = message;
    Q_EMIT changed();
}

void TunnelManager::clear(TunnelState &state)
{
    state.starting = false;
    state.active = false;
    state.port.reset();
    if (auto connection = std::exchange(state.connection, nullptr)) closeLater(_core, std::move(connection));
}

QCoro::Task<void> TunnelManager::stop(QString ruleId)
{
    QPointer<TunnelManager> self(this);
    const std::shared_ptr<TunnelCore> core = _core;
    TunnelState &state = stateOf(ruleId);
    // A start still on its way finds itself stale and lets its connection go.
    ++state.attempt;
    std::optional<QString> failure;
    if (state.toolId) {
        try {
            co_await core->stop(*state.toolId);
        } catch (const std::exception &e) {
            failure = core::shownError(e);
        }
        if (!self) co_return;
    }
    TunnelState &now = stateOf(ruleId);
    if (now.subscription) {
        now.subscription->cancel();
        now.subscription.reset();
    }
    clear(now);
    // A stop that failed is shown; the tunnel's connection is closed all the same.
    if (failure) now.error = failure;
    Q_EMIT changed();
}

QCoro::Task<void> TunnelManager::stopAll()
{
    QPointer<TunnelManager> self(this);
    const std::shared_ptr<TunnelCore> core = _core;
    const std::vector<QString> order = _order;
    for (const QString &id : order) {
        std::optional<uint64_t> toolId;
        {
            TunnelState &state = stateOf(id);
            ++state.attempt;
            toolId = state.toolId;
        }
        if (toolId) {
            try {
                co_await core->stop(*toolId);
            } catch (const std::exception &) {
                // Leaving the vault clears every tunnel whatever the core says.
            }
            if (!self) co_return;
        }
        TunnelState &state = stateOf(id);
        if (state.subscription) {
            state.subscription->cancel();
            state.subscription.reset();
        }
        clear(state);
    }
    Q_EMIT changed();
}

int TunnelManager::openCount() const
{
    int count = 0;
    for (const auto &rule : _connections.data().portRules) {
        auto it = _states.find(rule->id);
        if (it != _states.end() && it->second.active) ++count;
    }
    return count;
}

void TunnelManager::dropRemoved()
{
    for (const QString &id : _order) {
        const TunnelState &state = _states.at(id);
        if (!state.starting && !state.active) continue;
        const auto &rules = _connections.data().portRules;
        const bool present = std::any_of(rules.begin(), rules.end(), [&id](const auto &r) { return r->id == id; });
        // No listener outlives its rule.
        if (!present) stop(id);
    }
}

} // namespace tunnels
