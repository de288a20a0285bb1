#include "app/kit/ReadAsButton.h"

#include <QAccessibleWidget>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace kit {

namespace {

constexpr char readsAs[] = "kitReadsAs";
constexpr char readsSelected[] = "kitReadsSelected";

class PaintedWidget final : public QAccessibleWidget {
public:
    PaintedWidget(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) { }

    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty()) return widget()->toolTip();
        return own;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (role() == QAccessible::ListItem || role() == QAccessible::PageTab) {
            state.selectable = true;
            state.selected = widget()->property(readsSelected).toBool();
        }
        return state;
    }
};

QAccessibleInterface *paintedWidgets(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    const int role = widget ? widget->property(readsAs).toInt() : 0;
    if (role != 0) return new PaintedWidget(widget, QAccessible::Role(role));
    return nullptr;
}

void readAs(QWidget *widget, QAccessible::Role role)
{
    // Factories installed later are asked first, so this one precedes the widgets' own.
    static const bool installed = [] {
        QAccessible::installFactory(paintedWidgets);
        return true;
    }();
    (void)installed;
    widget->setProperty(readsAs, int(role));
    // Setting a name or a tooltip before this call may have made the plain widget's interface.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && made->role() != role) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void readAsButton(QWidget *widget) { readAs(widget, QAccessible::Button); }

namespace {

void readAsChoice(QWidget *widget, QAccessible::Role role, const QString &name, bool selected)
{
    widget->setProperty(readsSelected, selected);
    readAs(widget, role);
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
}

} // namespace

void readAsListItem(QWidget *widget, const QString &name, bool selected)
{
    readAsChoice(widget, QAccessible::ListItem, name, selected);
}

void readAsTab(QWidget *widget, const QString &name, bool selected)
{
    readAsChoice(widget, QAccessible::PageTab, name, selected);
}

} // namespace kit
