// The controller's side of the session alerts: which session is in front, bringing one to the
// front, and the notifications they show through the app's notification layer.
#include "app/diagnostics/service/LocalNotify.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/ExtraWindows.h"
#include "app/sessions/SessionOpeners.h"
#include "app/sessions/Tabs.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"

#include <QGuiApplication>
#include <QPointer>

namespace app {

namespace {

bool tabShows(const TerminalTab *tab, const terminal::TerminalSession &session)
{
    if (!tab) return false;
    for (const auto &pane : tab->panes)
        if (&pane->session() == &session) return true;
    return false;
}

// Adds or removes a host id in one of the device choices' lists.
void markHost(QStringList appdata::DevicePrefs::*list, const QString &id)
{
    appdata::DevicePrefs &prefs = appdata::DevicePrefs::shared();
    if ((prefs.*list).contains(id)) return;
    prefs.change([list, &id](appdata::DevicePrefs &p) { (p.*list).push_back(id); });
}

} // namespace

std::function<bool()> &AppController::appInFront()
{
    static std::function<bool()> inFront = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    return inFront;
}

bool AppController::sessionInFront(const terminal::TerminalSession &session) const
{
    if (appInFront() && !appInFront()()) return false;
    if (tabShows(currentTab(), session)) return true;
    if (_windows)
        for (TerminalTab *tab : _windows->currentTabs())
            if (tabShows(tab, session)) return true;
    return false;
}

void AppController::showSession(terminal::TerminalSession &session)
{
    if (session.disposed()) return;
    for (size_t i = 0; i < _tabs.size(); ++i)
        if (tabShows(_tabs[i].get(), session)) return showTab(int(i));
    if (!_windows) return;
    for (const auto &tab : _windows->windowTabs())
        if (tabShows(tab.get(), session)) {
            _windows->showTab(tab.get());
            return;
        }
}

void AppController::joinAlerts()
{
    QPointer<AppController> self(this);
    SessionAlerts::Hooks hooks;
    hooks.inFront = [self](const terminal::TerminalSession &s) { return self && self->sessionInFront(s); };
    hooks.showNotice = [](const AppNotice &notice) { diagnostics::LocalNotify::show(notice); };
    hooks.clearNotice = [](const QString &id) { diagnostics::LocalNotify::clear(id); };
    hooks.clearAll = [] { diagnostics::LocalNotify::clearAll(); };
    hooks.askNotices = [](const QString &yes, const QString &no) { diagnostics::LocalNotify::ask(yes, no); };
    hooks.alertsOn = [] { return appdata::DevicePrefs::shared().sessionAlerts; };
    // No answer is typed while the app is locked, or its lock is due (left longer than the
    // auto-lock allows: an answer from a notice would come before the lock).
    hooks.lockDue = [self] { return self && self->_appLock && self->_appLock->lockDue(); };
    hooks.production = [self](const vault::Host &host) {
        return self && self->_data.effectiveEnvironment(host) == QLatin1String("production");
    };
    hooks.confirm = [self](QString title, QString text, QStringList lines, QString accept) -> QCoro::Task<bool> {
        if (!self) co_return false;
        co_return co_await self->confirmInput(title, text, lines, accept);
    };
    hooks.openSession = [self](terminal::TerminalSession &s) {
        if (self) self->showSession(s);
    };
    hooks.agentAskOff = [](const vault::Host &host) {
        return appdata::DevicePrefs::shared().agentAskOff.contains(host.id);
    };
    hooks.setAgentAskOff = [](const vault::Host &host) { markHost(&appdata::DevicePrefs::agentAskOff, host.id); };
    hooks.hintShown = [](const vault::Host &host) {
        return appdata::DevicePrefs::shared().tmuxHintShown.contains(host.id);
    };
    hooks.setHintShown = [](const vault::Host &host) { markHost(&appdata::DevicePrefs::tmuxHintShown, host.id); };
    hooks.connectPlainThenType = [self](const vault::Host &host, const QString &command) {
        if (!self) return;
        if (std::shared_ptr<vault::Host> shared = self->_data.host(host.id)) self->connectPlain(shared, command);
    };
    // While tmux is being installed: asked on a connection of its own, without dialogs; a run that
    // fails counts as a server without tmux.
    hooks.hasTmux = [self](const vault::Host &host) -> QCoro::Task<bool> {
        if (!self) co_return false;
        const std::shared_ptr<vault::Host> shared = self->_data.host(host.id);
        if (!shared) co_return false;
        const QString probe = QStringLiteral("command -v tmux >/dev/null 2>&1 && echo QV-TMUX-YES");
        const std::shared_ptr<terminal::SessionDelegate> quiet = std::make_shared<QuietDelegate>(self->_data);
        const ServerRun run = co_await app::runOnServer(*self, shared, probe, std::chrono::seconds(15), quiet);
        co_return !run.error && run.output.contains(QLatin1String("QV-TMUX-YES"));
    };
    _alerts = new SessionAlerts(std::move(hooks), _language, this);
    // The buttons of this vault's session notices answer its sessions, until the vault is left.
    _alertActions = diagnostics::LocalNotify::handleActions(QStringLiteral("alert:"),
                                                            [self](const QString &id, const QString &action) {
                                                                if (self && self->_alerts)
                                                                    self->_alerts->onAction(id, action);
                                                            });
    // Programs that asked for focus reports hear when their tab leaves or reaches the front.
    QObject::connect(&tabsNotifier(), &Notifier::changed, _alerts, &SessionAlerts::reportFocus);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, _alerts, &SessionAlerts::reportFocus);
}

} // namespace app
