#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace kit {
class ModelColumn;
class RowsModel;
} // namespace kit

namespace app {

class AppController;
class TerminalTab;

// The tile view of the main window: every tab side by side in a grid, each showing its focused
// pane, and a composer that types into every tile not left out while typing to all is on.
class TileView final : public QWidget {
    Q_OBJECT

public:
    explicit TileView(AppController &controller, QWidget *parent = nullptr);
    // Brings the tiles to the controller's tabs.
    void refresh();
    QLineEdit *composer() const { return _composer; }
    kit::ModelColumn *grid() const { return _grid; }

private:
    TerminalTab *tabOf(const QString &id) const;

    QPointer<AppController> _controller;
    kit::RowsModel *_tiles = nullptr;
    kit::ModelColumn *_grid = nullptr;
    QLineEdit *_composer = nullptr;
};

} // namespace app
