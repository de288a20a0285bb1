#include "mobile/kit/Separator.h"

#include "mobile/kit/Ws.h"

#include <QPainter>

namespace mobile {

Separator::Separator(Qt::Orientation orientation, int startIndent, QWidget *parent)
    : QWidget(parent), _orientation(orientation), _indent(startIndent)
{
    if (orientation == Qt::Horizontal) setFixedHeight(1);
    else setFixedWidth(1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

Separator *Separator::band(int thickness, double opacity, QWidget *parent)
{
    auto *band = new Separator(Qt::Horizontal, 0, parent);
    band->setFixedHeight(thickness);
    band->_opacity = opacity;
    band->setObjectName(QStringLiteral("sheet-band"));
    return band;
}

void Separator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor colour = Ws::separator.resolve(this);
    colour.setAlphaF(float(colour.alphaF() * _opacity));
    QRect area = rect();
    if (_orientation == Qt::Horizontal) area.setLeft(_indent);
    p.fillRect(area, colour);
}

} // namespace mobile
