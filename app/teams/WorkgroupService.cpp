#include "app/teams/WorkgroupService.h"

#include "app/sessions/AppController.h"
#include "app/sessions/TabTitle.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/WindowManager.h"
#include "app/shell/WindowManagerGeometry.h"
#include "data/teams/WorkgroupLines.h"
#include "data/teams/WorkgroupTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SplitTreeOps.h"
#include "data/vault/Workgroup.h"
#include "terminal/session/TerminalSession.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace teams {

namespace {

QHash<const QObject *, WorkgroupService *> &services()
{
    static QHash<const QObject *, WorkgroupService *> all;
    return all;
}

// The runs of at most `size` hosts, in order.
std::vector<WorkgroupService::HostList> runsOf(const WorkgroupService::HostList &hosts, size_t size)
{
    std::vector<WorkgroupService::HostList> runs;
    for (size_t at = 0; at < hosts.size(); at += size)
        runs.emplace_back(hosts.begin() + long(at), hosts.begin() + long(std::min(hosts.size(), at + size)));
    return runs;
}

WorkgroupService::HostList withAddress(const WorkgroupService::HostList &hosts)
{
    WorkgroupService::HostList kept;
    for (const auto &host : hosts)
        if (host && !host->address.isEmpty()) kept.push_back(host);
    return kept;
}

} // namespace

// --- OpenWorkgroup ---

std::vector<std::shared_ptr<app::TerminalTab>> OpenWorkgroup::liveTabs() const
{
    std::vector<std::shared_ptr<app::TerminalTab>> live;
    for (const auto &weak : tabs)
        if (auto tab = weak.lock()) live.push_back(std::move(tab));
    return live;
}

bool OpenWorkgroup::holds(const app::TerminalTab *tab) const
{
    return std::any_of(tabs.begin(), tabs.end(), [tab](const auto &weak) { return weak.lock().get() == tab; });
}

void OpenWorkgroup::layoutTouched()
{
    touched = true;
    service.notify();
}

void OpenWorkgroup::tabClosed(app::TerminalTab &tab) { service.tabClosed(tab); }

// --- WorkgroupService ---

WorkgroupService::WorkgroupService(app::AppController &controller) : _controller(controller)
{
    services().insert(&controller.lifetime(), this);
    app::workgroupLabelOf() = [](const app::TerminalTab &tab) {
        for (const WorkgroupService *service : std::as_const(services()))
            if (const OpenWorkgroup *workgroup = service->of(tab)) return workgroup->label;
        return QString();
    };
}

WorkgroupService::~WorkgroupService()
{
    for (auto it = services().begin(); it != services().end();) {
        if (it.value() == this) it = services().erase(it);
        else ++it;
    }
    // Tabs may outlive the service by a moment: none keeps a scope of it.
    for (const Open &workgroup : _open)
        for (const auto &tab : workgroup->liveTabs())
            if (tab->workgroupScope == &workgroup->broadcast) tab->workgroupScope = nullptr;
}

WorkgroupService &WorkgroupService::madeFor(app::AppController &controller)
{
    app::TabGroups &part = app::vaultPart<app::TabGroups>(controller.lifetime(),
                                                          [&controller] { return new WorkgroupService(controller); });
    return static_cast<WorkgroupService &>(part);
}

WorkgroupService *WorkgroupService::of(app::SessionTabs &tabs) { return services().value(&tabs.lifetime()); }
WorkgroupService *WorkgroupService::of(app::OpenVault &vault) { return services().value(&vault.lifetime()); }
WorkgroupService *WorkgroupService::current() { return services().isEmpty() ? nullptr : *services().begin(); }

app::SessionTabs &WorkgroupService::tabs() const { return _controller; }
app::TabLayouts &WorkgroupService::layouts() const { return _controller; }
app::OpenVault &WorkgroupService::vault() const { return _controller; }
app::LockState &WorkgroupService::lock() const { return _controller; }
vault::AppData &WorkgroupService::data() const { return _controller.data(); }
const QString &WorkgroupService::language() const { return _controller.language(); }
shell::WindowManager *WorkgroupService::windows() const { return shell::WindowManager::of(_controller); }

void WorkgroupService::notify()
{
    Q_EMIT changed();
    _controller.refresh();
}

