// The controller's reaction to the app lock, the forwarded agents' sign requests and server audits.
#include "app/diagnostics/service/LocalNotify.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sessions/AskTexts.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/ControllerCore.h"
#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"

#include <QDebug>

namespace app {

void AppController::setAppLock(AppLock *lock)
{
    if (_appLock) disconnect(_appLock, nullptr, this, nullptr);
    _appLock = lock;
    if (lock) QObject::connect(lock, &AppLock::changed, this, &AppController::lockChanged);
    lockChanged();
}

void AppController::lockChanged()
{
    const bool locked = _appLock && _appLock->locked();
    if (locked == _locked) return;
    _locked = locked;
    // What the notification centre shows of this run becomes the neutral text.
    if (locked) diagnostics::LocalNotify::coverShown();
    // A forwarded agent signs nothing while the app is locked.
    try {
        _core->agentSetLocked(locked);
    } catch (const std::exception &e) {
        qDebug() << "Agent not told of the lock:" << e.what();
    }
    notify(Aspect::all);
}

void AppController::listenToAgent()
{
    if (_stopAgentRequests) return;
    try {
        _stopAgentRequests = _core->agentRequests(this,
                                                  [this](const wire::AgentSignEvent &event) { agentRequest(event); });
    } catch (const std::exception &e) {
        qDebug() << "Agent requests not heard:" << e.what();
    }
}

void AppController::agentRequest(const wire::AgentSignEvent &event)
{
    const QString requester = QString::fromStdString(event.host);
    const QString key = QString::fromStdString(event.keyLabel);
    if (!event.ask) {
        if (!_asker || !_asker->canAsk()) return;
        _asker->showAgentNotice(AskTexts(_language).t(
            QStringLiteral("agentSigned"), {{QStringLiteral("server"), requester}, {QStringLiteral("key"), key}}));
        return;
    }
    [](QPointer<AppController> self, std::shared_ptr<ConnectAsker> asker, std::shared_ptr<ControllerCore> core,
       uint64_t id, QString detail, QString key, QString requester) -> QCoro::Task<void> {
        // Without a window to ask in, or an answer that is not Allow, the request is refused.
        bool allow = false;
        if (asker && asker->canAsk()) {
            try {
                allow = co_await asker->askAgentUse(detail, key, requester);
            } catch (const std::exception &e) {
                qDebug() << "Agent question failed:" << e.what();
            }
        }
        Q_UNUSED(self);
        core->agentAnswer(id, allow);
    }(this, _asker, _core, event.requestId, QString::fromStdString(event.detail), key, requester);
}

QCoro::Task<void> AppController::checkServer(std::shared_ptr<vault::Host> host)
{
    if (!host) co_return;
    const QString id = host->id;
    _audits[id] = HostAudit{true, std::nullopt, QString()};
    notify(Aspect::audits);
    QPointer<AppController> self(this);
    HostAudit done;
    try {
        const std::string address = host->address.toStdString();
        const auto port = uint16_t(_data.effectivePort(*host));
        done.result = co_await _core->auditServer(address, port);
    } catch (const std::exception &e) {
        done.error = core::shownError(e);
    }
    if (!self) co_return;
    _audits[id] = std::move(done);
    notify(Aspect::audits);
}

} // namespace app
