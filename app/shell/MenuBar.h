#pragma once

#include "app/shell/Commands.h"

#include <QHash>
#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>

#include <functional>

class QAction;

namespace app {
class TerminalTab;
}

namespace shell {

class DetachedWindow;
class WindowManager;

// The application's menus in the window they sit in (the main window and each detached
// window have one): Quorvane, File, Edit, View, Session, Window, Help. They are rebuilt from
// the state on every change of the open vault's tabs and terminal look, the window manager, the
// keyboard focus and the app lock, so texts and enabled states follow the tab in front; each command of the table is one
// QAction made once, and runs through the table, which checks the lock. Shortcuts follow the Linux terminals: Ctrl+Shift where the plain Ctrl chord
// belongs to the terminal, Ctrl elsewhere (those few are taken from a focused terminal too).
// While the app is locked only the Quorvane menu remains, and no command runs.
class MenuBar final : public QMenuBar {
    Q_OBJECT

public:
    // The commands are the app's command table (`Commands.h`); the menus show those of it that
    // are offered in menus.
    using Command = CommandId;
    using Hooks = CommandHooks;
    static Hooks &hooks() { return commandHooks(); }

    MenuBar(CommandServices services, QWidget *window);
    ~MenuBar() override;

    QAction *action(Command command) const { return _actions.value(int(command)); }
    // The Linux chord of a command as the table gives it; empty for none.
    static QKeySequence chord(Command command);
    // The menus' titles in order, as built last.
    QStringList menuTitles() const;
    // Runs a command as its item would; nothing while the app is locked or the item is disabled.
    void run(Command command);
    void rebuild();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QAction *item(QMenu *menu, Command command, const CommandState &s);
    QWidget *context() const;
    WindowManager *manager() const;
    void restyle();

    CommandServices _services;
    // The vault's controller, whose services these are: none once it is gone.
    QPointer<QObject> _alive;
    QPointer<QWidget> _window;
    QHash<int, QAction *> _actions;
    bool _dirty = false;
    QPointer<QWidget> _focusBefore; // what had the keyboard when a menu of the bar opened
};

} // namespace shell
