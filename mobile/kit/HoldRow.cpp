#include "mobile/kit/HoldRow.h"

#include "mobile/kit/Timers.h"

#include <QBoxLayout>
#include <QMouseEvent>

#include <cmath>

namespace mobile {

HoldRow::HoldRow(const std::function<QWidget *(Consume)> &builder, std::function<void()> onHold, QWidget *parent)
    : QWidget(parent), _onHold(std::move(onHold))
{
    QPointer<HoldRow> self(this);
    _row = builder([self] { return self ? self->consume() : false; });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_row);
    _row->installEventFilter(this);
    for (QWidget *child : _row->findChildren<QWidget *>()) child->installEventFilter(this);
}

HoldRow::~HoldRow() { cancel(); }

bool HoldRow::consume()
{
    const bool fired = _fired;
    _fired = false;
    return fired;
}

void HoldRow::cancel()
{
    if (_timer) Timers::current().cancel(_timer);
    _timer = 0;
    _down.reset();
}

bool HoldRow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        _fired = false;
        _down = static_cast<QMouseEvent *>(event)->globalPosition();
        if (_timer) Timers::current().cancel(_timer);
        QPointer<HoldRow> self(this);
        _timer = Timers::current().start(std::chrono::milliseconds(450), [self] {
            if (!self) return;
            self->_timer = 0;
            self->_fired = true;
            if (self->_onHold) self->_onHold();
        });
        break;
    }
    case QEvent::MouseMove:
        if (_down) {
            const QPointF delta = static_cast<QMouseEvent *>(event)->globalPosition() - *_down;
            if (std::hypot(delta.x(), delta.y()) > 10) cancel();
        }
        break;
    case QEvent::MouseButtonRelease:
        cancel();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mobile
