#include "app/teams/service/WorkgroupService.h"

#include "app/sessions/AppController.h"
#include "app/sessions/ExtraWindows.h"
#include "app/sessions/VaultPart.h"
#include "data/teams/WorkgroupLines.h"
#include "data/teams/WorkgroupTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/SplitTreeOps.h"
#include "data/vault/Workgroup.h"
#include "terminal/session/TerminalSession.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace teams {

namespace {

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

WorkgroupService::WorkgroupService(app::AppController &controller) : _controller(controller) { }

WorkgroupService::~WorkgroupService()
{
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

WorkgroupService *WorkgroupService::of(app::SessionTabs &tabs)
{
    return qobject_cast<WorkgroupService *>(app::findVaultPart<app::TabGroups>(tabs.lifetime()));
}
WorkgroupService *WorkgroupService::of(app::OpenVault &vault)
{
    return qobject_cast<WorkgroupService *>(app::findVaultPart<app::TabGroups>(vault));
}

app::SessionTabs &WorkgroupService::tabs() const { return _controller; }
app::TabLayouts &WorkgroupService::layouts() const { return _controller; }
app::OpenVault &WorkgroupService::vault() const { return _controller; }
app::LockState &WorkgroupService::lock() const { return _controller; }
vault::AppData &WorkgroupService::data() const { return _controller.data(); }
const QString &WorkgroupService::language() const { return _controller.language(); }
app::ExtraWindows *WorkgroupService::windows() const { return _controller.windows(); }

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
    workgroup->setLabel(std::move(label));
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
    if (!windows()) {
        Open together = co_await openHosts(std::move(kept));
        co_return together;
    }
    QPointer<WorkgroupService> self(this);
    Open workgroup = create();
    const std::vector<vault::SavedFrame> frames = co_await windows()->tiledFrames(int(kept.size()));
    if (!self) co_return Open{};
    for (size_t i = 0; i < kept.size(); ++i) {
        auto pane = _controller.openPane(kept[i]);
        if (!pane) continue;
        app::TerminalPane *leaf = pane.get();
        auto tab = makeTab(*workgroup, app::PaneTree::leaf(leaf), {pane}, kept[i]->title());
        if (app::ExtraWindows *extra = windows(); extra && i < frames.size()) {
            std::vector<std::shared_ptr<app::TerminalTab>> alone{tab};
            co_await extra->openInWindow(std::move(alone), frames[i]);
            if (!self) co_return Open{};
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
        if (app::ExtraWindows *extra = windows(); window.frame && extra) {
            QPointer<WorkgroupService> self(this);
            co_await extra->openInWindow(made, *window.frame);
            if (!self) co_return Open{};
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
    if (!windows()) co_return out;
    QPointer<WorkgroupService> self(this);
    for (const auto &windowTabs : windows()->tabsByWindow()) {
        vault::SavedWindow saved;
        const app::TerminalTab *held = nullptr;
        for (const auto &tab : windowTabs)
            if (workgroup->holds(tab.get()))
                if (auto savedTab = savedTabOf(*tab)) {
                    saved.tabs.push_back(std::move(*savedTab));
                    held = tab.get();
                }
        if (saved.tabs.empty()) continue;
        // The window is asked for by a tab of it: one that closed meanwhile gives no frame.
        std::optional<vault::SavedFrame> frame = co_await windows()->savedFrameOfWindowWith(held);
        if (!self || !windows()) co_return out;
        saved.frame = std::move(frame);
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
    workgroup->setLabel(label);
    workgroup->touched = false;
    workgroup->baseline = windowsJson(windows);
    if (app::ExtraWindows *extra = this->windows()) extra->retitle();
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
