#include "app/kit/QvIcon.h"

#include "app/kit/QvIcons.h"

#include <QPainter>

#include <cmath>

namespace kit {

QvIcon::QvIcon(QvGlyph glyph, double size, ColourRole tint, const QString &semanticLabel, QWidget *parent)
    : QWidget(parent), _glyph(std::move(glyph)), _size(size), _tint(std::move(tint))
{
    setFixedSize(sizeHint());
    if (!semanticLabel.isEmpty()) setAccessibleName(semanticLabel);
}

QvIcon::QvIcon(QvGlyph glyph, double size, std::optional<QColor> color, const QString &semanticLabel, QWidget *parent)
    : QvIcon(std::move(glyph), size, ColourRole(), semanticLabel, parent)
{
    setColor(std::move(color));
}

void QvIcon::setGlyph(QvGlyph glyph)
{
    _glyph = std::move(glyph);
    update();
}

void QvIcon::setColor(std::optional<QColor> color)
{
    _tint = color ? ColourRole([colour = *color] { return colour; }) : ColourRole();
    update();
}

void QvIcon::setOpacity(double opacity)
{
    _opacity = opacity;
    update();
}

QColor QvIcon::tint() const
{
    QColor c = _tint ? _tint() : palette().color(QPalette::WindowText);
    if (_opacity != 1.0) c.setAlphaF(float(c.alphaF() * _opacity));
    return c;
}

QSize QvIcon::sizeHint() const
{
    const int side = int(std::ceil(_size));
    return QSize(side, side);
}

void QvIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QvIcons::paint(p, _glyph, QRectF(0, 0, _size, _size), tint());
}

} // namespace kit
