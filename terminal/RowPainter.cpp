#include "terminal/RowPainter.h"

#include "terminal/CapsuleColors.h"
#include "terminal/ColourMath.h"
#include "terminal/Glyphs.h"
#include "terminal/ParagraphCache.h"
#include "terminal/TerminalRenderer.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace terminal {
namespace {

constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t keyIcon = 0xE0DA;    // Material Icons "vpn_key"
constexpr char32_t personIcon = 0xE7FD; // Material Icons "person"

bool isRegionalIndicator(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
bool isSkinTone(char32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }

char32_t firstCodePoint(const QString &s)
{
    if (s.isEmpty()) return 0;
    if (s.size() >= 2 && s.at(0).isHighSurrogate() && s.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(s.at(0), s.at(1));
    return s.at(0).unicode();
}

char32_t lastCodePoint(const QString &s)
{
    const qsizetype n = s.size();
    if (n == 0) return 0;
    if (n >= 2 && s.at(n - 1).isLowSurrogate() && s.at(n - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(s.at(n - 2), s.at(n - 1));
    return s.at(n - 1).unicode();
}

// The code point of a text made of exactly one, else 0.
char32_t soleCodePoint(const QString &s)
{
    if (s.size() == 1) return s.at(0).unicode();
    if (s.size() == 2 && s.at(0).isHighSurrogate() && s.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(s.at(0), s.at(1));
    return 0;
}

// At least two code points, one of them a joiner, a regional indicator or a skin tone.
bool isEmojiSequence(const QString &text)
{
    if (text.size() < 2 || soleCodePoint(text)) return false;
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.begin(), codePoints.end(),
                       [](uint cp) { return cp == zeroWidthJoiner || isRegionalIndicator(cp) || isSkinTone(cp); });
}

} // namespace

RowPainter::RowPainter(TerminalRenderer &renderer, const CellMetrics &metrics, double ratio)
    : _r(renderer), _m(metrics), _ratio(ratio)
{
    _indexes.reserve(256);
    _positions.reserve(256);
}

int RowPainter::runColumns(const TermRun &run)
{
    int n = 0;
    for (const TermCell &c : run.cells) n += c.width;
    return n;
}

bool RowPainter::joins(const QString &previous, const QString &next)
{
    if (lastCodePoint(previous) == zeroWidthJoiner) return true;
    const char32_t first = firstCodePoint(next);
    if (isSkinTone(first)) return true;
    const char32_t sole = soleCodePoint(previous);
    return isRegionalIndicator(sole) && isRegionalIndicator(first);
}

std::vector<RowPainter::Glyph> RowPainter::glyphs(const TermRuns &runs)
{
    std::vector<Glyph> out;
    out.reserve(runs.empty() ? 0 : size_t(runs.back().col + runColumns(runs.back())));
    bool current = false;
    bool previousEmpty = true;
    for (const TermRun &run : runs) {
        for (const TermCell &cell : run.cells) {
            if (cell.text.isEmpty()) {
                current = false;
                previousEmpty = true;
                continue;
            }
            if (current && !previousEmpty && joins(out.back().text, cell.text)) {
                out.back().text += cell.text;
                out.back().width += cell.width;
            } else {
                out.push_back(Glyph{cell.col, cell.width, cell.text, &run});
                current = true;
            }
            previousEmpty = false;
        }
    }
    return out;
}

std::pair<QColor, std::optional<QColor>> RowPainter::colorsOf(const TermRun &run) const
{
    const TerminalTheme &theme = _r._theme;
    uint32_t f = run.fg;
    if (_r._boldBright && (run.attrs & attr::bold) && (f >> 24) == 1 && (f & 0xFF) < 8) f += 8;
    QColor fg = theme.resolve(f, theme.foreground);
    if (run.attrs & attr::dim) fg.setAlphaF(0.5f);
    std::optional<QColor> bg;
    if (run.bg != 0) bg = theme.resolve(run.bg, theme.background);
    if (run.attrs & attr::inverse) {
        QColor opaque = fg;
        opaque.setAlphaF(1);
        return {bg.value_or(theme.background), opaque};
    }
    // Default text on a background that it is hard to read on (a dark theme's light text on its
    // pastel green): the theme's background colour, else black or white, whichever reads.
    constexpr double kReadable = 4.5;
    if (run.fg == 0 && bg) {
        const QColor fill = custom_theme::over(*bg, theme.background);
        if (custom_theme::contrast(theme.foreground, fill) < kReadable) {
            const QColor black(Qt::black), white(Qt::white);
            const float alpha = fg.alphaF();
            if (custom_theme::contrast(theme.background, fill) >= kReadable) fg = theme.background;
            else fg = custom_theme::contrast(black, fill) >= custom_theme::contrast(white, fill) ? black : white;
            fg.setAlphaF(alpha);
        }
    }
    return {fg, bg};
}

std::optional<QColor> RowPainter::inputColor(const Glyph &g, std::optional<int> row) const
{
    const auto &input = _r._theme.input;
    if (!input || !row || (_r._modes & mode::altScreen)) return std::nullopt;
    const auto span = _r.typedSpan();
    if (!span) return std::nullopt;
    const TermRun &run = *g.run;
    if (run.fg != 0 || (run.attrs & (attr::dim | attr::inverse | attr::hidden))) return std::nullopt;
    if (*row < span->startRow || *row > span->endRow) return std::nullopt;
    if (*row == span->startRow && g.col < span->startCol) return std::nullopt;
    return input;
}

void RowPainter::paintRow(QPainter &p, const TermRuns &runs, std::optional<int> row, QImage *target)
{
    const bool direct = target &&
        (target->format() == QImage::Format_ARGB32_Premultiplied || target->format() == QImage::Format_RGB32);
    _target = direct ? target : nullptr;
    _missed = false;
    if (_frozen && (!_target || !CoveredSpan::of(runs).empty())) {
        _missed = true;
        return;
    }
    const double cw = _m.width, h = _m.height;
    std::vector<QColor> foregrounds;
    foregrounds.reserve(runs.size());

    // Backgrounds, neighbouring runs of one colour as one rectangle, without anti-aliasing so
    // that rectangles meet without seams.
    p.setRenderHint(QPainter::Antialiasing, false);
    int fillStart = 0, fillEnd = 0;
    std::optional<QRgb> fill;
    auto flushFill = [&] {
        if (fill) p.fillRect(QRectF(fillStart * cw, 0, (fillEnd - fillStart) * cw, h), QColor::fromRgba(*fill));
    };
    for (const TermRun &run : runs) {
        const auto [fg, bg] = colorsOf(run);
        foregrounds.push_back(fg);
        if (!bg) continue;
        const int start = run.col, end = run.col + runColumns(run);
        if (fill && *fill == bg->rgba() && start == fillEnd) {
            fillEnd = end;
            continue;
        }
        flushFill();
        fill = bg->rgba();
        fillStart = start;
        fillEnd = end;
    }
    flushFill();
    if (_target) startTiles();

    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const Glyph &g : glyphs(runs)) {
        const TermRun &run = *g.run;
        // A covered value is never drawn, not even at the edges of its capsule.
        if (run.attrs & (attr::covered | attr::hidden)) continue;
        const QColor colour = inputColor(g, row).value_or(foregrounds[size_t(g.run - runs.data())]);
        if (const char32_t cp = soleCodePoint(g.text); cp && glyphs::isCustomGlyph(cp)) {
            flush(p);
            glyphs::drawCustomGlyph(p, cp, colour, g.col * cw, 0, cw * g.width, h, _ratio);
            // Anti-aliased arcs may reach a pixel past their cells.
            inkedByPainter(int(std::ceil((g.col + g.width) * cw * _ratio)) + 2);
            continue;
        }
        placeText(p, g, colour, 0);
        if (_missed) return;
    }
    flush(p);
    _target = nullptr;

    for (const CoveredSpan &span : CoveredSpan::of(runs)) drawCapsule(p, span);
    for (size_t i = 0; i < runs.size(); ++i) {
        const TermRun &run = runs[i];
        if (run.attrs & attr::covered) continue;
        drawDecorations(p, run, foregrounds[i]);
        if (run.attrs & attr::selected) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillRect(QRectF(run.col * cw, 0, runColumns(run) * cw, h), _r._theme.selection);
        }
    }
}

void RowPainter::drawGlyph(QPainter &p, const Glyph &g, std::optional<QColor> colour, double y)
{
    const TermRun &run = *g.run;
    if (run.attrs & attr::hidden) return;
    const QColor c = colour.value_or(colorsOf(run).first);
    if (const char32_t cp = soleCodePoint(g.text); cp && glyphs::isCustomGlyph(cp)) {
        glyphs::drawCustomGlyph(p, cp, c, g.col * _m.width, y, _m.width * g.width, _m.height, _ratio);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    placeText(p, g, c, y);
    flush(p);
    p.restore();
}

void RowPainter::placeText(QPainter &p, const Glyph &g, const QColor &colour, double y)
{
    const TermRun &run = *g.run;
    const bool bold = run.attrs & attr::bold, italic = run.attrs & attr::italic;
    const Paragraph *found = _frozen ? _r._paragraphs.find(g.text, bold, italic) : nullptr;
    if (_frozen && (!found || found->colour)) {
        _missed = true;
        return;
    }
    const Paragraph &para = _frozen ? *found : _r._paragraphs.get(_r._font, g.text, bold, italic);
    const double w = para.width;
    int columns = g.width;
    if (isEmojiSequence(g.text)) columns = std::clamp(columns, 1, 2);
    const double box = _m.width * columns;
    const double x = g.col * _m.width;
    if (para.colour && para.ink.height() > 0 && w > 0) {
        // Colour emoji fonts come out at the text's size, well short of the row's height: their
        // ink is fitted to the cell height, no wider than their cells, and centred in them.
        // Bitmap emoji ignore a scaled painter and do not grow in step with their font size,
        // so the font is resized until the drawn glyphs fill the box.
        flush(p);
        inkedByPainter(std::nullopt);
        const QSizeF target(box, _m.height);
        if (para.fittedBox != target || para.fittedRatio != _ratio) fitColourGlyphs(para, target);
        const QRectF &ink = para.fittedInk;
        const QPointF origin(x + (box - ink.width()) / 2 - ink.left(), y + (_m.height - ink.height()) / 2 - ink.top());
        p.setPen(colour);
        for (const QGlyphRun &piece : para.fitted) p.drawGlyphRun(origin, piece);
        return;
    }
    if (w > box + 0.5 && w > 0) {
        // Wide text never spills into the next cell: scale it about its baseline origin.
        if (_frozen) {
            _missed = true;
            return;
        }
        flush(p);
        inkedByPainter(std::nullopt);
        drawScaled(p, para, x, y, box / w, colour);
        return;
    }
    const double left = w < box - 1.5 ? x + (box - w) / 2 : x;
    const QPointF origin(left, y + _m.baseline - para.ascent);
    add(p, para, origin, colour);
}

namespace {

// Where glyphs really draw, in logical pixels from their origin: the metrics of bitmap fonts
// do not follow their resized glyphs.
QRectF drawnInk(const std::vector<QGlyphRun> &runs, QSizeF room, double ratio)
{
    const int w = int(std::ceil(room.width() * 3 * ratio)), h = int(std::ceil(room.height() * 3 * ratio));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    const QPointF origin(room.width(), room.height());
    {
        QPainter p(&image);
        for (const QGlyphRun &run : runs) p.drawGlyphRun(origin, run);
    }
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return {};
    return QRectF(x0 / ratio - origin.x(), y0 / ratio - origin.y(), (x1 - x0 + 1) / ratio, (y1 - y0 + 1) / ratio);
}

std::vector<QGlyphRun> resized(const std::vector<QGlyphRun> &glyphs, double scale)
{
    std::vector<QGlyphRun> runs;
    for (const QGlyphRun &piece : glyphs) {
        QRawFont font = piece.rawFont();
        font.setPixelSize(font.pixelSize() * scale);
        QList<QPointF> positions = piece.positions();
        for (QPointF &at : positions) at *= scale;
        QGlyphRun run = piece;
        run.setRawFont(font);
        run.setPositions(positions);
        runs.push_back(std::move(run));
    }
    return runs;
}

} // namespace

void RowPainter::fitColourGlyphs(const Paragraph &para, QSizeF box)
{
    para.fittedBox = box;
    para.fittedRatio = _ratio;
    para.fitted = para.glyphs;
    para.fittedInk = drawnInk(para.glyphs, box, _ratio);
    if (para.fittedInk.isEmpty()) return;
    // The largest size whose drawing fits the box; sizes step unevenly, so a few tries.
    double scale = 1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QRectF ink = attempt == 0 ? para.fittedInk : drawnInk(resized(para.glyphs, scale), box, _ratio);
        if (ink.isEmpty()) return;
        const double fill = std::min(box.width() / ink.width(), box.height() / ink.height());
        if (fill >= 1 && (attempt > 0 || fill < 1.04)) {
            if (attempt > 0) para.fitted = resized(para.glyphs, scale);
            para.fittedInk = ink;
            if (fill < 1.08) return;
        }
        scale *= fill;
    }
}

void RowPainter::drawScaled(QPainter &p, const Paragraph &para, double x, double y, double scale, const QColor &colour)
{
    p.save();
    p.setPen(colour);
    p.translate(x, y + _m.baseline);
    p.scale(scale, scale);
    for (const QGlyphRun &piece : para.glyphs) p.drawGlyphRun(QPointF(0, -para.ascent), piece);
    p.restore();
}

void RowPainter::add(QPainter &p, const Paragraph &para, QPointF offset, const QColor &colour)
{
    const QRgb rgba = colour.rgba();
    const QRgb premultiplied = qPremultiply(rgba);
    for (const PlacedGlyph &g : para.placed) {
        if (_target && blit(g, g.position + offset, premultiplied)) continue;
        if (_frozen) {
            _missed = true;
            return;
        }
        if (g.font != _font || rgba != _colour) {
            flush(p);
            _font = g.font;
            _colour = rgba;
        }
        _indexes.push_back(g.index);
        _positions.push_back(g.position + offset);
    }
}

namespace {

// x × a / 255 on each channel of a premultiplied pixel.
inline QRgb byteMul(QRgb x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// Opaque colour over a row of pixels by coverage: c × a + d × (1 − a) on each channel, which
// is source-over for an opaque colour. Branch-free, so that the compiler can vectorise it.
__attribute__((optimize("O3"))) void blendOpaque(QRgb *out, const uchar *coverage, int n, QRgb colour)
{
    const uint rb = colour & 0xff00ff, ag = (colour >> 8) & 0xff00ff;
    for (int x = 0; x < n; ++x) {
        const uint a = coverage[x], b = 255 - a, d = out[x];
        uint t = rb * a + (d & 0xff00ff) * b;
        t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
        uint u = ag * a + ((d >> 8) & 0xff00ff) * b;
        u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
        out[x] = u | t;
    }
}

// One line of a glyph's coverage, columns [from, to), blended in a premultiplied colour.
inline void blendLine(QRgb *out, const uchar *in, int from, int to, QRgb colour)
{
    if (qAlpha(colour) == 255) {
        blendOpaque(out + from, in + from, to - from, colour);
        return;
    }
    for (int x = from; x < to; ++x) {
        const uint a = in[x];
        if (a == 0) continue;
        const QRgb src = a == 255 ? colour : byteMul(colour, a);
        const QRgb under = out[x];
        // Most pixels under text are still transparent, or fully covered by opaque text.
        out[x] = under == 0 || qAlpha(src) == 255 ? src : src + byteMul(under, 255 - qAlpha(src));
    }
}

// A glyph's line is a few pixels: a plain loop beats a call of memcpy (which the compiler would
// otherwise put in its place).
__attribute__((optimize("no-tree-loop-distribute-patterns"))) inline void copyLine(QRgb *out, const QRgb *in, int n)
{
    for (int x = 0; x < n; ++x) out[x] = in[x];
}

} // namespace

void RowPainter::makeTile(GlyphTile &tile, const GlyphMask &m, QRgb colour, QRgb under)
{
    tile.pixels.assign(size_t(m.width) * size_t(m.height), under);
    for (int y = 0; y < m.height; ++y) {
        const auto [first, end] = m.spans[size_t(y)];
        if (first >= end) continue;
        const size_t line = size_t(y) * size_t(m.width);
        blendLine(tile.pixels.data() + line, m.coverage.data() + line, first, end, colour);
    }
}

void RowPainter::startTiles()
{
    _tiles = false;
    _under.clear();
    if (!_r._glyphTiles) return;
    const int width = _target->width(), height = _target->height();
    if (width <= 0 || height <= 0) return;
    // The backgrounds are fills of the row's whole height: the first line holds them all, unless
    // the last differs.
    const auto *first = reinterpret_cast<const QRgb *>(_target->constScanLine(0));
    const auto *last = reinterpret_cast<const QRgb *>(_target->constScanLine(height - 1));
    if (std::memcmp(first, last, size_t(width) * sizeof(QRgb)) != 0) return;
    for (int x = 1; x < width; ++x)
        if (first[x] != first[x - 1]) _under.emplace_back(x, first[x - 1]);
    _under.emplace_back(width, first[width - 1]);
    _inked.assign(size_t(height), std::numeric_limits<int>::min());
    _tiles = true;
}

void RowPainter::inkedByPainter(std::optional<int> end)
{
    if (!_tiles) return;
    if (!end) {
        _tiles = false;
        return;
    }
    for (int &inked : _inked) inked = std::max(inked, *end);
}

const GlyphTile *RowPainter::tileFor(const PlacedGlyph &g, int phase, const GlyphMask &m, int from, int to, QRgb colour)
{
    // The glyph's columns must lie over one background pixel.
    const auto span = std::upper_bound(_under.begin(), _under.end(), from,
                                       [](int x, const std::pair<int, QRgb> &s) { return x < s.first; });
    if (span == _under.end() || span->first < to) return nullptr;
    if (const GlyphTile *tile = m.tile(colour, span->second)) return tile;
    if (_frozen) {
        constexpr size_t maxWanted = 256; // per row; the rest are asked for by later paints
        if (_wanted && _wanted->size() < maxWanted)
            _wanted->push_back(GlyphTileKey{g.font, g.index, phase, colour, span->second});
        return nullptr;
    }
    GlyphTile &tile = _r._paragraphs.addTile(m, colour, span->second);
    makeTile(tile, m, colour, span->second);
    return &tile;
}

bool RowPainter::blit(const PlacedGlyph &g, QPointF at, QRgb colour)
{
    const double dx = at.x() * _ratio;
    int x0 = int(std::floor(dx));
    int phase = int(std::lround((dx - x0) * 4));
    if (phase == 4) {
        ++x0;
        phase = 0;
    }
    const GlyphMask *cached = _frozen ? _r._paragraphs.findMask(g.font, g.index, phase, _ratio) : nullptr;
    if (_frozen && !cached) return false;
    const GlyphMask &m = _frozen ? *cached : _r._paragraphs.mask(g.font, g.index, phase, _ratio);
    if (m.coloured) return false;
    if (m.coverage.empty()) return true;
    const int left = x0 + m.left;
    const int top = int(std::lround(at.y() * _ratio)) + m.top;
    const int width = _target->width(), height = _target->height();
    uchar *bits = _target->bits();
    const qsizetype stride = _target->bytesPerLine();
    const int fromX = std::max(0, -left), toX = std::min(m.width, width - left);
    const int fromY = std::max(0, -top), toY = std::min(m.height, height - top);
    if (fromX >= toX || fromY >= toY) return true;
    const GlyphTile *tile = _tiles ? tileFor(g, phase, m, left + fromX, left + toX, colour) : nullptr;
    for (int y = fromY; y < toY; ++y) {
        auto *out = reinterpret_cast<QRgb *>(bits + (top + y) * stride) + left;
        const size_t line = size_t(y) * size_t(m.width);
        const auto [first, end] = m.spans[size_t(y)];
        const int from = std::max(fromX, int(first)), to = std::min(toX, int(end));
        if (from >= to) continue;
        if (!_tiles) {
            blendLine(out, m.coverage.data() + line, from, to, colour);
            continue;
        }
        // Over pixels no glyph has drawn on yet the blend is the tile's: copied.
        int &inked = _inked[size_t(top + y)];
        if (tile && left + from >= inked) copyLine(out + from, tile->pixels.data() + line + from, to - from);
        else blendLine(out, m.coverage.data() + line, from, to, colour);
        inked = std::max(inked, left + to);
    }
    return true;
}

void RowPainter::flush(QPainter &p)
{
    if (_indexes.empty()) return;
    inkedByPainter(std::nullopt);
    QGlyphRun run;
    run.setRawFont(_r._paragraphs.font(_font));
    run.setRawData(_indexes.data(), _positions.data(), int(_indexes.size()));
    p.setPen(QColor::fromRgba(_colour));
    p.drawGlyphRun(QPointF(0, 0), run);
    _indexes.clear();
    _positions.clear();
}

void RowPainter::drawDecorations(QPainter &p, const TermRun &run, const QColor &fg)
{
    if (!(run.attrs & attr::decorations)) return;
    const double cw = _m.width;
    const double t = std::clamp(_m.height / 16, 1 / _ratio, 4.0);
    const QColor line = run.lineColor ? _r._theme.resolve(run.lineColor, fg) : fg;
    const double x0 = run.col * cw;
    const double x1 = x0 + runColumns(run) * cw;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (run.attrs & attr::strike) {
        const double y = std::round(_m.baseline * 0.68 * _ratio) / _ratio;
        p.fillRect(QRectF(x0, y, x1 - x0, t), fg);
    }
    const double u = std::round((_m.baseline + 1.5) * _ratio) / _ratio;
    const uint16_t a = run.attrs;
    if (a & attr::doubleUnderline) {
        p.fillRect(QRectF(x0, u, x1 - x0, t), line);
        p.fillRect(QRectF(x0, u + 2 * t, x1 - x0, t), line);
    } else if (a & attr::curlyUnderline) {
        QPainterPath path(QPointF(x0, u + t));
        for (double x = x0; x < x1; x += cw) {
            path.quadTo(x + cw / 4, u - t, x + cw / 2, u + t);
            path.quadTo(x + 3 * cw / 4, u + 3 * t, x + cw, u + t);
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        p.strokePath(path, QPen(line, t));
    } else if ((a & (attr::dottedUnderline | attr::dashedUnderline | attr::dashedUnderlineAlt)) &&
               !(a & attr::underline)) {
        const bool dotted = a & attr::dottedUnderline;
        const double segment = dotted ? t : cw / 2;
        const double gap = dotted ? t : cw / 4;
        for (double x = x0; x < x1; x += segment + gap) p.fillRect(QRectF(x, u, segment, t), line);
    } else if (a & attr::underline) {
        p.fillRect(QRectF(x0, u, x1 - x0, t), line);
    }
    p.restore();
}
void RowPainter::drawCapsule(QPainter &p, const CoveredSpan &span)
{
    const double h = _m.height, w = _m.width, r = _ratio;
    const double v = std::round(std::clamp(0.12 * h, 1.0, 4.0) * r) / r;
    const int cells = span.end - span.start;
    const double d = cells == 1 ? 0.5 : 1;
    const double left = std::round((span.start * w + d) * r) / r;
    const double right = std::round((span.end * w - d) * r) / r;
    const double top = v, bottom = h - v;
    const double radius = (h - 2 * v) / 2;
    const CapsuleColors colors = CapsuleColors::of(_r._theme, span.personal);

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF rect(left, top, right - left, bottom - top);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    p.fillPath(shape, colors.fill);
    QPainterPath border;
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    border.addRoundedRect(inner, std::max(0.0, radius - 0.5), std::max(0.0, radius - 0.5));
    p.strokePath(border, QPen(colors.border, 1.0));

    const double dot = std::clamp(0.085 * h, 1.2, 3.0);
    const double cy = rect.center().y();
    p.setPen(Qt::NoPen);
    p.setBrush(colors.ink);
    if (cells == 1) {
        p.drawEllipse(QPointF(rect.center().x(), cy), dot, dot);
        p.restore();
        return;
    }
    const double iconSize = std::clamp(0.86 * (h - 2 * v), 6.0, 24.0);
    const char32_t icon = span.personal ? personIcon : keyIcon;
    const auto key = std::make_tuple(icon, colors.ink.rgba(), int(std::lround(4 * iconSize)));
    auto it = _r._iconParagraphs.find(key);
    if (it == _r._iconParagraphs.end()) {
        Paragraph para;
        QFont font(QStringLiteral("Material Icons"));
        font.setPixelSize(std::max(1, int(std::lround(iconSize))));
        para.layout = std::make_shared<QTextLayout>(QString::fromUcs4(&icon, 1), font);
        para.layout->beginLayout();
        QTextLine line = para.layout->createLine();
        para.layout->endLayout();
        if (line.isValid()) {
            para.width = line.naturalTextWidth();
            para.height = line.height();
            para.ascent = line.ascent();
        }
        it = _r._iconParagraphs.emplace(key, std::move(para)).first;
    }
    const Paragraph &para = it->second;
    double iconLeft;
    if (cells <= 3) iconLeft = rect.center().x() - para.width / 2;
    else iconLeft = left + 0.32 * (h - 2 * v);
    p.setPen(colors.ink);
    para.layout->draw(&p, QPointF(iconLeft, cy - para.height / 2));
    if (cells >= 4) {
        p.setPen(Qt::NoPen);
        const double iconRight = iconLeft + para.width;
        for (int c = span.start; c < span.end; ++c) {
            const double x = (c + 0.5) * w;
            if (x - dot < iconRight + 0.55 * w) continue;
            if (x + dot > right - 0.35 * (h - 2 * v)) break;
            p.drawEllipse(QPointF(x, cy), dot, dot);
        }
    }
    p.restore();
}

} // namespace terminal