OpenWorkgroup *WorkgroupService::of(const app::TerminalTab &tab) const
{
    for (const Open &workgroup : _open)
        if (tab.workgroupScope == &workgroup->broadcast || workgroup->holds(&tab)) return workgroup.get();
    return nullptr;
}

WorkgroupService::Open WorkgroupService::shared(const OpenWorkgroup *workgroup) const
{
    for (const Open &open : _open)
        if (open.get() == workgroup) return open;
    return nullptr;
}

WorkgroupService::Open WorkgroupService::create(QString label, std::shared_ptr<vault::Workgroup> saved)
{
    auto workgroup = std::make_shared<OpenWorkgroup>(*this);
    workgroup->label = std::move(label);
    workgroup->saved = std::move(saved);
    _open.push_back(workgroup);
    return workgroup;
}

std::shared_ptr<app::TerminalTab> WorkgroupService::makeTab(OpenWorkgroup &workgroup, app::PaneTree layout,
                                                            std::vector<std::shared_ptr<app::TerminalPane>> panes,
                                                            const QString &title)
{
    std::shared_ptr<vault::Host> host = panes.size() == 1 ? panes.front()->host() : nullptr;
    auto tab = std::make_shared<app::TerminalTab>(std::move(panes), title, host);
    tab->openedAs(title);
    tab->workgroupScope = &workgroup.broadcast;
    tab->setLayout(std::move(layout));
    workgroup.tabs.push_back(tab);
    return tab;
}

void WorkgroupService::gather(OpenWorkgroup &workgroup) const
{
    for (const auto &tab : _controller.allTabs())
        if (tab->workgroupScope == &workgroup.broadcast && !workgroup.holds(tab.get())) workgroup.tabs.push_back(tab);
    std::erase_if(workgroup.tabs, [](const auto &weak) { return weak.expired(); });
}

QCoro::Task<WorkgroupService::Open> WorkgroupService::openHosts(HostList hosts)
{
    const HostList kept = withAddress(hosts);
    if (kept.empty()) co_return Open{};
    Open workgroup = create();
    const QString title = WorkgroupTexts(language()).newWorkgroup();
    for (const HostList &run : runsOf(kept, panesATab)) {
        std::vector<std::shared_ptr<app::TerminalPane>> panes;
        std::vector<app::TerminalPane *> leaves;
        for (const auto &host : run) {
            auto pane = _controller.openPane(host);
            if (!pane) continue;
            leaves.push_back(pane.get());
            panes.push_back(std::move(pane));
        }
        if (panes.empty()) continue;
        auto tab = makeTab(*workgroup, vault::split_tree::gridOf(leaves), std::move(panes), title);
        _controller.addTab(tab);
    }
    workgroup->baseline = windowsJson(co_await snapshot(workgroup));
    notify();
    co_return workgroup;
}

