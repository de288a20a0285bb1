// Tabs and pages of the main window, split layouts, broadcast typing and tiles.
#include "app/sessions/AppController.h"

#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/TmuxTabs.h"
#include "core_api/wire/records/ProtectRecords.h"
#include "data/agents/DT.h"
#include "data/diagnostics/CrashReports.h"
#include "data/vault/AppData.h"
#include "terminal/GuardTexts.h"
#include "terminal/InputGuard.h"
#include "terminal/session/TerminalSession.h"

#include <QDebug>

#include <algorithm>

namespace app {

using namespace vault::split_tree;

std::vector<std::shared_ptr<TerminalTab>> AppController::allTabs() const
{
    if (!_windows) return _tabs;
    std::vector<std::shared_ptr<TerminalTab>> all = _tabs;
    for (auto &tab : _windows->windowTabs()) all.push_back(std::move(tab));
    return all;
}

TerminalTab *AppController::frontTab() const
{
    if (_windows)
        if (TerminalTab *tab = _windows->tabInFront()) return tab;
    return currentTab();
}

TerminalTab *AppController::currentTab() const
{
    return _active >= 0 && _active < int(_tabs.size()) ? _tabs[size_t(_active)].get() : nullptr;
}

void AppController::followFronts()
{
    const std::vector<std::shared_ptr<TerminalTab>> all = allTabs();
    auto held = [&all](const TerminalTab *tab) -> std::shared_ptr<TerminalTab> {
        for (const auto &t : all)
            if (t.get() == tab) return t;
        return nullptr;
    };
    std::vector<std::shared_ptr<TerminalTab>> now;
    std::shared_ptr<TerminalTab> main = held(currentTab());
    if (!main) main = held(_mainFront.lock().get());
    if (main) now.push_back(main);
    if (_windows)
        for (TerminalTab *tab : _windows->currentTabs())
            if (auto front = held(tab)) now.push_back(std::move(front));
    for (const auto &weak : _fronts) {
        const std::shared_ptr<TerminalTab> was = weak.lock();
        if (!was || std::find(now.begin(), now.end(), was) != now.end()) continue;
        was->sidePage = 5;
        was->sideFolder.reset();
        was->sideMounted = false;
        ++was->sideRound;
    }
    _mainFront = main;
    _fronts.assign(now.begin(), now.end());
}

TerminalTab *AppController::tabOf(const TerminalPane *pane) const
{
    for (const auto &tab : allTabs())
        if (tab->holds(pane)) return tab.get();
    return nullptr;
}

namespace {
int indexIn(const std::vector<std::shared_ptr<TerminalTab>> &tabs, const TerminalTab *tab)
{
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].get() == tab) return int(i);
    return -1;
}
} // namespace

void AppController::addTab(std::shared_ptr<TerminalTab> tab, std::optional<int> at, bool show)
{
    nameApart(*tab);
    TerminalTab *shown = currentTab();
    const int position = at ? std::clamp(*at, 0, int(_tabs.size())) : int(_tabs.size());
    _tabs.insert(_tabs.begin() + position, std::move(tab));
    if (show) {
        showTab(position);
        return;
    }
    if (shown) _active = indexIn(_tabs, shown);
    notify(Aspect::tabs);
}

void AppController::nameApart(TerminalTab &tab) const
{
    if (tab.namedByUser || !tab.host) return;
    QSet<QString> others;
    for (const auto &other : allTabs())
        if (other.get() != &tab) others.insert(other->name);
    if (!others.contains(tab.name)) return;
    const QString title = tab.host->title();
    for (int n = 2;; ++n) {
        const QString candidate = title + QLatin1Char(' ') + QString::number(n);
        if (!others.contains(candidate)) {
            tab.openedAs(candidate);
            return;
        }
    }
}

void AppController::showTab(int index)
{
    _data.discardBlankEntries();
    _active = index;
    notify(Aspect::tabs);
    if (TerminalTab *tab = currentTab(); tab && !tab->panes.empty()) Q_EMIT focusRequested(&tab->pane());
}

