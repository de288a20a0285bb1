#include "app/kit/T.h"

#include "app/kit/Blending.h"
#include "app/kit/IconFont.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kit {

QString toString(ButtonTone tone)
{
    switch (tone) {
    case ButtonTone::primary:
        return QStringLiteral("ButtonTone.primary");
    case ButtonTone::secondary:
        return QStringLiteral("ButtonTone.secondary");
    case ButtonTone::ghost:
        return QStringLiteral("ButtonTone.ghost");
    case ButtonTone::danger:
        return QStringLiteral("ButtonTone.danger");
    }
    return {};
}

// clang-format off
// The roles in the palette's order, six to a line: ink, surfaces, text, accent and overlays,
// states, edges.
const Palette &Palette::dark()
{
    static const Palette palette{
        Brightness::dark,
        0xFF232B34, 0xFF2D3640, 0xFF343E49, 0xFFDFE5EA, 0xFFB3BEC8, 0xFFF2F5F7,
        0xFF1F262E, 0xFF252D36, 0xFF2A333D, 0xFF1B2128, 0xFF343E49, 0xFF4A5662,
        0xFFE3E8EC, 0xFFB8C2CB, 0xFF9DABB6,
        0xFFDCB57A, 0xFF2F3741, 0xFF241A0C, 0x0DFFF4E6, 0x99121110, 0x99000000,
        0xFFE6A58F, 0xFF9DB8D6, 0xFF9FCAA8, 0xFFD9C588, 0xFFE3928F, 0xFF9FCAA8,
        0xFF9DB8D6, 0xFF8FC4C0, 0xFFB5A8DC, 0xFFA7B3BE, 0xFF4A5662, 0xFF9A4743,
        0x40F5DCB0, 0xFFDCB57A, 0x52ECCA92, 0x33FFFFFF, 0x24E3E8EC, 0x1FE3E8EC,
    };
    return palette;
}

const Palette &Palette::light()
{
    static const Palette palette{
        Brightness::light,
        0xFFECE8E1, 0xFFE3DED5, 0xFFDED8CE, 0xFF2A2622, 0xFF4D463F, 0xFF1D1A17,
        0xFFF2EFE9, 0xFFFAF8F4, 0xFFFDFCF9, 0xFFF6F3EE, 0xFFE3DED5, 0xFFC8C1B5,
        0xFF2A2622, 0xFF524B44, 0xFF645C54,
        0xFF7D551E, 0xFFF1E5CF, 0xFFFFFFFF, 0x0F2A2622, 0x592A2622, 0x2E2A2622,
        0xFF944639, 0xFF3C6086, 0xFF38664A, 0xFF74591B, 0xFF963C40, 0xFF38664A,
        0xFF3C6086, 0xFF2F6766, 0xFF5D5190, 0xFF5D5750, 0xFF6E665D, 0xFFA5463F,
        0x47B8893F, 0xFF9C7034, 0x80DDB273, 0x1A2A2622, 0x142A2622, 0x142A2622,
    };
    return palette;
}
// clang-format on

QColor Palette::tone(const QColor &colour) const
{
    QColor toned = colour;
    toned.setAlphaF(brightness == Brightness::dark ? 0.2f : 0.13f);
    return toned;
}

namespace {
const Palette *current = nullptr;
QColor role(QRgb Palette::*pick) { return QColor::fromRgba(T::palette().*pick); }
} // namespace

const Palette &T::palette()
{
    if (!current) current = &Palette::dark();
    return *current;
}

void T::usePalette(Brightness brightness)
{
    current = brightness == Brightness::light ? &Palette::light() : &Palette::dark();
}
bool T::isLight() { return palette().brightness == Brightness::light; }