QCoro::Task<WorkgroupService::Open> WorkgroupService::openHostsInWindows(HostList hosts)
{
    HostList kept = withAddress(hosts);
    if (kept.size() > size_t(panesATab)) kept.resize(size_t(panesATab));
    if (kept.empty()) co_return Open{};
    QPointer<shell::WindowManager> windows = this->windows();
    if (!windows) {
        Open together = co_await openHosts(std::move(kept));
        co_return together;
    }
    Open workgroup = create();
    std::vector<shell::ScreenInfo> screens;
    try {
        auto listing = windows->channel().screens();
        screens = co_await std::move(listing);
    } catch (const std::exception &) {
        // A host that cannot list its screens gives no frames: the tabs open in the main window.
        screens.clear();
    }
    std::vector<vault::SavedFrame> frames;
    if (!screens.empty()) frames = shell::tileOver(screens.front(), int(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i) {
        auto pane = _controller.openPane(kept[i]);
        if (!pane) continue;
        app::TerminalPane *leaf = pane.get();
        auto tab = makeTab(*workgroup, app::PaneTree::leaf(leaf), {pane}, kept[i]->title());
        if (windows && i < frames.size()) {
            std::vector<std::shared_ptr<app::TerminalTab>> alone{tab};
            auto opening = windows->openRestored(std::move(alone), frames[i]);
            co_await std::move(opening);
        } else {
            _controller.addTab(tab);
        }
    }
    workgroup->baseline = windowsJson(co_await snapshot(workgroup));
    notify();
    co_return workgroup;
}

QCoro::Task<WorkgroupService::Open> WorkgroupService::reopen(std::shared_ptr<vault::Workgroup> saved)
{
    Open workgroup = create(saved->label, saved);
    const std::vector<vault::SavedWindow> windowsSaved = saved->windows;
    for (const vault::SavedWindow &window : windowsSaved) {
        std::vector<std::shared_ptr<app::TerminalTab>> made;
        for (const vault::SavedTab &savedTab : window.tabs) {
            std::optional<vault::SplitTree<QString>> tree = savedTab.layout;
            const std::vector<QString> ids = savedTab.layout.leaves();
            for (const QString &id : QSet<QString>(ids.begin(), ids.end()))
                if (!data().host(id) && tree) tree = vault::split_tree::removeLeaf(*tree, id);
            if (!tree) continue;
            std::vector<std::shared_ptr<app::TerminalPane>> panes;
            app::PaneTree layout = vault::split_tree::map(*tree, [&](const QString &id) -> app::TerminalPane * {
                panes.push_back(_controller.openPane(data().host(id)));
                return panes.back().get();
            });
            const QString title = savedTab.title.isEmpty() ? saved->label : savedTab.title;
            auto tab = makeTab(*workgroup, std::move(layout), std::move(panes), title);
            tab->zoomed = savedTab.focus && tab->panes.size() >= 2;
            tab->focus = 0;
            made.push_back(std::move(tab));
        }
        if (made.empty()) continue;
        QPointer<shell::WindowManager> windows = this->windows();
        if (window.frame && windows) {
            auto opening = windows->openRestored(made, *window.frame);
            co_await std::move(opening);
        } else {
            for (const auto &tab : made) _controller.addTab(tab);
        }
    }
    workgroup->baseline = windowsJson(co_await snapshot(workgroup));
    notify();
    co_return workgroup;
}

WorkgroupService::Open WorkgroupService::openOf(const vault::Workgroup &workgroup) const
{
    for (const Open &open : _open)
        if (open->saved && (open->saved.get() == &workgroup || open->saved->id == workgroup.id)) return open;
    return nullptr;
}

WorkgroupService::Open WorkgroupService::adopt(app::TerminalTab &tab)
{
    auto workgroup = std::make_shared<OpenWorkgroup>(*this);
    const app::BroadcastScope &before = tab.scope();
    workgroup->broadcast.on = before.on;
    workgroup->broadcast.leftOut = before.leftOut;
    for (const auto &held : _controller.allTabs())
        if (held.get() == &tab) workgroup->tabs.push_back(held);
    tab.workgroupScope = &workgroup->broadcast;
    _open.push_back(workgroup);
    notify();
    return workgroup;
}

void WorkgroupService::addServer(app::TerminalTab &tab, std::shared_ptr<vault::Host> host)
{
    if (tab.panes.empty() || int(tab.panes.size()) >= panesATab || !host) return;
    auto pane = _controller.openPane(host);
    if (!pane) return;
    const app::PaneTree before = tab.layout();
    tab.panes.push_back(pane);
    app::TerminalPane *target = &tab.pane();
    if (target == pane.get()) target = tab.panes.front().get();
    tab.setLayout(vault::split_tree::insertBeside(before, target, pane.get(),
                                                  tab.splitDown ? vault::DropZone::bottom : vault::DropZone::right));
    tab.focus = int(tab.panes.size()) - 1;
    tab.zoomed = false;
    if (OpenWorkgroup *workgroup = of(tab)) workgroup->touched = true;
    _controller.refreshBroadcast(tab.scope());
    notify();
    _controller.requestFocus(pane.get());
}

std::optional<vault::SavedTab> WorkgroupService::savedTabOf(app::TerminalTab &tab) const
{
    if (tab.panes.empty()) return std::nullopt;
    std::optional<app::PaneTree> tree = tab.layout();
    for (const auto &pane : tab.panes)
        if (!pane->host() && tree) tree = vault::split_tree::removeLeaf(*tree, pane.get());
    if (!tree) return std::nullopt;
    vault::SavedTab saved;
    saved.layout = vault::split_tree::map(*tree, [](app::TerminalPane *pane) { return pane->host()->id; });
    saved.title = tab.name == WorkgroupTexts(language()).newWorkgroup() ? QString() : tab.name;
    saved.focus = tab.panes.size() >= 2 && tab.zoomed;
    return saved;
}

QCoro::Task<std::vector<vault::SavedWindow>> WorkgroupService::snapshot(Open workgroup)
{
    gather(*workgroup);
    std::vector<vault::SavedWindow> out;
    const auto &mainTabs = _controller.tabs();
    vault::SavedWindow main;
    for (const auto &tab : workgroup->liveTabs()) {
        if (std::find(mainTabs.begin(), mainTabs.end(), tab) == mainTabs.end()) continue;
        if (auto saved = savedTabOf(*tab)) main.tabs.push_back(std::move(*saved));
    }
    if (!main.tabs.empty()) out.push_back(std::move(main));
    QPointer<shell::WindowManager> windows = this->windows();
    if (!windows) co_return out;
    std::vector<QPointer<shell::DetachedWindow>> detached;
    for (shell::DetachedWindow *window : windows->windows()) detached.emplace_back(window);
    for (const QPointer<shell::DetachedWindow> &window : detached) {
        if (!window || !windows) continue;
        vault::SavedWindow saved;
        for (const auto &tab : window->tabs())
            if (workgroup->holds(tab.get()))
                if (auto savedTab = savedTabOf(*tab)) saved.tabs.push_back(std::move(*savedTab));
        if (saved.tabs.empty()) continue;
        shell::DetachedWindow *asked = window.data();
        saved.frame = co_await windows->savedFrameOf(asked);
        out.push_back(std::move(saved));
    }
    co_return out;
}

QCoro::Task<std::shared_ptr<vault::Workgroup>> WorkgroupService::save(Open workgroup, QString label)
{
    const QString unnamed = WorkgroupTexts(language()).newWorkgroup();
    gather(*workgroup);
    for (const auto &tab : workgroup->liveTabs()) {
        if (tab->namedByUser) continue;
        if (tab->panes.size() >= 2 || (tab->panes.size() == 1 && tab->name == unnamed)) tab->name = label;
    }
    std::vector<vault::SavedWindow> windows = co_await snapshot(workgroup);
    std::shared_ptr<vault::Workgroup> saved = workgroup->saved;
    if (!saved) {
        saved = std::make_shared<vault::Workgroup>();
        saved->id = vault::Models::newId();
        workgroup->saved = saved;
    }
    saved->label = label;
    saved->windows = windows;
    workgroup->label = label;
    workgroup->touched = false;
    workgroup->baseline = windowsJson(windows);
    if (QPointer<shell::WindowManager> manager = this->windows())
        for (shell::DetachedWindow *window : manager->windows()) window->updateTitle();
    // A new one joins the model with its fields set.
    data().add(saved);
    notify();
    co_return saved;
}

QCoro::Task<bool> WorkgroupService::isDirty(Open workgroup)
{
    const std::vector<vault::SavedWindow> now = co_await snapshot(workgroup);
    co_return windowsJson(now) != workgroup->baseline;
}

void WorkgroupService::layoutTouched(app::TerminalTab &tab)
{
    OpenWorkgroup *workgroup = of(tab);
    if (!workgroup) return;
    gather(*workgroup);
    workgroup->layoutTouched();
}

void WorkgroupService::tabClosed(app::TerminalTab &tab)
{
    OpenWorkgroup *workgroup = of(tab);
    if (!workgroup) return;
    gather(*workgroup);
    std::erase_if(workgroup->tabs, [&tab](const auto &weak) {
        const auto held = weak.lock();
        return !held || held.get() == &tab;
    });
    if (tab.workgroupScope == &workgroup->broadcast) tab.workgroupScope = nullptr;
    if (workgroup->tabs.empty()) drop(workgroup);
    Q_EMIT changed();
}

void WorkgroupService::drop(OpenWorkgroup *workgroup)
{
    std::erase_if(_open, [workgroup](const Open &open) { return open.get() == workgroup; });
}

} // namespace teams
