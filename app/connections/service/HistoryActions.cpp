#include "app/connections/service/HistoryActions.h"

#include "app/connections/service/HistoryTexts.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionQueries.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/TerminalLook.h"
#include "data/DevicePrefs.h"
#include "data/ServerText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Snippet.h"
#include "data/vault/VaultRef.h"
#include "terminal/session/TerminalSession.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace connhistory {

namespace {

bool connected(const app::TerminalPane &pane)
{
    return !pane.disposed() && !pane.session().disposed() &&
        pane.session().state() == terminal::SessionState::connected;
}

// Fires once: when the session leaves connecting, or when the wait runs out.
class OneShot final : public QObject {
    Q_OBJECT

public:
    OneShot(terminal::TerminalSession &session, int waitMs)
    {
        connect(&session, &terminal::TerminalSession::changed, this, [this, s = QPointer(&session)] {
            if (!s || s->state() != terminal::SessionState::connecting) fire();
        });
        connect(&session, &QObject::destroyed, this, &OneShot::fire);
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, &OneShot::fire);
        _timer.start(waitMs);
    }
    bool fired() const { return _fired; }
    void fire()
    {
        if (_fired) return;
        _fired = true;
        _timer.stop();
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();

private:
    QTimer _timer;
    bool _fired = false;
};

} // namespace

app::CommandHistory &historyOf(app::OpenVault &vault) { return app::commandHistoryOf(vault); }

std::weak_ptr<app::TerminalPane> &lastFocusedPane()
{
    static std::weak_ptr<app::TerminalPane> pane;
    return pane;
}

HistorySeams &historySeams()
{
    static HistorySeams seams{[](const QString &command) -> std::optional<QString> {
        const auto warning = app::SessionQueries::commandWarning(command);
        if (!warning) return std::nullopt;
        return QString::fromStdString(warning->title) + QStringLiteral(". ") + QString::fromStdString(warning->detail);
    }};
    return seams;
}

QString paneServerId(const app::TerminalPane &pane) { return pane.host() ? pane.host()->id : localServerId; }

void turnHistoryOn(app::TerminalLook &controller)
{
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &prefs) { prefs.commandHistory = true; });
    controller.applyHistorySetting();
}

