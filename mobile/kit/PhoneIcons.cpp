#include "mobile/kit/PhoneIcons.h"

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

} // namespace mobile::phoneicon
