#include "app/shell/Commands.h"

#include "app/hosts/service/HostImports.h"
#include "app/kit/Rows.h"
#include "app/kit/Toast.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/LockState.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/TerminalLook.h"
#include "app/sessions/service/AlertTexts.h"
#include "app/sessions/service/KeptText.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/MenuBarTexts.h"
#include "app/shell/WindowManager.h"
#include "app/shell/seams/ShellSeams.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/snippets/KnownHostsMerge.h"
#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPointer>
#include <QUrl>

namespace shell {

namespace {

// Quits once the open vault's quit questions agreed; the vault may be left while they wait.
QCoro::Task<void> quitAfterAsking(QWidget *context, app::SessionTabs &tabs, std::function<void()> quit)
{
    const QuitAnswer answer = co_await askBeforeQuitting(context, tabs, true);
    if (answer != QuitAnswer::agreed) co_return;
    agreeToQuit();
    quit();
}

using Id = CommandId;

constexpr char32_t materialArrowUp = 0xe5d8;
constexpr char32_t materialArrowDown = 0xe5db;
constexpr char32_t materialDownload = 0xe2c4;
constexpr char32_t materialRefresh = 0xe5d5;
constexpr char32_t materialAnchor = 0xf1cd;
constexpr char32_t materialOpenInNew = 0xe89e;
constexpr char32_t materialClose = 0xe5cd;
constexpr char32_t materialVerticalSplit = 0xe949;
constexpr char32_t materialHorizontalSplit = 0xe947;
constexpr char32_t materialGridView = 0xe9b0;
constexpr char32_t materialViewQuilt = 0xe8f1;
constexpr char32_t materialDragHandle = 0xe25d;
constexpr char32_t materialVisibilityOff = 0xe8f5;

terminal::TerminalView *terminalAround(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *view = qobject_cast<terminal::TerminalView *>(w)) return view;
    return nullptr;
}

// Undo, redo and the clipboard act on the focused widget: a terminal by its own calls, text
// fields and editors by their slots; anything else lets the intent pass.
void editFocused(Id id)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus) return;
    if (terminal::TerminalView *view = terminalAround(focus)) {
        if (id == Id::cut || id == Id::copy) view->copy();
        else if (id == Id::paste) view->pasteFromClipboard();
        else if (id == Id::selectAll) view->selectAll();
        return;
    }
    const char *slot = id == Id::undo ? "undo"
        : id == Id::redo              ? "redo"
        : id == Id::cut               ? "cut"
        : id == Id::copy              ? "copy"
        : id == Id::paste             ? "paste"
                                      : "selectAll";
    QMetaObject::invokeMethod(focus, slot);
}

// The user's known_hosts into the vault's fingerprints, told in a toast over `where`.
QCoro::Task<void> importKnownHosts(QPointer<QWidget> where, app::Guarded<app::OpenVault> held)
{
    QString message;
    try {
        const wire::KnownHostsResult result = co_await hosts::HostImports::knownHosts(std::nullopt);
        if (!held) co_return;
        message = snippets::knownHostsSummaryText(snippets::applyKnownHosts(held->data(), result), held->language());
    } catch (const std::exception &e) {
        if (!held) co_return;
        message = MenuBarTexts(held->language()).t("nothingImported") + core::shownError(e);
    }
    if (!held) co_return;
    if (where && where->isVisible()) kit::showToast(where, message);
}

void toServersPage(CommandScope &s, const QString &action)
{
    s.tabs().showVault();
    if (ServersPageActions *page = serversPageActions().get()) page->run(action);
}

QKeySequence ctrl(Qt::Key key) { return QKeySequence(Qt::CTRL | key); }
QKeySequence ctrlShift(Qt::Key key) { return QKeySequence(Qt::CTRL | Qt::SHIFT | key); }
QKeySequence ctrlAlt(Qt::Key key) { return QKeySequence(Qt::CTRL | Qt::ALT | key); }
QKeySequence ctrlAltShift(Qt::Key key) { return QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | key); }

