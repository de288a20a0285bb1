#include "host/AccessibleScrollAreas.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QWidget>

namespace host {

namespace {

// The children a reader walks: the viewport, each visible scroll bar's container, and a visible
// corner widget, as the toolkit lists them.
class ScrollAreaView final : public QAccessibleWidget {
public:
    explicit ScrollAreaView(QAbstractScrollArea *area) : QAccessibleWidget(area, QAccessible::Client) { }

    bool isValid() const override { return QAccessibleWidget::isValid() && area() && area()->viewport(); }

    int childCount() const override { return int(children().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QWidgetList list = children();
        if (index < 0 || index >= list.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object()) return -1;
        return int(children().indexOf(qobject_cast<QWidget *>(child->object())));
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!area() || !area()->isVisible()) return nullptr;
        for (QWidget *inside : children())
            if (QRect(inside->mapToGlobal(QPoint(0, 0)), inside->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(inside);
        return nullptr;
    }

private:
    QAbstractScrollArea *area() const { return static_cast<QAbstractScrollArea *>(object()); }

    QWidgetList children() const
    {
        QWidgetList list;
        QAbstractScrollArea *scroll = area();
        if (!scroll) return list;
        if (QWidget *viewport = scroll->viewport()) list.append(viewport);
        for (QScrollBar *bar : {scroll->horizontalScrollBar(), scroll->verticalScrollBar()})
            if (bar && bar->isVisible() && bar->parentWidget()) list.append(bar->parentWidget());
        if (QWidget *corner = scroll->cornerWidget(); corner && corner->isVisible()) list.append(corner);
        return list;
    }
};

// Asked by class name from the most derived up: a text edit or an item view has its own view by a
// nearer name first, and only what is read as a plain scroll area comes here.
QAccessibleInterface *scrollAreas(const QString &className, QObject *object)
{
    if (className != QLatin1String("QAbstractScrollArea") && className != QLatin1String("QScrollArea")) return nullptr;
    auto *area = qobject_cast<QAbstractScrollArea *>(object);
    return area ? new ScrollAreaView(area) : nullptr;
}

} // namespace

void boundScrollAreaChildren() { QAccessible::installFactory(scrollAreas); }

} // namespace host
