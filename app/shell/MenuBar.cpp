#include "app/shell/MenuBar.h"

#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/lock/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sessions/alerts/AlertTexts.h"
#include "app/sessions/tmux/KeptText.h"
#include "app/sessions/tmux/TmuxService.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/MenuBarTexts.h"
#include "app/shell/ShellSeams.h"
#include "app/shell/WindowManager.h"
#include "core_api/modules/Tools.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"
#include "l10n/Labels.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QUrl>

namespace shell {

using Command = MenuBar::Command;

struct MenuBar::State {
    bool locked = false;
    bool lockSetUp = false;
    app::TerminalTab *tab = nullptr;
    DetachedWindow *front = nullptr;
    bool settingsFront = false;
    int panes = 0;
    bool paneHost = false;
    bool ssh = false;
    bool recording = false;
    bool hiding = false;
    std::optional<std::pair<QString, bool>> keepLine;
    int mainTabs = 0;
    bool tiled = false;
    bool tileWriting = false;
    bool closedTabs = false;
    bool railHidden = false;
    bool windows = false;
};

namespace {

terminal::TerminalView *terminalAround(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *view = qobject_cast<terminal::TerminalView *>(w)) return view;
    return nullptr;
}

// The chords that the terminal would keep for itself: a focused terminal's key press of one of
// these runs the command instead.
bool takenFromTerminal(Command command)
{
    switch (command) {
    case Command::settings:
    case Command::twoSide:
    case Command::twoStacked:
    case Command::grid:
    case Command::mainAndTwo:
    case Command::evenSizes:
    case Command::zoomIn:
    case Command::zoomOut:
    case Command::actualSize:
        return true;
    default:
        return false;
    }
}

std::shared_ptr<terminal::TerminalSession> unowned(terminal::TerminalSession &session)
{
    return std::shared_ptr<terminal::TerminalSession>(&session, [](terminal::TerminalSession *) {});
}

app::PlainTab plainTab(app::TerminalTab &tab)
{
    app::PlainTab plain;
    plain.host = tab.panes.empty() ? nullptr : tab.pane().host();
    if (!tab.panes.empty()) plain.session = unowned(tab.pane().session());
    plain.paneCount = int(tab.panes.size());
    return plain;
}

} // namespace

MenuBar::Hooks &MenuBar::hooks()
{
    static Hooks hooks;
    return hooks;
}

QKeySequence MenuBar::chord(Command command)
{
    const auto ctrlShift = [](Qt::Key key) { return QKeySequence(Qt::CTRL | Qt::SHIFT | key); };
    const auto ctrlAltShift = [](Qt::Key key) { return QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | key); };
    switch (command) {
    case Command::settings:
        return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    case Command::lock:
        return ctrlAltShift(Qt::Key_L);
    case Command::newServer:
        return ctrlAltShift(Qt::Key_N);
    case Command::newLocal:
        return ctrlShift(Qt::Key_L);
    case Command::newTab:
        return ctrlShift(Qt::Key_T);
    case Command::reopenClosed:
        return ctrlAltShift(Qt::Key_T);
    case Command::newWindow:
        return ctrlShift(Qt::Key_N);
    case Command::closeTab:
        return ctrlShift(Qt::Key_W);
    case Command::closeWindow:
        return ctrlShift(Qt::Key_Q);
    case Command::closeSettings:
        return ctrlShift(Qt::Key_W);
    case Command::undo:
        return QKeySequence(Qt::CTRL | Qt::Key_Z);
    case Command::redo:
        return ctrlShift(Qt::Key_Z);
    case Command::cut:
        return ctrlShift(Qt::Key_X);
    case Command::copy:
        return ctrlShift(Qt::Key_C);
    case Command::paste:
        return ctrlShift(Qt::Key_V);
    case Command::selectAll:
        return ctrlShift(Qt::Key_A);
    case Command::find:
        return ctrlShift(Qt::Key_F);
    case Command::palette:
        return ctrlShift(Qt::Key_K);
    case Command::ask:
        return ctrlShift(Qt::Key_J);
    case Command::sidebar:
        return ctrlShift(Qt::Key_B);
    case Command::splitSide:
        return ctrlShift(Qt::Key_D);
    case Command::splitDown:
        return ctrlAltShift(Qt::Key_D);
    case Command::twoSide:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1);
    case Command::twoStacked:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_2);
    case Command::grid:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_3);
    case Command::mainAndTwo:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_4);
    case Command::evenSizes:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0);
    case Command::tile:
        return ctrlShift(Qt::Key_G);
    case Command::typeToAll:
        return ctrlShift(Qt::Key_I);
    case Command::zoomIn:
        return QKeySequence(Qt::CTRL | Qt::Key_Equal);
    case Command::zoomOut:
        return QKeySequence(Qt::CTRL | Qt::Key_Minus);
    case Command::actualSize:
        return QKeySequence(Qt::CTRL | Qt::Key_0);
    case Command::history:
        return ctrlShift(Qt::Key_Y);
    default:
        return {};
    }
}

