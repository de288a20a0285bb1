#include "app/kit/AnyIcon.h"

#include "app/kit/QvIcons.h"

#include <QPainter>

#include <cmath>

namespace kit {

AnyIcon::AnyIcon(Source icon, double size, std::optional<QColor> color, const QString &semanticLabel, QWidget *parent)
    : QWidget(parent), _icon(std::move(icon)), _size(size), _color(std::move(color))
{
    setFixedSize(sizeHint());
    if (!semanticLabel.isEmpty()) setAccessibleName(semanticLabel);
}

QSize AnyIcon::sizeHint() const
{
    const int side = int(std::ceil(_size));
    return QSize(side, side);
}

void AnyIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor colour = _color.value_or(palette().color(QPalette::WindowText));
    const QRectF box(0, 0, _size, _size);
    if (const auto *glyph = std::get_if<QvGlyph>(&_icon)) {
        QvIcons::paint(p, *glyph, box, colour);
        return;
    }
    const char32_t cp = std::get<char32_t>(_icon);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(std::max(1, int(std::lround(_size))));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&cp, 1));
}

} // namespace kit
