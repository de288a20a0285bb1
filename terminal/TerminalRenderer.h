#pragma once

#include "terminal/CellMetrics.h"
#include "terminal/CoveredSpan.h"
#include "terminal/ParagraphCache.h"
#include "terminal/TermFrame.h"
#include "terminal/TerminalFont.h"
#include "terminal/TerminalTheme.h"

#include <QImage>
#include <QObject>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QPainter;

namespace terminal {

class RowPainter;

// What the screen of one session looks like, and its painting. The model half takes decoded
// frames (apply) and keeps the rows, cursor, modes, scroll position, prompt marks and where the
// typed command lies; the painting half records each row once into a cached image and replays
// it until a frame changes that row. The cursor, marks and scroll bar are painted on their own
// layers so that a blink repaints no row. One session owns one renderer; the view paints it.
class TerminalRenderer final : public QObject {
    Q_OBJECT

public:
    TerminalRenderer(TerminalFont font, TerminalTheme theme, QObject *parent = nullptr);
    ~TerminalRenderer() override;

    // Model.
    void apply(const TermFrame &frame);
    void invalidate();
    QString rowText(int row, int from = 0, std::optional<int> to = std::nullopt) const;
    std::optional<InputSpan> typedSpan() const { return _frameSpan ? _frameSpan : _promptSpan; }

    const TerminalFont &font() const { return _font; }
    void setFont(TerminalFont font) { _font = std::move(font); }
    const TerminalTheme &theme() const { return _theme; }
    void setTheme(TerminalTheme theme) { _theme = std::move(theme); }
    bool boldBright() const { return _boldBright; }
    void setBoldBright(bool on) { _boldBright = on; }

    int cols() const { return _cols; }
    int rows() const { return _rows; }
    int cursorCol() const { return _cursorCol; }
    int cursorRow() const { return _cursorRow; }
    int cursorStyle() const { return _cursorStyle; }
    uint32_t modes() const { return _modes; }
    uint32_t scrollOffset() const { return _scrollOffset; }
    uint32_t scrollback() const { return _scrollback; }
    const std::vector<PromptMark> &marks() const { return _marks; }
    std::optional<InputSpan> frameSpan() const { return _frameSpan; }
    std::optional<InputSpan> promptSpan() const { return _promptSpan; }
    const QStringList &knownPrompts() const { return _knownPrompts; }
    const std::map<int, TermRuns> &rowRuns() const { return _rowRuns; }
    const std::optional<TermRuns> &aboveRow() const { return _aboveRow; }
    uint32_t seq() const { return _seq; }
    void resetSeq() { _seq = 0; }

    // Part of a row by which the view is scrolled, 0 ≤ value < cell height.
    double pixelOffset() const { return _pixelOffset; }
    void setPixelOffset(double offset);
    bool showsAboveRow() const { return _showsAboveRow; }

    // Painting.
    CellMetrics metrics(double ratio);
    void paintGrid(QPainter &painter, const QSizeF &size, double ratio);
    // Records the pictures the rows in [first, last) lack at the ratio (as paintGrid would).
    void recordRowPictures(int first, int last, double ratio);
    // The row's current picture: null for a row without runs and for one not recorded yet.
    QImage rowPicture(int row) const;
    void paintCursor(QPainter &painter, bool blinkOn, bool focused, double ratio, const QString &preedit = {});
    void paintMarks(QPainter &painter, double gutterWidth, double ratio);
    void paintScrollBar(QPainter &painter, const QSizeF &strip, int sessionRows, double ratio);
    // Where paintScrollBar draws the thumb in its strip; none without a history.
    std::optional<QRectF> scrollThumb(const QSizeF &strip, int sessionRows, double ratio);
    QColor markColor(PromptState state) const;

    std::vector<CoveredSpan> coveredSpans(int row) const;
    std::optional<bool> coveredAt(int column, int row) const;

    // The runs as painted: an uncoloured prompt gets its colours (no row index: the history row
    // above the screen).
    TermRuns shown(const TermRuns &runs, std::optional<int> row) const;

