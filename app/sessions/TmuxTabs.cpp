#include "app/sessions/TmuxTabs.h"

#include "app/sessions/AppController.h"
#include "app/sessions/service/TmuxService.h"
#include "terminal/session/TerminalSession.h"

#include <algorithm>

namespace app {

TmuxTabs::TmuxTabs(AppController &controller, TmuxService &tmux) : QObject(&controller), _c(controller), _tmux(tmux)
{
    connect(&_tmux, &TmuxService::tabAdded, this, &TmuxTabs::added);
    connect(&_tmux, &TmuxService::tabChanged, this, &TmuxTabs::sync);
    connect(&_tmux, &TmuxService::tabClosing, this, &TmuxTabs::closing);
    connect(&_tmux, &TmuxService::showTab, this, &TmuxTabs::show);
    connect(&_tmux, &TmuxService::keptInPlace, this, &TmuxTabs::keptInPlace);
    connect(&_tmux, &TmuxService::changed, this, &TmuxTabs::namesChanged);
}

TmuxTabs::~TmuxTabs() = default;

TmuxTab *TmuxTabs::tmuxTabOf(const TerminalTab *tab) const
{
    const auto it = _byTab.find(tab);
    return it == _byTab.end() ? nullptr : it->second;
}

TerminalTab *TmuxTabs::tabOf(const TmuxTab *tab) const
{
    const auto it = _tabs.find(tab);
    return it == _tabs.end() ? nullptr : it->second.get();
}

TmuxLink *TmuxTabs::linkOf(const TerminalTab *tab) const
{
    const TmuxTab *t = tmuxTabOf(tab);
    return t ? t->link : nullptr;
}

std::shared_ptr<TmuxPane> TmuxTabs::tmuxPaneOf(const TerminalPane *pane) const
{
    const auto it = _tmuxPanes.find(pane);
    return it == _tmuxPanes.end() ? nullptr : it->second.lock();
}

std::shared_ptr<TerminalPane> TmuxTabs::wrap(std::shared_ptr<terminal::TerminalSession> session,
                                             std::shared_ptr<vault::Host> host)
{
    auto pane = std::make_shared<TerminalPane>(std::move(session), std::move(host));
    pane->hasTmuxLink = true;
    TerminalPane *raw = pane.get();
    QPointer<AppController> controller(&_c);
    // tmux keeps the pane's session beyond this pane: the pane is reached only while it lives.
    pane->session().hooks().onTyped = [controller, raw,
                                       weak = std::weak_ptr<TerminalPane>(pane)](const QByteArray &bytes) {
        if (controller) controller->broadcastFrom(raw, bytes);
        if (const auto alive = weak.lock()) alive->typed(bytes);
    };
    return pane;
}

std::shared_ptr<TerminalPane> TmuxTabs::paneFor(const std::shared_ptr<TmuxPane> &tmuxPane, const TmuxTab &tmuxTab)
{
    if (auto known = _panes[tmuxPane.get()].lock()) return known;
    auto pane = wrap(tmuxPane->session, tmuxTab.link ? tmuxTab.link->host : nullptr);
    pane->tmuxPane = tmuxPane->number;
    pane->reconnected = tmuxPane->reconnected;
    _panes[tmuxPane.get()] = pane;
    _tmuxPanes[pane.get()] = tmuxPane;
    return pane;
}

std::shared_ptr<TerminalPane> TmuxTabs::placeholderFor(const TmuxTab &tmuxTab)
{
    if (auto known = _panes[tmuxTab.placeholder.get()].lock()) return known;
    auto pane = wrap(tmuxTab.placeholder, tmuxTab.link ? tmuxTab.link->host : nullptr);
    _panes[tmuxTab.placeholder.get()] = pane;
    return pane;
}

void TmuxTabs::added(TmuxTab *tmuxTab, TmuxTab *after, bool show)
{
    if (!tmuxTab || _tabs.count(tmuxTab)) return;
    auto tab = std::make_shared<TerminalTab>(std::vector<std::shared_ptr<TerminalPane>>{}, tmuxTab->name,
                                             tmuxTab->link ? tmuxTab->link->host : nullptr);
    tab->hasTmuxLink = true;
    _tabs[tmuxTab] = tab;
    _byTab[tab.get()] = tmuxTab;
    if (tmuxTab->placeholder) tab->panes.push_back(placeholderFor(*tmuxTab));
    sync(tmuxTab);
    // Right after the anchor's tab; at the end when the anchor is not in the main window or is
    // its last tab.
    std::optional<int> at;
    if (const TerminalTab *anchor = tabOf(after)) {
        const auto &tabs = _c.tabs();
        const auto it = std::find_if(tabs.begin(), tabs.end(), [&](const auto &t) { return t.get() == anchor; });
        if (it != tabs.end() && std::next(it) != tabs.end()) at = int(it - tabs.begin()) + 1;
    }
    _c.addTab(tab, at, show);
}

namespace {

// The tab's split tree from tmux's layout; leaves whose pane the tab does not show are left out
// and a branch left with one child becomes that child.
std::optional<PaneTree> treeOf(const TmuxLayout &layout, const std::map<uint32_t, TerminalPane *> &byNumber)
{
    if (layout.pane) {
        const auto it = byNumber.find(*layout.pane);
        if (it == byNumber.end()) return std::nullopt;
        return PaneTree::leaf(it->second);
    }
    std::vector<PaneTree> children;
    std::vector<double> sizes;
    for (size_t i = 0; i < layout.children.size(); ++i) {
        auto child = treeOf(layout.children[i], byNumber);
        if (!child) continue;
        children.push_back(std::move(*child));
        sizes.push_back(i < layout.sizes.size() ? layout.sizes[i] : 1.0);
    }
    if (children.empty()) return std::nullopt;
    if (children.size() == 1) return std::move(children.front());
    return PaneTree::branch(layout.vertical, std::move(sizes), std::move(children));
}

} // namespace

void TmuxTabs::sync(TmuxTab *tmuxTab)
{
    const auto found = _tabs.find(tmuxTab);
    if (found == _tabs.end()) return;
    TerminalTab &tab = *found->second;
    TmuxLink *link = tmuxTab->link;
    std::vector<std::shared_ptr<TerminalPane>> panes;
    std::map<uint32_t, TerminalPane *> byNumber;
    std::optional<PaneTree> tree;
    if (tmuxTab->panes.empty()) {
        if (tmuxTab->placeholder) {
            panes.push_back(placeholderFor(*tmuxTab));
            tree = PaneTree::leaf(panes.back().get());
        }
    } else {
        for (const auto &tmuxPane : tmuxTab->panes) {
            // A pane the user closed stays in tmux's list until its next layout.
            if (link) {
                const auto it = link->panes.find(tmuxPane->number);
                if (it == link->panes.end() || it->second != tmuxPane) continue;
            }
            panes.push_back(paneFor(tmuxPane, *tmuxTab));
            byNumber[tmuxPane->number] = panes.back().get();
        }
        tree = treeOf(tmuxTab->layout, byNumber);
    }
    if (panes.empty()) return;
    const TerminalPane *wasFocused = tab.panes.empty() ? nullptr : &tab.pane();
    for (const auto &old : tab.panes) {
        if (std::find(panes.begin(), panes.end(), old) != panes.end()) continue;
        tab.scope().leftOut.remove(old.get());
        if (tab.splitFrom == old.get()) tab.splitFrom = nullptr;
        _tmuxPanes.erase(old.get());
        old->dispose();
    }
    tab.panes = std::move(panes);
    if (tree) tab.setLayout(std::move(*tree));
    // tmux's focused pane, else the one focused before, else the last.
    int focus = -1;
    if (const auto focusedPane = tmuxTab->focusedPane(); focusedPane && byNumber.count(focusedPane->number))
        focus = tab.paneIndex(byNumber[focusedPane->number]);
    if (focus < 0) focus = tab.paneIndex(wasFocused);
    tab.focus = focus >= 0 ? focus : int(tab.panes.size()) - 1;
    tab.keptSession = link ? link->resume : std::nullopt;
    _c.refreshBroadcast(tab.scope());
    _c.notify(AppController::Aspect::tabs);
}

void TmuxTabs::forget(const TmuxTab *tmuxTab)
{
    const auto it = _tabs.find(tmuxTab);
    if (it == _tabs.end()) return;
    for (const auto &pane : it->second->panes) _tmuxPanes.erase(pane.get());
    _byTab.erase(it->second.get());
    _tabs.erase(it);
    for (auto p = _panes.begin(); p != _panes.end();) p = p->second.expired() ? _panes.erase(p) : std::next(p);
}

void TmuxTabs::closing(TmuxTab *tmuxTab)
{
    TerminalTab *tab = tabOf(tmuxTab);
    if (!tab) return;
    const TmuxTab *before = std::exchange(_closingFromService, tmuxTab);
    _c.closeTab(tab);
    _closingFromService = before;
    forget(tmuxTab);
}

void TmuxTabs::show(TmuxTab *tmuxTab)
{
    const TerminalTab *tab = tabOf(tmuxTab);
    const auto &tabs = _c.tabs();
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].get() == tab) {
            if (_c.active() != int(i)) _c.showTab(int(i));
            return;
        }
}