MenuBar::MenuBar(app::AppController &controller, QWidget *window)
    : QMenuBar(window), _controller(&controller), _window(window)
{
    setObjectName(QStringLiteral("menu-bar"));
    setNativeMenuBar(false);
    for (int c = int(Command::checkUpdates); c <= int(Command::feedback); ++c) {
        auto *action = new QAction(this);
        action->setObjectName(QStringLiteral("menu-%1").arg(c));
        const QKeySequence keys = chord(Command(c));
        if (!keys.isEmpty()) {
            QList<QKeySequence> shortcuts{keys};
            // Ctrl and the "+" key zooms as well as Ctrl and "=".
            if (Command(c) == Command::zoomIn) shortcuts.append(QKeySequence(Qt::CTRL | Qt::Key_Plus));
            action->setShortcuts(shortcuts);
        }
        connect(action, &QAction::triggered, this, [this, c] { run(Command(c)); });
        _actions.insert(c, action);
    }
    connect(&controller, &app::AppController::changed, this, &MenuBar::rebuild);
    connect(qApp, &QApplication::focusChanged, this, &MenuBar::rebuild);
    if (WindowManager *m = manager()) connect(m, &WindowManager::changed, this, &MenuBar::rebuild);
    qApp->installEventFilter(this);
    rebuild();
}

MenuBar::~MenuBar() { qApp->removeEventFilter(this); }

WindowManager *MenuBar::manager() const { return _controller ? WindowManager::of(*_controller) : nullptr; }

QWidget *MenuBar::context() const
{
    if (WindowManager *m = manager()) {
        if (QWidget *front = m->contextInFront()) return front;
        if (m->mainWindow()) return m->mainWindow();
    }
    return _window ? _window.data() : const_cast<MenuBar *>(this);
}

MenuBar::State MenuBar::state() const
{
    State s;
    if (!_controller) return s;
    app::AppController &c = *_controller;
    s.locked = c.locked();
    s.lockSetUp = c.appLock() && c.appLock()->info().has_value();
    WindowManager *m = manager();
    s.windows = m != nullptr;
    s.front = m ? m->inFront() : nullptr;
    s.settingsFront = m && m->settingsInFront && m->settingsInFront();
    s.tab = s.front ? s.front->currentTab() : c.currentTab();
    if (s.tab && s.tab->panes.empty()) s.tab = nullptr;
    if (s.tab) {
        app::TerminalPane &pane = s.tab->pane();
        s.panes = int(s.tab->panes.size());
        s.paneHost = pane.host() != nullptr;
        s.ssh = pane.host() && pane.host()->isSsh();
        s.recording = pane.session().recording();
        s.hiding = pane.session().hideSensitive();
        s.keepLine = app::kept::keepMenuLine(app::AlertTexts(c.language()), c.tmux().keepChoice(plainTab(*s.tab)));
    }
    s.mainTabs = int(c.tabs().size());
    s.tiled = c.tiled();
    s.tileWriting = c.tileWriting();
    s.closedTabs = !c.closedTabs().empty();
    s.railHidden = hooks().railHidden && hooks().railHidden();
    return s;
}

