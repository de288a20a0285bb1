#include "app/shell/MenuBar.h"

#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/kit/Toast.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/LockState.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabTitle.h"
#include "app/sessions/TerminalLook.h"
#include "app/sessions/service/AlertTexts.h"
#include "app/sessions/service/KeptText.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/MenuBarTexts.h"
#include "app/shell/WindowManager.h"
#include "app/shell/seams/ShellSeams.h"
#include "data/DevicePrefs.h"
#include "data/Labels.h"
#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"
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

QKeySequence MenuBar::chord(Command command)
{
    const QList<QKeySequence> &chords = shell::command(command).chords;
    return chords.isEmpty() ? QKeySequence() : chords.first();
}

MenuBar::MenuBar(CommandServices services, QWidget *window)
    : QMenuBar(window), _services(services), _alive(&services.get<app::SessionTabs>().lifetime()), _window(window)
{
    setObjectName(QStringLiteral("menu-bar"));
    setNativeMenuBar(false);
    // Every command of the menus has its action, an area's left out too (then disabled).
    for (const shell::CommandEntry &each : commands()) {
        if (!(each.places & inMenu) && int(each.id) > int(lastMenuCommand)) continue;
        const int c = int(each.id);
        auto *action = new QAction(this);
        action->setObjectName(QStringLiteral("menu-%1").arg(c));
        action->setShortcuts(each.chords);
        connect(action, &QAction::triggered, this, [this, c] { run(Command(c)); });
        _actions.insert(c, action);
    }
    // The menus follow the tabs and the look (the device's terminal settings reach the look's
    // listeners); the lock reaches both.
    connect(&services.get<app::SessionTabs>().tabsNotifier(), &app::Notifier::changed, this, &MenuBar::rebuild);
    connect(&services.get<app::TerminalLook>().lookNotifier(), &app::Notifier::changed, this, &MenuBar::rebuild);
    connect(qApp, &QApplication::focusChanged, this, &MenuBar::rebuild);
    if (WindowManager *m = manager()) connect(m, &WindowManager::changed, this, &MenuBar::rebuild);
    qApp->installEventFilter(this);
    rebuild();
}

MenuBar::~MenuBar() { qApp->removeEventFilter(this); }

WindowManager *MenuBar::manager() const
{
    return _alive ? WindowManager::of(_services.get<app::SessionTabs>()) : nullptr;
}

QWidget *MenuBar::context() const
{
    if (WindowManager *m = manager()) {
        if (QWidget *front = m->contextInFront()) return front;
        if (m->mainWindow()) return m->mainWindow();
    }
    return _window ? _window.data() : const_cast<MenuBar *>(this);
}

QAction *MenuBar::item(QMenu *menu, Command command, const CommandState &s)
{
    QAction *action = _actions.value(int(command));
    // An area not built in leaves its commands out.
    if (!commandJoined(command)) {
        action->setEnabled(false);
        return nullptr;
    }
    action->setText(commandLabel(command, s));
    action->setEnabled(commandEnabled(command, s));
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
    if (!_alive) return;
    // A menu on screen is not pulled from under the pointer: it is rebuilt once it closes.
    if (QApplication::activePopupWidget()) {
        _dirty = true;
        return;
    }
    _dirty = false;
    restyle();
    const CommandState s = commandState(_services);
    const MenuBarTexts t(_services.get<app::SessionTabs>().language());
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
        connect(menu, &QMenu::aboutToShow, this, [this] {
            QWidget *focus = QApplication::focusWidget();
            if (focus && focus != this) _focusBefore = focus;
        });
        connect(menu, &QMenu::aboutToHide, this, [this] {
            QTimer::singleShot(0, this, [this] {
                // Escape out of a menu leaves the bar holding the keyboard; as a second Escape
                // would, the keyboard goes back to the widget that had it (the terminal).
                if (hasFocus() && !QApplication::activePopupWidget()) {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(this, &escape);
                    if (_focusBefore && (hasFocus() || !QApplication::focusWidget()))
                        _focusBefore->setFocus(Qt::PopupFocusReason);
                }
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
        provider->setEnabled(serversPageActions().filled());
        const QString action = QStringLiteral("cloud:") + QLatin1String(key);
        connect(provider, &QAction::triggered, this, [this, action] {
            ServersPageActions *page = serversPageActions().get();
            if (_alive && !_services.get<app::LockState>().locked() && page) {
                _services.get<app::SessionTabs>().showVault();
                page->run(action);
            }
        });
    }
    item(import, Command::importKnownHosts, s);
    file->addSeparator();
    action(Command::closeSettings)->setEnabled(commandEnabled(Command::closeSettings, s));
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
        const l10n::AppLocalizations names(_services.get<app::SessionTabs>().language());
        for (DetachedWindow *each : m->windows()) {
            if (each->destroyed()) continue;
            app::TerminalTab *current = each->currentTab();
            QAction *entry = window->addAction(current ? app::shownTitle(*current, names) : t.t("appMenu"));
            entry->setObjectName(QStringLiteral("menu-window-") + each->viewId());
            QPointer<DetachedWindow> target(each);
            connect(entry, &QAction::triggered, this, [this, target] {
                if (_alive && !_services.get<app::LockState>().locked() && target) target->bringToFront();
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
    // A style sheet makes the bar's palette its own, so a palette switch reaches it only through
    // the kit's theme follower.
    kit::followStyleSheet(this, [] {
        return QStringLiteral("QMenuBar { background: %1; color: %2; border-bottom: 1px solid %3; }"
                              "QMenuBar::item { background: transparent; padding: 4px 9px; border-radius: 5px; }"
                              "QMenuBar::item:selected { background: %4; }"
                              "QMenuBar::item:disabled { color: %5; }")
            .arg(kit::T::paper().name(), kit::T::text().name(), kit::T::line().name(),
                 kit::T::hover().name(QColor::HexArgb), kit::T::textFaint().name());
    });
}

void MenuBar::changeEvent(QEvent *event) { QMenuBar::changeEvent(event); }

bool MenuBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !_window) return false;
    auto *view = qobject_cast<terminal::TerminalView *>(watched);
    if (!view || view->window() != _window->window()) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence pressed(key->keyCombination());
    for (auto it = _actions.constBegin(); it != _actions.constEnd(); ++it) {
        if (!(shell::command(Command(it.key())).places & fromTerminal)) continue;
        if (!it.value()->shortcuts().contains(pressed)) continue;
        run(Command(it.key()));
        return true;
    }
    return false;
}

void MenuBar::run(Command command)
{
    if (_alive) runCommand(command, _services, context());
}

} // namespace shell
