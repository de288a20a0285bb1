#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace workspace_tests {

// Counts the paint events a widget receives (a child shown or changed paints its parent below it).
class PaintCount final : public QObject {
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace workspace_tests