bool MenuBar::enabled(Command command, const State &s) const
{
    const Hooks &h = hooks();
    const bool tab = s.tab != nullptr;
    switch (command) {
    case Command::checkUpdates:
    case Command::settings:
    case Command::quit:
        return true;
    case Command::lock:
        return s.lockSetUp && !s.locked;
    case Command::newServer:
    case Command::importSshConfig:
    case Command::importCsv:
    case Command::importPutty:
        return bool(h.serversPage);
    case Command::newLocal:
    case Command::newTab:
        return true;
    case Command::reopenClosed:
        return s.closedTabs;
    case Command::joinShared:
        return bool(h.joinShared);
    case Command::newWindow:
        return s.windows;
    case Command::importKnownHosts:
        return true;
    case Command::closeTab:
        return tab;
    case Command::closeWindow:
    case Command::closeSettings:
        return true;
    case Command::undo:
    case Command::redo:
    case Command::cut:
    case Command::copy:
    case Command::paste:
    case Command::selectAll:
    case Command::find:
    case Command::palette:
        return true;
    case Command::ask:
        return tab && bool(h.ask);
    case Command::sidebar:
        return bool(h.toggleRail);
    case Command::onePane:
        return tab && s.panes >= 2;
    case Command::splitSide:
    case Command::splitDown:
        return tab;
    case Command::twoSide:
    case Command::twoStacked:
        return tab && s.panes <= 2;
    case Command::grid:
        return tab && s.panes <= 4;
    case Command::mainAndTwo:
        return tab && s.panes <= 3;
    case Command::evenSizes:
        return tab && s.panes >= 2;
    case Command::tile:
        return !s.front && (s.mainTabs >= 2 || s.tiled);
    case Command::typeToAll:
        return !s.front && s.tiled && !s.tileWriting;
    case Command::zoomIn:
    case Command::zoomOut:
    case Command::actualSize:
        return true;
    case Command::connect:
        return true;
    case Command::reconnect:
        return tab;
    case Command::disconnect:
        return tab && s.paneHost;
    case Command::newSessionHere:
        return tab;
    case Command::rename:
        return tab && !s.front && bool(h.rename);
    case Command::keep:
        return tab && s.keepLine && s.keepLine->second;
    case Command::filesBeside:
        return tab && s.ssh && bool(h.filesBeside);
    case Command::history:
        return tab ? bool(h.historyPicker) : bool(h.commandHistory);
    case Command::recording:
    case Command::share:
        // Recordings and terminal sharing come with their own areas.
        return false;
    case Command::hideSensitive:
        return tab;
    case Command::broadcast:
        return bool(h.broadcast);
    case Command::moveToNew:
        return tab && s.windows;
    case Command::backToMain:
        return s.front && s.front->currentTab();
    case Command::frontMain:
        return true;
    case Command::help:
        return !h.helpUrl.isEmpty();
    case Command::shortcuts:
        return true;
    case Command::feedback:
        return bool(h.feedback);
    }
    return false;
}

