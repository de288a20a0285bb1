#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace app {
class AppController;
}

namespace shell {

// The main window's app-wide shortcuts. Installed on the application, it sees every key before
// the focused view does and uses a key only for the shell's own window, while the app is
// unlocked, on the first key-down of a chord (never a repeat). The macOS chords become Linux
// ones: Ctrl+Shift where the plain Ctrl chord belongs to the terminal, Ctrl elsewhere, and the
// terminal apps' own conventions for tabs (Ctrl+Page Up/Down, Alt+1 to 9).
//
// | chord                   | action                                 |
// |-------------------------|----------------------------------------|
// | Ctrl+Tab, Ctrl+Shift+Tab | next, previous tab                    |
// | Ctrl+Shift+G            | tile view on or off                    |
// | Ctrl+Shift+I            | type to all tiles (while tiled)        |
// | (the workspace's pane shortcuts, when it has given them)         |
// | Ctrl+Shift+Up, Down     | previous, next prompt mark             |
// | Ctrl+Shift+K            | command palette                        |
// | Ctrl+Shift+J            | the assistant's question (when given)  |
// | Ctrl+Shift+Alt+T        | reopen the last closed tab             |
// | Ctrl+Shift+T            | new-tab page                           |
// | Ctrl+Shift+L            | new local terminal                     |
// | Ctrl+Shift+W            | close the front tab                    |
// | Ctrl+Shift+P            | tunnels                                |
// | Ctrl+Shift+S            | commands (snippets)                    |
// | Ctrl+.                  | the front tab's side panel             |
// | Ctrl+Shift+F            | the front tab's find bar               |
// | Ctrl+= or Ctrl++, Ctrl+- | terminal font larger, smaller         |
// | Ctrl+Page Down, Up      | next, previous tab                     |
// | Ctrl+,                  | settings                               |
// | Ctrl+Shift+Y            | command history                        |
// | Alt+1 to Alt+9          | tab 1 to 9                             |
class ShellKeys final : public QObject {
    Q_OBJECT

public:
    ShellKeys(app::AppController &controller, QWidget *shellView, QObject *parent = nullptr);
    ~ShellKeys() override;

    // Listens to every key of the application, or stops.
    void install();
    void remove();

    // Whether the key was used; a used key goes no further.
    bool handle(const QKeyEvent &event, QWidget *target);
    // Shows the tab `delta` places after (negative: before) the front tab, wrapping around.
    void cycle(int delta);

    // What other areas of the app provide; unset, their chords are not used.
    // The workspace's pane shortcuts (split, zoom, layouts, focus moves): true when used.
    std::function<bool(const QKeyEvent &)> paneKeys;
    // The command assistant's question for the front tab.
    std::function<void()> askAssistant;
    // The command-history picker for the front tab's focused pane.
    std::function<void()> historyPicker;
    // Whether a window other than the main one is in front (detached or settings window).
    std::function<bool()> otherWindowInFront;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool act(const QKeyEvent &event, bool run);
    bool mayAct(const QKeyEvent &event, QWidget *target) const;

    app::AppController &_controller;
    QPointer<QWidget> _view;
    bool _installed = false;
};

} // namespace shell
