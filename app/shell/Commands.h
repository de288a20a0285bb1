#pragma once

#include "app/kit/AnyIcon.h"
#include "app/kit/ExtensionPoint.h"
#include "app/shell/seams/ShellSeams.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QKeyEvent;
class QWidget;

namespace app {
class SessionTabs;
class TerminalTab;
} // namespace app

namespace shell {

class DetachedWindow;
class WindowManager;

// Every user command of the desktop app. The menu bar's commands come first, in the order their
// actions are made; the others are reached by keys, the palette or context menus only.
enum class CommandId {
    checkUpdates,
    settings,
    lock,
    quit,
    newServer,
    newLocal,
    newTab,
    reopenClosed,
    joinShared,
    newWindow,
    importSshConfig,
    importCsv,
    importPutty,
    importKnownHosts,
    closeTab,
    closeWindow,
    closeSettings,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    find,
    palette,
    ask,
    sidebar,
    onePane,
    splitSide,
    splitDown,
    twoSide,
    twoStacked,
    grid,
    mainAndTwo,
    evenSizes,
    tile,
    typeToAll,
    zoomIn,
    zoomOut,
    actualSize,
    connect,
    reconnect,
    disconnect,
    newSessionHere,
    rename,
    keep,
    filesBeside,
    history,
    recording,
    hideSensitive,
    share,
    broadcast,
    moveToNew,
    backToMain,
    frontMain,
    help,
    shortcuts,
    feedback,
    // Not in the menus.
    nextTab,
    previousTab,
    tab1,
    tab2,
    tab3,
    tab4,
    tab5,
    tab6,
    tab7,
    tab8,
    tab9,
    previousPrompt,
    nextPrompt,
    tunnels,
    snippets,
    sidePanel,
    // The context menus' own: opens the tab's search bar (find flips it).
    search,
    // The workspace's pane commands, which it adds to the table.
    focusMode,
    focusLeft,
    focusRight,
    focusUp,
    focusDown,
};
inline constexpr int commandCount = int(CommandId::focusDown) + 1;
inline constexpr CommandId lastMenuCommand = CommandId::feedback;

// Where a command is offered. The key filter of the main window and each menu bar's shortcuts
// take a command's chords wherever it is offered.
enum CommandPlace : unsigned {
    inMenu = 1u << 0,
    inPalette = 1u << 1,
    // The workspace's pane keys (`workspace::handlePaneKeys`) for a given tab.
    inPaneKeys = 1u << 2,
    // A focused terminal keeps the chord for itself unless the command takes it from there.
    fromTerminal = 1u << 3,
    // The main window's key filter (`ShellKeys`) alone: its chords work in any view there.
    inKeyFilter = 1u << 4,
};

// What the commands' texts and enabled states follow: the window in front, its tab, the lock.
struct CommandState {
    app::SessionTabs *tabs = nullptr;
    WindowManager *windows = nullptr;
    bool locked = false;
    bool hasLock = false; // the vault has an app lock (set up or not: a manual lock always works)
    // The front tab of the window in front, when it has a pane.
    app::TerminalTab *tab = nullptr;
    DetachedWindow *front = nullptr;
    bool settingsFront = false;
    int panes = 0;
    bool paneHost = false;
    bool ssh = false;
    bool shellIntegration = false;
    bool recording = false;
    bool hiding = false;
    std::optional<std::pair<QString, bool>> keepLine;
    int mainTabs = 0;
    bool tiled = false;
    bool tileWriting = false;
    bool closedTabs = false;
    bool railHidden = false;
    QString language;
};

// The state for the open vault's window in front; `tab`, when given, stands for the front tab
// (a context menu's or the pane keys' own tab).
CommandState commandState(CommandServices services, app::TerminalTab *tab = nullptr);

// Where a command runs: the open vault's services, its state and the widget its dialogs open over.
struct CommandScope {
    CommandServices services;
    QWidget *where = nullptr;
    CommandState state;

