#include "mobile/sessions/PhoneOpeners.h"

#include "app/sessions/Guarded.h"
#include "app/sessions/KeptSessions.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionOpeners.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TmuxTabs.h"
#include "app/sessions/service/TmuxService.h"
#include "data/vault/Host.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/sessions/ActiveSessionsSheet.h"
#include "mobile/sessions/CommandSheet.h"
#include "mobile/sessions/ShellIntegrationSheet.h"
#include "terminal/session/TerminalSession.h"

#include <QPointer>

namespace mobile {

namespace {
// The link's first tab, else the last tab of the main window.
app::TerminalTab *tabToShow(app::SessionTabs &tabs, app::KeptSessions &kept, app::TmuxLink *link)
{
    if (link)
        for (app::TmuxTab *tmuxTab : link->allTabs())
            if (app::TerminalTab *tab = kept.tmuxTabs().tabOf(tmuxTab)) return tab;
    return tabs.tabs().empty() ? nullptr : tabs.tabs().back().get();
}

QCoro::Task<bool> askImportInSheet(QWidget *context, QString language)
{
    const QString title = app::shellText(language, QStringLiteral("importTitle"));
    const QString text = app::shellText(language, QStringLiteral("importText"));
    std::vector<SheetAction> actions{sheetRow(app::shellText(language, QStringLiteral("importGo")),
                                              QStringLiteral("import"), QStringLiteral("shell-import-go"))};
    const QVariant chosen = co_await PhoneDialogs::chooseAction(context, std::move(actions), title, text);
    co_return chosen.toString() == QLatin1String("import");
}

QCoro::Task<void> tellInToast(QWidget *context, QString, QString text)
{
    ToastRequest request;
    request.text = std::move(text);
    if (context) PhoneToast::show(context, std::move(request));
    co_return;
}

} // namespace

QCoro::Task<void> showActiveSessionsSheet(QWidget *context,
                                          app::Uses<app::SessionTabs, app::Openers, app::KeptSessions> services,
                                          std::shared_ptr<vault::Host> host,
                                          std::function<void(app::TerminalTab *)> openTerminal)
{
    app::SessionTabs &tabs = services;
    app::Openers &openers = services;
    app::KeptSessions &kept = services;
    // The three are the one open vault's; its lifetime guards them all.
    const app::Guarded<app::Openers> alive(openers);
    auto *model = openers.activeSessionsModel(host, &openers.lifetime());
    QPointer<app::ActiveSessionsModel> guard(model);
    ActiveSessionsActions actions;
    actions.openTerminal = [alive, &tabs, &kept, openTerminal](app::TmuxLink *link) {
        if (alive && openTerminal) openTerminal(tabToShow(tabs, kept, link));
    };
    actions.newSession = [alive, &kept, host]() -> app::TmuxLink * { return alive ? kept.tmux().open(host) : nullptr; };
    actions.connectPlain = [alive, &tabs, &kept, host, openTerminal](std::optional<QString> thenRun) {
        if (!alive) return;
        alive->connectPlain(host, thenRun);
        if (openTerminal) openTerminal(tabToShow(tabs, kept, nullptr));
    };
    // Named, not temporaries: the compiler destroys temporaries of a co_await expression twice.
    const QString title = host->title();
    const QString language = tabs.language();
    co_await showActiveSessionsSheet(context, model, title, language, std::move(actions));
    if (guard) guard->deleteLater();
}

QCoro::Task<void> openShellIntegrationSheet(QWidget *context, app::SessionTabs &tabs, app::TerminalPane &pane)
{
    const auto shell = pane.host() && pane.host()->os ? std::optional(pane.host()->os->shell) : std::nullopt;
    auto *setup = new app::ShellSetup(pane.session().id(), shell, tabs.language(), {}, {}, &tabs.lifetime());
    QPointer<app::ShellSetup> guard(setup);
    const bool ssh = app::paneUsesSsh(pane);
    const bool marks = pane.session().hasShellIntegration();
    const QString language = tabs.language();
    co_await showShellIntegrationSheet(context, setup, ssh, marks, language);
    if (guard) guard->deleteLater();
}

app::HistoryImportLook phoneHistoryImportLook() { return {askImportInSheet, tellInToast}; }

QCoro::Task<void> importShellHistoryPhone(QWidget *context, app::Openers &openers, app::TerminalPane &pane,
                                          app::HistoryAdd add)
{
    app::HistoryImportLook look = phoneHistoryImportLook();
    auto importing = openers.importPaneHistory(context, pane, std::move(look), std::move(add));
    co_await importing;
}

QCoro::Task<void> showPaneCommandSheet(QWidget *context, app::SessionTabs &tabs, app::TerminalPane &pane, int row)
{
    // The sheet holds the session while it is open; the pane stays its owner.
    auto session = std::shared_ptr<terminal::TerminalSession>(pane.shared_from_this(), &pane.session());
    const QString language = tabs.language();
    co_await showCommandSheet(context, std::move(session), row, language);
}

} // namespace mobile