namespace {

// The section's name in the crash reports' trail.
QString sectionName(VaultSection section)
{
    switch (section) {
    case VaultSection::hosts:
        return QStringLiteral("hosts");
    case VaultSection::keychain:
        return QStringLiteral("keychain");
    case VaultSection::portForwarding:
        return QStringLiteral("portforwarding");
    case VaultSection::snippets:
        return QStringLiteral("snippets");
    case VaultSection::knownHosts:
        return QStringLiteral("knownhosts");
    case VaultSection::logs:
        return QStringLiteral("logs");
    case VaultSection::team:
        return QStringLiteral("team");
    case VaultSection::workgroups:
        return QStringLiteral("workgroups");
    case VaultSection::recordings:
        return QStringLiteral("recordings");
    case VaultSection::trash:
        return QStringLiteral("trash");
    case VaultSection::recent:
        break;
    }
    return QStringLiteral("recent");
}

} // namespace

void AppController::showVault(std::optional<VaultSection> section)
{
    _data.discardBlankEntries();
    _tiled = _tileWriting = false;
    _active = pageVault;
    if (section) _section = *section;
    product::CrashReports::shared().step(QStringLiteral("vault"), sectionName(_section));
    notify(Aspect::tabs);
}

void AppController::toggleRail()
{
    _railHidden = !_railHidden;
    notify(Aspect::tabs);
}

void AppController::showSftp()
{
    _data.discardBlankEntries();
    _tiled = _tileWriting = false;
    _active = pageFiles;
    notify(Aspect::tabs);
}

void AppController::setFilesRequest(std::optional<FilesRequest> request)
{
    _filesRequest = std::move(request);
    Q_EMIT _filesNotifier.changed();
}

void AppController::showFilesAt(std::shared_ptr<vault::Host> host, const QString &folder)
{
    setFilesRequest(FilesRequest{std::move(host), folder});
    showSftp();
}

void AppController::showFilesOf(std::shared_ptr<vault::Host> host)
{
    setFilesRequest(FilesRequest{std::move(host), std::nullopt});
    showSftp();
}

void AppController::showNewTab()
{
    _data.discardBlankEntries();
    _tiled = _tileWriting = false;
    _active = pageNewTab;
    ++_newTabRequests;
    notify(Aspect::tabs);
}

void AppController::showAgents()
{
    _data.discardBlankEntries();
    _tiled = _tileWriting = false;
    _active = pageAgents;
    notify(Aspect::tabs);
}

void AppController::dropFromLists(TerminalTab *tab)
{
    const int index = indexIn(_tabs, tab);
    if (index < 0) return;
    _tabs.erase(_tabs.begin() + index);
    tilesLost(tab);
    if (_tabs.empty()) _active = pageVault;
    else if (_active >= int(_tabs.size())) _active = int(_tabs.size()) - 1;
    else if (index < _active) --_active;
}

void AppController::closeTab(TerminalTab *tab)
{
    if (!tab) return;
    // Held until the end: the lists below drop their references.
    std::shared_ptr<TerminalTab> keep;
    for (const auto &t : allTabs())
        if (t.get() == tab) keep = t;
    if (!_ending && !tab->panes.empty()) {
        ClosedTab closed;
        closed.layout = map(tab->layout(),
                            [](TerminalPane *pane) { return pane->host() ? pane->host()->id : QString(); });
        closed.name = tab->namedByUser || tab->panes.size() > 1 ? tab->name : QString();
        closed.namedByUser = tab->namedByUser;
        _closedTabs.push_back(std::move(closed));
        if (_closedTabs.size() > 10) _closedTabs.erase(_closedTabs.begin());
    }
    // A tmux window is hidden, not ended; the last one detaches its session.
    _tmuxTabs->tabClosing(tab);
    const auto panes = tab->panes;
    for (const auto &pane : panes) {
        if (!pane->hasTmuxLink) cancelReconnection(*pane);
        pane->dispose();
    }
    tab->panes.clear();
    refreshBroadcast(tab->scope());
    if (tab->sharedScope == &_togetherScope) {
        tab->sharedScope = nullptr;
        if (_togetherScope.on && panesHearing(_togetherScope).size() < 2) stopTypingTogether(false);
    }
    dropFromLists(tab);
    if (_windows) _windows->tabClosed(tab);
    if (auto *groups = findVaultPart<TabGroups>(lifetime())) groups->tabClosed(*tab);
    notify(Aspect::tabs);
}

