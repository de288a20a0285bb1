#include "app/shell/LaunchSplash.h"

#include "app/kit/AppIconImage.h"
#include "app/kit/Motion.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/QvIcons.h"
#include "app/shell/RootTypes.h"

#include <QApplication>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QRadialGradient>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace shell {

namespace {

constexpr QRgb cursorColour = 0xFF19222E;
constexpr QRectF cursorRegion(0.3994140625, 0.59375, 0.5732421875 - 0.3994140625, 0.6455078125 - 0.59375);
constexpr QRgb amber = 0xFFE8AE45;

std::optional<QImage> &iconSlot()
{
    static std::optional<QImage> image;
    return image;
}

std::vector<QRgb> &gridSlot()
{
    static std::vector<QRgb> grid;
    return grid;
}

// Splashes playing, and whether the icon is to go once they end.
int playingSplashes = 0;
bool iconToGo = false;

struct DecodedIcon {
    QImage image;
    std::vector<QRgb> grid;
};

// The decoding begun on a worker thread, until its result is taken on the main thread.
std::optional<QFuture<DecodedIcon>> &aheadSlot()
{
    static std::optional<QFuture<DecodedIcon>> ahead;
    return ahead;
}

// Thread-safe: reads the compiled-in file into images of its own.
DecodedIcon decodeIconFile()
{
    DecodedIcon decoded;
    decoded.image = QImage(QStringLiteral(":/assets/logo-1024.png"));
    if (!decoded.image.isNull()) decoded.grid = LaunchIcon::sample(decoded.image);
    return decoded;
}

void keep(DecodedIcon decoded)
{
    if (decoded.image.isNull()) return;
    if (!iconSlot()) iconSlot() = std::move(decoded.image);
    if (gridSlot().empty()) gridSlot() = std::move(decoded.grid);
}

// Keeps the worker's result once it is there; false while it is still decoding.
bool takeAhead()
{
    auto &ahead = aheadSlot();
    if (!ahead) return true;
    if (!ahead->isFinished()) return false;
    keep(ahead->result());
    ahead.reset();
    return true;
}

// On the main thread, for a screen that paints the icon now: the worker's result when one is on
// its way (waiting for it costs less than decoding again), else a decoding here.
void decodeIcon()
{
    if (auto &ahead = aheadSlot()) ahead->waitForFinished();
    takeAhead();
    if (!iconSlot()) keep(decodeIconFile());
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double bezier(double t, double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve.valueForProgress(clamp01(t));
}

double easeOut(double t) { return bezier(t, 0.0, 0.0, 0.58, 1.0); }
double easeIn(double t) { return bezier(t, 0.42, 0.0, 1.0, 1.0); }
double easeInOut(double t) { return bezier(t, 0.42, 0.0, 0.58, 1.0); }
double easeOutCubic(double t) { return 1 - std::pow(1 - clamp01(t), 3); }
double easeInOutCubic(double t)
{
    t = clamp01(t);
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}
double easeOutExpo(double t) { return t >= 1 ? 1 : 1 - std::pow(2, -10 * clamp01(t)); }

double range(double t, double from, double to) { return clamp01((t - from) / (to - from)); }

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(clamp01(alpha)));
    return colour;
}

