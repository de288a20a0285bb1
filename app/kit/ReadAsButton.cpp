#include "app/kit/ReadAsButton.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace kit {

namespace {

constexpr char readsAsButton[] = "kitReadsAsButton";

class PaintedButton final : public QAccessibleWidget {
public:
    explicit PaintedButton(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) { }

    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty()) return widget()->toolTip();
        return own;
    }
};

QAccessibleInterface *paintedButtons(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->property(readsAsButton).toBool()) return new PaintedButton(widget);
    return nullptr;
}

} // namespace

void readAsButton(QWidget *widget)
{
    // Factories installed later are asked first, so this one precedes the widgets' own.
    static const bool installed = [] {
        QAccessible::installFactory(paintedButtons);
        return true;
    }();
    (void)installed;
    widget->setProperty(readsAsButton, true);
    // Setting a name or a tooltip before this call may have made the plain widget's interface.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && made->role() != QAccessible::Button)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace kit
