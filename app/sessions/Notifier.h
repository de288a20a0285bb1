#pragma once

#include <QObject>

namespace app {

// The change signal of one aspect of the open vault's controller (its tabs, its terminal look,
// its audits), held by the narrow service of that aspect so that a screen hears the changes it
// shows and no others.
class Notifier final : public QObject {
    Q_OBJECT

public:
    Notifier() = default;
    ~Notifier() override;

Q_SIGNALS:
    void changed();
};

class TerminalPane;

// A pane's request for the keyboard (a new, shown or reconnected pane), heard by the windows
// that show panes: the pane's view takes the focus once it exists.
class PaneFocus final : public QObject {
    Q_OBJECT

public:
    PaneFocus() = default;
    ~PaneFocus() override;

Q_SIGNALS:
    void requested(app::TerminalPane *pane);
};

} // namespace app