void AppController::renameTab(TerminalTab &tab, const QString &text)
{
    tab.rename(text);
    layoutTouched(&tab);
    notify(Aspect::tabs);
}

void AppController::closePane(TerminalTab *tab, TerminalPane *pane)
{
    if (!tab || !pane) return;
    const int index = tab->paneIndex(pane);
    // A tmux pane ends on the server too.
    if (index >= 0) _tmuxTabs->paneClosing(tab, pane);
    if (!pane->hasTmuxLink) cancelReconnection(*pane);
    pane->dispose();
    if (index < 0) return;
    std::shared_ptr<TerminalPane> keep = tab->panes[size_t(index)];
    tab->panes.erase(tab->panes.begin() + index);
    tab->scope().leftOut.remove(pane);
    if (tab->panes.empty()) {
        closeTab(tab);
        return;
    }
    if (tab->splitFrom == pane) tab->splitFrom = nullptr;
    tab->clampFocus();
    refreshBroadcast(tab->scope());
    layoutTouched(tab);
    notify(Aspect::tabs);
}

void AppController::reopenClosedTab()
{
    while (!_closedTabs.empty()) {
        ClosedTab entry = std::move(_closedTabs.back());
        _closedTabs.pop_back();
        std::optional<vault::SplitTree<QString>> tree = entry.layout;
        const std::vector<QString> ids = entry.layout.leaves();
        const QStringList leaves(ids.begin(), ids.end());
        for (const QString &id : QSet<QString>(leaves.begin(), leaves.end())) {
            const bool keepIt = id.isEmpty() ? leaves.size() == 1 : _data.host(id) != nullptr;
            if (!keepIt && tree) tree = removeLeaf(*tree, id);
        }
        if (!tree) continue;
        if (tree->isLeaf()) {
            if (tree->value().isEmpty()) openLocal();
            else connect(_data.host(tree->value()));
        } else {
            std::vector<std::shared_ptr<TerminalPane>> panes;
            auto layout = map(*tree, [&](const QString &id) {
                panes.push_back(openPane(_data.host(id)));
                return panes.back().get();
            });
            auto tab = std::make_shared<TerminalTab>(panes, entry.name);
            tab->setLayout(std::move(layout));
            addTab(tab);
        }
        if (entry.namedByUser)
            if (TerminalTab *front = currentTab()) renameTab(*front, entry.name);
        break;
    }
    notify(Aspect::tabs);
}

// --- layouts ---

std::shared_ptr<TerminalPane> AppController::paneLike(TerminalPane &pane)
{
    terminal::TerminalSession *session = newSession(pane.session().name(), pane.host());
    session->setHideSensitive(pane.session().hideSensitive());
    auto made = paneOf(session, pane.host());
    startPane(*made, true);
    return made;
}

void AppController::split(TerminalTab *tab, bool down)
{
    if (!tab || tab->panes.empty() || int(tab->panes.size()) >= maxPanes) return;
    // tmux splits its own pane; the new pane arrives with its next layout.
    if (tab->hasTmuxLink) {
        _tmuxTabs->split(tab, down);
        return;
    }
    tab->splitDown = down;
    tab->splitFrom = &tab->pane();
    auto pane = paneLike(tab->pane());
    tab->panes.push_back(pane);
    tab->focus = int(tab->panes.size()) - 1;
    tab->zoomed = false;
    refreshBroadcast(tab->scope());
    layoutTouched(tab);
    notify(Aspect::tabs);
    Q_EMIT focusRequested(pane.get());
}