QString MenuBar::label(Command command, const State &s) const
{
    const MenuBarTexts t(_controller ? _controller->language() : QStringLiteral("en"));
    switch (command) {
    case Command::checkUpdates:
        return t.t("checkUpdates");
    case Command::settings:
        return t.t("settings");
    case Command::lock:
        return t.t("lock");
    case Command::quit:
        return t.t("quit");
    case Command::newServer:
        return t.t("newServer");
    case Command::newLocal:
        return t.t("newLocal");
    case Command::newTab:
        return t.t("newTab");
    case Command::reopenClosed:
        return t.t("reopenClosed");
    case Command::joinShared:
        return t.t("joinShared");
    case Command::newWindow:
        return t.t("newWindow");
    case Command::importSshConfig:
        return t.t("importSshConfig");
    case Command::importCsv:
        return t.t("importCsv");
    case Command::importPutty:
        return t.t("importPutty");
    case Command::importKnownHosts:
        return t.t("importKnownHosts");
    case Command::closeTab:
        return t.t("closeTab");
    case Command::closeWindow:
    case Command::closeSettings:
        return t.t("closeWindow");
    case Command::undo:
        return t.t("undo");
    case Command::redo:
        return t.t("redo");
    case Command::cut:
        return t.t("cut");
    case Command::copy:
        return t.t("copy");
    case Command::paste:
        return t.t("paste");
    case Command::selectAll:
        return t.t("selectAll");
    case Command::find:
        return t.t("find");
    case Command::palette:
        return t.t("palette");
    case Command::ask:
        return t.t("ask");
    case Command::sidebar:
        return s.railHidden ? t.t("showSidebar") : t.t("hideSidebar");
    case Command::onePane:
        return t.t("onePane");
    case Command::splitSide:
        return t.t("splitSide");
    case Command::splitDown:
        return t.t("splitDown");
    case Command::twoSide:
        return t.t("twoSide");
    case Command::twoStacked:
        return t.t("twoStacked");
    case Command::grid:
        return t.t("grid");
    case Command::mainAndTwo:
        return t.t("mainAndTwo");
    case Command::evenSizes:
        return t.t("evenSizes");
    case Command::tile:
        return s.tiled ? t.t("backToTabs") : t.t("tileAll");
    case Command::typeToAll:
        return t.t("typeToAll");
    case Command::zoomIn:
        return t.t("zoomIn");
    case Command::zoomOut:
        return t.t("zoomOut");
    case Command::actualSize:
        return t.t("actualSize");
    case Command::connect:
        return t.t("connect");
    case Command::reconnect:
        return t.t("reconnect");
    case Command::disconnect:
        return t.t("disconnect");
    case Command::newSessionHere:
        return s.tab && s.paneHost ? t.t("newSessionHere") : t.t("newLocal");
    case Command::rename:
        return t.t("rename");
    case Command::keep:
        return s.keepLine ? s.keepLine->first : app::AlertTexts(t.language()).t(QStringLiteral("keepThis"));
    case Command::filesBeside:
        return l10n::PT(t.language()).filesOfServer();
    case Command::history:
        return t.t("history");
    case Command::recording:
        return s.recording ? t.t("stopRecording") : t.t("startRecording");
    case Command::hideSensitive:
        return s.hiding ? t.t("hideStop") : t.t("hide");
    case Command::share:
        return t.t("share");
    case Command::broadcast:
        return t.t("broadcast");
    case Command::moveToNew:
        return t.t("moveToNew");
    case Command::backToMain:
        return t.t("backToMain");
    case Command::frontMain:
        return t.t("appMenu");
    case Command::help:
        return t.t("quorvaneHelp");
    case Command::shortcuts:
        return t.t("shortcuts");
    case Command::feedback:
        return t.t("feedback");
    }
    return {};
}

QAction *MenuBar::item(QMenu *menu, Command command, const State &s)
{
    QAction *action = _actions.value(int(command));
    action->setText(label(command, s));
    action->setEnabled(!s.locked && enabled(command, s));
    menu->addAction(action);
    return action;
}

QStringList MenuBar::menuTitles() const
{
    QStringList titles;
    for (QAction *menu : actions()) titles.append(menu->text());
    return titles;
}

