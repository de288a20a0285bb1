#include "app/workspace/views/PanelViews.h"

#include "app/kit/Field.h"
#include "app/kit/T.h"

#include <QLayout>
#include <QLineEdit>
#include <QPainter>

namespace workspace {

using kit::T;

TintBox::TintBox(Actions actions, double radius, QWidget *parent)
    : kit::HoverBox(std::move(actions), parent), _radius(radius), _selectedFill([] { return T::amberWash(); })
{
    connect(this, &kit::HoverBox::hoveredChanged, this, qOverload<>(&QWidget::update));
}

void TintBox::setSelected(bool selected)
{
    if (_selected == selected) return;
    _selected = selected;
    update();
}

void TintBox::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const std::optional<QColor> border = _border ? _border() : std::nullopt;
        std::optional<QColor> fill;
        if (_selected) fill = _selectedFill();
        else if (hovered()) fill = T::hover();
        if (fill || border) {
            p.setPen(border ? QPen(*border, 1) : Qt::NoPen);
            p.setBrush(fill ? QBrush(*fill) : Qt::NoBrush);
            p.drawPath(T::shape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius));
        }
    }
    kit::HoverBox::paintEvent(event);
}

QFont codeFont(double size)
{
    QFont font(QStringLiteral("Source Code Pro"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(qRound(size));
    return font;
}

kit::ElidedText *panelText(const QString &text, double size, int weight, kit::ColourRole colour, bool code)
{
    QFont font = code ? codeFont(size) : T::font(size, weight);
    if (code && weight >= 600) font.setWeight(QFont::DemiBold);
    return new kit::ElidedText(text, font, std::move(colour));
}

QWidget *panelHeading(const QString &text, const QString &key)
{
    QFont font = T::font(10.5, 600);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    auto *label = new kit::ElidedText(text.toUpper(), font, [] { return T::textFaint(); });
    label->setObjectName(key);
    label->setAccessibleName(text);
    return label;
}

kit::Field *panelSearch(const QString &hint, std::function<void(const QString &)> onChanged, const QString &key)
{
    kit::Field::Options options;
    options.hint = hint;
    options.prefixIcon = kit::AnyIcon::Source(icon::search);
    auto *field = new kit::Field(options);
    field->setObjectName(key);
    if (field->editor()) field->editor()->setObjectName(key.isEmpty() ? QString() : key + QStringLiteral("-edit"));
    QObject::connect(field, &kit::Field::changed, field, [onChanged = std::move(onChanged)](const QString &text) {
        if (onChanged) onChanged(text);
    });
    return field;
}

void clearLayout(QLayout *layout)
{
    if (!layout) return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the tree at once, so that lookups by key find only the new views; deleted
            // later, as the view may be the one whose click caused the rebuild.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

} // namespace workspace