QColor blend(QColor a, QColor b, double t)
{
    t = clamp01(t);
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The phases of one script, in milliseconds of script time.
struct Script {
    double featuresStart, featuresOutFrom, featuresOutTo;
    double gridInTo, condenseFrom, condenseTo, iconInFrom, iconInTo, ringFrom, ringTo;
    double blinkFrom, blinkTo, wordFrom, wordTo, cursorOn;
    std::optional<std::pair<double, double>> lift;
};

const Script &scriptOf(bool bridge)
{
    static const Script bridgeScript{300,  4000, 4350, 400,  4150, 5050, 5050, 5230,
                                     5050, 5500, 5340, 5400, 5250, 5700, 5280, std::nullopt};
    static const Script fullScript{-1,   -1,   -1,   300,  150,  1050, 1050, 1230,
                                   1050, 1500, 1340, 1400, 1250, 1700, 1280, std::pair{1230.0, 1480.0}};
    return bridge ? bridgeScript : fullScript;
}

// The built-in colour of an icon cell when no grid was sampled.
QRgb builtInColour(double u, double v)
{
    if (cursorRegion.contains(QPointF(u, v))) return cursorColour;
    static const std::array<QRectF, 3> glyphs{
        QRectF(QPointF(0.1806640625, 0.2294921875), QPointF(0.439453125, 0.3125)),
        QRectF(QPointF(0.2197265625, 0.390625), QPointF(0.3955078125, 0.6640625)),
        QRectF(QPointF(0.3955078125, 0.5859375), QPointF(0.5810546875, 0.65234375))};
    for (const QRectF &r : glyphs)
        if (r.contains(QPointF(u, v))) return amber;
    const QRectF outer(QPointF(0.09765625, 0.1806640625), QPointF(0.9033203125, 0.8203125));
    const QRectF inner(QPointF(0.13671875, 0.353515625), QPointF(0.8642578125, 0.78125));
    const bool inOuter = outer.contains(QPointF(u, v));
    const bool band = inOuter &&
        (v < 0.2206640625 || (v >= 0.308515625 && v < inner.top()) || v >= inner.bottom() || u < inner.left() ||
         u >= inner.right());
    return band ? 0xFF8F9CB0 : 0xFF1F2733;
}

void paintGrid(QPainter &p, const QSizeF &size, QPointF centre, double a, double b, bool dark)
{
    if (a <= 0) return;
    const QColor base = dark ? QColor(0xFF9DABB6) : QColor(0xFF645C54);
    const double ringRadius = 0.75 * b * std::max(size.width(), size.height());
    const double step = 22;
    const double x0 = std::fmod(centre.x(), step), y0 = std::fmod(centre.y(), step);
    p.setPen(Qt::NoPen);
    for (double y = y0; y <= size.height(); y += step) {
        for (double x = x0; x <= size.width(); x += step) {
            const double r = std::hypot(x - centre.x(), y - centre.y());
            const double g = clamp01(1 - r / 280);
            const double h = (b > 0 && b < 1) ? 1 - clamp01(std::abs(r - ringRadius) / 44) : 0;
            double baseAlpha = 0.16 * g + 0.06;
            if (b > 0 && r < ringRadius - 44) baseAlpha = 0;
            const double alpha = (baseAlpha + 0.55 * h) * a;
            if (alpha <= 0.004) continue;
            p.setBrush(withAlpha(blend(base, QColor(amber), h), alpha));
            const double radius = 1.1 + h;
            p.drawEllipse(QPointF(x, y), radius, radius);
        }
    }
}

void paintWord(QPainter &p, const QRectF &band, const QFont &font, const QColor &colour, double t)
{
    static const QString word = QStringLiteral("Quorvane");
    static const QString symbols = QStringLiteral("#%&*+=<>/\\|$@0123456789ABCDEFGHKMNRSTXZ");
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(word);
    const double left = band.center().x() - width / 2;
    const int tick = int(std::floor(36 * t));
    QFont small = font;
    small.setPixelSize(int(std::lround(font.pixelSize() * 0.8)));
    small.setWeight(QFont::Medium);
    for (int i = 0; i < word.size(); ++i) {
        if (t < i * 0.35 / 8) continue;
        const bool settled = t >= (i + 1) * 0.7 / 8 + 0.3;
        const double boxLeft = left + metrics.horizontalAdvance(word.left(i));
        const double boxCentre = boxLeft + metrics.horizontalAdvance(word.at(i)) / 2;
        QString glyph = word.mid(i, 1);
        if (settled) {
            p.setFont(font);
            p.setPen(colour);
        } else {
            const int g = 13 * tick + 7 * i + tick * i;
            glyph = symbols.mid(g % 39, 1);
            p.setFont(small);
            p.setPen(withAlpha(colour, 0.85));
        }
        const QFontMetricsF own(p.font());
        const double w = own.horizontalAdvance(glyph);
        p.drawText(QRectF(boxCentre - w / 2 - 2, band.top(), w + 4, band.height()), Qt::AlignCenter, glyph);
    }
}

// Each particle's five random numbers, the same in every frame: drawn once, in the order each
// frame drew them before.
using ParticleNumbers = std::array<std::array<double, 5>, 1600>;
const ParticleNumbers &particleNumbers()
{
    static const ParticleNumbers numbers = [] {
        ParticleNumbers drawn;
        std::mt19937 random(7);
        for (auto &particle : drawn)
            for (double &k : particle) {
                const double first = double(random() >> 6);  // below 2^26
                const double second = double(random() >> 5); // below 2^27
                k = (first * 134217728.0 + second) / 9007199254740992.0;
            }
        return drawn;
    }();
    return numbers;
}

// Which of the 40 by 40 cells have their centre inside the icon's rounded square. The splash
// paints its frames while the vault loads; testing 1600 points against the
// path in every frame was a sixth of a frame's cost, and the box only moves once the particles
// have landed. Kept for the last box asked about, compared exactly.
const std::vector<bool> &cellsInside(const QRectF &icon, const QPainterPath &shape)
{
    // One per thread: frames are painted on the main thread and on the splash's worker.
    thread_local QRectF box;
    thread_local std::vector<bool> inside;
    if (!inside.empty() && box.x() == icon.x() && box.y() == icon.y() && box.width() == icon.width() &&
        box.height() == icon.height())
        return inside;
    box = icon;
    inside.assign(1600, false);
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) {
            const QPointF target(icon.left() + (j + 0.5) / 40 * icon.width(),
                                 icon.top() + (i + 0.5) / 40 * icon.height());
            inside[size_t(40 * i + j)] = shape.contains(target);
        }
    return inside;
}

