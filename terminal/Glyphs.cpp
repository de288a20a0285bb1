#include "terminal/Glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace terminal::glyphs {
namespace {

// Arm weights up, right, down, left: 0 none, 1 light, 2 heavy, 3 double (Unicode names of the
// Box Drawing block, U+2500-U+257F).
struct Arms {
    uint8_t up, right, down, left;
};

std::optional<Arms> boxArms(char32_t cp)
{
    static constexpr std::array<Arms, 4> lines = {{{0, 1, 0, 1}, {0, 2, 0, 2}, {1, 0, 1, 0}, {2, 0, 2, 0}}};
    // U+250C … U+254B: corners, tees and crosses, light and heavy.
    static constexpr std::array<Arms, 64> corners = {{
        {0, 1, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {0, 2, 2, 0}, // 250C-250F
        {0, 0, 1, 1}, {0, 0, 1, 2}, {0, 0, 2, 1}, {0, 0, 2, 2}, // 2510-2513
        {1, 1, 0, 0}, {1, 2, 0, 0}, {2, 1, 0, 0}, {2, 2, 0, 0}, // 2514-2517
        {1, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 1}, {2, 0, 0, 2}, // 2518-251B
        {1, 1, 1, 0}, {1, 2, 1, 0}, {2, 1, 1, 0}, {1, 1, 2, 0}, // 251C-251F
        {2, 1, 2, 0}, {2, 2, 1, 0}, {1, 2, 2, 0}, {2, 2, 2, 0}, // 2520-2523
        {1, 0, 1, 1}, {1, 0, 1, 2}, {2, 0, 1, 1}, {1, 0, 2, 1}, // 2524-2527
        {2, 0, 2, 1}, {2, 0, 1, 2}, {1, 0, 2, 2}, {2, 0, 2, 2}, // 2528-252B
        {0, 1, 1, 1}, {0, 1, 1, 2}, {0, 2, 1, 1}, {0, 2, 1, 2}, // 252C-252F
        {0, 1, 2, 1}, {0, 1, 2, 2}, {0, 2, 2, 1}, {0, 2, 2, 2}, // 2530-2533
        {1, 1, 0, 1}, {1, 1, 0, 2}, {1, 2, 0, 1}, {1, 2, 0, 2}, // 2534-2537
        {2, 1, 0, 1}, {2, 1, 0, 2}, {2, 2, 0, 1}, {2, 2, 0, 2}, // 2538-253B
        {1, 1, 1, 1}, {1, 1, 1, 2}, {1, 2, 1, 1}, {1, 2, 1, 2}, // 253C-253F
        {2, 1, 1, 1}, {1, 1, 2, 1}, {2, 1, 2, 1}, {2, 1, 1, 2}, // 2540-2543
        {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 2, 2, 1}, {2, 2, 1, 2}, // 2544-2547
        {1, 2, 2, 2}, {2, 1, 2, 2}, {2, 2, 2, 1}, {2, 2, 2, 2}, // 2548-254B
    }};
    // U+2550 … U+256C: double and mixed single/double lines.
    static constexpr std::array<Arms, 29> doubles = {{
        {0, 3, 0, 3}, {3, 0, 3, 0},               // 2550-2551
        {0, 3, 1, 0}, {0, 1, 3, 0}, {0, 3, 3, 0}, // 2552-2554
        {0, 0, 1, 3}, {0, 0, 3, 1}, {0, 0, 3, 3}, // 2555-2557
        {1, 3, 0, 0}, {3, 1, 0, 0}, {3, 3, 0, 0}, // 2558-255A
        {1, 0, 0, 3}, {3, 0, 0, 1}, {3, 0, 0, 3}, // 255B-255D
        {1, 3, 1, 0}, {3, 1, 3, 0}, {3, 3, 3, 0}, // 255E-2560
        {1, 0, 1, 3}, {3, 0, 3, 1}, {3, 0, 3, 3}, // 2561-2563
        {0, 3, 1, 3}, {0, 1, 3, 1}, {0, 3, 3, 3}, // 2564-2566
        {1, 3, 0, 3}, {3, 1, 0, 1}, {3, 3, 0, 3}, // 2567-2569
        {1, 3, 1, 3}, {3, 1, 3, 1}, {3, 3, 3, 3}, // 256A-256C
    }};
    // U+2574 … U+257F: half lines.
    static constexpr std::array<Arms, 12> halves = {{
        {0, 0, 0, 1},
        {1, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0}, // 2574-2577
        {0, 0, 0, 2},
        {2, 0, 0, 0},
        {0, 2, 0, 0},
        {0, 0, 2, 0}, // 2578-257B
        {0, 2, 0, 1},
        {1, 0, 2, 0},
        {0, 1, 0, 2},
        {2, 0, 1, 0}, // 257C-257F
    }};
    if (cp >= 0x2500 && cp <= 0x2503) return lines[cp - 0x2500];
    if (cp >= 0x250C && cp <= 0x254B) return corners[cp - 0x250C];
    if (cp >= 0x2550 && cp <= 0x256C) return doubles[cp - 0x2550];
    if (cp >= 0x2574 && cp <= 0x257F) return halves[cp - 0x2574];
    return std::nullopt;
}

double snap(double v, double ratio) { return std::floor(v * ratio + 0.5) / ratio; }

// Fills a rectangle given by its edges, the edges snapped to device pixels so that neighbouring
// cells meet without seams or overlaps.
void fillEdges(QPainter &p, const QColor &c, double x0, double y0, double x1, double y1, double ratio)
{
    const double l = snap(std::min(x0, x1), ratio), r = snap(std::max(x0, x1), ratio);
    const double t = snap(std::min(y0, y1), ratio), b = snap(std::max(y0, y1), ratio);
    if (r > l && b > t) p.fillRect(QRectF(l, t, r - l, b - t), c);
}

// Lines. Single and heavy arms follow the usual reach rule: an arm runs past the centre far
// enough to cover the crossing line. Double arms are two light strokes a stroke apart; each
// stroke ends where it meets the stroke or line of its neighbour, so corners and tees of double
// lines join as outlines instead of crossing one another.
void drawBox(QPainter &p, const QColor &c, Arms a, double x, double y, double w, double h, double ratio)
{
    double t = std::clamp(w / 8, 1 / ratio, 8.0);
    t = std::max(t, 1.0);
    t = std::round(t * ratio) / ratio;
    const double cx = snap(x + w / 2, ratio);
    const double cy = snap(y + h / 2, ratio);
    auto thick = [t](int k) { return k == 2 ? 2 * t : t; };
    auto reach = [t](int k) { return k == 0 ? 0.0 : k == 1 ? t / 2 : k == 2 ? t : 1.5 * t; };

    // Where a single or heavy arm stops past the centre (positive: beyond it, away from the arm).
    auto singleReach = [&](int perpA, int perpB, int opposite) {
        if (perpA == 3 && perpB == 3) return opposite ? reach(3) : -t / 2; // stop at the near stroke
        return reach(std::max(perpA, perpB));
    };
    // Where one stroke of a double arm stops, measured past the centre as above. same: the
    // perpendicular arm on the stroke's side; other: the one on the far side.
    auto doubleReach = [&](int same, int other, int opposite) {
        if (same == 3) return -t / 2;                       // inner corner: meet the neighbour's near stroke
        if (same == 1 || same == 2) return thick(same) / 2; // butt against the crossing line
        if (opposite == 3) return 0.0;                      // straight on into the opposite arm
        if (other == 3) return 1.5 * t;                     // outer corner: meet the neighbour's far stroke
        if (other == 1 || other == 2) return thick(other) / 2;
        return 0.0;
    };

    // Horizontal arms.
    auto horizontal = [&](int k, int dir, int opposite) { // dir +1 right, -1 left
        if (k == 0) return;
        const double outer = dir > 0 ? x + w : x;
        if (k != 3) {
            const double inner = cx - dir * singleReach(a.up, a.down, opposite);
            const double half = thick(k) / 2;
            fillEdges(p, c, inner, cy - half, outer, cy + half, ratio);
            return;
        }
        const double upper = cx - dir * doubleReach(a.up, a.down, opposite);
        const double lower = cx - dir * doubleReach(a.down, a.up, opposite);
        fillEdges(p, c, upper, cy - 1.5 * t, outer, cy - 0.5 * t, ratio);
        fillEdges(p, c, lower, cy + 0.5 * t, outer, cy + 1.5 * t, ratio);
    };
    auto vertical = [&](int k, int dir, int opposite) { // dir +1 down, -1 up
        if (k == 0) return;
        const double outer = dir > 0 ? y + h : y;
        if (k != 3) {
            const double inner = cy - dir * singleReach(a.left, a.right, opposite);
            const double half = thick(k) / 2;
            fillEdges(p, c, cx - half, inner, cx + half, outer, ratio);
            return;
        }
        const double left = cy - dir * doubleReach(a.left, a.right, opposite);
        const double right = cy - dir * doubleReach(a.right, a.left, opposite);
        fillEdges(p, c, cx - 1.5 * t, left, cx - 0.5 * t, outer, ratio);
        fillEdges(p, c, cx + 0.5 * t, right, cx + 1.5 * t, outer, ratio);
    };
    horizontal(a.right, +1, a.left);
    horizontal(a.left, -1, a.right);
    vertical(a.down, +1, a.up);
    vertical(a.up, -1, a.down);
}

void drawArc(QPainter &p, const QColor &c, char32_t cp, double x, double y, double w, double h, double ratio)
{
    const double width = std::round(std::max(w / 8, 1.0) * ratio) / ratio;
    const double half = w / 2, cx = x + half, cy = y + h / 2;
    QPainterPath path;
    switch (cp) {
    case 0x256D:
        path.moveTo(cx, y + h);
        path.lineTo(cx, cy + half);
        path.quadTo(cx, cy, x + w, cy);
        break;
    case 0x256E:
        path.moveTo(cx, y + h);
        path.lineTo(cx, cy + half);
        path.quadTo(cx, cy, x, cy);
        break;
    case 0x256F:
        path.moveTo(cx, y);
        path.lineTo(cx, cy - half);
        path.quadTo(cx, cy, x, cy);
        break;
    default:
        path.moveTo(cx, y);
        path.lineTo(cx, cy - half);
        path.quadTo(cx, cy, x + w, cy);
        break;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(c, width);
    pen.setCapStyle(Qt::FlatCap);
    p.strokePath(path, pen);
}

void fillPart(QPainter &p, const QColor &c, double x, double y, double w, double h, double l, double t, double r,
              double b)
{
    p.fillRect(QRectF(x + l * w, y + t * h, (r - l) * w, (b - t) * h), c);
}

void drawBlock(QPainter &p, const QColor &c, char32_t cp, double x, double y, double w, double h)
{
    if (cp == 0x2580) return fillPart(p, c, x, y, w, h, 0, 0, 1, 0.5);
    if (cp >= 0x2581 && cp <= 0x2588) {
        const double n = double(cp - 0x2580);
        return fillPart(p, c, x, y, w, h, 0, 1 - n / 8, 1, 1);
    }
    if (cp >= 0x2589 && cp <= 0x258F) return fillPart(p, c, x, y, w, h, 0, 0, double(0x2590 - cp) / 8, 1);
    if (cp == 0x2590) return fillPart(p, c, x, y, w, h, 0.5, 0, 1, 1);
    if (cp >= 0x2591 && cp <= 0x2593) {
        QColor shade = c;
        shade.setAlphaF(c.alphaF() * 0.25f * float(cp - 0x2590));
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillRect(QRectF(x, y, w, h), shade);
        return;
    }
    if (cp == 0x2594) return fillPart(p, c, x, y, w, h, 0, 0, 1, 0.125);
    if (cp == 0x2595) return fillPart(p, c, x, y, w, h, 0.875, 0, 1, 1);
    // Quadrants U+2596-U+259F: 0 upper left, 1 upper right, 2 lower left, 3 lower right.
    static constexpr uint8_t quadrants[10] = {0b0100, 0b1000, 0b0001, 0b1101, 0b1001,
                                              0b0111, 0b1011, 0b0010, 0b0110, 0b1110};
    const uint8_t mask = quadrants[cp - 0x2596];
    for (int q = 0; q < 4; ++q) {
        if (!(mask & (1 << q))) continue;
        const double x0 = q % 2 ? 0.5 : 0, y0 = q >= 2 ? 0.5 : 0;
        fillPart(p, c, x, y, w, h, x0, y0, x0 + 0.5, y0 + 0.5);
    }
}

void drawBraille(QPainter &p, const QColor &c, char32_t cp, double x, double y, double w, double h)
{
    // Dot n of the pattern (Unicode Braille Patterns): its column and row in the 2x4 cell.
    static constexpr int dots[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 3}, {1, 3}};
    const unsigned bits = unsigned(cp - 0x2800);
    if (!bits) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double r = w / 8;
    for (int n = 0; n < 8; ++n) {
        if (!(bits & (1u << n))) continue;
        const QPointF centre(x + (dots[n][0] * 0.4 + 0.3) * w, y + (dots[n][1] * 0.25 + 0.125) * h);
        p.drawEllipse(centre, r, r);
    }
}

void drawPowerline(QPainter &p, const QColor &c, char32_t cp, double x, double y, double w, double h)
{
    const double x1 = x + w, mid = y + h / 2;
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    const bool solid = cp == 0xE0B0 || cp == 0xE0B2;
    if (cp == 0xE0B0 || cp == 0xE0B1) {
        path.moveTo(x, y);
        path.lineTo(x1, mid);
        path.lineTo(x, y + h);
    } else {
        path.moveTo(x1, y);
        path.lineTo(x, mid);
        path.lineTo(x1, y + h);
    }
    if (solid) {
        path.closeSubpath();
        p.fillPath(path, c);
    } else {
        p.strokePath(path, QPen(c, 1.0));
    }
}

} // namespace

bool isCustomGlyph(char32_t cp)
{
    return boxArms(cp).has_value() || (cp >= 0x256D && cp <= 0x2570) || (cp >= 0x2580 && cp <= 0x259F) ||
        (cp >= 0x2800 && cp <= 0x28FF) || (cp >= 0xE0B0 && cp <= 0xE0B3);
}

void drawCustomGlyph(QPainter &p, char32_t cp, const QColor &colour, double x, double y, double w, double h,
                     double ratio)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    if (auto arms = boxArms(cp)) drawBox(p, colour, *arms, x, y, w, h, ratio);
    else if (cp >= 0x256D && cp <= 0x2570) drawArc(p, colour, cp, x, y, w, h, ratio);
    else if (cp >= 0x2580 && cp <= 0x259F) drawBlock(p, colour, cp, x, y, w, h);
    else if (cp >= 0x2800 && cp <= 0x28FF) drawBraille(p, colour, cp, x, y, w, h);
    else drawPowerline(p, colour, cp, x, y, w, h);
    p.restore();
}

} // namespace terminal::glyphs
