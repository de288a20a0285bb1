#pragma once

#include <QWidget>

namespace workspace {

// A curtain over a pane while its session connects, given by the connect area: the pane view
// tells it whether it must cover (connecting, or failed with an error that is not a lost
// connection while no reconnection runs); the curtain decides when it shows and leaves.
class PaneCurtain : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    virtual void follow(bool active) = 0;
    // Whether it covers the terminal now.
    virtual bool covering() const = 0;
};

} // namespace workspace