// 1600 particles fly into the icon square and become its cells.
void paintCondense(QPainter &p, const QRectF &icon, double progress, const std::vector<QPointF> &anchors, double gather,
                   bool dark, double reveal, const std::optional<QImage> &image, const std::vector<QRgb> &grid)
{
    if (progress <= 0 && gather <= 0) return;
    const double w = icon.width();
    const double u = w / 96;
    QPainterPath shape;
    shape.addRoundedRect(icon, 0.232 * w, 0.232 * w);
    const ParticleNumbers &numbers = particleNumbers();
    const std::vector<bool> &inside = cellsInside(icon, shape);
    const double s = easeIn(clamp01((progress - 0.5) / 0.5)) * (1 - reveal);
    // The icon tile's soft shadow, fading in as the cells settle.
    if (s > 0) kit::AppIconImage::paintShadow(p, icon, dark, s);
    const QColor text = dark ? QColor(0xFFE3E8EC) : QColor(0xFF2A2622);
    struct Tile {
        QRectF box;
        QRect source;
        QColor colour;
        bool picture;
    };
    std::vector<Tile> arrived;
    arrived.reserve(1600);
    const double tileSide = w / 40 + 0.7;
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 40; ++j) {
            const int c = 40 * i + j;
            const auto &[k1, k2, k3, k4, k5] = numbers[size_t(c)];
            const double cu = (j + 0.5) / 40, cv = (i + 0.5) / 40;
            const QPointF target(icon.left() + cu * w, icon.top() + cv * icon.height());
            if (!inside[size_t(c)]) continue;
            QPointF start;
            if (!anchors.empty())
                start = anchors[size_t(c) % anchors.size()] + QPointF((k3 - 0.5), (k4 - 0.5)) * 44 * u / 1.4;
            else
                start = icon.center() + QPointF(std::cos(k1 * 2 * M_PI), std::sin(k1 * 2 * M_PI)) * (k2 * 120 + 60) * u;
            const double delay = anchors.empty() ? k5 * 0.4 : k5 * 0.3;
            double local = clamp01((progress - delay) / (1 - delay));
            if (local > 0 && local < 1) local = easeInOutCubic(local);
            const bool inCursor = cursorRegion.contains(QPointF(cu, cv));
            const QColor cell = grid.empty() ? QColor(builtInColour(cu, cv)) : QColor(grid[size_t(c)]);
            QRect source;
            if (image) {
                const double sx = image->width() / 40.0, sy = image->height() / 40.0;
                const double widen = image->width() / w * 0.35;
                source = QRectF(j * sx - widen, i * sy - widen, sx + 2 * widen, sy + 2 * widen).toAlignedRect();
            }
            if (local <= 0) {
                if ((i + j) % 3 != 0) continue;
                p.setPen(Qt::NoPen);
                if (!anchors.empty()) p.setBrush(withAlpha(text, 0.75 * gather));
                else p.setBrush(withAlpha(QColor(0xFF8F9CB0), 0.25 * clamp01(delay > 0 ? progress / delay : 1)));
                p.drawEllipse(start, 1.4 * u, 1.4 * u);
                continue;
            }
            if (local >= 1) {
                arrived.push_back({QRectF(target.x() - tileSide / 2, target.y() - tileSide / 2, tileSide, tileSide),
                                   source, cell, image && !inCursor});
                continue;
            }
            const QPointF at = start + (target - start) * local;
            const QColor colour = anchors.empty() ? cell : blend(text, cell, local);
            const double m = clamp01((local - 0.7) / 0.3);
            const double side = 2.2 * u + ((0.6 + w / 40) - 2.2 * u) * m;
            const double radius = side / 2 * (1 - m);
            const QRectF box(at.x() - side / 2, at.y() - side / 2, side, side);
            if (m > 0 && image && !inCursor) {
                p.save();
                QPainterPath clip;
                clip.addRoundedRect(box, radius, radius);
                p.setClipPath(clip);
                p.drawImage(QRectF(at.x() - tileSide / 2, at.y() - tileSide / 2, tileSide, tileSide), *image, source);
                p.restore();
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(withAlpha(colour, 0.55 * (1 - local) + local));
                p.drawRoundedRect(box, radius, radius);
            }
        }
    }
    if (arrived.empty()) return;
    p.save();
    p.setClipPath(shape);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    for (const Tile &tile : arrived) {
        if (tile.picture) p.drawImage(tile.box, *image, tile.source);
        else p.fillRect(tile.box, tile.colour);
    }
    p.restore();
}