    // Glyphs over untouched background copied from ready-blended tiles (on unless turned off to
    // compare with the blend they stand for).
    void setGlyphTiles(bool on) { _glyphTiles = on; }

    bool hasRowPicture(int row) const { return _rowPictures.count(row) > 0; }
    bool hasAboveRowPicture() const { return !_aboveRowPicture.isNull(); }
    size_t rowPictureCount() const { return _rowPictures.size(); }
    const ParagraphCache &paragraphs() const { return _paragraphs; }

Q_SIGNALS:
    void pixelOffsetChanged(double offset);
    void showsAboveRowChanged(bool shows);

private:
    friend class RowPainter;

    void dropRow(int row);
    void dropAllPictures();
    void shiftRows(int by);
    void findPrompt();
    bool sameMarks(const std::vector<PromptMark> &other) const;
    const TermCell *cellAt(int column, int row, const TermRun **runOut = nullptr) const;
    // missed, when given, records the row with a frozen painter (RowPainter::freeze), safe on
    // any thread, and tells whether the row was left unfinished. into, when given, is where the
    // row is recorded (its place on the paint's device), and no picture is returned.
    // wanted, with missed, collects the glyph tiles the frozen painter lacked (makeTiles).
    QImage recordRow(const TermRuns &runs, const CellMetrics &m, double ratio, std::optional<int> row,
                     bool *missed = nullptr, QImage *into = nullptr, std::vector<GlyphTileKey> *wanted = nullptr);
    void makeTiles(const std::vector<GlyphTileKey> &keys, double ratio);
    int rowWidth(const TermRuns &runs, const CellMetrics &m, double ratio) const;
    // The rows [first, last) that the painter's clip lets a paint change.
    std::pair<int, int> rowsReached(QPainter &painter, const CellMetrics &m) const;
    // Records the rows in [first, last) without a current picture, sharing them out between
    // threads when there are many, straight onto the painter's device where it can. Returns per
    // row the device pixels of it painted that way (0: the row has its picture).
    // Without a painter every row goes into a picture.
    std::vector<int> recordRowsTogether(const CellMetrics &m, double ratio, int first, int last, QPainter *painter,
                                        const QSizeF &size);
    void drawCursor(QPainter &painter, const CellMetrics &m, bool focused, double ratio);
    void drawPreedit(QPainter &painter, const CellMetrics &m, const QString &text);

    TerminalFont _font;
    TerminalTheme _theme;
    bool _boldBright = false;
    bool _glyphTiles = true;
    int _cols = 80;
    int _rows = 24;
    int _cursorCol = 0;
    int _cursorRow = 0;
    int _cursorStyle = 0;
    uint32_t _modes = mode::cursorVisible;
    uint32_t _scrollOffset = 0;
    uint32_t _scrollback = 0;
    std::vector<PromptMark> _marks;
    std::optional<InputSpan> _frameSpan;
    std::optional<InputSpan> _promptSpan;
    QStringList _knownPrompts;
    std::map<int, TermRuns> _rowRuns;
    // A row's picture, or a null image for a row without runs and for a row painted in place.
    std::map<int, QImage> _rowPictures;
    // Rows whose current look was recorded straight onto the last paint's device: shown again
    // (another paint reaches them), they are recorded into a picture.
    std::set<int> _onTarget;
    // Rows moved by a scroll after being painted in place: they are shown again, so they get a
    // picture when next recorded.
    std::set<int> _pictureWanted;
    std::optional<TermRuns> _aboveRow;
    QImage _aboveRowPicture;
    double _pixelOffset = 0;
    bool _showsAboveRow = false;
    uint32_t _seq = 0;

    ParagraphCache _paragraphs;
    std::map<std::tuple<char32_t, QRgb, int>, Paragraph> _iconParagraphs;
    std::optional<std::pair<CellMetrics, double>> _metricsCache;
};

} // namespace terminal