TerminalTab *TmuxTabs::plainTabOf(const terminal::TerminalSession *session) const
{
    for (const auto &tab : _c.allTabs())
        if (!tab->hasTmuxLink)
            for (const auto &pane : tab->panes)
                if (&pane->session() == session) return tab.get();
    return nullptr;
}

void TmuxTabs::keptInPlace(TmuxTab *tmuxTab, std::shared_ptr<terminal::TerminalSession> oldSession, bool closeOld)
{
    TerminalTab *plain = plainTabOf(oldSession.get());
    if (!plain) {
        // The kept tab went away meanwhile: the session shows in a tab of its own.
        added(tmuxTab, nullptr, false);
        return;
    }
    std::shared_ptr<TerminalTab> holder;
    for (const auto &t : _c.allTabs())
        if (t.get() == plain) holder = t;
    std::shared_ptr<TerminalPane> old;
    for (const auto &pane : plain->panes)
        if (&pane->session() == oldSession.get()) old = pane;
    _tabs[tmuxTab] = holder;
    _byTab[plain] = tmuxTab;
    plain->hasTmuxLink = true;
    if (old) {
        // Taken out first, so that the tab's new panes do not end it.
        plain->panes.erase(std::find(plain->panes.begin(), plain->panes.end(), old));
        plain->scope().leftOut.remove(old.get());
        if (plain->splitFrom == old.get()) plain->splitFrom = nullptr;
    }
    sync(tmuxTab);
    if (!old) return;
    if (plain->panes.empty()) {
        // No tmux pane to show yet: the kept pane stays until they arrive.
        plain->panes.push_back(old);
        return;
    }
    if (closeOld) {
        old->dispose();
    } else {
        // The old session goes on beside, not shown, under the kept tab's name (the user's, if given).
        auto beside = std::make_shared<TerminalTab>(std::vector{old}, plain->openedName, old->host());
        beside->name = plain->name;
        beside->namedByUser = plain->namedByUser;
        const auto &tabs = _c.tabs();
        const auto it = std::find(tabs.begin(), tabs.end(), holder);
        _c.addTab(beside, it != tabs.end() ? std::optional(int(it - tabs.begin()) + 1) : std::nullopt, false);
    }
    _c.notify(AppController::Aspect::tabs);
    // The tmux pane now in front takes the keyboard (the shell does so after the next frame).
    if (_c.currentTab() == plain && !plain->panes.empty() && !plain->pane().disposed())
        Q_EMIT _c.focusRequested(&plain->pane());
}

