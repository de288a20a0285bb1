#include "mobile/kit/FocusReturn.h"

#include <QApplication>

namespace mobile {

FocusReturn::FocusReturn() : _before(QApplication::focusWidget()) { }

void FocusReturn::hide(QWidget *surface)
{
    QWidget *now = QApplication::focusWidget();
    const bool inside = !now || now == surface || surface->isAncestorOf(now);
    surface->hide();
    QWidget *before = _before;
    if (!inside || !before || before == surface || surface->isAncestorOf(before)) return;
    if (before->window() != surface->window() || !before->isVisible() || !before->isEnabled()) return;
    before->setFocus(Qt::OtherFocusReason);
}

} // namespace mobile
