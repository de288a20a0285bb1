#pragma once

#include "terminal/CellMetrics.h"
#include "terminal/CoveredSpan.h"
#include "terminal/TermFrame.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QGlyphRun;
class QImage;
class QPainter;

namespace terminal {

class TerminalRenderer;
struct GlyphMask;
struct GlyphTile;
struct GlyphTileKey;
struct Paragraph;
struct PlacedGlyph;

// Paints one row of runs for its renderer: background fills, glyphs (custom glyphs by hand,
// text from the shaped glyphs of the paragraph cache), capsules over covered values,
// underlines and strike-through, then the selection fill. The renderer records each row once
// into an image.
//
// Glyphs are placed at their cells, not where a text layout would put them, and consecutive
// glyphs of one font and colour are drawn as one glyph run: a row costs a handful of draw
// calls rather than one text layout per cell. Neighbouring backgrounds of one colour are
// filled as one rectangle.
class RowPainter final {
public:
    // Cells drawn as one unit: emoji sequences joined by ZWJ, skin tones and flag pairs span
    // several cells.
    struct Glyph {
        int col = 0;
        int width = 0;
        QString text;
        const TermRun *run = nullptr;
    };

    RowPainter(TerminalRenderer &renderer, const CellMetrics &metrics, double ratio);

    // target, when given, is the image the painter paints on with no transform other than its
    // pixel ratio: plain glyphs are then blended into its pixels straight from their cached
    // coverage, which costs far less than the painter's way.
    void paintRow(QPainter &painter, const TermRuns &runs, std::optional<int> row, QImage *target = nullptr);

    // A painter that only reads what the renderer has cached, so that rows can be recorded on
    // several threads at once: it never shapes text, never draws through a font (glyphs not
    // blended from cached coverage, capsules) and never changes a cache. A row that needs any
    // of that is left unfinished and `missed` tells; it is then recorded the ordinary way.
    void freeze() { _frozen = true; }
    bool missed() const { return _missed; }
    // Where a frozen painter lists the glyph tiles it found missing, to be made afterwards.
    void wantTiles(std::vector<GlyphTileKey> *wanted) { _wanted = wanted; }
    // Fills a tile with the glyph's blend in colour (premultiplied) over the pixel under.
    static void makeTile(GlyphTile &tile, const GlyphMask &mask, QRgb colour, QRgb under);

    // The glyph under the cursor, redrawn in the background colour over a block cursor.
    void drawGlyph(QPainter &painter, const Glyph &glyph, std::optional<QColor> colour, double y);

    static std::vector<Glyph> glyphs(const TermRuns &runs);
    static bool joins(const QString &previous, const QString &next);
    static int runColumns(const TermRun &run);

    // Foreground and background (none: the grid's fill shows through) after bold-as-bright,
    // dim and inverse.
    std::pair<QColor, std::optional<QColor>> colorsOf(const TermRun &run) const;

private:
    std::optional<QColor> inputColor(const Glyph &glyph, std::optional<int> row) const;
    // Draws a glyph's text fitted into its cells; plain glyphs join the pending glyph run.
    void placeText(QPainter &painter, const Glyph &glyph, const QColor &colour, double y);
    void fitColourGlyphs(const Paragraph &para, QSizeF box);
    void drawScaled(QPainter &painter, const Paragraph &para, double x, double y, double scale, const QColor &colour);
    void add(QPainter &painter, const Paragraph &para, QPointF offset, const QColor &colour);
    void flush(QPainter &painter);
    bool blit(const PlacedGlyph &glyph, QPointF at, QRgb premultiplied);
    // Glyph tiles for this row: usable where the target's background is the same on every line.
    void startTiles();
    const GlyphTile *tileFor(const PlacedGlyph &glyph, int phase, const GlyphMask &mask, int from, int to,
                             QRgb premultiplied);
    // The painter drew on the target (a custom glyph up to device column end, or anything
    // anywhere when end is absent): no tile may be copied over it.
    void inkedByPainter(std::optional<int> end);
    void drawDecorations(QPainter &painter, const TermRun &run, const QColor &foreground);
    void drawCapsule(QPainter &painter, const CoveredSpan &span);

    TerminalRenderer &_r;
    CellMetrics _m;
    double _ratio;

    QImage *_target = nullptr;
    bool _frozen = false;
    bool _missed = false;

    // Glyphs over background nothing else has drawn on are copied from their tiles: per device
    // line of the target, the end of what has been drawn on it so far, and the background before
    // any glyph by spans of device columns (end, pixel).
    bool _tiles = false;
    std::vector<int> _inked;
    std::vector<std::pair<int, QRgb>> _under;
    std::vector<GlyphTileKey> *_wanted = nullptr;

    // The glyph run being gathered: one font, one colour.
    int _font = -1;
    QRgb _colour = 0;
    std::vector<quint32> _indexes;
    std::vector<QPointF> _positions;
};

} // namespace terminal