void AppController::unsplit(TerminalTab *tab)
{
    if (!tab || tab->panes.size() < 2) return;
    // The new tabs go beside it in the main window; a tab of another window is its window's.
    if (indexIn(_tabs, tab) < 0) return;
    TerminalPane *focused = &tab->pane();
    TerminalTab *shown = currentTab();
    int at = indexIn(_tabs, tab);
    const std::vector<TerminalPane *> order = tab->layout().leaves();
    for (TerminalPane *pane : order) {
        if (pane == focused) continue;
        const int index = tab->paneIndex(pane);
        std::shared_ptr<TerminalPane> moving = tab->panes[size_t(index)];
        tab->panes.erase(tab->panes.begin() + index);
        tab->scope().leftOut.remove(pane);
        moving->viewKey += 100000;
        auto single = std::make_shared<TerminalTab>(std::vector{moving}, pane->session().name(), pane->host());
        single->workgroupScope = tab->workgroupScope;
        if (at >= 0) _tabs.insert(_tabs.begin() + (++at), single);
    }
    tab->focus = tab->paneIndex(focused);
    tab->zoomed = false;
    if (shown) _active = indexIn(_tabs, shown);
    refreshBroadcast(tab->scope());
    layoutTouched(tab);
    notify(Aspect::tabs);
}

bool AppController::mergeTab(TerminalTab *source, TerminalTab *target, TerminalPane *anchor, vault::DropZone zone)
{
    if (!source || !target || source == target || source->panes.empty() || !target->holds(anchor) ||
        zone == vault::DropZone::center || int(source->panes.size() + target->panes.size()) > maxPanes)
        return false;
    const PaneTree targetLayout = target->layout();
    const PaneTree sourceLayout = source->layout();
    const auto moved = source->panes;
    const bool leavesBroadcast = source->scope().on && &source->scope() != &target->scope();
    std::shared_ptr<TerminalTab> keep = releaseTab(source);
    source->panes.clear();
    if (auto *groups = findVaultPart<TabGroups>(lifetime())) groups->tabClosed(*source);
    for (const auto &pane : moved) {
        pane->viewKey += 100000;
        if (leavesBroadcast) pane->session().settings().broadcastProduction = false;
        target->panes.push_back(pane);
    }
    target->setLayout(insertTreeBeside(targetLayout, anchor, sourceLayout, zone));
    target->zoomed = false;
    target->focus = target->paneIndex(moved.front().get());
    refreshBroadcast(target->scope());
    layoutTouched(target);
    if (const int index = indexIn(_tabs, target); index >= 0) showTab(index);
    notify(Aspect::tabs);
    return true;
}

bool AppController::applyLayout(TerminalTab *tab, vault::LayoutPreset preset)
{
    const int need = vault::presetPanes(preset);
    if (!tab || tab->panes.empty() || int(tab->panes.size()) > need) return false;
    TerminalPane *focused = &tab->pane();
    std::vector<TerminalPane *> chosen = tab->layout().leaves();
    // Panes come from the main window's other tabs, so only for a tab of the main window.
    if (fillFromOpenTabs && indexIn(_tabs, tab) >= 0) {
        std::vector<std::shared_ptr<TerminalTab>> others;
        for (const auto &other : _tabs)
            if (other.get() != tab) others.push_back(other);
        std::vector<int> counts;
        for (const auto &other : others) counts.push_back(int(other->panes.size()));
        const std::vector<int> take = panesToFill(int(chosen.size()), need, counts);
        for (size_t i = 0; i < others.size(); ++i) {
            if (take[i] <= 0) continue;
            TerminalTab &other = *others[i];
            std::vector<TerminalPane *> moved = other.layout().leaves();
            moved.resize(size_t(take[i]));
            for (TerminalPane *pane : moved) {
                const int index = other.paneIndex(pane);
                tab->panes.push_back(other.panes[size_t(index)]);
                other.panes.erase(other.panes.begin() + index);
                other.scope().leftOut.remove(pane);
                pane->viewKey += 100000;
                chosen.push_back(pane);
            }
            if (other.panes.empty()) {
                // Taken whole: the tab leaves the bar (its sessions live on here) and its workgroup.
                releaseTab(&other);
                if (auto *groups = findVaultPart<TabGroups>(lifetime())) groups->tabClosed(other);
            } else {
                other.clampFocus();
                layoutTouched(&other);
            }
        }
    }
    while (int(chosen.size()) < need) {
        auto pane = paneLike(*focused);
        tab->panes.push_back(pane);
        chosen.push_back(pane.get());
    }
    tab->setLayout(presetLayout(preset, chosen));
    tab->zoomed = false;
    tab->focus = tab->paneIndex(focused);
    refreshBroadcast(tab->scope());
    layoutTouched(tab);
    if (const int index = indexIn(_tabs, tab); index >= 0) showTab(index);
    notify(Aspect::tabs);
    return true;
}

