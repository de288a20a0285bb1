#include "app/kit/AnyIcon.h"

#include "app/kit/QvIcons.h"

#include <QPainter>

#include <cmath>

namespace kit {

AnyIcon::AnyIcon(Source icon, double size, ColourRole tint, const QString &semanticLabel, QWidget *parent)
    : QWidget(parent), _icon(std::move(icon)), _size(size), _tint(std::move(tint))
{
    setFixedSize(sizeHint());
    if (!semanticLabel.isEmpty()) setAccessibleName(semanticLabel);
}

AnyIcon::AnyIcon(Source icon, double size, std::optional<QColor> fixed, const QString &semanticLabel, QWidget *parent)
    : AnyIcon(std::move(icon), size, fixed ? ColourRole([colour = *fixed] { return colour; }) : ColourRole(),
              semanticLabel, parent)
{ }

QSize AnyIcon::sizeHint() const
{
    const int side = int(std::ceil(_size));
    return QSize(side, side);
}

void AnyIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, _icon, QRectF(0, 0, _size, _size), _tint ? _tint() : palette().color(QPalette::WindowText));
}

void AnyIcon::paint(QPainter &p, const Source &icon, const QRectF &box, const QColor &colour)
{
    if (const auto *glyph = std::get_if<QvGlyph>(&icon)) {
        QvIcons::paint(p, *glyph, box, colour);
        return;
    }
    const char32_t cp = std::get<char32_t>(icon);
    p.save();
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(std::max(1, int(std::lround(box.height()))));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&cp, 1));
    p.restore();
}

} // namespace kit
