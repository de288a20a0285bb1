#include "app/workspace/TabClosing.h"
#include "app/shell/MenuBarTexts.h"

#include "app/kit/Dialogs.h"
#include "app/kit/Toast.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/SessionTabs.h"
#include "app/workspace/TabTexts.h"
#include "core_api/ShownText.h"
#include "data/vault/Host.h"
#include "l10n/KeptTexts.h"
#include "terminal/session/TerminalSession.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace workspace {

namespace {

// The name of the kept tmux session the tab is attached to, when no other tab shows it: closing
// the tab leaves it running on the server.
std::optional<QString> keptOnlyThere(app::SessionTabs &sessions, const app::TerminalTab &tab)
{
    if (!tab.keptSession || !tab.hasTmuxLink || tab.panes.empty() || !tab.pane().host()) return std::nullopt;
    const QString hostId = tab.pane().host()->id;
    for (const auto &other : sessions.allTabs())
        if (other.get() != &tab && other->keptSession == tab.keptSession && !other->panes.empty() &&
            other->pane().host() && other->pane().host()->id == hostId)
            return std::nullopt;
    return tab.name;
}

// The panes of the tabs whose connection to a server ends with them; a kept tmux session goes on
// running on the server.
std::vector<const app::TerminalPane *> livePanes(const std::vector<app::TerminalTab *> &tabs)
{
    std::vector<const app::TerminalPane *> live;
    for (app::TerminalTab *tab : tabs)
        for (const auto &pane : tab->panes)
            if (pane->host() && !pane->tmuxPane && !pane->hasTmuxLink && !pane->disposed() &&
                pane->session().state() == terminal::SessionState::connected)
                live.push_back(pane.get());
    return live;
}

} // namespace

std::vector<CloseQuestion> &closeQuestions()
{
    static std::vector<CloseQuestion> questions;
    return questions;
}

QCoro::Task<bool> askBeforeQuittingLiveSessions(QWidget *context, app::SessionTabs &sessions)
{
    std::vector<app::TerminalTab *> tabs;
    for (const auto &tab : sessions.allTabs()) tabs.push_back(tab.get());
    const std::vector<const app::TerminalPane *> live = livePanes(tabs);
    if (live.empty()) co_return true;
    const TabTexts t(sessions.language());
    const QString message = live.size() == 1
        ? t.t("closeOneSessionText", {{QStringLiteral("name"), live.front()->host()->title(sessions.language())}})
        : t.t("quitSessionsText", {{QStringLiteral("n"), QString::number(live.size())}});
    const QString title = t.t("quitTitle");
    const QString confirm = shell::MenuBarTexts(sessions.language()).t("quit");
    co_return co_await kit::dialogs::askYesNo(context, title, message, confirm, kit::dialogs::Danger::yes);
}

QCoro::Task<bool> closeTabsAsking(QWidget *context, app::SessionTabs &sessions, std::vector<app::TerminalTab *> tabs)
{
    app::Guarded<app::SessionTabs> guard(sessions);
    // Hold the tabs by their owners' pointers: a question may wait while tabs close elsewhere.
    std::vector<std::weak_ptr<app::TerminalTab>> held;
    for (const auto &tab : sessions.allTabs())
        if (std::find(tabs.begin(), tabs.end(), tab.get()) != tabs.end()) held.push_back(tab);
    if (held.empty()) co_return false;
    const std::vector<CloseQuestion> questions = closeQuestions();
    for (const CloseQuestion &question : questions) {
        std::vector<app::TerminalTab *> still;
        for (const auto &weak : held)
            if (auto tab = weak.lock()) still.push_back(tab.get());
        if (!guard || still.empty()) co_return false;
        if (!co_await question(context, sessions, still)) co_return false;
    }
    if (!guard) co_return false;
    for (const auto &weak : held) {
        const std::shared_ptr<app::TerminalTab> tab = weak.lock();
        if (!tab) continue;
        const auto open = sessions.allTabs();
        if (std::find(open.begin(), open.end(), tab) != open.end()) sessions.closeTab(tab.get());
    }
    co_return true;
}

QCoro::Task<bool> closeTabAsking(QWidget *context, app::SessionTabs &sessions, app::TerminalTab *tab)
{
    QPointer<QWidget> where(context);
    const QString language = sessions.language();
    const std::optional<QString> kept = tab ? keptOnlyThere(sessions, *tab) : std::nullopt;
    std::vector<app::TerminalTab *> one;
    one.push_back(tab);
    const bool closed = co_await closeTabsAsking(context, sessions, std::move(one));
    if (closed && kept && where && where->window()) {
        const QString note = appdata::KeptTexts(language).t(QStringLiteral("keptClosed"),
                                                            {{QStringLiteral("name"), core::shownFromServer(*kept)}});
        kit::showToast(where->window(), note);
    }
    co_return closed;
}

} // namespace workspace
