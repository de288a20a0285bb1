#include "mobile/terminal/JoinTerminalPieces.h"
#include "app/agents/service/AgentsHub.h"

#include "app/sessions/Guarded.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/JoinWorkspace.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/terminal/PageChrome.h"
#include "mobile/terminal/PageOverview.h"
#include "mobile/terminal/PaneStrip.h"
#include "mobile/terminal/PhoneClosedBanner.h"
#include "mobile/terminal/SessionDock.h"
#include "mobile/terminal/SessionMenus.h"
#include "mobile/terminal/SeveralTyping.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPagePoints.h"

#include <QPointer>

namespace mobile {

workspace::ClosedBannerLink phoneBannerLink(term::PageServices services)
{
    workspace::ClosedBannerLink link = workspace::closedBannerLink(services);
    const app::Guarded<app::SessionTabs> alive(services.get<app::SessionTabs>());
    const hosts::ServersServices form(services);
    link.editServer = [alive, form](QWidget *context, std::shared_ptr<vault::Host> saved) {
        if (auto *forms = hosts::hostForms().get(); alive && forms && saved)
            forms->showServer(context, form, std::move(saved), std::nullopt);
    };
    return link;
}

namespace {

// The dock's inputs from the page, its overview and the controller's typing together.
SessionDock::Inputs dockInputs(term::TerminalPage &page, const DockColors &colors)
{
    QPointer<term::TerminalPage> p(&page);
    term::PageOverview &overview = term::PageOverview::of(page);
    app::TabLayouts &layouts = page.services();
    SessionDock::Inputs in;
    in.tab = &page.tab();
    in.colors = colors;
    in.overviewOpen = overview.open();
    if (!page.embedded())
        in.onBack = [p] {
            if (p) p->back();
        };
    in.onNew = [p] {
        if (p) p->newSession();
    };
    in.onOverview = [p] {
        if (p) term::PageOverview::of(*p).toggle();
    };
    in.onTitle = [p] {
        if (!p) return;
        app::SessionTabs &list = p->services();
        chooseSession(p, list, &p->tab(), [p](app::TerminalTab *tab) {
            if (p) p->bringIn(*tab);
        });
    };
    // A session guests are watching closes only when the user agrees.
    in.confirmClose = [p](app::TerminalTab *tab) { return term::mayCloseSharedTab(p, tab); };
    in.onClose = [p](app::TerminalTab *tab) {
        if (p) term::PageOverview::of(*p).closeFromDock(tab);
    };
    in.onAgent = [p](const ::agents::AgentEntry &entry) {
        if (p) term::PageOverview::of(*p).openAgent(entry, false);
    };
    if (app::TerminalTab *previous = page.previous())
        in.onPrevious = [p, previous] {
            if (!p) return;
            term::PageOverview &o = term::PageOverview::of(*p);
            if (o.open()) o.openFromOverview(previous);
            else p->bringIn(*previous);
        };
    // Panes hearing the type-together scope, when this tab joined it and its pane is not left out.
    app::BroadcastScope &together = layouts.togetherScope();
    if (page.tab().sharedScope == &together && together.on && page.pane() && !together.leftOut.contains(page.pane())) {
        const auto hearing = layouts.panesHearing(together);
        in.typingCount = int(hearing.size());
        in.typingProduction = std::any_of(hearing.begin(), hearing.end(), [&layouts](app::TerminalPane *pane) {
            return layouts.isProductionPane(*pane);
        });
    }
    in.onStopTyping = [p] {
        if (p) term::PageOverview::of(*p).several().stopTyping();
    };
    return in;
}

// The phone's pieces around the terminal page.
class PhonePieces final : public term::SessionPieces {
public:
    QWidget *dock(term::TerminalPage &page, const term::PageChrome &chrome) override
    {
        const DockColors colors = chrome.dockColors();
        auto *dock = new SessionDock(page.services(), dockInputs(page, colors));
        QPointer<term::TerminalPage> p(&page);
        QPointer<SessionDock> d(dock);
        const auto follow = [p, d, colors] {
            if (p && d && p->tabAlive()) d->setInputs(dockInputs(*p, colors));
        };
        app::SessionTabs &tabs = page.services();
        QObject::connect(&tabs.tabsNotifier(), &app::Notifier::changed, dock, follow);
        QObject::connect(&term::PageOverview::of(page), &term::PageOverview::changed, dock, follow);
        return dock;
    }
    QWidget *paneStrip(term::TerminalPage &page, const term::PageChrome &chrome) override
    {
        app::SessionTabs &tabs = page.services();
        app::TabLayouts &layouts = page.services();
        if (!PaneStrip::showsPaneStrip(tabs, layouts, page.tab())) return nullptr;
        const StripChrome strip{chrome.good(),   chrome.warning(),  chrome.text(), chrome.muted(),
                                chrome.accent(), chrome.onAccent(), chrome.key(),  chrome.danger()};
        QPointer<term::TerminalPage> p(&page);
        return new PaneStrip(page.services(), page.tab(), strip, [p](int index) {
            if (!p || !p->tabAlive()) return;
            app::TerminalTab &tab = p->tab();
            if (index < 0 || index >= int(tab.panes.size()) || index == tab.focus) return;
            tab.focus = index;
            app::SessionTabs &list = p->services();
            list.refresh();
        });
    }
    QWidget *closedBanner(term::TerminalPage &page, const term::PageChrome &chrome, app::TerminalPane &pane) override
    {
        QPointer<term::TerminalPage> p(&page);
        return new PhoneClosedBanner(
            page.services(), page.tab(), pane, chrome.dockColors(),
            [p] {
                if (p) p->closeSession();
            },
            phoneBannerLink(page.services()));
    }
    // The overview is the page's own layer (made on first use by the dock's button); the page
    // need not make it.
    bool overviewOpen(term::TerminalPage &page) override { return term::PageOverview::of(page).open(); }
    bool writingHere(term::TerminalPage &page) override { return term::PageOverview::of(page).writingHere(); }
    void handOverview(term::TerminalPage &page, app::TerminalTab &tab) override
    {
        term::PageOverview::of(page).handOver(tab);
    }
    void menu(term::TerminalPage &page) override { term::showSessionMenu(page); }
    void stripMenu(term::TerminalPage &page) override { term::showStripMenu(page); }
};

} // namespace

void joinTerminalPieces() { term::sessionPieces().provide<PhonePieces>(); }

} // namespace mobile
