#include "mobile/kit/PhoneIcons.h"

#include "app/kit/QvIcons.h"

#include <QFont>
#include <QPainter>

#include <cmath>

namespace mobile::phoneicon {

void paint(QPainter &p, char32_t icon, const QRectF &box, double size, const QColor &colour)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(std::max(1, int(std::lround(size))));
    p.save();
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&icon, 1));
    p.restore();
}

void paint(QPainter &p, const kit::AnyIcon::Source &icon, const QRectF &box, const QColor &colour)
{
    if (const auto *glyph = std::get_if<kit::QvGlyph>(&icon)) kit::QvIcons::paint(p, *glyph, box, colour);
    else paint(p, std::get<char32_t>(icon), box, box.width(), colour);
}

} // namespace mobile::phoneicon