QColor T::ink() { return role(&Palette::ink); }
QColor T::inkRaised() { return role(&Palette::inkRaised); }
QColor T::inkLine() { return role(&Palette::inkLine); }
QColor T::inkText() { return role(&Palette::inkText); }
QColor T::inkMuted() { return role(&Palette::inkMuted); }
QColor T::inkStrong() { return role(&Palette::inkStrong); }
QColor T::paper() { return role(&Palette::paper); }
QColor T::sheet() { return role(&Palette::sheet); }
QColor T::raised() { return role(&Palette::raised); }
QColor T::field() { return role(&Palette::field); }
QColor T::line() { return role(&Palette::line); }
QColor T::lineStrong() { return role(&Palette::lineStrong); }
QColor T::text() { return role(&Palette::text); }
QColor T::textMuted() { return role(&Palette::textMuted); }
QColor T::textFaint() { return role(&Palette::textFaint); }
QColor T::amber() { return role(&Palette::amber); }
QColor T::amberWash() { return role(&Palette::amberWash); }
QColor T::onAccent() { return role(&Palette::onAccent); }
QColor T::hover() { return role(&Palette::hover); }
QColor T::scrim() { return role(&Palette::scrim); }
QColor T::shadow() { return role(&Palette::shadow); }
QColor T::production() { return role(&Palette::production); }
QColor T::staging() { return role(&Palette::staging); }
QColor T::development() { return role(&Palette::development); }
QColor T::warning() { return role(&Palette::warning); }
QColor T::danger() { return role(&Palette::danger); }
QColor T::good() { return role(&Palette::good); }
QColor T::info() { return role(&Palette::info); }
QColor T::teal() { return role(&Palette::teal); }
QColor T::shared() { return role(&Palette::shared); }
QColor T::slate() { return role(&Palette::slate); }
QColor T::actionNeutral() { return role(&Palette::actionNeutral); }
QColor T::actionDanger() { return role(&Palette::actionDanger); }
QColor T::amberEdge() { return role(&Palette::amberEdge); }
QColor T::amberRing() { return role(&Palette::amberRing); }
QColor T::amberTintEdge() { return role(&Palette::amberTintEdge); }
QColor T::glassEdge() { return role(&Palette::glassEdge); }
QColor T::fill() { return role(&Palette::fill); }
QColor T::pressed() { return role(&Palette::pressed); }