bool hasTab(const CommandState &s) { return s.tab != nullptr; }

// The shell's own commands. Chords are the Linux ones: Ctrl+Shift where the plain Ctrl chord
// belongs to the terminal, Alt added for the second command of a pair, Ctrl where the terminal
// sends nothing of its own, and the terminal apps' conventions for tabs.
std::vector<CommandEntry> shellCommands()
{
    const auto filled = [](const kit::ExtensionPointBase &point) {
        return [&point](const CommandState &) { return point.filled(); };
    };
    const auto layout = [](vault::LayoutPreset preset, int most) {
        return CommandEntry{.enabled = [most](const CommandState &s) { return hasTab(s) && s.panes <= most; },
                            .run = [preset](CommandScope &s) { s.layouts().applyLayout(s.state.tab, preset); }};
    };
    const unsigned menu = inMenu;
    const unsigned both = inMenu | inPalette;
    std::vector<CommandEntry> out;
    const auto add = [&out](Id id, CommandEntry c) {
        c.id = id;
        out.push_back(std::move(c));
    };

    add(Id::checkUpdates,
        {.textKey = "checkUpdates",
         .paletteKey = "checkUpdates",
         .hintKey = "open",
         .icon = materialDownload,
         .places = both,
         .run = [](CommandScope &s) {
             if (SettingsOpener *opener = settingsOpener().get()) opener->checkForUpdates();
         }});
    add(Id::settings,
        {.textKey = "settings",
         .paletteKey = "settings",
         .hintKey = "open",
         .searchKey = "settingsWords",
         .icon = kit::QvGlyph::advanced,
         .chords = {ctrl(Qt::Key_Comma)},
         .places = both | fromTerminal,
         .run = [](CommandScope &s) { openSettings(s.where, s.services, SettingsTab::general); }});
    add(Id::lock,
        {.textKey = "lock",
         .searchKey = "lockWords",
         .icon = kit::QvGlyph::lock,
         .chords = {ctrlAltShift(Qt::Key_L)},
         .places = both,
         .enabled = [](const CommandState &s) { return s.hasLock && !s.locked; },
         .run =
             [](CommandScope &s) {
                 if (s.lock().appLock()) s.lock().appLock()->lockNow();
             }});
    add(Id::quit, {.textKey = "quit", .icon = kit::QvGlyph::signout, .places = both, .run = [](CommandScope &s) {
                       QPointer<WindowManager> m = s.state.windows;
                       QPointer<QWidget> where = s.where;
                       auto quit = [m, where] {
                           if (m) m->closeAllNow();
                           if (m && m->channel().connected()) m->channel().close();
                           else if (where) where->window()->close();
                       };
                       // The questions come while the detached windows still stand: closing them
                       // first would change what a workgroup would save.
                       quitAfterAsking(s.where, s.tabs(), std::move(quit));
                   }});
    add(Id::newServer,
        {.textKey = "newServer",
         .icon = kit::QvGlyph::server,
         .chords = {ctrlAltShift(Qt::Key_N)},
         .places = both,
         .enabled = filled(serversPageActions()),
         .run = [](CommandScope &s) { toServersPage(s, QStringLiteral("new")); }});
    add(Id::newLocal,
        {.textKey = "newLocal",
         .hintKey = "thisMac",
         .icon = kit::QvGlyph::add,
         .chords = {ctrlShift(Qt::Key_L)},
         .places = both,
         .run = [](CommandScope &s) { s.openers().openLocal(); }});
    add(Id::newTab,
        {.textKey = "newTab",
         .icon = kit::QvGlyph::add,
         .chords = {ctrlShift(Qt::Key_T)},
         .places = both,
         .run = [](CommandScope &s) { s.tabs().showNewTab(); }});
    add(Id::reopenClosed,
        {.textKey = "reopenClosed",
         .icon = kit::QvGlyph::recent,
         .chords = {ctrlAltShift(Qt::Key_T)},
         .places = both,
         .enabled = [](const CommandState &s) { return s.closedTabs; },
         .run = [](CommandScope &s) { s.tabs().reopenClosedTab(); }});
    add(Id::newWindow,
        {.textKey = "newWindow",
         .icon = kit::QvGlyph::add,
         .chords = {ctrlShift(Qt::Key_N)},
         .places = both,
         .enabled = [](const CommandState &s) { return s.windows != nullptr; },
         .run =
             [](CommandScope &s) {
                 s.openers().openLocal();
                 if (!s.tabs().tabs().empty()) s.state.windows->detachTab(s.tabs().tabs().back().get());
             }});
    for (const auto &[id, key, action] :
         {std::tuple{Id::importSshConfig, "importSshConfig", "sshConfig"},
          std::tuple{Id::importCsv, "importCsv", "csv"}, std::tuple{Id::importPutty, "importPutty", "putty"}})
        add(id,
            {.textKey = key,
             .icon = kit::QvGlyph::importitem,
             .places = both,
             .enabled = filled(serversPageActions()),
             .run = [action = QString::fromLatin1(action)](CommandScope &s) { toServersPage(s, action); }});
    add(Id::importKnownHosts,
        {.textKey = "importKnownHosts", .icon = kit::QvGlyph::fingerprint, .places = both, .run = [](CommandScope &s) {
             const QPointer<QWidget> where(s.where);
             const app::Guarded<app::OpenVault> held(s.vault());
             importKnownHosts(where, held);
         }});
    add(Id::closeTab,
        {.textKey = "closeTab",
         .contextKey = "closeSession",
         .icon = materialClose,
         .chords = {ctrlShift(Qt::Key_W)},
         .places = both,
         .enabled = [](const CommandState &s) { return hasTab(s) && !s.settingsFront; },
         .run =
             [](CommandScope &s) {
                 app::TerminalTab *tab = s.state.tab;
                 if (TabsClosing *closer = tabsClosing().get())
                     closer->close(s.where, s.tabs(), std::vector<app::TerminalTab *>{tab});
                 else s.tabs().closeTab(tab);
             }});
    add(Id::closeWindow,
        {.textKey = "closeWindow",
         .chords = {ctrlShift(Qt::Key_Q)},
         .places = menu,
         .enabled = [](const CommandState &s) { return !s.settingsFront; },
         .run =
             [](CommandScope &s) {
                 WindowManager *m = s.state.windows;
                 if (s.state.front) m->askToClose(s.state.front);
                 else if (m && m->channel().connected()) m->channel().close();
                 else if (s.where) s.where->window()->close();
             }});
    // The settings window's own closing, on the chord of closing a tab.
    add(Id::closeSettings,
        {.textKey = "closeWindow",
         .chords = {ctrlShift(Qt::Key_W)},
         .places = menu,
         .enabled = [](const CommandState &s) { return s.settingsFront; },
         .run =
             [](CommandScope &s) {
                 if (s.state.windows && s.state.windows->closeSettings) s.state.windows->closeSettings();
             }});
    for (const auto &[id, key, chord] :
         {std::tuple{Id::undo, "undo", ctrl(Qt::Key_Z)}, std::tuple{Id::redo, "redo", ctrlShift(Qt::Key_Z)},
          std::tuple{Id::cut, "cut", ctrlShift(Qt::Key_X)}, std::tuple{Id::copy, "copy", ctrlShift(Qt::Key_C)},
          std::tuple{Id::paste, "paste", ctrlShift(Qt::Key_V)},
          std::tuple{Id::selectAll, "selectAll", ctrlShift(Qt::Key_A)}})
        add(id,
            {.textKey = key, .chords = {chord}, .places = menu, .run = [id = id](CommandScope &) { editFocused(id); }});
    add(Id::find,
        {.textKey = "find",
         .icon = kit::QvGlyph::search,
         .chords = {ctrlShift(Qt::Key_F)},
         .places = both,
         // Without a tab it searches the hosts page.
         .enabled = [](const CommandState &s) { return hasTab(s) || serversPageActions().filled(); },
         .run =
             [](CommandScope &s) {
                 if (app::TerminalTab *tab = s.state.tab) {
                     tab->findOpen = !tab->findOpen;
                     s.tabs().refresh();
                 } else {
                     toServersPage(s, QStringLiteral("search"));
                 }
             }});
    const auto showPalette = [](CommandScope &s) {
        if (PaletteOpener *palette = paletteOpener().get()) palette->show(s.where, s.services);
    };
    add(Id::palette, {.textKey = "palette", .chords = {ctrlShift(Qt::Key_K)}, .places = menu, .run = showPalette});
    add(Id::sidebar,
        {.textKey = "hideSidebar",
         .chords = {ctrlShift(Qt::Key_B)},
         .places = both,
         .enabled = filled(railToggle()),
         .label =
             [](const CommandState &s) {
                 return MenuBarTexts(s.language).t(s.railHidden ? "showSidebar" : "hideSidebar");
             },
         .run =
             [](CommandScope &) {
                 if (RailToggle *rail = railToggle().get()) rail->toggle();
             }});
    add(Id::onePane,
        {.textKey = "onePane",
         .places = both,
         .enabled = [](const CommandState &s) { return hasTab(s) && s.panes >= 2; },
         .run =
             [](CommandScope &s) {
                 WindowManager *m = s.state.windows;
                 if (m && m->windowOf(s.state.tab)) m->unsplit(s.state.tab);
                 else s.layouts().unsplit(s.state.tab);
             }});
    add(Id::splitSide,
        {.textKey = "splitSide",
         .chords = {ctrlShift(Qt::Key_D)},
         .places = both | inPaneKeys,
         .enabled = hasTab,
         .run = [](CommandScope &s) { s.layouts().split(s.state.tab, false); }});
    add(Id::splitDown,
        {.textKey = "splitDown",
         .chords = {ctrlAltShift(Qt::Key_D)},
         .places = both | inPaneKeys,
         .enabled = hasTab,
         .run = [](CommandScope &s) { s.layouts().split(s.state.tab, true); }});
    const unsigned layouts = both | inPaneKeys | fromTerminal;
    auto preset = [&](Id id, const char *key, char32_t icon, Qt::Key digit, vault::LayoutPreset which, int most) {
        CommandEntry c = layout(which, most);
        c.textKey = key;
        c.icon = icon;
        c.chords = {ctrlAlt(digit)};
        c.places = layouts;
        add(id, std::move(c));
    };
    preset(Id::twoSide, "twoSide", materialVerticalSplit, Qt::Key_1, vault::LayoutPreset::sideBySide, 2);
    preset(Id::twoStacked, "twoStacked", materialHorizontalSplit, Qt::Key_2, vault::LayoutPreset::stacked, 2);
    preset(Id::grid, "grid", materialGridView, Qt::Key_3, vault::LayoutPreset::grid, 4);
    preset(Id::mainAndTwo, "mainAndTwo", materialViewQuilt, Qt::Key_4, vault::LayoutPreset::mainAndTwo, 3);
    add(Id::evenSizes,
        {.textKey = "evenSizes",
         .icon = materialDragHandle,
         .chords = {ctrlAlt(Qt::Key_0)},
         .places = layouts,
         .enabled = [](const CommandState &s) { return hasTab(s) && s.panes >= 2; },
         .run = [](CommandScope &s) { s.layouts().evenLayout(s.state.tab); }});
    add(Id::tile,
        {.textKey = "tileAll",
         .chords = {ctrlShift(Qt::Key_G)},
         .places = both,
         .enabled = [](const CommandState &s) { return !s.front && (s.mainTabs >= 2 || s.tiled); },
         .label = [](const CommandState &s) { return MenuBarTexts(s.language).t(s.tiled ? "backToTabs" : "tileAll"); },
         .run = [](CommandScope &s) { s.layouts().setTiled(!s.state.tiled); }});
    add(Id::typeToAll,
        {.textKey = "typeToAll",
         .chords = {ctrlShift(Qt::Key_I)},
         .places = both,
         .enabled = [](const CommandState &s) { return !s.front && s.tiled && !s.tileWriting; },
         .run = [](CommandScope &s) { s.layouts().setTileWriting(true); }});
    // Plus needs Shift on most layouts, so Ctrl with "+" and with Shift zooms as well as Ctrl and "=".
    add(Id::zoomIn,
        {.textKey = "zoomIn",
         .chords = {ctrl(Qt::Key_Equal), ctrl(Qt::Key_Plus), ctrlShift(Qt::Key_Equal), ctrlShift(Qt::Key_Plus)},
         .places = both | fromTerminal,
         .run = [](CommandScope &s) { s.look().changeFontSize(1); }});
    add(Id::zoomOut,
        {.textKey = "zoomOut",
         .chords = {ctrl(Qt::Key_Minus)},
         .places = both | fromTerminal,
         .run = [](CommandScope &s) { s.look().changeFontSize(-1); }});
    add(Id::actualSize,
        {.textKey = "actualSize",
         .chords = {ctrl(Qt::Key_0)},
         .places = both | fromTerminal,
         .run = [](CommandScope &s) { s.look().changeFontSize(13 - s.look().font().size); }});
    add(Id::connect, {.textKey = "connect", .places = menu, .run = showPalette});
    add(Id::reconnect,
        {.textKey = "reconnect",
         .icon = materialRefresh,
         .places = both,
         .enabled = hasTab,
         .run = [](CommandScope &s) { s.openers().reconnect(s.state.tab, &s.state.tab->pane()); }});
    add(Id::disconnect,
        {.textKey = "disconnect",
         .places = both,
         .enabled = [](const CommandState &s) { return hasTab(s) && s.paneHost; },
         .run = [](CommandScope &s) { s.state.tab->pane().session().close(); }});
    add(Id::newSessionHere,
        {.textKey = "newSessionHere",
         .icon = kit::QvGlyph::add,
         .places = menu,
         .enabled = hasTab,
         .label =
             [](const CommandState &s) {
                 return MenuBarTexts(s.language).t(s.tab && s.paneHost ? "newSessionHere" : "newLocal");
             },
         .run =
             [](CommandScope &s) {
                 app::TerminalTab *tab = s.state.tab;
                 if (tab->pane().host()) s.openers().connect(tab->pane().host());
                 else s.openers().openLocal();
             }});
    add(Id::keep,
        {.textKey = "keep",
         .icon = materialAnchor,
         .places = menu,
         .enabled = [](const CommandState &s) { return hasTab(s) && s.keepLine && s.keepLine->second; },
         .label =
             [](const CommandState &s) {
                 return s.keepLine ? s.keepLine->first : app::AlertTexts(s.language).t(QStringLiteral("keepThis"));
             },
         .run = [](CommandScope &s) { s.openers().keepSessionAsking(s.state.tab); }});
    add(Id::filesBeside,
        {.textKey = "filesBeside",
         .icon = kit::QvGlyph::files,
         .places = both,
         .enabled = [](const CommandState &s) { return hasTab(s) && s.ssh && filesBesideTab().filled(); },
         .label = [](const CommandState &s) { return l10n::PT(s.language).filesOfServer(); },
         .run =
             [](CommandScope &s) {
                 if (FilesBesideTab *files = filesBesideTab().get()) {
                     files->open(s.state.tab);
                     s.tabs().refresh();
                 }
             }});
    // The picker over the front tab's focused pane, else the history section.
    add(Id::history,
        {.textKey = "history",
         .icon = kit::QvGlyph::history,
         .chords = {ctrlShift(Qt::Key_Y)},
         .places = both,
         .enabled = [](const CommandState &s) { return !s.tab || historyPicker().filled(); },
         .run =
             [](CommandScope &s) {
                 if (!s.state.tab) s.tabs().showVault(app::VaultSection::logs);
                 else if (HistoryPicker *picker = historyPicker().get()) picker->pick(s.where, s.state.tab);
             }});
    add(Id::hideSensitive,
        {.textKey = "hide",
         .icon = materialVisibilityOff,
         .places = both,
         .enabled = hasTab,
         .label = [](const CommandState &s) { return MenuBarTexts(s.language).t(s.hiding ? "hideStop" : "hide"); },
         .checked = [](const CommandState &s) { return s.hiding; },
         .run =
             [](CommandScope &s) {
                 terminal::TerminalSession &session = s.state.tab->pane().session();
                 session.setHideSensitive(!session.hideSensitive());
                 s.tabs().refresh();
             }});
    add(Id::share,
        {.textKey = "share",
         .icon = kit::QvGlyph::share,
         .places = menu,
         .enabled = [](const CommandState &) { return false; },
         .run = [](CommandScope &) {}});
    add(Id::moveToNew,
        {.textKey = "moveToNew",
         .icon = materialOpenInNew,
         .places = both,
         .enabled = [](const CommandState &s) { return hasTab(s) && s.windows; },
         .run = [](CommandScope &s) { s.state.windows->detachTab(s.state.tab); }});
    add(Id::backToMain,
        {.textKey = "backToMain",
         .places = both,
         .enabled = [](const CommandState &s) { return s.front && s.front->currentTab(); },
         .run = [](CommandScope &s) { s.state.windows->moveToMain(s.state.front->currentTab()); }});
    add(Id::frontMain, {.textKey = "appMenu", .places = menu, .run = [](CommandScope &s) {
                            WindowManager *m = s.state.windows;
                            if (m && m->channel().connected()) m->channel().front();
                            else if (m && m->mainWindow()) {
                                m->mainWindow()->raise();
                                m->mainWindow()->activateWindow();
                            }
                        }});
    add(Id::help,
        {.textKey = "quorvaneHelp",
         .places = both,
         .enabled = [](const CommandState &) { return !commandHooks().helpUrl.isEmpty(); },
         .run =
             [](CommandScope &) {
                 QDesktopServices::openUrl(QUrl(commandHooks().helpUrl + QStringLiteral("/docs")));
             }});
    add(Id::shortcuts,
        {.textKey = "shortcuts", .icon = kit::QvGlyph::keyboard, .places = both, .run = [](CommandScope &s) {
             openSettings(s.where, s.services, SettingsTab::keyboard);
         }});

    // Tabs in order, as terminal apps do on Linux.
    const auto cycle = [](int delta) {
        return [delta](CommandScope &s) {
            app::SessionTabs &c = s.tabs();
            const int count = int(c.tabs().size());
            if (count == 0) return;
            if (c.active() < 0) c.showTab(0);
            else c.showTab(((c.active() + delta) % count + count) % count);
        };
    };
    add(Id::nextTab, {.chords = {ctrl(Qt::Key_PageDown), ctrl(Qt::Key_Tab)}, .places = inKeyFilter, .run = cycle(1)});
    add(Id::previousTab,
        {.chords = {ctrl(Qt::Key_PageUp), ctrlShift(Qt::Key_Backtab), ctrlShift(Qt::Key_Tab), ctrl(Qt::Key_Backtab)},
         .places = inKeyFilter,
         .run = cycle(-1)});
    for (int n = 0; n < 9; ++n)
        add(Id(int(Id::tab1) + n),
            {.chords = {QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + n))},
             .places = inKeyFilter,
             // With the function-key chords on, Alt and a digit are the terminal's F1 to F9.
             .enabled =
                 [n](const CommandState &s) {
                     return s.tabs && n < int(s.tabs->tabs().size()) && !appdata::DevicePrefs::shared().optionFKeys;
                 },
             .run = [n](CommandScope &s) { s.tabs().showTab(n); }});
    const auto prompt = [](bool next) {
        return [next](CommandScope &s) { s.state.tab->pane().session().jumpToPrompt(next); };
    };
    const auto integrated = [](const CommandState &s) { return hasTab(s) && s.shellIntegration; };
    add(Id::previousPrompt,
        {.textKey = "previousCommand",
         .icon = materialArrowUp,
         .chords = {ctrlShift(Qt::Key_Up)},
         .places = inPalette,
         .enabled = integrated,
         .run = prompt(false)});
    add(Id::nextPrompt,
        {.textKey = "nextCommand",
         .icon = materialArrowDown,
         .chords = {ctrlShift(Qt::Key_Down)},
         .places = inPalette,
         .enabled = integrated,
         .run = prompt(true)});
    add(Id::tunnels,
        {.paletteKey = "tunnels",
         .hintKey = "goTo",
         .icon = kit::QvGlyph::tunnel,
         .chords = {ctrlShift(Qt::Key_P)},
         .places = inPalette,
         .run = [](CommandScope &s) { s.tabs().showVault(app::VaultSection::portForwarding); }});
    add(Id::snippets,
        {.paletteKey = "commands",
         .hintKey = "goTo",
         .icon = kit::QvGlyph::commands,
         .chords = {ctrlShift(Qt::Key_S)},
         .places = inPalette,
         .run = [](CommandScope &s) { s.tabs().showVault(app::VaultSection::snippets); }});
    add(Id::sidePanel,
        {.chords = {ctrl(Qt::Key_Period)}, .places = inKeyFilter, .enabled = hasTab, .run = [](CommandScope &s) {
             app::TerminalTab *tab = s.state.tab;
             tab->sidePanel = !tab->sidePanel;
             if (tab->sidePanel) tab->sideMounted = true;
             s.tabs().refresh();
         }});
    add(Id::search,
        {.textKey = "search",
         .icon = kit::QvGlyph::search,
         // Shown only: the find chord flips the bar this opens.
         .chords = {ctrlShift(Qt::Key_F)},
         .enabled = hasTab,
         .run = [](CommandScope &s) {
             s.state.tab->findOpen = true;
             s.tabs().refresh();
         }});
    return out;
}