// One feature mark with its own short animation and the gold glint that follows it. `e` is the
// time since the feature finished arriving (negative before).
void paintMark(QPainter &p, int index, const QRectF &box, double e, const QColor &text)
{
    static const std::array<const kit::QvGlyph *, 4> glyphs{&kit::QvGlyph::terminal, &kit::QvGlyph::vault,
                                                            &kit::QvGlyph::sync, &kit::QvGlyph::team};
    const double size = box.width();
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage mark = kit::QvIcons::image(*glyphs[size_t(index)], box.size(), text, ratio);
    if (mark.isNull()) return;
    // The glyph grid: 24 units drawn 12 % larger than the box.
    const double k = size / 24 * 1.12, o = (size - 24 * k) / 2;
    const auto grid = [&](double l, double t, double r, double b) {
        return QRectF(o + l * k, o + t * k, (r - l) * k, (b - t) * k);
    };
    {
        QPainter glint(&mark);
        glint.scale(ratio, ratio);
        if (index == 0 && e >= 60 && e < 260) {
            // The cursor blinks off once.
            glint.setCompositionMode(QPainter::CompositionMode_Source);
            glint.fillRect(grid(11.4, 15.7, 18.1, 18.1), Qt::transparent);
        }
        const double g = std::clamp((e - 420) / 420, 0.0, 1.0);
        const double shaped = -(std::cos(M_PI * g) - 1) / 2;
        if (shaped > 0 && shaped < 1) {
            QLinearGradient band(QPointF(0, 0), QPointF(size, size));
            const QColor gold(amber);
            QColor clear = gold;
            clear.setAlpha(0);
            band.setColorAt(clamp01(1.6 * shaped - 0.5), clear);
            band.setColorAt(clamp01(1.6 * shaped - 0.3), gold);
            band.setColorAt(clamp01(1.6 * shaped - 0.1), clear);
            glint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            glint.fillRect(QRectF(0, 0, size, size), band);
        }
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = box.center();
    if (index == 1 && e >= 0) {
        double scale = 1;
        if (e < 110) scale = 1 - 0.08 * easeOut(e / 110);
        else if (e < 250) scale = 0.92 + 0.10 * easeOut((e - 110) / 140);
        else if (e < 380) scale = 1.02 - 0.02 * easeInOut((e - 250) / 130);
        p.translate(centre);
        p.scale(scale, scale);
        p.translate(-centre);
    } else if (index == 2 && e >= 0 && e < 420) {
        p.translate(centre);
        p.rotate(360 * easeInOutCubic(e / 420));
        p.translate(-centre);
    }
    if (index == 3 && e < 360) {
        // The second person walks in from the right.
        const double split = o + 15.4 * k;
        const double a = e < 0 ? 0 : easeOutCubic(e / 360);
        p.save();
        p.setClipRect(QRectF(box.left() - size, box.top() - size, split + size, size * 3));
        p.drawImage(box, mark);
        p.restore();
        const double saved = p.opacity();
        p.setOpacity(saved * a);
        p.setClipRect(QRectF(box.left() + split + 0.12 * size * (1 - a), box.top() - size, size * 2, size * 3));
        p.drawImage(box.translated(0.12 * size * (1 - a), 0), mark);
        p.setOpacity(saved);
    } else {
        p.drawImage(box, mark);
    }
    p.restore();
}

// Texts of more than 20 characters break at the blank nearest their middle (the first of two).
QString balanced(const QString &text)
{
    if (text.size() <= 20 || !text.contains(QLatin1Char(' '))) return text;
    const double middle = text.size() / 2.0;
    int best = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char(' ') && (best < 0 || std::abs(i - middle) < std::abs(best - middle))) best = i;
    QString out = text;
    out[best] = QLatin1Char('\n');
    return out;
}

