// The menu of a session tab: what can be done with the tab and its focused pane.
#include "app/connections/tools/CommandRecording.h"
#include "app/kit/T.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/alerts/AlertTexts.h"
#include "app/sessions/tmux/KeptText.h"
#include "app/sessions/views/HistoryImportDialog.h"
#include "app/shell/Commands.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/SessionTab.h"
#include "app/workspace/TabClosing.h"
#include "app/workspace/TabMenuHooks.h"
#include "app/workspace/TabTexts.h"
#include "data/vault/AppData.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"

namespace workspace {

namespace {

using Command = shell::CommandId;
using shell::chordText;

constexpr char32_t refreshGlyph = 0xe5d5;   // Material Icons "refresh"
constexpr char32_t anchorGlyph = 0xf1cd;    // "anchor"
constexpr char32_t addGlyph = 0xe145;       // "add"
constexpr char32_t paletteGlyph = 0xe40a;   // "palette"
constexpr char32_t openInNewGlyph = 0xe89e; // "open_in_new"
constexpr char32_t closeGlyph = 0xe5cd;     // "close"
constexpr char32_t verticalSplitGlyph = 0xe949;
constexpr char32_t horizontalSplitGlyph = 0xe947;
constexpr char32_t gridGlyph = 0xe9b0;       // "grid_view"
constexpr char32_t quiltGlyph = 0xe8f1;      // "view_quilt"
constexpr char32_t dragHandleGlyph = 0xe25d; // "drag_handle"
constexpr char32_t eyeSlashGlyph = 0xe8f5;   // "visibility_off"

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

TabMenuHooks &tabMenuHooks()
{
    static TabMenuHooks hooks;
    return hooks;
}

DeskEntries SessionTab::menuEntries()
{
    DeskEntries entries;
    std::shared_ptr<app::TerminalTab> tab = _tab.lock();
    if (!tab || tab->panes.empty()) return entries;
    const TabServices c = _services;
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
    const TabTexts texts(_tabs.language());
    app::TerminalPane &pane = tab->pane();
    terminal::TerminalSession &session = pane.session();
    const bool ssh = tab->host && tab->host->isSsh();
    const auto &tabs = _tabs.tabs();
    const int at = int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
    const TabMenuHooks &hooks = tabMenuHooks();

    if (hooks.shareLines) {
        DeskEntries share = hooks.shareLines(this, c, *tab);
        if (!share.empty()) {
            for (auto &e : share) entries.push_back(std::move(e));
            entries.push_back(DeskMenuDivider{});
        }
    }
    entries.push_back(DeskMenuItem{texts.t("reconnect"),
                                   withTab([](app::Openers &c, app::TerminalTab &t) { c.reconnect(&t, &t.pane()); }),
                                   refreshGlyph,
                                   {},
                                   false,
                                   true,
                                   false,
                                   QStringLiteral("tab-menu-reconnect")});
    const app::KeepChoice keep = _openers.keepChoice(tab.get());
    if (const auto line = app::kept::keepMenuLine(app::AlertTexts(_tabs.language()), keep)) {
        entries.push_back(
            DeskMenuItem{line->first,
                         withTab([](app::Openers &c, app::TerminalTab &t) { c.keepSessionAsking(&t); }),
                         anchorGlyph,
                         {},
                         false,
                         line->second,
                         false,
                         line->second ? QStringLiteral("tab-menu-keep") : QStringLiteral("tab-menu-kept")});
    }
    entries.push_back(DeskMenuItem{tab->host ? texts.t("newSessionHere") : texts.t("newLocal"),
                                   withTab([](app::Openers &c, app::TerminalTab &t) {
                                       if (t.host) c.connect(t.host);
                                       else c.openLocal();
                                   }),
                                   addGlyph,
                                   {},
                                   false,
                                   true,
                                   false,
                                   QStringLiteral("tab-menu-new-session")});
    entries.push_back(DeskMenuItem{
        texts.t("splitSide"), withTab([](app::TabLayouts &c, app::TerminalTab &t) { c.split(&t, false); }),
        std::nullopt, chordText(Command::splitSide), false, true, false, QStringLiteral("tab-menu-split-h")});
    entries.push_back(DeskMenuItem{
        texts.t("splitDown"), withTab([](app::TabLayouts &c, app::TerminalTab &t) { c.split(&t, true); }), std::nullopt,
        chordText(Command::splitDown), false, true, false, QStringLiteral("tab-menu-split-v")});
    entries.push_back(DeskMenuDivider{});
    entries.push_back(DeskMenuItem{texts.t("search"), withTab([](app::SessionTabs &c, app::TerminalTab &t) {
                                       t.findOpen = true;
                                       c.refresh();
                                   }),
                                   kit::QvGlyph::search, chordText(Command::find), false, true, false,
                                   QStringLiteral("tab-menu-search")});
    if (ssh) {
        const auto filesBeside = shell::commandHooks().filesBeside;
        entries.push_back(DeskMenuItem{l10n::PT(_tabs.language()).filesOfServer(),
                                       withTab([filesBeside](TabServices, app::TerminalTab &t) {
                                           if (filesBeside) filesBeside(&t);
                                       }),
                                       kit::QvGlyph::files,
                                       {},
                                       false,
                                       bool(filesBeside),
                                       false,
                                       QStringLiteral("tab-menu-files")});
    }
    const auto historyPicker = shell::commandHooks().historyPicker;
    entries.push_back(DeskMenuItem{texts.t("commandHistory"),
                                   withTab([self, historyPicker](TabServices, app::TerminalTab &t) {
                                       if (historyPicker) historyPicker(self ? self.data() : nullptr, &t);
                                   }),
                                   kit::QvGlyph::history, chordText(Command::history), false, bool(historyPicker),
                                   false, QStringLiteral("tab-menu-history")});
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
    if (hooks.shareSession && tab->host && !(hooks.shareLines && !hooks.shareLines(this, c, *tab).empty()))
        entries.push_back(DeskMenuItem{hooks.shareSessionLabel,
                                       withTab([self, share = hooks.shareSession](TabServices c, app::TerminalTab &t) {
                                           share(self, c, t.pane());
                                       }),
                                       kit::QvGlyph::share,
                                       {},
                                       false,
                                       true,
                                       false,
                                       QStringLiteral("tab-menu-share")});

    // "More": the session, several, record and shell groups, each under its heading.
    std::vector<std::pair<QString, DeskEntries>> groups;
    {
        DeskEntries g;
        g.push_back(DeskMenuItem{texts.t("rename"),
                                 [self] {
                                     if (self) self->startEditing();
                                 },
                                 std::nullopt,
                                 {},
                                 false,
                                 true,
                                 false,
                                 QStringLiteral("tab-menu-rename")});
        if (tab->hasTmuxLink)
            g.push_back(DeskMenuItem{texts.t("newWindowInSession"),
                                     withTab([](app::Openers &c, app::TerminalTab &t) { c.newTmuxWindow(&t); }),
                                     std::nullopt,
                                     {},
                                     false,
                                     true,
                                     false,
                                     QStringLiteral("tab-menu-new-window")});
        if (hooks.workgroupLines)
            for (auto &entry : hooks.workgroupLines(this, _tabs, *tab)) g.push_back(std::move(entry));
        groups.emplace_back(QStringLiteral("session"), std::move(g));
    }
    {
        DeskEntries g;
        const auto broadcast = shell::commandHooks().broadcast;
        g.push_back(DeskMenuItem{texts.t("sendToSeveral"),
                                 [self, broadcast] {
                                     if (broadcast) broadcast(self);
                                 },
                                 std::nullopt,
                                 {},
                                 false,
                                 bool(broadcast),
                                 false,
                                 QStringLiteral("tab-menu-broadcast")});
        if (tab->panes.size() >= 2 || tab->workgroupScope)
            g.push_back(DeskMenuItem{tab->scope().on ? texts.t("stopTypingAll") : texts.t("typeToAll"),
                                     [c, guard, weak, self] {
                                         const auto held = weak.lock();
                                         if (!guard || !held || held->panes.empty()) return;
                                         if (tabMenuHooks().toggleTypingAll) {
                                             tabMenuHooks().toggleTypingAll(self, *guard, *held);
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
                                                   if (tabMenuHooks().addServer)
                                                       tabMenuHooks().addServer(*guard, *held, h);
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
        const struct {
            const char *text;
            char32_t icon;
            vault::LayoutPreset preset;
            int panes;
            const char *name;
        } presets[] = {
            {"twoSide", verticalSplitGlyph, vault::LayoutPreset::sideBySide, 2, "sideBySide"},
            {"twoStacked", horizontalSplitGlyph, vault::LayoutPreset::stacked, 2, "stacked"},
            {"grid", gridGlyph, vault::LayoutPreset::grid, 4, "grid"},
            {"mainAndTwo", quiltGlyph, vault::LayoutPreset::mainAndTwo, 3, "mainAndTwo"},
        };
        int position = 0;
        for (const auto &p : presets) {
            ++position;
            const vault::LayoutPreset preset = p.preset;
            layouts.push_back(DeskMenuItem{
                texts.t(p.text),
                withTab([preset](app::TabLayouts &c, app::TerminalTab &t) { c.applyLayout(&t, preset); }), p.icon,
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(Qt::Key_0 + position)).toString(QKeySequence::NativeText),
                false, p.panes >= int(tab->panes.size()), false, QStringLiteral("layout-") + QLatin1String(p.name)});
        }
        layouts.push_back(DeskMenuItem{texts.t("even"),
                                       withTab([](app::TabLayouts &c, app::TerminalTab &t) { c.evenLayout(&t); }),
                                       dragHandleGlyph, chordText(Command::evenSizes), false, tab->panes.size() >= 2,
                                       false, QStringLiteral("layout-even")});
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
        if (hooks.recording)
            g.push_back(DeskMenuItem{session.recording() ? texts.t("stopRecording") : texts.t("startRecording"),
                                     withTab([rec = hooks.recording](TabServices c, app::TerminalTab &t) {
                                         rec(c, t.pane(), !t.pane().session().recording());
                                     }),
                                     kit::QvGlyph::recordings,
                                     {},
                                     false,
                                     true,
                                     false,
                                     QStringLiteral("tab-menu-record")});
        g.push_back(DeskMenuItem{texts.t("hide"),
                                 withTab([](app::SessionTabs &c, app::TerminalTab &t) {
                                     terminal::TerminalSession &s = t.pane().session();
                                     s.setHideSensitive(!s.hideSensitive());
                                     c.refresh();
                                 }),
                                 eyeSlashGlyph,
                                 {},
                                 session.hideSensitive(),
                                 true,
                                 false,
                                 QStringLiteral("tab-menu-hide")});
        const std::optional<bool> always = hooks.hideAlways ? hooks.hideAlways(pane) : std::nullopt;
        if (always && hooks.setHideAlways)
            g.push_back(DeskMenuItem{
                texts.t("hideAlways"),
                withTab([set = hooks.setHideAlways, on = !*always](app::SessionTabs &c, app::TerminalTab &t) {
                    set(t.pane(), on);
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
            g.push_back(DeskMenuItem{
                texts.t("prevCommand"),
                withTab([](TabServices, app::TerminalTab &t) { t.pane().session().jumpToPrompt(false); }), std::nullopt,
                QStringLiteral("Ctrl+Shift+Up"), false, true, false, QStringLiteral("tab-menu-prev-prompt")});
            g.push_back(DeskMenuItem{
                texts.t("nextCommand"),
                withTab([](TabServices, app::TerminalTab &t) { t.pane().session().jumpToPrompt(true); }), std::nullopt,
                QStringLiteral("Ctrl+Shift+Down"), false, true, false, QStringLiteral("tab-menu-next-prompt")});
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
        if (ssh && hooks.connectionDetails)
            g.push_back(DeskMenuItem{texts.t("connectionDetails"),
                                     withTab([self](TabServices c, app::TerminalTab &t) {
                                         if (tabMenuHooks().connectionDetails)
                                             tabMenuHooks().connectionDetails(self, c, t.pane());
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
    const QHash<QString, QString> headings{{QStringLiteral("session"), texts.t("session")},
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
        entries.push_back(DeskMenuItem{texts.t("moveToNew"),
                                       withTab([](app::SessionTabs &c, app::TerminalTab &t) {
                                           if (auto *windows = shell::WindowManager::of(c)) windows->detachTab(&t);
                                       }),
                                       openInNewGlyph,
                                       {},
                                       false,
                                       true,
                                       false,
                                       QStringLiteral("tab-menu-detach")});
    entries.push_back(
        DeskMenuItem{texts.t("closeSession"),
                     withTab([self](app::SessionTabs &c, app::TerminalTab &t) { closeTabAsking(self, c, &t); }),
                     closeGlyph, chordText(Command::closeTab), false, true, true, QStringLiteral("tab-menu-close")});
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
