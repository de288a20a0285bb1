#pragma once

#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLineEdit;

namespace app {

class AppController;

// The tile view of the main window: every tab side by side in a grid, each showing its focused
// pane, and a composer that types into every tile not left out while typing to all is on.
class TileView final : public QWidget {
    Q_OBJECT

public:
    explicit TileView(AppController &controller, QWidget *parent = nullptr);
    // Rebuilds the tiles from the controller's tabs.
    void rebuild();
    QLineEdit *composer() const { return _composer; }

private:
    QPointer<AppController> _controller;
    QWidget *_grid = nullptr;
    QLineEdit *_composer = nullptr;
    QString _shape;
};

} // namespace app