// Paints one frame of the face from a copy of the splash's state. The short splash's frames are
// painted on a worker, so what they draw reaches neither the splash nor process-wide state (the
// bridge's feature marks, which do, are always painted on the main thread).
void paintFace(QPainter &p, const LaunchFace &face)
{
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = face.dark;
    const double f = face.fade;
    p.setOpacity(1 - easeInOut(range(f, 0.4, 1.0)));
    const QRectF all(QPointF(0, 0), face.size);
    p.fillRect(all, dark ? QColor(0xFF232B34) : QColor(0xFFECE8E1));
    if (face.reduced) return;
    {
        QRadialGradient vignette(all.center(), 0.95 * std::max(all.width(), all.height()) / 2);
        vignette.setColorAt(0.55, Qt::transparent);
        vignette.setColorAt(1.0, dark ? QColor(0, 0, 0, 56) : QColor(13, 18, 23, 15));
        p.fillRect(all, vignette);
    }
    const double t = face.played;
    const Script &s = scriptOf(face.bridge);
    const double faceOpacity = 1 - easeIn(std::min(f / 0.45, 1.0));
    const double faceScale = 1 + 0.03 * easeOut(f);
    p.setOpacity(p.opacity() * faceOpacity);
    const QPointF c = all.center();
    p.translate(c);
    p.scale(faceScale, faceScale);
    p.translate(-c);

    const QColor text = dark ? QColor(0xFFE3E8EC) : QColor(0xFF2A2622);
    const double gridIn = easeOut(range(t, 0, s.gridInTo));
    const double gridOut = easeIn(range(t, s.ringFrom + 150, s.ringTo + 150));
    const double ring = easeOutCubic(range(t, s.ringFrom, s.ringTo));
    const double condense = range(t, s.condenseFrom, s.condenseTo);
    const double iconIn = easeOutCubic(range(t, s.iconInFrom, s.iconInTo));
    const double word = range(t, s.wordFrom, s.wordTo);
    const double lift = s.lift ? easeInOutCubic(range(t, s.lift->first, s.lift->second)) : 0;
    const double featuresOut = face.bridge ? easeInOutCubic(range(t, s.featuresOutFrom, s.featuresOutTo)) : 0;
    const bool cursorShows = t >= s.cursorOn && !(t >= s.blinkFrom && t < s.blinkTo);

    const double iconSize = 128, gap = 22, titleSize = 30, lineHeight = 1.2;
    const QPointF iconCentre = c - QPointF(0, (gap + titleSize * lineHeight) / 2 * lift);
    const QRectF icon(iconCentre.x() - iconSize / 2, iconCentre.y() - iconSize / 2, iconSize, iconSize);

    paintGrid(p, all.size(), c, gridIn * (1 - gridOut), ring, dark);

    std::vector<QPointF> anchors;
    if (face.bridge) {
        const QPointF raised = c - QPointF(0, 40);
        const double labelSize = 17, markSize = 56, labelWidth = 224;
        QFont labelFont(QStringLiteral("Inter"));
        labelFont.setPixelSize(int(labelSize));
        labelFont.setWeight(QFont::DemiBold);
        for (int i = 0; i < 4; ++i) {
            const double x = raised.x() + (i % 2 == 0 ? -128 : 128);
            const double y = raised.y() + (i < 2 ? -88 : 88) - (labelSize + 8);
            anchors.emplace_back(x, y);
            const double startAt = s.featuresStart + 520 * i;
            if (t < startAt) continue;
            const double a = clamp01((t - startAt) / 500);
            const double e = easeOutExpo(a), cc = easeOutCubic(a);
            const double l = easeOutCubic(clamp01((t - startAt - 100) / 450));
            const double g = 1 - featuresOut;
            if (g <= 0) continue;
            const double scale = 0.94 + 0.06 * e;
            const double side = markSize * scale;
            const double top = y - markSize / 2 + 11 * (1 - e);
            const double saved = p.opacity();
            p.setOpacity(saved * cc * g);
            paintMark(p, i, QRectF(x - side / 2, top, side, side), t - startAt - 500, text);
            p.setOpacity(saved * l * g);
            QFont own = labelFont;
            own.setLetterSpacing(QFont::AbsoluteSpacing, labelSize * 0.02 * (1 - l) - 0.1);
            p.setFont(own);
            p.setPen(text);
            const QString label = i < face.labels.size() ? balanced(face.labels.at(i)) : QString();
            p.drawText(QRectF(x - labelWidth / 2, top + markSize + 16, labelWidth, labelSize * 1.33 * 2 + 4),
                       Qt::AlignHCenter | Qt::AlignTop, label);
            p.setOpacity(saved);
        }
    }
    if ((condense > 0 || featuresOut > 0) && iconIn < 1)
        paintCondense(p, icon, condense, anchors, featuresOut, dark, iconIn, face.icon, face.grid);
    if (iconIn > 0) {
        const double saved = p.opacity();
        p.setOpacity(saved * iconIn);
        QPainterPath shape;
        shape.addRoundedRect(icon, 0.232 * iconSize, 0.232 * iconSize);
        p.save();
        p.setClipPath(shape);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (face.icon) p.drawImage(icon, *face.icon);
        else
            for (int i = 0; i < 40; ++i)
                for (int j = 0; j < 40; ++j)
                    p.fillRect(QRectF(icon.left() + j * iconSize / 40, icon.top() + i * iconSize / 40,
                                      iconSize / 40 + 0.5, iconSize / 40 + 0.5),
                               QColor(builtInColour((j + 0.5) / 40, (i + 0.5) / 40)));
        if (!cursorShows)
            p.fillRect(QRectF(icon.left() + cursorRegion.left() * iconSize, icon.top() + cursorRegion.top() * iconSize,
                              0.173828125 * iconSize, 0.0517578125 * iconSize),
                       QColor(cursorColour));
        p.restore();
        p.setOpacity(saved);
    }
    if (word > 0) {
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(int(titleSize));
        font.setWeight(QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
        const QRectF band(0, icon.bottom() + gap, all.width(), titleSize * lineHeight);
        paintWord(p, band, font, dark ? QColor(0xFFE8AE45) : QColor(0xFFA8640F), word);
    }
}

} // namespace

