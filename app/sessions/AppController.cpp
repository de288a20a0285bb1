#include "app/sessions/AppController.h"

#include "app/diagnostics/service/LocalNotify.h"
#include "app/kit/KitTexts.h"
#include "app/recordings/service/RecordingService.h"
#include "app/sessions/ClosesWithVault.h"
#include "app/sessions/ControllerCore.h"
#include "app/sessions/SessionClock.h"
#include "app/sessions/VaultPart.h"
#include "app/sessions/VaultTunnels.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sessions/service/TmuxService.h"
#include "core_api/modules/Secrets.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vault/ZelvikSyncCore.h"
#include "terminal/session/SessionCore.h"
#include "terminal/session/TerminalSession.h"

#include "data/connections/ConnectionHistory.h"
#include "data/diagnostics/Nudges.h"
#include "data/diagnostics/Product.h"
#include "data/diagnostics/QuickSurvey.h"
#include "data/teams/TeamService.h"

#include <QDebug>
#include <QGuiApplication>

namespace app {

AppController::AppController(vault::AppData &data, std::shared_ptr<vault::SyncCore> syncCore, QObject *parent)
    : QObject(parent), _data(data),
      _sync(new vault::SyncService(data, syncCore ? std::move(syncCore) : std::make_shared<vault::ZelvikSyncCore>(),
                                   this)),
      _team(new teams::TeamService(*_sync, this)), _sessionCore(terminal::SessionCore::zelvik()),
      _core(ControllerCore::zelvik()), _clock(SessionClock::system()), _theme(terminal::TerminalTheme::defaultTheme())
{
    joinAlerts();
    // Syncing rests while the app is hidden and comes back with a pass when it is shown; the
    // service hears only while it runs for a linked device.
    if (qGuiApp)
        QObject::connect(
            qGuiApp, &QGuiApplication::applicationStateChanged, _sync, [sync = _sync](Qt::ApplicationState state) {
                sync->appVisibilityChanged(state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended);
            });
    // The release check of this vault's life asks the account's server, else ours.
    _product = new product::ProductService(
        [sync = QPointer<vault::SyncService>(_sync)] { return sync && sync->linked(); },
        [sync = QPointer<vault::SyncService>(_sync)] {
            const std::optional<QString> linked = sync ? sync->serverUrl() : std::nullopt;
            return linked.value_or(vault::SyncService::defaultServer());
        },
        this);
    _nudges = new product::Nudges(this);
    _survey = new product::QuickSurvey(*_product, *_nudges, this);
    // A form sent counts as feedback given: the survey pauses for it.
    _product->onSent = [nudges = QPointer<product::Nudges>(_nudges)] {
        if (nudges) nudges->feedbackSent();
    };
    _connectionHistory = new appdata::ConnectionHistory(appdata::ConnectionStore::core(), this);
    joinTmux();
    // The windows hear a pane's request for the keyboard through the tabs' service.
    QObject::connect(this, &AppController::focusRequested, &_paneFocus, &PaneFocus::requested);
    _font.family = QStringLiteral("JetBrains Mono");
    _font.size = 13;
    // The built-in list is read once per process; sessions of hosts that name one of its themes
    // are re-themed as soon as it is there.
    try {
        _builtInThemes = terminal::terminal_theme::loadTerminalThemes();
    } catch (const std::exception &e) {
        qWarning() << "Themes not read:" << e.what();
    }
    for (const VaultPartMaker &make : vaultPartMakers()) make(*this);
}

void AppController::layoutTouched(TerminalTab *tab)
{
    if (!tab) return;
    if (auto *groups = findVaultPart<TabGroups>(lifetime())) groups->layoutTouched(*tab);
}

AppController::~AppController()
{
    _disposed = true;
    diagnostics::LocalNotify::stopHandling(_alertActions);
    _team->dispose();
    // Without an open vault, the windows' locale decides the kit's language again.
    kit::setAppLanguage(QString());
    if (_stopAgentRequests) _stopAgentRequests();
    for (const auto &tab : allTabs())
        for (const auto &pane : tab->panes) cancelReconnection(*pane);
}

QCoro::Task<void> AppController::endEverything()
{
    _ending = true;
    _closedTabs.clear();
    for (const auto &tab : allTabs()) {
        try {
            closeTab(tab.get());
        } catch (const std::exception &e) {
            qWarning() << "Tab not closed:" << e.what();
        }
    }
    if (_windows) _windows->closeAllNow();
    // Tunnels, recordings and histories are ended here, in that order; session alerts last.
    if (auto *tunnels = findVaultPart<VaultTunnels>(lifetime())) co_await tunnels->stopAll();
    if (auto *recordings = findVaultPart<recordings::RecordingService>(lifetime())) {
        try {
            co_await recordings->stopAll();
        } catch (const std::exception &e) {
            qWarning() << "Recordings not stopped:" << e.what();
        }
    }
    co_await _connectionHistory->close();
    // Then the stores other areas keep for the vault (the assistant's answers).
    std::vector<QPointer<QObject>> closers;
    for (QObject *child : children())
        if (dynamic_cast<ClosesWithVault *>(child)) closers.emplace_back(child);
    for (const QPointer<QObject> &child : closers)
        if (auto *closer = dynamic_cast<ClosesWithVault *>(child.data())) co_await closer->closeWithVault();
    co_await _alerts->vaultLeft();
}

QCoro::Task<void> AppController::endHistoryAtQuit()
{
    _connectionHistory->endLive();
    co_await _connectionHistory->close();
}

void AppController::setLanguage(const QString &code)
{
    _language = code;
    _hops.language = code;
    // Alerts speak the app's language from the next notice on, and so do the kit's dialogs.
    _alerts->setLanguage(code);
    kit::setAppLanguage(code);
}

void AppController::releaseHeldLogins()
{
    _heldHops.clear();
    // The call cannot fail; nothing waits for it.
    _core->releaseSecrets();
}

} // namespace app