void AppController::evenLayout(TerminalTab *tab)
{
    if (!tab || tab->panes.empty()) return;
    tab->setLayout(evenSizes(tab->layout()));
    layoutTouched(tab);
    notify(Aspect::tabs);
}

void AppController::moveTabTo(TerminalTab *tab, TerminalTab *target)
{
    const int from = indexIn(_tabs, tab);
    const int to = indexIn(_tabs, target);
    if (from < 0 || to < 0 || from == to) return;
    TerminalTab *shown = currentTab();
    auto moving = _tabs[size_t(from)];
    _tabs.erase(_tabs.begin() + from);
    _tabs.insert(_tabs.begin() + to, moving);
    if (shown) _active = indexIn(_tabs, shown);
    notify(Aspect::tabs);
}

void AppController::moveTabToSlot(TerminalTab *tab, int slot)
{
    const int from = indexIn(_tabs, tab);
    if (from < 0) return;
    TerminalTab *shown = currentTab();
    auto moving = _tabs[size_t(from)];
    _tabs.erase(_tabs.begin() + from);
    const int to = std::clamp(from < slot ? slot - 1 : slot, 0, int(_tabs.size()));
    _tabs.insert(_tabs.begin() + to, moving);
    if (shown) _active = indexIn(_tabs, shown);
    notify(Aspect::tabs);
}

std::shared_ptr<TerminalTab> AppController::releaseTab(TerminalTab *tab)
{
    const int index = indexIn(_tabs, tab);
    if (index < 0) return nullptr;
    std::shared_ptr<TerminalTab> released = _tabs[size_t(index)];
    dropFromLists(tab);
    notify(Aspect::tabs);
    return released;
}

// --- broadcast ---

std::vector<TerminalPane *> AppController::panesHearing(const BroadcastScope &scope) const
{
    std::vector<TerminalPane *> out;
    for (const auto &tab : allTabs()) {
        if (&tab->scope() != &scope) continue;
        for (const auto &pane : tab->panes)
            if (!scope.leftOut.contains(pane.get())) out.push_back(pane.get());
    }
    return out;
}

bool AppController::isProductionPane(const TerminalPane &pane) const
{
    return pane.host() && _data.effectiveEnvironment(*pane.host()) == QStringLiteral("production");
}

void AppController::refreshBroadcast(BroadcastScope &scope)
{
    const std::vector<TerminalPane *> hearing = panesHearing(scope);
    QStringList names;
    if (scope.on)
        for (TerminalPane *pane : hearing)
            if (isProductionPane(*pane)) names.push_back(pane->session().name());
    const bool reaches = !names.isEmpty();
    for (const auto &tab : allTabs()) {
        if (&tab->scope() != &scope) continue;
        for (const auto &pane : tab->panes) {
            pane->session().settings().broadcastProduction = reaches;
            pane->session().settings().productionNames = names;
        }
    }
}

void AppController::setBroadcast(BroadcastScope &scope, bool on)
{
    scope.on = on;
    refreshBroadcast(scope);
    notify(Aspect::tabs);
}

void AppController::typeTogether(const std::vector<TerminalTab *> &tabs)
{
    stopTypingTogether(false);
    for (TerminalTab *tab : tabs) tab->sharedScope = &_togetherScope;
    setBroadcast(_togetherScope, true);
}

void AppController::stopTypingTogether(bool notifyAfter)
{
    _togetherScope.on = false;
    refreshBroadcast(_togetherScope);
    for (const auto &tab : allTabs()) {
        if (tab->sharedScope != &_togetherScope) continue;
        tab->sharedScope = nullptr;
        refreshBroadcast(tab->scope());
    }
    _togetherScope.leftOut.clear();
    if (notifyAfter) notify(Aspect::tabs);
}

void AppController::excludeFromBroadcast(TerminalTab *tab, TerminalPane *pane, bool out)
{
    if (!tab) return;
    if (out) tab->scope().leftOut.insert(pane);
    else tab->scope().leftOut.remove(pane);
    refreshBroadcast(tab->scope());
    notify(Aspect::tabs);
}