const std::optional<QImage> &LaunchIcon::image()
{
    if (!iconSlot()) decodeIcon();
    return iconSlot();
}
const std::vector<QRgb> &LaunchIcon::grid() { return gridSlot(); }

void LaunchIcon::forget()
{
    if (auto &ahead = aheadSlot()) ahead->waitForFinished();
    aheadSlot().reset();
    iconSlot().reset();
    gridSlot().clear();
}

bool LaunchIcon::held() { return iconSlot().has_value(); }

void LaunchIcon::letGo()
{
    iconToGo = playingSplashes > 0;
    if (!iconToGo) iconSlot().reset();
}

std::vector<QRgb> LaunchIcon::sample(const QImage &source)
{
    std::vector<QRgb> grid;
    if (source.isNull()) return grid;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    grid.reserve(1600);
    const int width = image.width(), height = image.height();
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 40; ++j) {
            const double u = (j + 0.5) / 40, v = (i + 0.5) / 40;
            if (cursorRegion.contains(QPointF(u, v))) {
                grid.push_back(cursorColour);
                continue;
            }
            int r = 0, g = 0, b = 0;
            for (double dy : {-0.3, 0.0, 0.3})
                for (double dx : {-0.3, 0.0, 0.3}) {
                    const int x = std::clamp(int(std::floor((j + 0.5 + dx) / 40 * width)), 0, width - 1);
                    const int y = std::clamp(int(std::floor((i + 0.5 + dy) / 40 * height)), 0, height - 1);
                    const QRgb pixel = image.pixel(x, y);
                    r += qRed(pixel);
                    g += qGreen(pixel);
                    b += qBlue(pixel);
                }
            grid.push_back(qRgb(r / 9, g / 9, b / 9));
        }
    }
    return grid;
}

