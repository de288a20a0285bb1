#include "app/sessions/TabRestore.h"

#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/SessionClock.h"
#include "app/sessions/service/TmuxService.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/ModelStore.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "terminal/session/TerminalSession.h"

#include <nlohmann/json.hpp>

namespace app {

using vault::Json;
using vault::SavedTab;
using vault::SavedWindow;
using namespace vault::split_tree;

TabRestore::TabRestore(AppController &controller, appdata::DevicePrefs &prefs, QObject *parent)
    : QObject(parent), _controller(&controller), _prefs(prefs)
{
    // Kept sessions come back through the controller's tmux service, once per name.
    QPointer<AppController> c(&controller);
    keptAttached = [c](const QString &hostId, const QString &name) {
        const auto host = c ? c->data().host(hostId) : nullptr;
        return !host || c->tmux().attachedTo(*host, name) != nullptr;
    };
    openKept = [c](const QString &hostId, const QString &name) {
        if (const auto host = c ? c->data().host(hostId) : nullptr) c->tmux().open(host, name);
    };
}

TabRestore::~TabRestore()
{
    if (_timer && _controller) _controller->clock().cancel(_timer);
}

void TabRestore::watch()
{
    if (_watching || !_controller) return;
    _watching = true;
    connect(_controller, &AppController::changed, this, &TabRestore::changedSoon);
    connect(&_prefs, &appdata::DevicePrefs::changed, this, &TabRestore::changedSoon);
}

void TabRestore::changedSoon()
{
    if (!_controller) return;
    if (!_prefs.restoreTabs) {
        if (_prefs.lastTabs) _prefs.change([](appdata::DevicePrefs &p) { p.lastTabs.reset(); });
        return;
    }
    if (_timer) _controller->clock().cancel(_timer);
    QPointer<TabRestore> self(this);
    _timer = _controller->clock().start(saveDelayMs, [self] {
        if (!self) return;
        self->_timer = 0;
        self->saveNow();
    });
}

void TabRestore::saveNow()
{
    if (!_prefs.restoreTabs) return;
    const std::optional<Json> shot = snapshot();
    const QString text = QString::fromStdString(shot ? shot->dump() : std::string("null"));
    if (text == _lastWritten) return;
    _lastWritten = text;
    _prefs.change([&](appdata::DevicePrefs &p) {
        if (shot) p.lastTabs = std::make_shared<const nlohmann::ordered_json>(*shot);
        else p.lastTabs.reset();
    });
}

std::optional<Json> TabRestore::snapshot() const
{
    if (!_controller) return std::nullopt;
    SavedWindow main;
    QSet<QString> keptSaved;
    // Hosts made in this run are stored under a new id, which is the one they load with next
    // launch; the snapshot names them by it.
    const vault::ModelStore *store = _controller->data().store();
    const auto idOf = [this, store](const QString &id) {
        if (storedIdOf) return storedIdOf(id);
        if (store)
            if (auto stored = store->storedIdOf(id)) return *stored;
        return id;
    };
    for (const auto &tab : _controller->tabs()) {
        if (tab->panes.empty()) continue;
        SavedTab saved;
        if (tab->hasTmuxLink) {
            if (!tab->keptSession || !tab->pane().host()) continue;
            const QString link = tab->pane().host()->id + QLatin1Char('\n') + *tab->keptSession;
            if (keptSaved.contains(link)) continue;
            keptSaved.insert(link);
            saved.layout = vault::SplitTree<QString>::leaf(idOf(tab->pane().host()->id));
            saved.kept = tab->keptSession;
        } else {
            saved.layout = map(tab->layout(),
                               [&](TerminalPane *pane) { return pane->host() ? idOf(pane->host()->id) : local; });
            saved.focus = tab->zoomed && tab->panes.size() >= 2;
        }
        main.tabs.push_back(std::move(saved));
    }
    if (main.tabs.empty()) return std::nullopt;
    Json out = Json::object();
    Json windows = Json::array();
    windows.push_back(main.toJson([](const QString &id) { return std::optional<QString>(id); }));
    out["windows"] = windows;
    if (_controller->active() >= 0) out["active"] = _controller->active();
    return out;
}

std::vector<SavedWindow> TabRestore::saved() const
{
    std::vector<SavedWindow> out;
    if (!_controller || !_prefs.lastTabs) return out;
    const auto &stored = *_prefs.lastTabs;
    const auto windows = stored.find("windows");
    if (windows == stored.end() || !windows->is_array()) return out;
    for (const auto &element : *windows) {
        std::optional<SavedWindow> window = SavedWindow::fromJson(Json::parse(element.dump()));
        if (!window) continue;
        SavedWindow kept;
        kept.frame = window->frame;
        for (SavedTab &tab : window->tabs) {
            std::optional<vault::SplitTree<QString>> tree = tab.layout;
            const std::vector<QString> leaves = tab.layout.leaves();
            for (const QString &id : QSet<QString>(leaves.begin(), leaves.end()))
                if (id != local && !_controller->data().host(id) && tree) tree = removeLeaf(*tree, id);
            if (!tree) continue;
            tab.layout = std::move(*tree);
            kept.tabs.push_back(std::move(tab));
        }
        if (!kept.tabs.empty()) out.push_back(std::move(kept));
    }
    return out;
}

QStringList TabRestore::names(const std::vector<SavedWindow> &windows) const
{
    // A local shell's pane is named after this computer, as the other places that show it.
    static constexpr l10n::TextRow rows[] = {l10n::rowOf("thisComputer", l10n::shared::thisComputer)};
    static const l10n::TextTable texts(rows);
    const QString thisComputer = texts.text(_controller->language(), QStringLiteral("thisComputer"));
    QStringList out;
    for (const SavedWindow &window : windows)
        for (const SavedTab &tab : window.tabs) {
            QStringList titles;
            for (const QString &id : tab.layout.leaves()) {
                if (id == local) titles << thisComputer;
                else if (auto host = _controller->data().host(id)) titles << host->title();
            }
            out << titles.join(QStringLiteral(", "));
        }
    return out;
}

int TabRestore::reopen(const std::vector<SavedWindow> &windows)
{
    if (!_controller) return 0;
    AppController &c = *_controller;
    int opened = 0;
    for (const SavedWindow &window : windows) {
        // Without detached windows every saved window reopens in the main window.
        for (const SavedTab &saved : window.tabs) {
            if (saved.kept) {
                const QString hostId = saved.layout.leaves().front();
                if (!c.data().host(hostId) || !openKept) continue;
                if (keptAttached && keptAttached(hostId, *saved.kept)) continue;
                openKept(hostId, *saved.kept);
                ++opened;
                continue;
            }
            std::vector<std::shared_ptr<TerminalPane>> panes;
            const PaneTree layout = map(saved.layout, [&](const QString &id) {
                if (id == local) panes.push_back(c.openLocalPane());
                else if (auto host = c.data().host(id)) panes.push_back(c.openPane(host));
                else panes.push_back(c.openLocalPane()); // gone since saved() was read
                return panes.back().get();
            });
            auto tab = std::make_shared<TerminalTab>(panes, panes.front()->session().name(),
                                                     panes.size() == 1 ? panes.front()->host() : nullptr);
            tab->setLayout(layout);
            tab->zoomed = saved.focus;
            c.addTab(tab, std::nullopt, false);
            ++opened;
        }
    }
    if (!c.tabs().empty()) {
        int active = 0;
        if (_prefs.lastTabs) {
            const auto stored = _prefs.lastTabs->find("active");
            if (stored != _prefs.lastTabs->end() && stored->is_number_integer() && stored->get<int>() >= 0 &&
                stored->get<int>() < int(c.tabs().size()))
                active = stored->get<int>();
        }
        c.showTab(active);
    }
    return opened;
}

QCoro::Task<void> TabRestore::atLaunch()
{
    if (!_controller || !_prefs.restoreTabs) co_return;
    const std::vector<SavedWindow> windows = saved();
    if (windows.empty()) co_return;
    const std::shared_ptr<ConnectAsker> asker = _controller->asker();
    if (!asker || !asker->canAsk()) co_return;
    const QStringList shown = names(windows);
    const bool yes = co_await asker->askRestoreTabs(shown);
    if (yes && _controller) reopen(saved());
}

} // namespace app