void MenuBar::rebuild()
{
    if (!_controller) return;
    // A menu on screen is not pulled from under the pointer: it is rebuilt once it closes.
    if (QApplication::activePopupWidget()) {
        _dirty = true;
        return;
    }
    _dirty = false;
    restyle();
    const State s = state();
    const MenuBarTexts t(_controller->language());
    for (QAction *each : _actions) {
        // Actions stay in the window so that their shortcuts work while the menus are shut;
        // run() checks the lock and the state again.
        if (!_window || each->associatedObjects().contains(_window)) continue;
        _window->addAction(each);
    }
    clear();
    for (QMenu *old : findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The old menus may still be inside their own events (an item was just picked).
        old->setObjectName(QString());
        old->deleteLater();
    }
    auto menuOf = [this](const QString &title, const QString &key) {
        QMenu *menu = addMenu(title);
        menu->setObjectName(QStringLiteral("menu-") + key);
        connect(menu, &QMenu::aboutToHide, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (_dirty) rebuild();
            });
        });
        return menu;
    };

    QMenu *app = menuOf(t.t("appMenu"), QStringLiteral("app"));
    if (s.locked) {
        item(app, Command::lock, s);
        app->addSeparator();
        item(app, Command::quit, s)->setEnabled(true);
        for (QAction *each : _actions) each->setEnabled(each == action(Command::quit));
        return;
    }
    item(app, Command::checkUpdates, s);
    app->addSeparator();
    item(app, Command::settings, s);
    item(app, Command::lock, s);
    app->addSeparator();
    item(app, Command::quit, s);

    QMenu *file = menuOf(t.t("file"), QStringLiteral("file"));
    item(file, Command::newServer, s);
    item(file, Command::newLocal, s);
    item(file, Command::newTab, s);
    item(file, Command::reopenClosed, s);
    item(file, Command::joinShared, s);
    item(file, Command::newWindow, s);
    file->addSeparator();
    QMenu *import = file->addMenu(t.t("import"));
    import->setObjectName(QStringLiteral("menu-import"));
    item(import, Command::importSshConfig, s);
    item(import, Command::importCsv, s);
    item(import, Command::importPutty, s);
    QMenu *cloud = import->addMenu(t.t("fromCloud"));
    static const std::pair<const char *, const char *> providers[] = {{"DigitalOcean", "digitalocean"},
                                                                      {"Hetzner Cloud", "hetzner"},
                                                                      {"Linode", "linode"},
                                                                      {"Vultr", "vultr"},
                                                                      {"AWS", "aws"},
                                                                      {"Azure", "azure"},
                                                                      {"Google Cloud", "google"},
                                                                      {"Scaleway", "scaleway"}};
    for (const auto &[name, key] : providers) {
        QAction *provider = cloud->addAction(QString::fromLatin1(name));
        provider->setEnabled(bool(hooks().serversPage));
        const QString action = QStringLiteral("cloud:") + QLatin1String(key);
        connect(provider, &QAction::triggered, this, [this, action] {
            if (_controller && !_controller->locked() && hooks().serversPage) {
                _controller->showVault();
                hooks().serversPage(action);
            }
        });
    }
    item(import, Command::importKnownHosts, s);
    file->addSeparator();
    action(Command::closeSettings)->setEnabled(s.settingsFront);
    if (s.settingsFront) {
        item(file, Command::closeSettings, s);
        action(Command::closeTab)->setEnabled(false);
        action(Command::closeWindow)->setEnabled(false);
    } else {
        item(file, Command::closeTab, s);
        item(file, Command::closeWindow, s);
    }

    QMenu *edit = menuOf(t.t("edit"), QStringLiteral("edit"));
    item(edit, Command::undo, s);
    item(edit, Command::redo, s);
    edit->addSeparator();
    item(edit, Command::cut, s);
    item(edit, Command::copy, s);
    item(edit, Command::paste, s);
    item(edit, Command::selectAll, s);
    edit->addSeparator();
    item(edit, Command::find, s);
    item(edit, Command::palette, s);
    if (appdata::DevicePrefs::shared().commandAssist) item(edit, Command::ask, s);
    else action(Command::ask)->setEnabled(false);

    QMenu *view = menuOf(t.t("view"), QStringLiteral("view"));
    item(view, Command::sidebar, s);
    view->addSeparator();
    for (Command c : {Command::onePane, Command::splitSide, Command::splitDown, Command::twoSide, Command::twoStacked,
                      Command::grid, Command::mainAndTwo, Command::evenSizes})
        item(view, c, s);
    view->addSeparator();
    item(view, Command::tile, s);
    item(view, Command::typeToAll, s);
    view->addSeparator();
    item(view, Command::zoomIn, s);
    item(view, Command::zoomOut, s);
    item(view, Command::actualSize, s);

    QMenu *session = menuOf(t.t("session"), QStringLiteral("session"));
    item(session, Command::connect, s);
    item(session, Command::reconnect, s);
    item(session, Command::disconnect, s);
    session->addSeparator();
    item(session, Command::newSessionHere, s);
    item(session, Command::rename, s);
    item(session, Command::keep, s);
    session->addSeparator();
    item(session, Command::filesBeside, s);
    item(session, Command::history, s);
    session->addSeparator();
    item(session, Command::recording, s);
    item(session, Command::hideSensitive, s);
    item(session, Command::share, s);
    item(session, Command::broadcast, s);

    QMenu *window = menuOf(t.t("window"), QStringLiteral("window"));
    item(window, Command::moveToNew, s);
    item(window, Command::backToMain, s);
    window->addSeparator();
    item(window, Command::frontMain, s);
    if (WindowManager *m = manager()) {
        const l10n::AppLocalizations names(_controller->language());
        for (DetachedWindow *each : m->windows()) {
            if (each->destroyed()) continue;
            app::TerminalTab *current = each->currentTab();
            QAction *entry = window->addAction(current ? l10n::sessionNameIn(names, current->name) : t.t("appMenu"));
            entry->setObjectName(QStringLiteral("menu-window-") + each->viewId());
            QPointer<DetachedWindow> target(each);
            connect(entry, &QAction::triggered, this, [this, target] {
                if (_controller && !_controller->locked() && target) target->bringToFront();
            });
        }
    }

    QMenu *help = menuOf(t.t("help"), QStringLiteral("help"));
    item(help, Command::help, s);
    item(help, Command::shortcuts, s);
    item(help, Command::feedback, s);
}

