#include "app/workspace/JoinWorkspace.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/sessions/SessionTabs.h"
#include "app/shell/AppShell.h"
#include "app/shell/Commands.h"
#include "app/shell/ShellSeams.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/NewTabPage.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/SessionDeck.h"
#include "app/workspace/SessionTab.h"
#include "app/workspace/TabBar.h"
#include "app/workspace/TabClosing.h"
#include "app/workspace/TabStates.h"
#include "app/workspace/TabView.h"
#include "app/workspace/TerminalSidePanel.h"
#include "app/workspace/WindowStrip.h"

namespace workspace {

void joinWorkspace()
{
    using app::TerminalTab;
    joinPaneCommands();
    shell::frameViews().tabView = [](shell::ShellServices services, TerminalTab &tab) -> QWidget * {
        return new SessionTile(services, tab, new TerminalTabView(services, tab));
    };
    shell::frameViews().deck = [](shell::ShellServices services) -> QStackedWidget * {
        return new SessionDeck(services);
    };
    shell::frameViews().newTabPage = [](shell::ShellServices services) -> QWidget * {
        return new NewTabPage(services);
    };
    shell::frameViews().tabBar = [](shell::ShellServices services) -> QWidget * { return new SessionTabBar(services); };
    tabBarHooks().tileButtons = [](app::Uses<app::SessionTabs, app::TabLayouts> services) -> QWidget * {
        return new TileBarButtons(services);
    };
    tabViewHooks().sidePanel = [](TabViewServices services, TerminalTab &tab) -> QWidget * {
        return new TerminalSidePanel(services, tab);
    };
    deckHooks().stateColour = [](app::SessionTabs &tabs, TerminalTab &tab) {
        return sessionStateOf(tabs, tab).colour();
    };
    // The detached windows' strips and tab views, and closing tabs with the questions that go
    // with it.
    shell::WindowManager::tabStripMaker() = [](shell::ShellServices services,
                                               shell::DetachedWindow &window) -> QWidget * {
        return new WindowStrip(services, window);
    };
    shell::WindowManager::tabViewMaker() = [](shell::ShellServices services, TerminalTab &tab) -> QWidget * {
        return new TerminalTabView(services, tab);
    };
    shell::WindowManager::tabCloser() = [](QWidget *context, std::vector<TerminalTab *> tabs) -> QCoro::Task<bool> {
        shell::WindowManager *windows = shell::WindowManager::current();
        if (!windows) co_return false;
        co_return co_await closeTabsAsking(context, windows->sessionTabs(), std::move(tabs));
    };
    static const bool asksAboutLiveSessions = [] {
        closeQuestions().push_back(&askBeforeEndingLiveSessions);
        return true;
    }();
    (void)asksAboutLiveSessions;
    shell::seams().closeTab = [](QWidget *context, app::SessionTabs &tabs, TerminalTab *tab) {
        closeTabAsking(context, tabs, tab);
    };
    shell::commandHooks().rename = [](TerminalTab *tab) { RenameRequests::instance().request(tab); };
    hosts::pageHooks().detachLastTab = [](app::SessionTabs &tabs) -> QCoro::Task<void> {
        auto *windows = shell::WindowManager::of(tabs);
        if (windows && !tabs.tabs().empty()) co_await windows->detachTab(tabs.tabs().back().get());
    };
}

} // namespace workspace
