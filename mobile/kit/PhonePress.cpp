#include "mobile/kit/PhonePress.h"

#include "mobile/kit/Ws.h"

#include <QKeyEvent>
#include <QPainter>

namespace mobile {

PhonePress::PhonePress(const QString &key, QWidget *parent) : QAbstractButton(parent)
{
    if (!key.isEmpty()) setObjectName(key);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void PhonePress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintContent(p);
    if (_highlight && isDown()) p.fillRect(rect(), Ws::pressed.resolve(this));
    if (_keyboardFocus && hasFocus()) {
        p.setPen(QPen(Ws::focusRing.resolve(this), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void PhonePress::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (isEnabled()) animateClick();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PhonePress::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    _keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PhonePress::focusOutEvent(QFocusEvent *event)
{
    _keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace mobile
