// The menu of a session tab: what can be done with the tab and its focused pane.
#include "app/connections/tools/CommandRecording.h"
#include "app/kit/T.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/views/HistoryImportDialog.h"
#include "app/shell/Commands.h"
#include "app/shell/MenuBarTexts.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/SessionTab.h"
#include "app/workspace/TabClosing.h"
#include "app/workspace/TabMenuHooks.h"
#include "app/workspace/TabTexts.h"
#include "data/vault/AppData.h"
#include "terminal/session/TerminalSession.h"

namespace workspace {

namespace {

using Command = shell::CommandId;

constexpr char32_t paletteGlyph = 0xe40a; // Material Icons "palette"

// A pane for a host beside the tab's focused pane (below it after a split downward).
void addServerPane(const TabServices &c, const std::shared_ptr<app::TerminalTab> &tab,
                   const std::shared_ptr<vault::Host> &host)
{
    if (!tab || tab->panes.empty() || int(tab->panes.size()) >= app::TabLayouts::maxPanes) return;
    std::shared_ptr<app::TerminalPane> pane = c.get<app::Openers>().openPane(host);
    if (!pane) return;
    tab->splitFrom = &tab->pane();
    tab->panes.push_back(pane);
    tab->focus = int(tab->panes.size()) - 1;
    tab->zoomed = false;
    c.get<app::TabLayouts>().refreshBroadcast(tab->scope());
    c.get<app::SessionTabs>().refresh();
    c.get<app::Openers>().requestFocus(pane.get());
}

} // namespace

namespace {
kit::ExtensionPoint<TabMenuSharing> tabMenuSharingPoint("workspace::tabMenuSharing");
kit::ExtensionPoint<TabMenuWorkgroups> tabMenuWorkgroupsPoint("workspace::tabMenuWorkgroups");
} // namespace

kit::ExtensionPoint<TabMenuSharing> &tabMenuSharing() { return tabMenuSharingPoint; }
kit::ExtensionPoint<TabMenuWorkgroups> &tabMenuWorkgroups() { return tabMenuWorkgroupsPoint; }

DeskMenuItem commandMenuItem(shell::CommandId id, const shell::CommandState &state, shell::CommandServices services,
                             QWidget *where, const std::shared_ptr<app::TerminalTab> &tab, const QString &key)
{
    const shell::CommandItem shown = shell::commandItem(id, state);
    app::Guarded<app::SessionTabs> guard(services.get<app::SessionTabs>());
    QPointer<QWidget> over(where);
    const bool onTab = tab != nullptr;
    std::weak_ptr<app::TerminalTab> weak = tab;
    return DeskMenuItem{shown.label,
                        [services, guard, over, onTab, weak, id] {
                            if (!guard) return;
                            // The menu's tab may have closed while the menu was open.
                            const auto held = weak.lock();
                            if (onTab && (!held || held->panes.empty())) return;
                            shell::runCommand(id, services, over.data(), held.get());
                        },
                        shown.icon,
                        shown.chord,
                        shown.checked,
                        shown.enabled,
                        false,
                        key};
}

void joinTabCommands()
{
    static const bool joined = [] {
        // The tab's own session tab edits its name (the menu bar's asks for the tab in front).
        shell::addCommand({.id = Command::rename,
                           .textKey = "rename",
                           .places = shell::inMenu | shell::inPalette,
                           .enabled = [](const shell::CommandState &s) { return s.tab && !s.front; },
                           .run = [](shell::CommandScope &s) { RenameRequests::instance().request(s.state.tab); }});
        // Closing a tab asks what closing a tab asks, over the window it was asked from.
        shell::CommandEntry close = shell::command(Command::closeTab);
        close.run = [](shell::CommandScope &s) { closeTabAsking(s.where, s.tabs(), s.state.tab); };
        shell::addCommand(std::move(close));
        return true;
    }();
    (void)joined;
}

DeskEntries SessionTab::menuEntries()
{
    joinTabCommands();
    DeskEntries entries;
    std::shared_ptr<app::TerminalTab> tab = _tab.lock();
    if (!tab || tab->panes.empty()) return entries;
    const TabServices c = _services;
    const shell::CommandServices services = _services;
    app::Guarded<app::SessionTabs> guard(_tabs);
    QPointer<SessionTab> self(this);
    std::weak_ptr<app::TerminalTab> weak = tab;
    // Every action finds its tab again: it may have closed while the menu was open.
    auto withTab = [c, guard, weak](std::function<void(TabServices, app::TerminalTab &)> act) {
        return [c, guard, weak, act] {
            const auto held = weak.lock();
            if (guard && held && !held->panes.empty()) act(c, *held);
        };
    };
    // A command of the table, as the table shows it for this tab, run on this tab (not the one in
    // front) over this session tab.
    const shell::CommandState state = shell::commandState(services, tab.get());
    auto command = [this, services, &state, &tab](Command id, const QString &key) {
        return commandMenuItem(id, state, services, this, tab, key);
    };
    const TabTexts texts(_tabs.language());
    app::TerminalPane &pane = tab->pane();
    terminal::TerminalSession &session = pane.session();
    const bool ssh = tab->host && tab->host->isSsh();
    const auto &tabs = _tabs.tabs();
    const int at = int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
    TabMenuWorkgroups *workgroups = tabMenuWorkgroups().get();

    bool shared = false;
    if (auto *sharing = tabMenuSharing().get()) {
        DeskEntries share = sharing->shareLines(this, c, *tab);
        shared = !share.empty();
        if (shared) {
            for (auto &e : share) entries.push_back(std::move(e));
            entries.push_back(DeskMenuDivider{});
        }
    }
    entries.push_back(command(Command::reconnect, QStringLiteral("tab-menu-reconnect")));
    if (state.keepLine)
        entries.push_back(command(
            Command::keep, state.keepLine->second ? QStringLiteral("tab-menu-keep") : QStringLiteral("tab-menu-kept")));
    entries.push_back(command(Command::newSessionHere, QStringLiteral("tab-menu-new-session")));
    entries.push_back(command(Command::splitSide, QStringLiteral("tab-menu-split-h")));
    entries.push_back(command(Command::splitDown, QStringLiteral("tab-menu-split-v")));
    entries.push_back(DeskMenuDivider{});
    entries.push_back(command(Command::search, QStringLiteral("tab-menu-search")));
    if (ssh) entries.push_back(command(Command::filesBeside, QStringLiteral("tab-menu-files")));
    entries.push_back(command(Command::history, QStringLiteral("tab-menu-history")));
    entries.push_back(DeskMenuItem{texts.t("appearance"),
                                   withTab([](app::SessionTabs &c, app::TerminalTab &t) {
                                       // The side panel on its appearance page.
                                       t.sidePanel = true;
                                       t.sideMounted = true;
                                       t.sidePage = 3;
                                       c.refresh();
                                   }),
                                   paletteGlyph,
                                   {},
                                   false,
                                   true,
                                   false,
                                   QStringLiteral("tab-menu-appearance")});
    entries.push_back(DeskMenuDivider{});
    if (tab->host && !shared && shell::commandEnabled(Command::share, state))
        entries.push_back(command(Command::share, QStringLiteral("tab-menu-share")));

    // "More": the session, several, record and shell groups, each under its heading. Their
    // entries show no icon but recording's and hiding's.
    auto plain = [](DeskMenuItem item) {
        item.icon.reset();
        return item;
    };
    std::vector<std::pair<QString, DeskEntries>> groups;
    {
        DeskEntries g;
        if (shell::commandJoined(Command::rename))
            g.push_back(plain(command(Command::rename, QStringLiteral("tab-menu-rename"))));
        if (tab->hasTmuxLink)
            g.push_back(DeskMenuItem{texts.t("newWindowInSession"),
                                     withTab([](app::Openers &c, app::TerminalTab &t) { c.newTmuxWindow(&t); }),
                                     std::nullopt,
                                     {},
                                     false,
                                     true,
                                     false,
                                     QStringLiteral("tab-menu-new-window")});
        if (workgroups)
            for (auto &entry : workgroups->workgroupLines(this, _tabs, *tab)) g.push_back(std::move(entry));
        groups.emplace_back(QStringLiteral("session"), std::move(g));
    }
    {
        DeskEntries g;
        if (shell::commandJoined(Command::broadcast))
            g.push_back(plain(command(Command::broadcast, QStringLiteral("tab-menu-broadcast"))));
        if (tab->panes.size() >= 2 || tab->workgroupScope)
            g.push_back(DeskMenuItem{tab->scope().on ? texts.t("stopTypingAll")
                                                     : shell::MenuBarTexts(_tabs.language()).t("typeToAll"),
                                     [c, guard, weak, self] {
                                         const auto held = weak.lock();
                                         if (!guard || !held || held->panes.empty()) return;
                                         if (auto *workgroups = tabMenuWorkgroups().get()) {
                                             workgroups->toggleTypingAll(self, *guard, *held);
                                             return;
                                         }
                                         app::TabLayouts &layouts = c;
                                         layouts.setBroadcast(held->scope(), !held->scope().on);
                                     },
                                     std::nullopt,
                                     {},
                                     false,
                                     true,
                                     false,
                                     QStringLiteral("tab-menu-typing-all")});
        if (int(tab->panes.size()) < app::TabLayouts::maxPanes) {
            DeskEntries servers;
            for (const auto &host : _vault.data().hosts) {
                if (!host || host->address.isEmpty()) continue;
                std::weak_ptr<vault::Host> wantHost = host;
                servers.push_back(DeskMenuItem{host->title(_tabs.language()),
                                               [c, guard, weak, wantHost] {
                                                   const auto h = wantHost.lock();
                                                   const auto held = weak.lock();
                                                   if (!guard || !h || !held) return;
                                                   if (auto *workgroups = tabMenuWorkgroups().get())
                                                       workgroups->addServer(*guard, *held, h);
                                                   else addServerPane(c, held, h);
                                               },
                                               std::nullopt,
                                               {},
                                               false,
                                               true,
                                               false,
                                               QStringLiteral("tab-menu-add-") + host->id});
            }
            g.push_back(DeskSubmenu{texts.t("addServer"), std::move(servers), std::nullopt,
                                    QStringLiteral("tab-menu-add-server")});
        }
        DeskEntries layouts;
        for (const auto &[id, name] :
             {std::pair{Command::twoSide, "sideBySide"}, std::pair{Command::twoStacked, "stacked"},
              std::pair{Command::grid, "grid"}, std::pair{Command::mainAndTwo, "mainAndTwo"},
              std::pair{Command::evenSizes, "even"}})
            layouts.push_back(command(id, QStringLiteral("layout-") + QLatin1String(name)));
        layouts.push_back(DeskMenuDivider{});
        layouts.push_back(DeskMenuItem{texts.t("fill"),
                                       [c, guard] {
                                           if (!guard) return;
                                           app::TabLayouts &layouts = c;
                                           layouts.fillFromOpenTabs = !layouts.fillFromOpenTabs;
                                           guard->refresh();
                                       },
                                       std::nullopt,
                                       {},
                                       _layouts.fillFromOpenTabs,
                                       true,
                                       false,
                                       QStringLiteral("layout-fill")});
        g.push_back(
            DeskSubmenu{texts.t("layout"), std::move(layouts), std::nullopt, QStringLiteral("tab-menu-layout")});
        groups.emplace_back(QStringLiteral("several"), std::move(g));
    }
    {
        DeskEntries g;
        if (shell::commandJoined(Command::recording))
            g.push_back(command(Command::recording, QStringLiteral("tab-menu-record")));
        g.push_back(command(Command::hideSensitive, QStringLiteral("tab-menu-hide")));
        app::HideAlwaysForServer *hideAlways = app::hideAlwaysForServer().get();
        const std::optional<bool> always = hideAlways ? hideAlways->isOn(pane) : std::nullopt;
        if (always)
            g.push_back(DeskMenuItem{texts.t("hideAlways"),
                                     withTab([on = !*always](app::SessionTabs &c, app::TerminalTab &t) {
                                         if (auto *hide = app::hideAlwaysForServer().get()) hide->set(t.pane(), on);
                                         c.refresh();
                                     }),
                                     std::nullopt,
                                     {},
                                     *always,
                                     true,
                                     false,
                                     QStringLiteral("tab-menu-hide-always")});
        groups.emplace_back(QStringLiteral("record"), std::move(g));
    }
    {
        DeskEntries g;
        if (session.started() && session.hasShellIntegration()) {
            g.push_back(plain(command(Command::previousPrompt, QStringLiteral("tab-menu-prev-prompt"))));
            g.push_back(plain(command(Command::nextPrompt, QStringLiteral("tab-menu-next-prompt"))));
        }
        if (ssh)
            g.push_back(DeskMenuItem{
                texts.t("shellIntegration"),
                withTab([self](app::Openers &c, app::TerminalTab &t) { c.showShellIntegration(self, t.pane()); }),
                std::nullopt,
                {},
                false,
                true,
                false,
                QStringLiteral("tab-menu-shell-integration")});
        if (ssh)
            g.push_back(DeskMenuItem{texts.t("importHistory"),
                                     withTab([self](TabServices c, app::TerminalTab &t) {
                                         app::Openers &openers = c;
                                         openers.importPaneHistory(self, t.pane(), app::desktopHistoryImportLook(),
                                                                   app::commandHistoryAdder(c));
                                     }),
                                     std::nullopt,
                                     {},
                                     false,
                                     true,
                                     false,
                                     QStringLiteral("tab-menu-import-history")});
        if (ssh && app::paneConnectionDetails().filled())
            g.push_back(DeskMenuItem{texts.t("connectionDetails"),
                                     withTab([self](TabServices c, app::TerminalTab &t) {
                                         if (auto *details = app::paneConnectionDetails().get())
                                             details->show(self, c, t.pane());
                                     }),
                                     std::nullopt,
                                     {},
                                     false,
                                     true,
                                     false,
                                     QStringLiteral("tab-menu-details")});
        groups.emplace_back(QStringLiteral("shell"), std::move(g));
    }
    DeskEntries more;
    const QHash<QString, QString> headings{
        {QStringLiteral("session"), shell::MenuBarTexts(_tabs.language()).t("session")},
        {QStringLiteral("several"), texts.t("several")},
        {QStringLiteral("record"), texts.t("record")},
        {QStringLiteral("shell"), texts.t("shell")}};
    for (auto &[id, items] : groups) {
        if (items.empty()) continue;
        if (!more.empty()) more.push_back(DeskMenuDivider{});
        more.push_back(DeskMenuHeading{headings.value(id), QStringLiteral("tab-menu-group-") + id});
        for (auto &e : items) more.push_back(std::move(e));
    }
    entries.push_back(
        DeskSubmenu{texts.t("more"), std::move(more), kit::QvGlyph::advanced, QStringLiteral("tab-menu-more")});
    entries.push_back(DeskMenuDivider{});

    if (shell::WindowManager::of(_tabs))
        entries.push_back(command(Command::moveToNew, QStringLiteral("tab-menu-detach")));
    DeskMenuItem close = command(Command::closeTab, QStringLiteral("tab-menu-close"));
    close.danger = true;
    entries.push_back(std::move(close));
    std::vector<std::weak_ptr<app::TerminalTab>> others, right;
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i] == tab) continue;
        others.push_back(tabs[i]);
        if (int(i) > at) right.push_back(tabs[i]);
    }
    auto closeAll = [guard, self](std::vector<std::weak_ptr<app::TerminalTab>> list) {
        return [guard, self, list] {
            if (!guard) return;
            std::vector<app::TerminalTab *> closing;
            for (const auto &w : list)
                if (auto t = w.lock()) closing.push_back(t.get());
            closeTabsAsking(self, *guard, closing);
        };
    };
    entries.push_back(DeskMenuItem{texts.t("closeOthers"),
                                   closeAll(others),
                                   std::nullopt,
                                   {},
                                   false,
                                   tabs.size() >= 2,
                                   false,
                                   QStringLiteral("tab-menu-close-others")});
    entries.push_back(DeskMenuItem{texts.t("closeRight"),
                                   closeAll(right),
                                   std::nullopt,
                                   {},
                                   false,
                                   at >= 0 && at < int(tabs.size()) - 1,
                                   false,
                                   QStringLiteral("tab-menu-close-right")});
    return entries;
}

} // namespace workspace
