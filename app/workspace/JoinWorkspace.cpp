#include "app/workspace/JoinWorkspace.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/kit/Toast.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionClock.h"
#include "app/sessions/SessionTabs.h"
#include "app/shell/AppShell.h"
#include "app/shell/Commands.h"
#include "app/shell/WindowManager.h"
#include "app/shell/seams/ShellSeams.h"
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

#include <QPointer>

namespace workspace {

namespace {

// The open vault's clock as it is at each reading: a test may put its own in place.
class VaultClock final : public app::SessionClock {
public:
    explicit VaultClock(app::SessionTabs &tabs) : _tabs(tabs) { }
    int64_t nowMs() const override { return _tabs ? _tabs->clock().nowMs() : 0; }
    int start(int64_t ms, std::function<void()> fire) override
    {
        return _tabs ? _tabs->clock().start(ms, std::move(fire)) : 0;
    }
    void cancel(int handle) override
    {
        if (_tabs) _tabs->clock().cancel(handle);
    }

private:
    app::Guarded<app::SessionTabs> _tabs;
};

// The hosts page's "Open in new window": the last tab moves into a window of its own.
class LastTabToWindow final : public hosts::LastTabWindow {
public:
    QCoro::Task<void> detach(app::SessionTabs &tabs) override
    {
        auto *windows = shell::WindowManager::of(tabs);
        if (windows && !tabs.tabs().empty()) co_await windows->detachTab(tabs.tabs().back().get());
    }
};

// The main strip's tile buttons.
class TilesAtTheEnd final : public TileButtons {
public:
    QWidget *make(app::Uses<app::SessionTabs, app::TabLayouts> services) override
    {
        return new TileBarButtons(services);
    }
};

// The deck's tile borders in the tab bar's state colours.
class StateColours final : public TabStateColour {
public:
    QColor colour(app::SessionTabs &tabs, app::TerminalTab &tab) override { return sessionStateOf(tabs, tab).colour(); }
};

// The tab's side panel and the closed banner of a pane whose session ended.
class Panels final : public TabPanels {
public:
    QWidget *sidePanel(TabViewServices services, app::TerminalTab &tab) override
    {
        return new TerminalSidePanel(services, tab);
    }
    QWidget *closedBanner(TabViewServices services, app::TerminalTab &tab, app::TerminalPane &pane) override
    {
        return new ClosedBanner(services, tab, pane, closedBannerLink(services));
    }
};

} // namespace

ClosedBannerLink closedBannerLink(BannerServices services)
{
    const app::Guarded<app::SessionTabs> tabs(services.get<app::SessionTabs>());
    // The openers live exactly as long as the tabs: both are the open vault's.
    app::Openers *openers = &services.get<app::Openers>();
    ClosedBannerLink link;
    link.reconnectNow = [tabs, openers](app::TerminalPane *pane) {
        if (tabs) openers->reconnectNow(pane);
    };
    link.stopReconnecting = [tabs, openers](app::TerminalPane *pane) {
        if (tabs) openers->stopReconnecting(pane);
    };
    // The hosts section, whose page opens the saved host's editor after the next frame.
    link.editServer = [tabs](QWidget *, std::shared_ptr<vault::Host> saved) {
        if (!tabs) return;
        hosts::PageLink::of(*tabs).onServersPage([saved](const hosts::HostsPageActions &page) {
            if (page.editServer) page.editServer(saved);
        });
    };
    link.clock = std::make_shared<VaultClock>(services.get<app::SessionTabs>());
    return link;
}

namespace {

// The desktop shell's deck of sessions, each tab a tile of its panes.
class WorkspaceDeck final : public shell::TabDeck {
public:
    QStackedWidget *deck(shell::ShellServices services) override { return new SessionDeck(services); }
    QWidget *tabView(shell::ShellServices services, app::TerminalTab &tab) override
    {
        return new SessionTile(services, tab, new TerminalTabView(services, tab));
    }
};

// A detached window's strip and the view of each of its tabs.
class WorkspaceWindowViews final : public shell::DetachedViews {
public:
    QWidget *strip(shell::ShellServices services, shell::DetachedWindow &window) override
    {
        return new WindowStrip(services, window);
    }
    QWidget *tabView(shell::ShellServices services, app::TerminalTab &tab) override
    {
        return new TerminalTabView(services, tab);
    }
};

// Closing tabs with the questions that go with it.
class ClosingAsking final : public shell::TabsClosing {
public:
    QCoro::Task<bool> close(QWidget *context, app::SessionTabs &open, std::vector<app::TerminalTab *> tabs) override
    {
        co_return co_await closeTabsAsking(context, open, std::move(tabs));
    }
};

class WorkspaceTabBar final : public shell::TabBarView {
public:
    QWidget *make(shell::ShellServices services) override { return new SessionTabBar(services); }
};

// A click on a prompt mark: the mark's menu (copy or paste the command, copy or select its
// output), its short messages as toasts.
class MarkMenus final : public PromptMarks {
public:
    void clicked(QWidget *context, TabViewServices services, app::TerminalPane &pane, int row, QPoint global) override
    {
        app::Openers &openers = services;
        QPointer<QWidget> where(context);
        openers.showPaneMarkMenu(context, pane, row, global, [where](const QString &text) {
            if (where) kit::showToast(where, text);
        });
    }
};

} // namespace

void joinWorkspace()
{
    using app::TerminalTab;
    joinPaneCommands();
    shell::tabDeck().provide<WorkspaceDeck>();
    shell::newTabPage().provide(
        shell::deckPage([](shell::ShellServices services) -> QWidget * { return new NewTabPage(services); }));
    shell::tabBarView().provide<WorkspaceTabBar>();
    workspace::tileButtons().provide<TilesAtTheEnd>();
    tabPanels().provide<Panels>();
    tabStateColour().provide<StateColours>();
    // The detached windows' strips and tab views, and closing tabs with the questions that go
    // with it.
    shell::detachedViews().provide<WorkspaceWindowViews>();
    shell::tabsClosing().provide<ClosingAsking>();
    static const bool asksAboutLiveSessions = [] {
        shell::addQuitAsker(shell::QuitQuestion::liveSessions, &askBeforeQuittingLiveSessions);
        return true;
    }();
    (void)asksAboutLiveSessions;
    joinTabCommands();
    hosts::lastTabWindow().provide<LastTabToWindow>();
    promptMarks().provide<MarkMenus>();
}

} // namespace workspace