void AppController::broadcastFrom(TerminalPane *pane, const QByteArray &bytes)
{
    TerminalTab *tab = tabOf(pane);
    if (!tab) return;
    const BroadcastScope &scope = tab->scope();
    if (!scope.on || scope.leftOut.contains(pane)) return;
    for (TerminalPane *other : panesHearing(scope)) {
        if (other == pane || other->session().state() != terminal::SessionState::connected) continue;
        // A silent write: the hearing session's own typing hook does not run, so nothing spreads
        // further.
        other->session().writeSilently(bytes);
    }
}

// --- tiles ---

void AppController::setTiled(bool on)
{
    _tiled = on && _tabs.size() >= 2;
    _tileWriting = false;
    _tileLeftOut.clear();
    if (_tiled && !currentTab()) _active = 0;
    notify(Aspect::tabs);
    if (TerminalTab *tab = currentTab(); tab && !tab->panes.empty()) Q_EMIT focusRequested(&tab->pane());
}

void AppController::setTileWriting(bool on)
{
    if (on && !_tiled) setTiled(true);
    _tileWriting = on && _tiled;
    _tileLeftOut.clear();
    notify(Aspect::tabs);
}

void AppController::toggleTileLeftOut(TerminalTab *tab)
{
    if (!_tileLeftOut.remove(tab)) _tileLeftOut.insert(tab);
    notify(Aspect::tabs);
}

std::vector<TerminalPane *> AppController::tileHearing() const
{
    std::vector<TerminalPane *> out;
    for (const auto &tab : _tabs) {
        if (_tileLeftOut.contains(tab.get())) continue;
        for (const auto &pane : tab->panes) out.push_back(pane.get());
    }
    return out;
}

void AppController::writeToTiles(const QByteArray &bytes)
{
    for (TerminalPane *pane : tileHearing())
        if (pane->session().state() == terminal::SessionState::connected) pane->session().write(bytes);
}

void AppController::tilesLost(const TerminalTab *tab)
{
    _tileLeftOut.remove(tab);
    if (_tabs.size() < 2) {
        _tiled = _tileWriting = false;
        _tileLeftOut.clear();
    }
}

QCoro::Task<bool> AppController::confirmInput(QString title, QString text, QStringList lines, QString confirm)
{
    const std::shared_ptr<ConnectAsker> asker = _asker;
    if (!asker || !asker->canAsk()) co_return false;
    co_return co_await asker->askBeforeInput(std::move(title), std::move(text), std::move(lines), std::move(confirm));
}

QCoro::Task<bool> AppController::confirmProductionRun(QString script, wire::Warning warning)
{
    const terminal::GuardTexts &texts = terminal::GuardTexts::of(_language);
    const QStringList lines{agents::DT(_language).line(warning)};
    co_return co_await confirmInput(texts.runQuestion, std::move(script), lines, texts.runButton);
}

QCoro::Task<bool> AppController::confirmClipboard(QString text, wire::PasteCheck check, QString server)
{
    // The question reads in the user's language; the text is shown by its start when long.
    const agents::DT dt(_language);
    const QString count = QString::number(text.size());
    const bool cut = text.size() > terminal::InputGuard::kPasteShown;
    QStringList lines;
    lines << (server.isEmpty() ? dt.say(QStringLiteral("clip.unnamed"))
                               : dt.say(QStringLiteral("clip.from"), {{QStringLiteral("server"), server}}));
    lines << dt.say(cut ? QStringLiteral("clip.length") : QStringLiteral("clip.lengthAll"),
                    {{QStringLiteral("n"), count}});
    for (const wire::Warning &warning : check.warnings) lines << dt.line(warning);
    if (check.hidden) lines << terminal::GuardTexts::of(_language).hiddenCharacters;
    const QString title = dt.say(QStringLiteral("clip.title"));
    const QString shown = terminal::InputGuard::shownStart(text);
    const QString copy = dt.say(QStringLiteral("clip.copy"));
    co_return co_await confirmInput(title, shown, lines, copy);
}

} // namespace app
