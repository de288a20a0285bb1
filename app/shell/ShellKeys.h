#pragma once

#include "app/shell/seams/ShellSeams.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace shell {

// The main window's app-wide shortcuts. Installed on the application, it sees every key before
// the focused view does and uses a key only for the shell's own window, while the app is
// unlocked, on the first key-down of a chord (never a repeat). The chords and what they run are
// the command table's (`Commands.h`): a chord is used when its command is enabled in the state
// in front, and a focused view keeps every chord but the Ctrl+Shift ones unless the command takes
// it from the terminal (Ctrl+comma, the font size, the layouts) or is the filter's own (the
// tabs by Ctrl+Tab, Ctrl+Page Up/Down and Alt+1 to 9, the side panel by Ctrl+period).
class ShellKeys final : public QObject {
    Q_OBJECT

public:
    ShellKeys(CommandServices services, QWidget *shellView, QObject *parent = nullptr);
    ~ShellKeys() override;

    // Listens to every key of the application, or stops.
    void install();
    void remove();

    // Whether the key was used; a used key goes no further.
    bool handle(const QKeyEvent &event, QWidget *target);
    // Shows the tab `delta` places after (negative: before) the front tab, wrapping around.
    void cycle(int delta);

    // Keys of the workspace that its commands in the table do not take yet: true when used.
    std::function<bool(const QKeyEvent &)> paneKeys;
    // Whether a window other than the main one is in front (detached or settings window).
    std::function<bool()> otherWindowInFront;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool act(const QKeyEvent &event, bool run);
    bool mayAct(const QKeyEvent &event, QWidget *target) const;

    CommandServices _services;
    QPointer<QWidget> _view;
    bool _installed = false;
};

} // namespace shell
