#include "app/hosts/DeskTagChip.h"

#include "app/kit/T.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace hosts {

using kit::T;

DeskTagChip::DeskTagChip(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent)
    : HoverBox(Actions{std::move(onTap), {}, {}, false}, parent), _label(label), _selected(selected)
{
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    connect(this, &HoverBox::hoveredChanged, this, [this] { update(); });
}

QSize DeskTagChip::sizeHint() const
{
    const QFontMetricsF m(T::font(12, 600));
    return {int(std::ceil(m.horizontalAdvance(_label))) + 20, 22};
}

QColor DeskTagChip::fill() const
{
    if (_selected) return T::amberWash();
    return hovered() ? T::hover() : QColor(Qt::transparent);
}

QColor DeskTagChip::border() const { return _selected ? T::amber() : T::line(); }

void DeskTagChip::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    T::paintSurface(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kit::Surface::plain(6, border(), 1, fill()));
    p.setFont(T::font(12, _selected ? 600 : 400));
    p.setPen(_selected ? T::amber() : T::textMuted());
    p.drawText(rect(), Qt::AlignCenter, _label);
    p.end();
    HoverBox::paintEvent(event);
}

} // namespace hosts
