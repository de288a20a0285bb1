#pragma once

#include <QWidget>

#include <chrono>

class QMainWindow;

namespace shell {

// What the main window shows while the start-up steps still wait before the root is there (most
// often the system keyring, waiting for its password in a dialog of the desktop): the app's name
// and what it waits for, instead of an empty window. The root replaces it as the central widget.
class StartWait final : public QWidget {
    Q_OBJECT

public:
    explicit StartWait(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Shows a StartWait in `window` once `after` has passed, unless the window has its central
// widget by then. A quick start never shows it.
void showStartWaitAfter(QMainWindow *window, std::chrono::milliseconds after);

} // namespace shell