    app::OpenVault &vault() const { return services.get<app::OpenVault>(); }
    app::SessionTabs &tabs() const { return services.get<app::SessionTabs>(); }
    app::TabLayouts &layouts() const { return services.get<app::TabLayouts>(); }
    app::Openers &openers() const { return services.get<app::Openers>(); }
    app::TerminalLook &look() const { return services.get<app::TerminalLook>(); }
    app::LockState &lock() const { return services.get<app::LockState>(); }
};

// One user command, declared once: the menu bar, the palette, the key filter and the context
// menus read it. `textKey` is a key of the menu texts (`MenuBarTexts`), and so is `contextKey`,
// where a context menu names it otherwise (closing a tab is "Close session" on the tab); the
// palette's keys are the shell's texts (`ShellTexts`): `paletteKey` where the palette names it
// otherwise, `hintKey` the palette's word for it (shown when it has no chord, matched always),
// `searchKey` words the palette matches but does not show.
struct CommandEntry {
    CommandId id = CommandId::checkUpdates;
    const char *textKey = "";
    const char *paletteKey = nullptr;
    const char *hintKey = nullptr;
    const char *searchKey = nullptr;
    const char *contextKey = nullptr;
    kit::AnyIcon::Source icon = kit::QvGlyph::general;
    // The first is the one shown; the others work as well.
    QList<QKeySequence> chords{};
    unsigned places = 0;
    // When unset the command is always enabled (while the app is unlocked).
    std::function<bool(const CommandState &)> enabled{};
    // A text that follows the state; unset, the text of `textKey`.
    std::function<QString(const CommandState &)> label{};
    // A switch: whether it is on. Context menus show the text of `textKey` with a mark while it
    // is on; the menu bar, which shows no marks, shows `label`.
    std::function<bool(const CommandState &)> checked{};
    std::function<void(CommandScope &)> run{};
};

// The table of every command; an area's commands join it with `addCommand`.
const std::vector<CommandEntry> &commands();
const CommandEntry &command(CommandId id);
// Puts an area's command in the table in place of the entry of its id.
void addCommand(CommandEntry entry);

// The command whose chord is the key event's, among those offered in one of `places`; with a
// state, the first of them enabled in it.
std::optional<CommandId> commandForKey(const QKeyEvent &event, unsigned places, const CommandState *state = nullptr);
// The shown chord of a command, as the menus and the palette write it; empty for none.
QString chordText(CommandId id);
QString commandLabel(CommandId id, const CommandState &state);
// Whether the command may run in this state: never while the app is locked (but quitting).
bool commandEnabled(CommandId id, const CommandState &state);
// Runs a command when it may run; true when it ran. The one place the app-lock check sits.
// `tab`, when given, is the tab it acts on (a context menu's tab) in place of the tab in front.
bool runCommand(CommandId id, CommandServices services, QWidget *where, app::TerminalTab *tab = nullptr);

// A command as a context menu shows it in a state: text, icon, chord, mark and whether it runs.
// The table's `general` glyph is the palette's icon for a command without one of its own: a
// context menu shows none.
struct CommandItem {
    QString label;
    std::optional<kit::AnyIcon::Source> icon;
    QString chord;
    bool checked = false;
    bool enabled = false;
};
CommandItem commandItem(CommandId id, const CommandState &state);
// Whether an area gave the command a handler (an area not built in leaves its entries out).
bool commandJoined(CommandId id);

// What other areas of the app lend the shell's own commands; a command whose hook is unset is
// disabled. An area's own commands join the table from its join (`addCommand`).
struct CommandHooks {
    // The maker's documentation page.
    QString helpUrl;
};
CommandHooks &commandHooks();

// What the commands of the table take from other areas; a command whose point is unfilled is
// disabled.
// The rail of the window in front: whether it is hidden, and hiding or showing it.
class RailToggle {
public:
    virtual ~RailToggle() = default;
    virtual bool hidden() const = 0;
    virtual void toggle() = 0;
};
kit::ExtensionPoint<RailToggle> &railToggle();
// The hosts page's actions: "new", "sshConfig", "csv", "putty", "search", "cloud:<provider key>".
class ServersPageActions {
public:
    virtual ~ServersPageActions() = default;
    virtual void run(const QString &action) = 0;
};
kit::ExtensionPoint<ServersPageActions> &serversPageActions();
// The files panel beside a tab: opens the tab's side panel on its files page (the caller
// refreshes the tabs).
class FilesBesideTab {
public:
    virtual ~FilesBesideTab() = default;
    virtual void open(app::TerminalTab *tab) = 0;
};
kit::ExtensionPoint<FilesBesideTab> &filesBesideTab();
// The command history's picker over a tab's focused pane.
class HistoryPicker {
public:
    virtual ~HistoryPicker() = default;
    virtual void pick(QWidget *context, app::TerminalTab *tab) = 0;
};
kit::ExtensionPoint<HistoryPicker> &historyPicker();

} // namespace shell
