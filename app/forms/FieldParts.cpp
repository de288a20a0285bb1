#include "app/forms/FieldParts.h"

#include "app/kit/T.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>

namespace forms {

using kit::T;

FieldLabel::FieldLabel(const QString &text, QWidget *parent)
    : kit::ElidedText(
          text, T::font(12), [] { return T::textMuted(); }, parent)
{
    setBottomGap(4);
}

kit::KitLabel *note(const QString &text, std::optional<kit::ColourRole> colour, QWidget *parent)
{
    auto *label = new kit::KitLabel(text, T::font(12),
                                    colour ? *colour : kit::ColourRole([] { return T::textMuted(); }), parent);
    label->setWordWrap(true);
    label->setLineHeight(1.4);
    label->setProperty("plainText", text);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true); // a wrapped note grows downwards as it narrows
    label->setSizePolicy(policy);
    return label;
}

kit::KitLabel *warningNote(const QString &text, QWidget *parent)
{
    auto *label = note(text, kit::ColourRole([] { return T::warning(); }), parent);
    label->setProperty("warning", true);
    return label;
}

bool isWarning(const QWidget *note) { return note && note->property("warning").toBool(); }

ReadOnlyLine::ReadOnlyLine(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent), _value(new kit::ElidedText(
                           value, T::monoFont(13), [] { return T::text(); }, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new kit::ElidedText(
        label, T::font(12), [] { return T::textMuted(); }, this));
    column->addWidget(_value);
}

QWidget *sideBySide(const std::vector<QWidget *> &controls, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *c : controls) {
        const bool fixed = c->minimumWidth() > 0 && c->minimumWidth() == c->maximumWidth();
        layout->addWidget(c, fixed ? 0 : 1, Qt::AlignTop);
    }
    return row;
}

void clearLater(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLater(inner);
        }
        delete item;
    }
}

} // namespace forms

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"

namespace forms {

kit::ButtonFrame *iconButton(char32_t icon, const QString &tooltip, std::function<void()> action, QWidget *parent)
{
    auto *button = new kit::ButtonFrame(kit::ButtonTone::ghost, std::move(action), 26, parent);
    button->setPadding(QMarginsF(4, 0, 4, 0));
    button->setContentPainter(
        [icon](QPainter &p, const QRectF &box, const QColor &) {
            kit::AnyIcon::paint(p, icon, QRectF(box.center().x() - 7, box.center().y() - 7, 14, 14), T::textMuted());
        },
        QSizeF(14, 14));
    button->setToolTip(tooltip);
    button->setSemanticLabel(tooltip);
    return button;
}

} // namespace forms

namespace forms {

FlowLayout::FlowLayout(QWidget *parent, int gap, int lineGap) : QLayout(parent), _gap(gap), _lineGap(lineGap)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { _items.append(item); }

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items[index] : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items) size = size.expandedTo(item->minimumSize());
    // Wide enough for everything on one line when nothing constrains it.
    int width = 0;
    for (const QLayoutItem *item : _items) width += item->sizeHint().width() + (width ? _gap : 0);
    return QSize(std::max(size.width(), std::min(width, 360)), size.height());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    int x = rect.x(), y = rect.y(), lineHeight = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + _lineGap;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + _gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}

} // namespace forms