QColor withAlpha(const QColor &colour, double alpha)
{
    QColor c = colour;
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QColor mix(const QColor &from, const QColor &to, double fraction)
{
    const auto lerp = [fraction](float a, float b) { return a + (b - a) * float(fraction); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QColor T::glass(double alpha) { return withAlpha(text(), alpha); }
QColor T::shadowOf(double alpha) { return withAlpha(Qt::black, alpha); }
Shadow T::amberShadow() { return Shadow{QColor::fromRgba(amberDropShadow), QPointF(0, 1), 2, 0}; }

QPainterPath T::shape(const QRectF &rect, double radius)
{
    // A squircle-like corner: the curve starts 1.28 radii from the corner and bends with cubic
    // handles, which reads as the continuous corner of the platform's controls.
    QPainterPath path;
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    const double a = std::min(r * 1.28, std::min(rect.width(), rect.height()) / 2);
    const double k = a * 0.45;
    const double l = rect.left(), t = rect.top(), rr = rect.right(), b = rect.bottom();
    path.moveTo(l + a, t);
    path.lineTo(rr - a, t);
    path.cubicTo(rr - a + k, t, rr, t + a - k, rr, t + a);
    path.lineTo(rr, b - a);
    path.cubicTo(rr, b - a + k, rr - a + k, b, rr - a, b);
    path.lineTo(l + a, b);
    path.cubicTo(l + a - k, b, l, b - a + k, l, b - a);
    path.lineTo(l, t + a);
    path.cubicTo(l, t + a - k, l + a - k, t, l + a, t);
    path.closeSubpath();
    return path;
}

QLinearGradient T::amberGradient(AmberPair pair, bool pressed, double height)
{
    const double h = std::max(height, 2.0);
    const QColor first = QColor::fromRgba(pressed ? pair.top : amberHighlight);
    QLinearGradient gradient(QPointF(0.5, 0), QPointF(0.5, 1));
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, first);
    gradient.setColorAt(1 / h, first);
    gradient.setColorAt(std::min(1.7 / h, 1.0), QColor::fromRgba(pair.top));
    gradient.setColorAt(1, QColor::fromRgba(pair.bottom));
    return gradient;
}

namespace {

void layersAround(QPainter &painter, const QRectF &base, double radius, const QColor &colour, double blur)
{
    // Layers from the outer blur edge inwards; each adds a share of the colour so the centre
    // reaches it and the edge fades out.
    const int steps = std::clamp(int(blur), 3, 12);
    QColor layer = colour;
    layer.setAlphaF(colour.alphaF() / float(steps));
    painter.setBrush(layer);
    for (int i = 0; i < steps; ++i) {
        const double grow = blur / 2 * (1.0 - 2.0 * i / steps);
        const QRectF r = base.adjusted(-grow, -grow, grow, grow);
        if (r.width() <= 0 || r.height() <= 0) continue;
        painter.drawPath(T::shape(r, std::max(0.0, radius + grow)));
    }
}

bool onPixel(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// A tile of 2c+1 pixels a side spread over `target`: its corners as they are, its middle row and
// column stretched along the edges, its middle pixel over the rest. The middle comes last.
struct TilePiece {
    QRect source, target;
};

std::array<TilePiece, 9> tilePieces(int c, const QRect &target)
{
    const int x0 = target.x(), y0 = target.y(), w = target.width(), h = target.height();
    const int x1 = x0 + w, y1 = y0 + h;
    return {{{{0, 0, c, c}, {x0, y0, c, c}},
             {{c + 1, 0, c, c}, {x1 - c, y0, c, c}},
             {{0, c + 1, c, c}, {x0, y1 - c, c, c}},
             {{c + 1, c + 1, c, c}, {x1 - c, y1 - c, c, c}},
             {{c, 0, 1, c}, {x0 + c, y0, w - 2 * c, c}},
             {{c, c + 1, 1, c}, {x0 + c, y1 - c, w - 2 * c, c}},
             {{0, c, c, 1}, {x0, y0 + c, c, h - 2 * c}},
             {{c + 1, c, c, 1}, {x1 - c, y0 + c, c, h - 2 * c}},
             {{c, c, 1, 1}, {x0 + c, y0 + c, w - 2 * c, h - 2 * c}}}};
}

// One shadow's layers painted once around a small copy of the shape, in device pixels: its
// corners hold every curve, and the rows and columns between them repeat along the edges.
struct ShadowTile {
    QRgb colour;
    double blur, radius, scale;
    bool antialiased;
    int outside, inside;
    QImage image;
};

const ShadowTile &shadowTile(QRgb colour, double blur, double radius, double scale, bool antialiased)
{
    // A handful of kinds of shadow at one or two scales; a few dozen tiles of a few KiB.
    thread_local std::vector<ShadowTile> tiles;
    for (const ShadowTile &tile : tiles)
        if (tile.colour == colour && tile.blur == blur && tile.radius == radius && tile.scale == scale &&
            tile.antialiased == antialiased)
            return tile;
    if (tiles.size() >= 48) tiles.clear();
    const double grow = blur / 2;
    ShadowTile tile{colour, blur, radius, scale, antialiased, 0, 0, {}};
    // Beyond the shape the layers reach `grow`; inside it, the corners' curves (1.28 radii from
    // the corner, T::shape) and the smallest layer's edge end within `inside`.
    tile.outside = int(std::ceil(grow * scale)) + 1;
    tile.inside = int(std::ceil(std::max(1.28 * radius + 0.28 * grow, grow) * scale)) + 2;
    const int corner = tile.outside + tile.inside;
    tile.image = QImage(2 * corner + 1, 2 * corner + 1, QImage::Format_ARGB32_Premultiplied);
    tile.image.fill(Qt::transparent);
    QPainter p(&tile.image);
    p.setRenderHint(QPainter::Antialiasing, antialiased);
    p.setPen(Qt::NoPen);
    p.scale(scale, scale);
    const double side = (2 * tile.inside + 1) / scale;
    layersAround(p, QRectF(tile.outside / scale, tile.outside / scale, side, side), radius, QColor::fromRgba(colour),
                 blur);
    p.end();
    tiles.push_back(std::move(tile));
    return tiles.back();
}

// The layers drawn from the tile, when they would fall on the same pixels: a plain or scaled
// painter blending normally, a shape on whole device pixels and large enough for the tile.
bool paintShadowTiled(QPainter &painter, const QRectF &base, double radius, const Shadow &shadow)
{
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0) return false;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0) return false;
    const QRectF d = device.mapRect(base);
    if (!onPixel(d.left()) || !onPixel(d.top()) || !onPixel(d.right()) || !onPixel(d.bottom())) return false;
    const double scale = device.m11();
    const ShadowTile &tile = shadowTile(shadow.colour.rgba(), shadow.blur, radius, scale,
                                        painter.testRenderHint(QPainter::Antialiasing));
    const int c = tile.outside + tile.inside;
    const int x0 = int(std::lround(d.left())) - tile.outside, y0 = int(std::lround(d.top())) - tile.outside;
    const int w = int(std::lround(d.width())) + 2 * tile.outside, h = int(std::lround(d.height())) + 2 * tile.outside;
    if (w < 2 * c + 1 || h < 2 * c + 1) return false;
    painter.save();
    // Drawn in device pixels, one for one: the world transform that undoes the device's own.
    painter.setWorldTransform(QTransform(), false);
    painter.setWorldTransform(painter.deviceTransform().inverted(), false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const TilePiece &piece : tilePieces(c, QRect(x0, y0, w, h)))
        if (!piece.target.isEmpty()) painter.drawImage(piece.target, tile.image, piece.source);
    painter.restore();
    return true;
}

} // namespace

void T::paintShadow(QPainter &painter, const QRectF &rect, double radius, const Shadow &shadow)
{
    if (shadow.colour.alpha() == 0) return;
    // Each layer is a blended fill the size of the shape; the tile blends that area once.
    const QRectF base =
        rect.translated(shadow.offset).adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
    if (shadow.blur > 0.5 && paintShadowTiled(painter, base, radius, shadow)) return;
    paintShadowLayers(painter, rect, radius, shadow);
}

void T::paintShadowLayers(QPainter &painter, const QRectF &rect, double radius, const Shadow &shadow)
{
    if (shadow.colour.alpha() == 0) return;
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRectF base =
        rect.translated(shadow.offset).adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
    if (shadow.blur <= 0.5) {
        painter.setBrush(shadow.colour);
        painter.drawPath(shape(base, radius + shadow.spread));
    } else {
        layersAround(painter, base, radius, shadow.colour, shadow.blur);
    }
    painter.restore();
}

namespace {

// A plain surface painted once around a small copy of its shape, in device pixels, as the shadow
// tile is: the corners hold the curves of fill and border, the middle row and column repeat. Fill
// and border are tiles of their own, each blended as the outline blends it, to the unit.
struct SurfaceTile {
    std::optional<QRgb> colour, border;
    double borderWidth, radius, scale;
    int corner;
    QImage fill, edge;
};

// The curves of fill and border reach 1.28 radii along each edge (T::shape); straight beyond.
int surfaceCorner(const Surface &surface, double scale)
{
    const double width = surface.border && surface.borderWidth > 0 ? surface.borderWidth : 0;
    return int(std::ceil((1.28 * surface.radius + width) * scale)) + 2;
}

QImage surfaceLayer(const Surface &layer, int corner, double scale)
{
    QImage image(2 * corner + 1, 2 * corner + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(scale, scale);
    const double side = (2 * corner + 1) / scale;
    paintSurfaceOutline(p, QRectF(0, 0, side, side), layer);
    p.end();
    return image;
}

const SurfaceTile &surfaceTile(const Surface &surface, double scale)
{
    thread_local std::vector<SurfaceTile> tiles;
    const std::optional<QRgb> colour = surface.colour ? std::optional(surface.colour->rgba()) : std::nullopt;
    const std::optional<QRgb> border = surface.border && surface.borderWidth > 0 ? std::optional(surface.border->rgba())
                                                                                 : std::nullopt;
    const double width = border ? surface.borderWidth : 0;
    for (const SurfaceTile &tile : tiles)
        if (tile.colour == colour && tile.border == border && tile.borderWidth == width &&
            tile.radius == surface.radius && tile.scale == scale)
            return tile;
    if (tiles.size() >= 48) tiles.clear();
    const int corner = surfaceCorner(surface, scale);
    SurfaceTile tile{colour, border, width, surface.radius, scale, corner, {}, {}};
    if (colour) {
        Surface fill = Surface::plain(surface.radius, std::nullopt, 0, *surface.colour);
        tile.fill = surfaceLayer(fill, corner, scale);
    }
    if (border) {
        Surface edge;
        edge.radius = surface.radius;
        edge.border = surface.border;
        edge.borderWidth = width;
        tile.edge = surfaceLayer(edge, corner, scale);
    }
    tiles.push_back(std::move(tile));
    return tiles.back();
}

// The surface drawn from its tile, when it would fall on the same pixels: a plain or scaled
// painter blending normally, a rectangle on whole device pixels and large enough for the tile.
bool paintSurfaceTiled(QPainter &painter, const QRectF &rect, const Surface &surface)
{
    if (surface.gradient || (!surface.colour && !(surface.border && surface.borderWidth > 0))) return false;
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0) return false;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0) return false;
    const QRectF d = device.mapRect(rect);
    if (!onPixel(d.left()) || !onPixel(d.top()) || !onPixel(d.right()) || !onPixel(d.bottom())) return false;
    const double scale = device.m11();
    const int c = surfaceCorner(surface, scale);
    const int x0 = int(std::lround(d.left())), y0 = int(std::lround(d.top()));
    const int w = int(std::lround(d.width())), h = int(std::lround(d.height()));
    // Its rows and columns between the corners are the surface's only where both corners fit;
    // a corner over 64 device pixels (a large pill) would make a tile of hundreds of KiB.
    if (w < 2 * c + 1 || h < 2 * c + 1 || c > 64) return false;
    const SurfaceTile &tile = surfaceTile(surface, scale);
    painter.save();
    painter.setWorldTransform(QTransform(), false);
    painter.setWorldTransform(painter.deviceTransform().inverted(), false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The pieces do not overlap: each takes the fill, then the border, as the outline paints them.
    const std::array<TilePiece, 9> pieces = tilePieces(c, QRect(x0, y0, w, h));
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (pieces[i].target.isEmpty()) continue;
        for (const QImage *layer : {&tile.fill, &tile.edge})
            if (!layer->isNull()) painter.drawImage(pieces[i].target, *layer, pieces[i].source);
    }
    // The middle is the fill alone; a stretched pixel is a fill to Qt, spread over its threads
    // when it is tall, so it is filled in bands.
    if (surface.colour) {
        const QRect middle(x0 + c, y0 + c, w - 2 * c, h - 2 * c);
        if (surface.colour->alpha() == 255) painter.fillRect(middle, *surface.colour);
        else paintInBands(painter, QRegion(middle), [&] { painter.fillRect(middle, *surface.colour); });
    }
    painter.restore();
    return true;
}

} // namespace