std::vector<CommandEntry> &commandTable()
{
    static std::vector<CommandEntry> all = [] {
        std::vector<CommandEntry> made = shellCommands();
        std::vector<CommandEntry> byId(static_cast<size_t>(commandCount));
        for (int i = 0; i < commandCount; ++i) byId[size_t(i)].id = CommandId(i);
        for (CommandEntry &c : made) byId[size_t(c.id)] = std::move(c);
        return byId;
    }();
    return all;
}

constexpr Qt::KeyboardModifiers chordMask = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
    Qt::MetaModifier;

} // namespace

namespace {
kit::ExtensionPoint<RailToggle> railTogglePoint("shell::railToggle");
kit::ExtensionPoint<ServersPageActions> serversPageActionsPoint("shell::serversPageActions");
kit::ExtensionPoint<FilesBesideTab> filesBesideTabPoint("shell::filesBesideTab");
kit::ExtensionPoint<HistoryPicker> historyPickerPoint("shell::historyPicker");
} // namespace

kit::ExtensionPoint<RailToggle> &railToggle() { return railTogglePoint; }
kit::ExtensionPoint<ServersPageActions> &serversPageActions() { return serversPageActionsPoint; }
kit::ExtensionPoint<FilesBesideTab> &filesBesideTab() { return filesBesideTabPoint; }
kit::ExtensionPoint<HistoryPicker> &historyPicker() { return historyPickerPoint; }