void TmuxTabs::namesChanged()
{
    bool renamed = false;
    for (const auto &[tmuxTab, tab] : _tabs) {
        const auto name = tmuxTab->link ? tmuxTab->link->resume : std::nullopt;
        if (tab->keptSession != name) {
            tab->keptSession = name;
            renamed = true;
        }
    }
    if (renamed) _c.notify(AppController::Aspect::tabs);
}

namespace {
// The service's view of a plain tab. The session is held through its pane, so a keep under
// way never outlives it.
PlainTab plainOf(const TerminalTab &tab)
{
    PlainTab plain;
    plain.paneCount = int(tab.panes.size());
    if (tab.panes.empty()) return plain;
    const auto pane = tab.panes[size_t(std::clamp(tab.focus, 0, int(tab.panes.size()) - 1))];
    plain.host = pane->host();
    plain.session = std::shared_ptr<terminal::TerminalSession>(pane, &pane->session());
    return plain;
}
} // namespace

KeepChoice TmuxTabs::keepChoice(const TerminalTab *tab) const
{
    if (!tab) return KeepChoice::none;
    if (tab->hasTmuxLink) return KeepChoice::kept;
    if (tab->panes.empty() || tab->panes.front()->disposed()) return KeepChoice::none;
    return _tmux.keepChoice(plainOf(*tab));
}

