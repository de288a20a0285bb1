#pragma once

#include "terminal/CellMetrics.h"
#include "terminal/CoveredSpan.h"
#include "terminal/TermFrame.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace terminal {

class TerminalRenderer;

// Paints one row of runs for its renderer: background fills, glyphs (custom glyphs by hand,
// text through the paragraph cache), capsules over covered values, underlines and
// strike-through, then the selection fill. The renderer records each row once into an image.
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

    void paintRow(QPainter &painter, const TermRuns &runs, std::optional<int> row);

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
    void drawDecorations(QPainter &painter, const TermRun &run);
    void drawCapsule(QPainter &painter, const CoveredSpan &span);

    TerminalRenderer &_r;
    CellMetrics _m;
    double _ratio;
};

} // namespace terminal
