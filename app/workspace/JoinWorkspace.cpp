#include "app/workspace/JoinWorkspace.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/sessions/AppController.h"
#include "app/sessions/SessionClock.h"
#include "app/sessions/SessionTabs.h"
#include "app/shell/AppShell.h"
#include "app/shell/Commands.h"
#include "app/shell/ShellSeams.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/ClosedBanner.h"
#include "app/workspace/NewTabPage.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/SessionDeck.h"
#include "app/workspace/SessionTab.h"
#include "app/workspace/TabBar.h"
#include "app/workspace/TabClosing.h"
#include "app/workspace/TabMenuHooks.h"
#include "app/workspace/TabStates.h"
#include "app/workspace/TabView.h"
#include "app/workspace/TerminalSidePanel.h"
#include "app/workspace/WindowStrip.h"

namespace workspace {

namespace {

// The controller's clock as it is at each reading: a test may put its own in place.
class ControllerClock final : public app::SessionClock {
public:
    explicit ControllerClock(app::AppController &controller) : _c(&controller) { }
    int64_t nowMs() const override { return _c ? _c->clock().nowMs() : 0; }
    int start(int64_t ms, std::function<void()> fire) override
    {
        return _c ? _c->clock().start(ms, std::move(fire)) : 0;
    }
    void cancel(int handle) override
    {
        if (_c) _c->clock().cancel(handle);
    }

private:
    QPointer<app::AppController> _c;
};

} // namespace

ClosedBannerLink closedBannerLink(app::AppController &controller)
{
    QPointer<app::AppController> c(&controller);
    ClosedBannerLink link;
    link.reconnectNow = [c](app::TerminalPane *pane) {
        if (c) c->reconnectNow(pane);
    };
    link.stopReconnecting = [c](app::TerminalPane *pane) {
        if (c) c->stopReconnecting(pane);
    };
    // The hosts section, whose page opens the saved host's editor after the next frame.
    link.editServer = [c](QWidget *, std::shared_ptr<vault::Host> saved) {
        if (!c) return;
        hosts::PageLink::of(*c).onServersPage([saved](const hosts::HostsPageActions &page) {
            if (page.editServer) page.editServer(saved);
        });
    };
    link.clock = std::make_shared<ControllerClock>(controller);
    return link;
}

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
    tabViewHooks().closedBanner = [](TabViewServices services, TerminalTab &tab, app::TerminalPane &pane) -> QWidget * {
        auto *controller = dynamic_cast<app::AppController *>(&services.get<app::SessionTabs>());
        if (!controller) return nullptr;
        return new ClosedBanner(services, tab, pane, closedBannerLink(*controller));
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
    shell::seams().mayEndSessions = &askBeforeQuittingLiveSessions;
    shell::seams().closeTab = [](QWidget *context, app::SessionTabs &tabs, TerminalTab *tab) {
        closeTabAsking(context, tabs, tab);
    };
    joinTabCommands();
    hosts::pageHooks().detachLastTab = [](app::SessionTabs &tabs) -> QCoro::Task<void> {
        auto *windows = shell::WindowManager::of(tabs);
        if (windows && !tabs.tabs().empty()) co_await windows->detachTab(tabs.tabs().back().get());
    };
}

} // namespace workspace