bool TmuxTabs::keepInPlace(TerminalTab *tab)
{
    if (keepChoice(tab) != KeepChoice::offer) return false;
    const bool started = _tmux.keepInPlace(plainOf(*tab));
    _c.notify(AppController::Aspect::tabs);
    return started;
}

bool TmuxTabs::keepSessionTab(uint64_t sessionId)
{
    for (const auto &tab : _c.allTabs())
        if (!tab->hasTmuxLink && tab->panes.size() == 1 && tab->panes.front()->session().id() == sessionId)
            return keepInPlace(tab.get());
    return false;
}

void TmuxTabs::tabClosing(TerminalTab *tab)
{
    TmuxTab *tmuxTab = tmuxTabOf(tab);
    if (!tmuxTab) {
        for (const auto &pane : tab->panes) _tmux.plainPaneClosed(&pane->session());
        return;
    }
    forget(tmuxTab);
    // The service closes its own tab once the signal that brought us here returns.
    if (tmuxTab != _closingFromService) _tmux.tabClosed(tmuxTab);
}

void TmuxTabs::paneClosing(TerminalTab *tab, TerminalPane *pane)
{
    TmuxTab *tmuxTab = tmuxTabOf(tab);
    const auto tmuxPane = tmuxPaneOf(pane);
    _tmuxPanes.erase(pane);
    if (tmuxTab && tmuxPane) _tmux.paneClosed(tmuxTab, tmuxPane);
    else if (!tmuxTab) _tmux.plainPaneClosed(&pane->session());
}

namespace {
// tmux acts on the pane the user has in front.
void focusLikeTab(TmuxTab &tmuxTab, const std::shared_ptr<TmuxPane> &focused)
{
    const auto at = std::find(tmuxTab.panes.begin(), tmuxTab.panes.end(), focused);
    if (at != tmuxTab.panes.end()) tmuxTab.focused = int(at - tmuxTab.panes.begin());
}
} // namespace

bool TmuxTabs::split(TerminalTab *tab, bool down)
{
    TmuxTab *tmuxTab = tmuxTabOf(tab);
    if (!tmuxTab) return false;
    if (!tab->panes.empty()) focusLikeTab(*tmuxTab, tmuxPaneOf(&tab->pane()));
    _tmux.split(tmuxTab, down);
    return true;
}

bool TmuxTabs::newWindow(TerminalTab *tab)
{
    TmuxTab *tmuxTab = tmuxTabOf(tab);
    if (!tmuxTab) return false;
    if (!tab->panes.empty()) focusLikeTab(*tmuxTab, tmuxPaneOf(&tab->pane()));
    _tmux.newWindow(tmuxTab);
    return true;
}

bool TmuxTabs::reconnectNow(TerminalPane *pane)
{
    TmuxLink *link = linkOf(_c.tabOf(pane));
    if (!link) return false;
    _tmux.reconnectNow(link);
    return true;
}

bool TmuxTabs::stopReconnecting(TerminalPane *pane)
{
    TmuxLink *link = linkOf(_c.tabOf(pane));
    if (!link) return false;
    _tmux.stopReconnecting(link);
    return true;
}

} // namespace app
