#include "terminal/RowPainter.h"

#include "terminal/CapsuleColors.h"
#include "terminal/Glyphs.h"
#include "terminal/TerminalRenderer.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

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

// At least two code points, one of them a joiner, a regional indicator or a skin tone.
bool isEmojiSequence(const QList<uint> &codePoints)
{
    if (codePoints.size() < 2) return false;
    return std::any_of(codePoints.begin(), codePoints.end(), [](uint cp) {
        return cp == zeroWidthJoiner || isRegionalIndicator(cp) || isSkinTone(cp);
    });
}


} // namespace

RowPainter::RowPainter(TerminalRenderer &renderer, const CellMetrics &metrics, double ratio)
    : _r(renderer), _m(metrics), _ratio(ratio)
{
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
    const QList<uint> prev = previous.toUcs4();
    return prev.size() == 1 && isRegionalIndicator(prev.front()) && isRegionalIndicator(first);
}

std::vector<RowPainter::Glyph> RowPainter::glyphs(const TermRuns &runs)
{
    std::vector<Glyph> out;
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
    return {fg, bg};
}

std::optional<QColor> RowPainter::inputColor(const Glyph &g, std::optional<int> row) const
{
    const auto &input = _r._theme.input;
    const auto span = _r.typedSpan();
    if (!input || !span || !row || (_r._modes & mode::altScreen)) return std::nullopt;
    const TermRun &run = *g.run;
    if (run.fg != 0 || (run.attrs & (attr::dim | attr::inverse | attr::hidden))) return std::nullopt;
    if (*row < span->startRow || *row > span->endRow) return std::nullopt;
    if (*row == span->startRow && g.col < span->startCol) return std::nullopt;
    return input;
}

void RowPainter::paintRow(QPainter &p, const TermRuns &runs, std::optional<int> row)
{
    const double cw = _m.width, h = _m.height;
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const TermRun &run : runs) {
        const auto bg = colorsOf(run).second;
        if (bg) p.fillRect(QRectF(run.col * cw, 0, runColumns(run) * cw, h), *bg);
    }
    for (const Glyph &g : glyphs(runs)) {
        // A covered value is never drawn, not even at the edges of its capsule.
        if (g.run->attrs & attr::covered) continue;
        drawGlyph(p, g, inputColor(g, row), 0);
    }
    for (const CoveredSpan &span : CoveredSpan::of(runs)) drawCapsule(p, span);
    for (const TermRun &run : runs) {
        if (run.attrs & attr::covered) continue;
        drawDecorations(p, run);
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
    const double x = g.col * _m.width;
    const QList<uint> codePoints = g.text.toUcs4();
    if (codePoints.size() == 1 && glyphs::isCustomGlyph(codePoints.front())) {
        glyphs::drawCustomGlyph(p, codePoints.front(), c, x, y, _m.width * g.width, _m.height, _ratio);
        return;
    }
    const Paragraph &para = _r._paragraphs.get(_r._font, g.text, c, run.attrs & attr::bold, run.attrs & attr::italic);
    const double w = para.width;
    int columns = g.width;
    if (isEmojiSequence(codePoints)) columns = std::clamp(columns, 1, 2);
    const double box = _m.width * columns;
    p.save();
    p.setPen(c);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (w > box + 0.5 && w > 0) {
        // Wide text never spills into the next cell: scale it about its baseline origin.
        const double s = box / w;
        p.translate(x, y + _m.baseline);
        p.scale(s, s);
        para.layout->draw(&p, QPointF(0, -para.ascent));
    } else {
        const double left = w < box - 1.5 ? x + (box - w) / 2 : x;
        para.layout->draw(&p, QPointF(left, y + _m.baseline - para.ascent));
    }
    p.restore();
}

void RowPainter::drawDecorations(QPainter &p, const TermRun &run)
{
    if (!(run.attrs & attr::decorations)) return;
    const double cw = _m.width;
    const double t = std::clamp(_m.height / 16, 1 / _ratio, 4.0);
    const QColor fg = colorsOf(run).first;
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