void T::paintSurface(QPainter &painter, const QRectF &rect, const Surface &surface)
{
    for (const Shadow &s : surface.shadows) paintShadow(painter, rect, surface.radius, s);
    if (paintSurfaceTiled(painter, rect, surface)) return;
    Surface plain = surface;
    plain.shadows.clear();
    paintSurfaceOutline(painter, rect, plain);
}

void paintSurfaceOutline(QPainter &painter, const QRectF &rect, const Surface &surface)
{
    for (const Shadow &s : surface.shadows) T::paintShadowLayers(painter, rect, surface.radius, s);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = T::shape(rect, surface.radius);
    if (surface.gradient) painter.fillPath(outline, QBrush(*surface.gradient));
    else if (surface.colour) painter.fillPath(outline, *surface.colour);
    if (surface.border && surface.borderWidth > 0) {
        const double w = surface.borderWidth;
        QPen pen(*surface.border, w);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(T::shape(rect.adjusted(w / 2, w / 2, -w / 2, -w / 2), std::max(0.0, surface.radius - w / 2)));
    }
    painter.restore();
}

void paintInBands(QPainter &painter, const QRegion &area, const std::function<void()> &paint)
{
    if (area.isEmpty()) return;
    // 32 device rows, at most two pieces a row: 64 spans, under the engine's 96.
    const double scale = std::max(1.0, painter.deviceTransform().m22());
    const int rows = std::max(1, int(32 / scale));
    const QRect bounds = area.boundingRect();
    for (int y = bounds.top(); y <= bounds.bottom(); y += rows) {
        const QRegion band = area & QRect(bounds.left(), y, bounds.width(), rows);
        if (band.isEmpty()) continue;
        painter.save();
        painter.setClipRegion(band, Qt::IntersectClip);
        paint();
        painter.restore();
    }
}

QFont T::font(double size, int weight)
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont T::monoFont(double size, int weight)
{
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono")});
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Weight(weight));
    return font;
}

void T::openFaces()
{
    // A face opens once per thread, but each pixel size and weight makes an engine of its own:
    // those of the desktop's first screen (texts of 10 to 15 px, the code face, the icons).
    const QString sample = QStringLiteral("Hosts 0123456789");
    const auto open = [&](const QFont &font) { QFontMetricsF(font).horizontalAdvance(sample); };
    for (const int weight : {400, 500, 600})
        for (const double size : {11.0, 12.0, 13.0}) open(font(size, weight));
    open(font(10, 600));
    open(font(15, 600));
    open(monoFont(12));
    for (const double size : {14.0, 15.0, 16.0}) open(iconFont(size));
}

} // namespace kit
