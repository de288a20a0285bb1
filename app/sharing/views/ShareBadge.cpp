#include "app/sharing/views/ShareBadge.h"

#include "app/kit/T.h"
#include "terminal/view/ShareCursors.h"

#include <QPainter>

#include <cmath>

namespace sharing {
namespace {

constexpr QRgb kBadgeBorder = 0xCC000000;
constexpr QRgb kBadgeInk = 0xFF101418;

} // namespace

ShareBadge::ShareBadge(QString mark, QString name, double size, bool dimmed, QWidget *parent)
    : QWidget(parent), _mark(std::move(mark)), _name(std::move(name)), _size(size), _dimmed(dimmed)
{
    setToolTip(_name);
    setFixedSize(sizeHint());
}

void ShareBadge::set(const QString &mark, const QString &name)
{
    _mark = mark;
    _name = name;
    setToolTip(_name);
    update();
}

QSize ShareBadge::sizeHint() const { return QSize(int(std::ceil(_size)), int(std::ceil(_size))); }

void ShareBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_dimmed) p.setOpacity(0.72);
    const QRectF box(0.4, 0.4, _size - 0.8, _size - 0.8);
    p.setPen(QPen(QColor::fromRgba(kBadgeBorder), 0.8));
    p.setBrush(terminal::share_cursors::shareColorOf(_mark));
    p.drawEllipse(box);
    QFont font = kit::T::font(_size * 0.62, 700);
    p.setFont(font);
    p.setPen(QColor::fromRgba(kBadgeInk));
    p.drawText(box, Qt::AlignCenter, terminal::share_cursors::shareInitial(_name));
}

} // namespace sharing