void decodeLaunchIconAhead()
{
    if (iconSlot() || aheadSlot()) return;
    auto promise = std::make_shared<QPromise<DecodedIcon>>();
    aheadSlot() = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise] {
        promise->addResult(decodeIconFile());
        promise->finish();
    });
}

QCoro::Task<void> launchIconReady()
{
    if (iconSlot()) co_return;
    decodeLaunchIconAhead();
    if (takeAhead()) co_return;
    // The icon is compiled into the program and decodes in a few tens of milliseconds; a
    // stalled worker must not hold the start-up longer than the second it may wait.
    QFutureWatcher<DecodedIcon> watcher;
    watcher.setFuture(*aheadSlot());
    if (!watcher.isFinished()) {
        auto finished = qCoro(&watcher, &QFutureWatcherBase::finished, std::chrono::seconds(1));
        co_await std::move(finished);
    }
    takeAhead();
}

LaunchSplash::LaunchSplash(LaunchSplashMode mode, kit::Brightness brightness, QStringList labels, QWidget *over)
    : QWidget(over), _mode(mode), _brightness(brightness), _labels(std::move(labels)), _over(over),
      _ticker(new QTimer(this)), _skipTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("launch-splash"));
    _ticker->setInterval(16);
    connect(_ticker, &QTimer::timeout, this, &LaunchSplash::tick);
    _skipTimer->setSingleShot(true);
    _skipTimer->setInterval(longestMs);
    connect(_skipTimer, &QTimer::timeout, this, &LaunchSplash::skip);
    if (over) setGeometry(over->rect());
}

LaunchSplash::~LaunchSplash()
{
    if (_bridge && !_ended) LaunchHold::instance().set(false);
    stopPaintingAhead();
    cleanUp();
}

void LaunchSplash::start()
{
    if (_started) return;
    _started = true;
    _reduced = kit::Motion::reduced();
    // The desktop splash never hands over to a native splash of the same brightness.
    if (_mode == LaunchSplashMode::none) {
        _ended = true;
        hide();
        Q_EMIT gone();
        return;
    }
    ++playingSplashes;
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) skip();
    });
    raise();
    show();
    if (_mode == LaunchSplashMode::bridge) {
        _bridge = true;
        if (_reduced) {
            leave(200);
            return;
        }
        LaunchHold::instance().set(true);
        _playing = true;
        if (!_manual) _ticker->start();
        return;
    }
    _skipTimer->start();
    if (!_reduced) {
        _playing = true;
        if (!_manual) _ticker->start();
    }
    maybeLeave();
}

void LaunchSplash::setReady()
{
    if (_ready || _ended) return;
    _ready = true;
    if (_started && _mode == LaunchSplashMode::full) maybeLeave();
}

void LaunchSplash::maybeLeave()
{
    if (!_ready || _ended || fading()) return;
    if (!_reduced && _played < length()) return;
    leave(_reduced ? 200 : 300);
}

void LaunchSplash::intoWelcome()
{
    if (_ended || fading()) return;
    leave(300);
}

void LaunchSplash::skip()
{
    if (!_started || _ended || fading()) return;
    if (_bridge) LaunchHold::instance().set(false);
    leave(_reduced ? 200 : 300);
}

void LaunchSplash::leave(int fadeMs)
{
    if (_ended || fading()) return;
    _skipTimer->stop();
    _playing = false;
    _fadeMs = fadeMs;
    _faded = 0;
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The fade blends each layer into the app below: painted here.
    _shown = QImage();
    if (!_manual) {
        _lastTick = -1;
        _ticker->start();
    }
    update();
}

void LaunchSplash::end()
{
    if (_bridge) LaunchHold::instance().set(false);
    cleanUp();
    stopPaintingAhead();
    _ended = true;
    _ticker->stop();
    hide();
    Q_EMIT gone();
}