CommandHooks &commandHooks()
{
    static CommandHooks hooks;
    return hooks;
}

const std::vector<CommandEntry> &commands() { return commandTable(); }

const CommandEntry &command(CommandId id) { return commandTable()[size_t(id)]; }

void addCommand(CommandEntry entry)
{
    const size_t at = size_t(entry.id);
    commandTable()[at] = std::move(entry);
}

std::optional<CommandId> commandForKey(const QKeyEvent &event, unsigned places, const CommandState *state)
{
    const QKeySequence pressed(QKeyCombination(event.modifiers() & chordMask, Qt::Key(event.key())));
    std::optional<CommandId> found;
    for (const CommandEntry &c : commandTable()) {
        if (!(c.places & places) || !c.chords.contains(pressed)) continue;
        if (!state || commandEnabled(c.id, *state)) return c.id;
        if (!found) found = c.id;
    }
    return state ? std::nullopt : found;
}

QString chordText(CommandId id)
{
    const CommandEntry &c = command(id);
    return c.chords.isEmpty() ? QString() : c.chords.first().toString(QKeySequence::NativeText);
}

CommandState commandState(CommandServices services, app::TerminalTab *tab)
{
    app::SessionTabs &c = services.get<app::SessionTabs>();
    const app::LockState &lock = services.get<app::LockState>();
    CommandState s;
    s.tabs = &c;
    s.language = c.language();
    s.locked = lock.locked();
    s.hasLock = lock.appLock() != nullptr;
    WindowManager *m = WindowManager::of(c);
    s.windows = m;
    s.front = m ? m->inFront() : nullptr;
    s.settingsFront = m && m->settingsInFront && m->settingsInFront();
    s.tab = tab ? tab : s.front ? s.front->currentTab() : c.currentTab();
    if (s.tab && s.tab->panes.empty()) s.tab = nullptr;
    if (s.tab) {
        app::TerminalPane &pane = s.tab->pane();
        s.panes = int(s.tab->panes.size());
        s.paneHost = pane.host() != nullptr;
        s.ssh = pane.host() && pane.host()->isSsh();
        s.shellIntegration = pane.session().hasShellIntegration();
        s.recording = pane.session().recording();
        s.hiding = pane.session().hideSensitive();
        s.keepLine = app::kept::keepMenuLine(app::AlertTexts(s.language),
                                             services.get<app::Openers>().keepChoice(s.tab));
    }
    const app::TabLayouts &layouts = services.get<app::TabLayouts>();
    s.mainTabs = int(c.tabs().size());
    s.tiled = layouts.tiled();
    s.tileWriting = layouts.tileWriting();
    s.closedTabs = !c.closedTabs().empty();
    s.railHidden = railToggle().get() && railToggle().get()->hidden();
    return s;
}