void MenuBar::restyle()
{
    const QString sheet = QStringLiteral(
                              "QMenuBar { background: %1; color: %2; border-bottom: 1px solid %3; }"
                              "QMenuBar::item { background: transparent; padding: 4px 9px; border-radius: 5px; }"
                              "QMenuBar::item:selected { background: %4; }"
                              "QMenuBar::item:disabled { color: %5; }")
                              .arg(kit::T::paper().name(), kit::T::text().name(), kit::T::line().name(),
                                   kit::T::hover().name(QColor::HexArgb), kit::T::textFaint().name());
    if (sheet != styleSheet()) setStyleSheet(sheet);
}

void MenuBar::changeEvent(QEvent *event)
{
    QMenuBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

bool MenuBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !_window) return false;
    auto *view = qobject_cast<terminal::TerminalView *>(watched);
    if (!view || view->window() != _window->window()) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence pressed(key->keyCombination());
    for (auto it = _actions.constBegin(); it != _actions.constEnd(); ++it) {
        if (!takenFromTerminal(Command(it.key()))) continue;
        if (!it.value()->shortcuts().contains(pressed)) continue;
        run(Command(it.key()));
        return true;
    }
    return false;
}

void MenuBar::run(Command command)
{
    if (!_controller) return;
    app::AppController &c = *_controller;
    // A locked app runs nothing, whatever widget the command came from.
    if (c.locked() && command != Command::quit) return;
    const State s = state();
    if (!enabled(command, s)) return;
    WindowManager *m = manager();
    QWidget *where = context();
    app::TerminalTab *tab = s.tab;
    switch (command) {
    case Command::checkUpdates:
        if (seams().checkForUpdates) seams().checkForUpdates();
        else if (seams().showSettings) seams().showSettings(where, c, SettingsTab::about);
        break;
    case Command::settings:
        if (seams().showSettings) seams().showSettings(where, c, SettingsTab::general);
        break;
    case Command::lock:
        if (seams().lockApp) seams().lockApp();
        else if (c.appLock()) c.appLock()->lockNow();
        break;
    case Command::quit:
        if (m) m->closeAllNow();
        if (m && m->channel().connected()) m->channel().close();
        else if (_window) _window->window()->close();
        break;
    case Command::newServer:
        c.showVault();
        hooks().serversPage(QStringLiteral("new"));
        break;
    case Command::importSshConfig:
    case Command::importCsv:
    case Command::importPutty:
        c.showVault();
        hooks().serversPage(command == Command::importSshConfig ? QStringLiteral("sshConfig")
                                : command == Command::importCsv ? QStringLiteral("csv")
                                                                : QStringLiteral("putty"));
        break;
    case Command::importKnownHosts:
        importKnownHosts();
        break;
    case Command::newLocal:
        c.openLocal();
        break;
    case Command::newTab:
        c.showNewTab();
        break;
    case Command::reopenClosed:
        c.reopenClosedTab();
        break;
    case Command::joinShared:
        hooks().joinShared(where);
        break;
    case Command::newWindow:
        c.openLocal();
        if (!c.tabs().empty()) m->detachTab(c.tabs().back().get());
        break;
    case Command::closeTab:
        if (WindowManager::tabCloser()) WindowManager::tabCloser()(where, std::vector<app::TerminalTab *>{tab});
        else c.closeTab(tab);
        break;
    case Command::closeWindow:
        if (s.front) m->askToClose(s.front);
        else if (m && m->channel().connected()) m->channel().close();
        else if (_window) _window->window()->close();
        break;
    case Command::closeSettings:
        if (m && m->closeSettings) m->closeSettings();
        break;
    case Command::undo:
    case Command::redo:
    case Command::cut:
    case Command::copy:
    case Command::paste:
    case Command::selectAll:
        editCommand(command);
        break;
    case Command::find:
        if (tab) {
            tab->findOpen = !tab->findOpen;
            c.refresh();
        } else {
            c.showVault();
            if (hooks().serversPage) hooks().serversPage(QStringLiteral("search"));
        }
        break;
    case Command::palette:
    case Command::connect:
        if (seams().showPalette) seams().showPalette(where, c);
        break;
    case Command::ask:
        hooks().ask(where, tab);
        break;
    case Command::sidebar:
        hooks().toggleRail();
        break;
    case Command::onePane:
        if (m && m->windowOf(tab)) m->unsplit(tab);
        else c.unsplit(tab);
        break;
    case Command::splitSide:
        c.split(tab, false);
        break;
    case Command::splitDown:
        c.split(tab, true);
        break;
    case Command::twoSide:
        c.applyLayout(tab, vault::LayoutPreset::sideBySide);
        break;
    case Command::twoStacked:
        c.applyLayout(tab, vault::LayoutPreset::stacked);
        break;
    case Command::grid:
        c.applyLayout(tab, vault::LayoutPreset::grid);
        break;
    case Command::mainAndTwo:
        c.applyLayout(tab, vault::LayoutPreset::mainAndTwo);
        break;
    case Command::evenSizes:
        c.evenLayout(tab);
        break;
    case Command::tile:
        c.setTiled(!s.tiled);
        break;
    case Command::typeToAll:
        c.setTileWriting(true);
        break;
    case Command::zoomIn:
        c.changeFontSize(1);
        break;
    case Command::zoomOut:
        c.changeFontSize(-1);
        break;
    case Command::actualSize:
        c.changeFontSize(13 - c.font().size);
        break;
    case Command::reconnect:
        c.reconnect(tab, &tab->pane());
        break;
    case Command::disconnect:
        tab->pane().session().close();
        break;
    case Command::newSessionHere:
        if (tab->pane().host()) c.connect(tab->pane().host());
        else c.openLocal();
        break;
    case Command::rename:
        hooks().rename(tab);
        break;
    case Command::keep:
        c.tmux().keepInPlace(plainTab(*tab));
        break;
    case Command::filesBeside:
        hooks().filesBeside(tab);
        break;
    case Command::history:
        if (tab) hooks().historyPicker(where, tab);
        else hooks().commandHistory();
        break;
    case Command::hideSensitive: {
        terminal::TerminalSession &session = tab->pane().session();
        session.setHideSensitive(!session.hideSensitive());
        c.refresh();
        break;
    }
    case Command::broadcast:
        hooks().broadcast(where);
        break;
    case Command::moveToNew:
        m->detachTab(tab);
        break;
    case Command::backToMain:
        m->moveToMain(s.front->currentTab());
        break;
    case Command::frontMain:
        if (m && m->channel().connected()) m->channel().front();
        else if (m && m->mainWindow()) {
            m->mainWindow()->raise();
            m->mainWindow()->activateWindow();
        }
        break;
    case Command::help:
        QDesktopServices::openUrl(QUrl(hooks().helpUrl + QStringLiteral("/docs")));
        break;
    case Command::shortcuts:
        if (seams().showSettings) seams().showSettings(where, c, SettingsTab::keyboard);
        break;
    case Command::feedback:
        hooks().feedback(where);
        break;
    case Command::recording:
    case Command::share:
        break;
    }
}

