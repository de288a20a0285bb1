#include "app/kit/AppIconImage.h"

#include "app/kit/T.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace kit {

namespace {

const QImage &logo()
{
    static const QImage image(QStringLiteral(":/assets/logo-1024.png"));
    return image;
}

// One pass of a box blur of the alpha channel along rows (or columns, once transposed).
void boxPass(std::vector<float> &values, int width, int height, int radius, bool alongRows)
{
    std::vector<float> out(values.size());
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const auto at = [&](int line, int i) -> std::size_t {
        return alongRows ? std::size_t(line) * std::size_t(width) + std::size_t(i)
                         : std::size_t(i) * std::size_t(width) + std::size_t(line);
    };
    const float scale = 1.0f / float(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? values[at(line, i)] : 0;
        for (int i = 0; i < length; ++i) {
            out[at(line, i)] = sum * scale;
            const int enter = i + radius + 1, leave = i - radius;
            if (enter < length) sum += values[at(line, enter)];
            if (leave >= 0) sum -= values[at(line, leave)];
        }
    }
    values.swap(out);
}

// The shadow's image for a side and device pixel ratio: a black rounded square, blurred by three
// box passes each way (close to a Gaussian whose deviation is half the blur, as a shadow's blur
// is meant), kept for the last side asked.
QImage shadowImage(double size, double ratio)
{
    // The splash paints its frames on a worker thread.
    static std::mutex keeping;
    const std::lock_guard hold(keeping);
    static QImage kept;
    static double keptSize = -1, keptRatio = -1;
    if (size == keptSize && ratio == keptRatio) return kept;
    const auto g = AppIconImage::Geometry::of(size);
    const int margin = AppIconImage::margin(size);
    const int side = int(std::ceil((size + 2 * margin) * ratio));
    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        const QRectF box = QRectF(margin, margin, size, size).adjusted(-g.spread, -g.spread, g.spread, g.spread);
        QPainterPath path;
        path.addRoundedRect(box, std::max(0.0, g.radius + g.spread), std::max(0.0, g.radius + g.spread));
        p.fillPath(path, Qt::black);
    }
    std::vector<float> alpha(std::size_t(side) * std::size_t(side));
    for (int y = 0; y < side; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
        for (int x = 0; x < side; ++x)
            alpha[std::size_t(y) * std::size_t(side) + std::size_t(x)] = float(qAlpha(line[x]));
    }
    // Three box passes of radius r approximate a Gaussian of deviation r; the blur is twice it.
    const int radius = std::max(1, int(std::lround(g.blur / 2 * ratio / std::sqrt(3.0))));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(alpha, side, side, radius, true);
        boxPass(alpha, side, side, radius, false);
    }
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgba(0, 0, 0,
                            std::clamp(int(alpha[std::size_t(y) * std::size_t(side) + std::size_t(x)]), 0, 255));
    }
    out.setDevicePixelRatio(ratio);
    kept = out;
    keptSize = size;
    keptRatio = ratio;
    return kept;
}

} // namespace

AppIconImage::Geometry AppIconImage::Geometry::of(double size)
{
    return {0.232 * size, 0.1 * size, 0.4 * size, -0.06 * size};
}

AppIconImage::AppIconImage(double size, bool, QWidget *parent) : QWidget(parent), _size(size)
{
    setObjectName(QStringLiteral("app-icon-image"));
    // The logo is decoration: nothing for the accessibility tree to read.
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double AppIconImage::shadowOpacity(bool dark) { return dark ? 0.35 : 0.16; }

int AppIconImage::margin(double size)
{
    const auto g = Geometry::of(size);
    return int(std::ceil(g.blur + g.offset));
}

void AppIconImage::paintShadow(QPainter &painter, const QRectF &tile, bool dark, double fade)
{
    const double size = tile.width();
    if (size <= 0) return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage shadow = shadowImage(size, ratio);
    const auto g = Geometry::of(size);
    const int margin = AppIconImage::margin(size);
    painter.save();
    painter.setOpacity(painter.opacity() * shadowOpacity(dark) * fade);
    painter.drawImage(QPointF(tile.left() - margin, tile.top() - margin + g.offset), shadow);
    painter.restore();
}

void AppIconImage::paint(QPainter &painter, const QRectF &tile, bool dark, double fade)
{
    paintShadow(painter, tile, dark, fade);
    const auto g = Geometry::of(tile.width());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(tile, g.radius, g.radius);
    painter.setClipPath(clip);
    painter.drawImage(tile, logo());
    painter.restore();
}

QSize AppIconImage::sizeHint() const
{
    const int side = int(std::ceil(_size)) + 2 * margin(_size);
    return {side, side};
}

void AppIconImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF tile((width() - _size) / 2, (height() - _size) / 2, _size, _size);
    paint(p, tile, kit::T::palette().brightness == kit::Brightness::dark);
}

} // namespace kit