QString commandLabel(CommandId id, const CommandState &state)
{
    const CommandEntry &c = command(id);
    if (c.label) return c.label(state);
    return MenuBarTexts(state.language.isEmpty() ? QStringLiteral("en") : state.language).t(c.textKey);
}

bool commandEnabled(CommandId id, const CommandState &state)
{
    // A locked app runs nothing, whatever widget the command came from; quitting stays.
    if (state.locked && id != CommandId::quit) return false;
    const CommandEntry &c = command(id);
    if (!c.run) return false;
    return !c.enabled || c.enabled(state);
}

CommandItem commandItem(CommandId id, const CommandState &state)
{
    const CommandEntry &c = command(id);
    CommandItem item;
    const MenuBarTexts texts(state.language.isEmpty() ? QStringLiteral("en") : state.language);
    if (c.contextKey) item.label = texts.t(c.contextKey);
    else if (c.checked) item.label = texts.t(c.textKey);
    else item.label = commandLabel(id, state);
    if (c.icon != kit::AnyIcon::Source(kit::QvGlyph::general)) item.icon = c.icon;
    item.chord = chordText(id);
    item.checked = c.checked && c.checked(state);
    item.enabled = commandEnabled(id, state);
    return item;
}

bool commandJoined(CommandId id) { return bool(command(id).run); }

bool runCommand(CommandId id, CommandServices services, QWidget *where, app::TerminalTab *tab)
{
    CommandScope scope{services, where, commandState(services, tab)};
    if (!commandEnabled(id, scope.state)) return false;
    // A copy: a command may replace the table's entries (an area joining) while it runs.
    const std::function<void(CommandScope &)> run = command(id).run;
    run(scope);
    return true;
}

} // namespace shell
