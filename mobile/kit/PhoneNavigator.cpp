#include "mobile/kit/PhoneNavigator.h"

namespace mobile {

PhoneNavigator::PhoneNavigator(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("phone-navigator"));
}

void PhoneNavigator::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
    if (StepTrail *trail = stepTrail().get()) trail->pagePushed(page);
    Q_EMIT pushed(page);
}

namespace {
kit::ExtensionPoint<StepTrail> stepTrailPoint("mobile::stepTrail");
} // namespace

kit::ExtensionPoint<StepTrail> &stepTrail() { return stepTrailPoint; }

bool PhoneNavigator::pop()
{
    QWidget *page = currentWidget();
    if (!page) return false;
    removeWidget(page);
    page->deleteLater();
    if (count() > 0) setCurrentIndex(count() - 1);
    Q_EMIT popped();
    return true;
}

PhoneNavigator *PhoneNavigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<PhoneNavigator *>(const_cast<QWidget *>(w))) return navigator;
    return nullptr;
}

int PhoneNavigator::pageIndexOf(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w->parentWidget() == this) return indexOf(const_cast<QWidget *>(w));
    return -1;
}

} // namespace mobile