void MenuBar::editCommand(Command command)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus) return;
    if (terminal::TerminalView *view = terminalAround(focus)) {
        switch (command) {
        case Command::cut:
        case Command::copy:
            view->copy();
            break;
        case Command::paste:
            view->pasteFromClipboard();
            break;
        case Command::selectAll:
            view->selectAll();
            break;
        default:
            break;
        }
        return;
    }
    const char *slot = command == Command::undo ? "undo"
        : command == Command::redo              ? "redo"
        : command == Command::cut               ? "cut"
        : command == Command::copy              ? "copy"
        : command == Command::paste             ? "paste"
                                                : "selectAll";
    // Text fields and editors take these as slots; anything else lets the intent pass.
    QMetaObject::invokeMethod(focus, slot);
}

void MenuBar::importKnownHosts()
{
    QPointer<MenuBar> self(this);
    QPointer<app::AppController> controller = _controller;
    [](QPointer<MenuBar> self, QPointer<app::AppController> controller) -> QCoro::Task<void> {
        QString message;
        try {
            const wire::KnownHostsResult result = co_await core::tools::importKnownHosts(std::nullopt);
            if (!self || !controller) co_return;
            vault::AppData &data = controller->data();
            int added = 0, there = 0;
            for (const wire::ImportedKnownHost &entry : result.hosts) {
                const QString host = QString::fromStdString(entry.host);
                const QString algorithm = QString::fromStdString(entry.algorithm);
                bool known = false;
                for (const auto &saved : data.knownHosts)
                    known = known ||
                        (saved->host == host && saved->port == entry.port && saved->algorithm == algorithm);
                if (known) {
                    ++there;
                    continue;
                }
                auto item = std::make_shared<vault::KnownHost>();
                item->host = host;
                item->port = entry.port;
                item->algorithm = algorithm;
                item->fingerprint = QString::fromStdString(entry.fingerprint);
                item->openssh = QString::fromStdString(entry.openssh);
                data.knownHosts.push_back(item);
                ++added;
            }
            if (added > 0) data.changed();
            message = QString::number(added) +
                (added == 1 ? QStringLiteral(" fingerprint added") : QStringLiteral(" fingerprints added")) +
                QStringLiteral(", ") + QString::number(there) + QStringLiteral(" already there");
        } catch (const std::exception &e) {
            if (!self || !controller) co_return;
            message = MenuBarTexts(controller->language()).t("nothingImported") + kit::widgets::cleanError(e);
        }
        if (!self || !controller) co_return;
        if (QWidget *where = self->context(); where && where->isVisible()) kit::showToast(where, message);
    }(self, controller);
}

} // namespace shell
