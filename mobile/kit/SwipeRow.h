#pragma once

#include "app/kit/AnyIcon.h"
#include "mobile/kit/Ws.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVariantAnimation;

namespace mobile {

// One action revealed behind a swiped row.
struct SwipeAction {
    QString label;
    kit::AnyIcon::Source icon;
    RoleColor color;
    std::function<void()> onPressed;
    QString key;
};

// A row that reveals its actions (76 wide each) when dragged to the left. Only one row of the
// app stays open: dragging another closes it. A tap on an open row closes it without reaching
// the row; a tap on an action closes the row, then runs the action.
class SwipeRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kActionWidth = 76;

    SwipeRow(QWidget *child, std::vector<SwipeAction> actions, QWidget *parent = nullptr);
    ~SwipeRow() override;

    double value() const { return _value; }
    double actionsWidth() const { return kActionWidth * double(_actions.size()); }
    bool isOpenRow() const { return openRow() == this; }
    static SwipeRow *openRow();

    // The drag, in logical pixels (left is negative) and pixels per second.
    void dragStart();
    void dragUpdate(double dx);
    void dragEnd(double velocity);
    void close();
    std::vector<QWidget *> actionButtons() const { return _buttons; }

Q_SIGNALS:
    // Back shut, its actions hidden, after it was dragged or open.
    void shut();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void animateTo(double target);
    void setValue(double value);
    void place();

    QWidget *_child;
    std::vector<SwipeAction> _actions;
    std::vector<QWidget *> _buttons;
    QVariantAnimation *_slide;
    double _value = 0;
    bool _wasOpen = false;
    bool _dragging = false;
    QPointF _press;
    double _lastX = 0;
    double _velocity = 0;
    QElapsedTimer _clock;
};

} // namespace mobile
