#pragma once

#include <QHash>
#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>

#include <functional>

class QAction;

namespace app {
class AppController;
class TerminalTab;
} // namespace app

namespace shell {

class DetachedWindow;
class WindowManager;

// The application's menus in the window they sit in (the main window and each detached
// window have one): Quorvane, File, Edit, View, Session, Window, Help. They are rebuilt from
// the state on every change of the controller, the window manager, the keyboard focus and the
// app lock, so texts and enabled states follow the tab in front; each command is one QAction
// made once. Shortcuts follow the Linux terminals: Ctrl+Shift where the plain Ctrl chord
// belongs to the terminal, Ctrl elsewhere (those few are taken from a focused terminal too).
// While the app is locked only the Quorvane menu remains, and no command runs.
class MenuBar final : public QMenuBar {
    Q_OBJECT

public:
    enum class Command {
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
    };

    // What other areas of the app lend the menus; an item whose hook is unset is shown disabled.
    struct Hooks {
        std::function<bool()> railHidden;
        std::function<void()> toggleRail;
        // The hosts page's actions: "new", "sshConfig", "csv", "putty", "cloud:<provider key>".
        std::function<void(const QString &action)> serversPage;
        std::function<void(QWidget *context)> joinShared;
        std::function<void(QWidget *context, app::TerminalTab *tab)> ask;
        std::function<void(app::TerminalTab *tab)> rename;
        std::function<void(app::TerminalTab *tab)> filesBeside;
        std::function<void(QWidget *context, app::TerminalTab *tab)> historyPicker;
        std::function<void()> commandHistory;
        std::function<void(QWidget *context)> broadcast;
        std::function<void(QWidget *context)> feedback;
        // The maker's documentation page.
        QString helpUrl;
    };
    static Hooks &hooks();

    MenuBar(app::AppController &controller, QWidget *window);
    ~MenuBar() override;

    QAction *action(Command command) const { return _actions.value(int(command)); }
    // The Linux chord of a command; empty for none.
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
    struct State;
    State state() const;
    bool enabled(Command command, const State &s) const;
    QString label(Command command, const State &s) const;
    QAction *item(QMenu *menu, Command command, const State &s);
    QWidget *context() const;
    WindowManager *manager() const;
    void editCommand(Command command);
    void importKnownHosts();
    void restyle();

    QPointer<app::AppController> _controller;
    QPointer<QWidget> _window;
    QHash<int, QAction *> _actions;
    bool _dirty = false;
};

} // namespace shell