void LaunchSplash::cleanUp()
{
    if (_cleanedUp) return;
    _cleanedUp = true;
    _skipTimer->stop();
    if (_started && _mode != LaunchSplashMode::none) {
        if (--playingSplashes == 0 && iconToGo) LaunchIcon::letGo();
        qApp->removeEventFilter(this);
        disconnect(qApp, &QGuiApplication::applicationStateChanged, this, nullptr);
    }
}

void LaunchSplash::tick()
{
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    const qint64 now = clock.elapsed();
    const double step = _lastTick < 0 ? 16 : double(now - _lastTick);
    _lastTick = now;
    frame(step);
}

void LaunchSplash::frame(double elapsedMs)
{
    if (_ended) return;
    const double step = std::min(elapsedMs, double(maxStepMs));
    if (fading()) {
        _faded = std::min(double(_fadeMs), _faded + step);
        update();
        if (_faded >= _fadeMs) end();
        return;
    }
    if (!_playing) return;
    _played = std::min(length(), _played + step);
    // The short splash on its own clock plays while the vault loads on this thread.
    if (!_manual && _mode == LaunchSplashMode::full) paintAhead();
    else update();
    if (_played >= length()) {
        _playing = false;
        _ticker->stop();
        if (_bridge) intoWelcome();
        else maybeLeave();
    }
}

bool LaunchSplash::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) skip();
    return QWidget::eventFilter(watched, event);
}

void LaunchSplash::mousePressEvent(QMouseEvent *event)
{
    skip();
    event->ignore();
}

LaunchFace LaunchSplash::faceNow() const
{
    LaunchFace face;
    face.size = size();
    face.dark = _brightness == kit::Brightness::dark;
    face.reduced = _reduced;
    face.bridge = _bridge;
    face.played = _played;
    face.fade = _fadeMs > 0 ? _faded / _fadeMs : 0;
    face.labels = _labels;
    // The icon is needed from the moment the features leave or the particles start to condense.
    const Script &script = scriptOf(_bridge);
    if (!_reduced && _played > (_bridge ? script.featuresOutFrom : script.condenseFrom)) {
        face.icon = LaunchIcon::image();
        face.grid = LaunchIcon::grid();
    }
    return face;
}

std::optional<double> LaunchSplash::aheadFrameAt() const
{
    if (_shown.isNull() || _ended || fading()) return std::nullopt;
    const qreal ratio = devicePixelRatioF();
    if (_shown.devicePixelRatio() != ratio || _shown.size() != (QSizeF(size()) * ratio).toSize()) return std::nullopt;
    return _shownAt;
}

void LaunchSplash::paintAhead()
{
    if (_painting) {
        _paintAgain = true;
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty()) return;
    // Two images swap between the worker and the paint event, so no frame allocates.
    if (_next.size() != pixels) _next = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _next.setDevicePixelRatio(ratio);
    if (!_painter) {
        _painter = new QThreadPool(this);
        _painter->setMaxThreadCount(1);
    }
    _painting = true;
    _paintAgain = false;
    QImage *target = &_next;
    _painter->start([this, target, face = faceNow()] {
        QPainter p(target);
        paintFace(p, face);
        p.end();
        QMetaObject::invokeMethod(
            this, [this, at = face.played] { paintedAhead(at); }, Qt::QueuedConnection);
    });
}

void LaunchSplash::paintedAhead(double at)
{
    _painting = false;
    if (_ended || fading()) {
        _next = QImage();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    if (_next.devicePixelRatio() == ratio && _next.size() == (QSizeF(size()) * ratio).toSize()) {
        std::swap(_shown, _next);
        _shownAt = at;
        update();
    }
    // Frames the clock asked for meanwhile: the newest state only.
    if (_paintAgain) paintAhead();
}

void LaunchSplash::stopPaintingAhead()
{
    // The worker paints into `_next` and posts to this splash: it finishes first.
    delete _painter;
    _painter = nullptr;
    _painting = false;
    _paintAgain = false;
    _shown = QImage();
    _next = QImage();
}

void LaunchSplash::paintEvent(QPaintEvent *)
{
    if (_ended) return;
    if (_over && size() != _over->size()) setGeometry(_over->rect());
    QPainter p(this);
    if (aheadFrameAt()) {
        // Every pixel of a frame before the fade is opaque: a copy.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPointF(0, 0), _shown);
        return;
    }
    paintFace(p, faceNow());
}

} // namespace shell