namespace HistoryActions {

std::shared_ptr<vault::Host> hostOf(app::OpenVault &controller, const app::HistoryEntry &entry)
{
    if (entry.serverId == localServerId) return nullptr;
    return controller.data().host(entry.serverId);
}

bool canRerun(app::OpenVault &controller, const app::HistoryEntry &entry)
{
    return entry.serverId == localServerId || hostOf(controller, entry) != nullptr;
}

bool runnable(const QString &command)
{
    for (const QChar c : command)
        if (appdata::isHiddenControl(c.unicode())) return false;
    return !command.trimmed().isEmpty();
}

QCoro::Task<bool> mayRerun(AskServices services, std::shared_ptr<vault::Host> host, QString command, bool typed)
{
    app::OpenVault &controller = services;
    const bool production = host && controller.data().effectiveEnvironment(*host) == QStringLiteral("production");
    if (!production && typed) co_return true;
    // The controller's own language: the shell last gave it, whatever screen asks.
    const HistoryTexts texts(controller.language());
    QStringList lines;
    if (production) {
        lines << texts.t("onHost", {{QStringLiteral("name"), host->title(controller.language())}});
        try {
            if (historySeams().checkCommand)
                if (auto finding = historySeams().checkCommand(command)) lines << *finding;
        } catch (const std::exception &) {
            // The question is still asked, without a finding.
        }
    }
    if (!typed) lines << texts.t("notTypedLine");
    const auto runOnProductionText = texts.t(production ? "runOnProduction" : "runNotTyped");
    const auto runItText = texts.t("runIt");
    co_return co_await services.get<app::TabLayouts>().confirmInput(runOnProductionText, command, lines, runItText);
}

QCoro::Task<std::shared_ptr<app::TerminalTab>> rerun(RunServices services, app::HistoryEntry entry, RunOutcome *outcome)
{
    app::SessionTabs &controller = services;
    app::Openers &openers = services;
    RunOutcome ignored;
    RunOutcome &result = outcome ? *outcome : ignored;
    result = RunOutcome::declined;
    if (!runnable(entry.command)) {
        result = RunOutcome::refused;
        co_return std::shared_ptr<app::TerminalTab>{};
    }
    const std::shared_ptr<vault::Host> host = hostOf(services, entry);
    const bool local = !host && entry.serverId == localServerId;
    if (!host && !local) co_return std::shared_ptr<app::TerminalTab>{};
    app::Guarded<app::SessionTabs> guard(controller);
    if (!co_await mayRerun(services, host, entry.command, entry.typed) || !guard)
        co_return std::shared_ptr<app::TerminalTab>{};

    const auto matches = [&](const app::TerminalPane &pane) {
        if (!connected(pane)) return false;
        return local ? !pane.host() : pane.host() && pane.host()->id == host->id;
    };
    const auto &tabs = controller.tabs();
    for (size_t i = 0; i < tabs.size(); ++i) {
        for (const auto &pane : tabs[i]->panes) {
            if (!matches(*pane)) continue;
            const std::shared_ptr<app::TerminalTab> tab = tabs[i];
            pane->session().writeText(entry.command + QLatin1Char('\r'));
            controller.showTab(int(i));
            result = RunOutcome::sent;
            co_return tab;
        }
    }

    if (local) openers.openLocal();
    else openers.connect(host);
    if (controller.tabs().empty()) co_return std::shared_ptr<app::TerminalTab>{};
    const std::shared_ptr<app::TerminalTab> tab = controller.tabs().back();
    const std::weak_ptr<app::TerminalPane> weak = tab->pane().shared_from_this();
    QPointer<terminal::TerminalSession> session(&tab->pane().session());
    if (session->state() == terminal::SessionState::connecting) {
        OneShot signal(*session, connectWaitMs());
        co_await qCoro(&signal, &OneShot::done);
    }
    result = RunOutcome::notConnected;
    if (!guard || !session || session->disposed() || session->state() != terminal::SessionState::connected)
        co_return tab;
    co_await QCoro::sleepFor(std::chrono::milliseconds(app::Openers::startupDelayMs));
    const auto pane = weak.lock();
    if (!pane || !session || !connected(*pane)) co_return tab;
    session->writeText(entry.command + QLatin1Char('\r'));
    result = RunOutcome::sent;
    co_return tab;
}

QCoro::Task<RunOutcome> rerunHere(AskServices services, std::weak_ptr<app::TerminalPane> weak, QString command,
                                  bool typed)
{
    if (!runnable(command)) co_return RunOutcome::refused;
    std::shared_ptr<vault::Host> host;
    {
        const auto pane = weak.lock();
        if (!pane) co_return RunOutcome::notConnected;
        host = pane->host();
    }
    app::Guarded<app::OpenVault> guard(services.get<app::OpenVault>());
    if (!co_await mayRerun(services, host, command, typed) || !guard) co_return RunOutcome::declined;
    const auto pane = weak.lock();
    if (!pane || !connected(*pane)) co_return RunOutcome::notConnected;
    pane->session().writeText(command + QLatin1Char('\r'));
    co_return RunOutcome::sent;
}

RunOutcome insertHere(app::Openers &openers, app::TerminalPane &pane, const QString &command)
{
    // A control character inside a paste could end the bracketed-paste marks and act as keys.
    if (!runnable(command)) return RunOutcome::refused;
    if (!connected(pane)) return RunOutcome::notConnected;
    pane.session().paste(command);
    openers.requestFocus(&pane);
    return RunOutcome::sent;
}

std::shared_ptr<vault::Snippet> saveAsCommand(app::OpenVault &controller, const QString &command, const QString &name)
{
    auto snippet = std::make_shared<vault::Snippet>();
    snippet->id = vault::Models::newId();
    if (const auto personal = controller.data().personalVault()) snippet->vaultId = personal->id;
    snippet->label = name.trimmed();
    QString script = command;
    while (!script.isEmpty() && script.back().isSpace()) script.chop(1);
    snippet->script = script;
    controller.data().add(snippet);
    return snippet;
}

QString commandNameFrom(const QString &command)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = command.trimmed().split(space, Qt::SkipEmptyParts);
    QString name = words.mid(0, 3).join(QLatin1Char(' '));
    if (name.size() > 40) name.truncate(40);
    return name;
}

} // namespace HistoryActions

namespace LastTerminal {

app::TerminalTab *tabOfPane(app::SessionTabs &controller, const app::TerminalPane *pane)
{
    if (!pane) return nullptr;
    for (const auto &tab : controller.allTabs())
        if (tab->holds(pane)) return tab.get();
    return nullptr;
}

std::shared_ptr<app::TerminalPane> lastTerminal(app::SessionTabs &controller)
{
    auto pane = lastFocusedPane().lock();
    if (!pane || !connected(*pane) || !tabOfPane(controller, pane.get())) return nullptr;
    return pane;
}

} // namespace LastTerminal

} // namespace connhistory

#include "HistoryActions.moc"
