// The painting half of TerminalRenderer: cell metrics, the cached row images, the cursor and
// pre-edit text, prompt marks and the scroll-bar thumb.
#include "terminal/TerminalRenderer.h"

#include "terminal/ColourMath.h"
#include "terminal/RowPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace terminal {
namespace {

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

CellMetrics TerminalRenderer::metrics(double ratio)
{
    if (_metricsCache && _metricsCache->second == ratio) return _metricsCache->first;
    const Paragraph &w = _paragraphs.get(_font, QStringLiteral("W"), Qt::white, false, false);
    CellMetrics m;
    m.width = std::floor(w.width * ratio) / ratio;
    m.height = std::ceil(w.height * ratio) / ratio;
    m.baseline = std::round((w.ascent + (m.height - w.height) / 2) * ratio) / ratio;
    _metricsCache = std::make_pair(m, ratio);
    dropAllPictures();
    return m;
}

QImage TerminalRenderer::recordRow(const TermRuns &runs, const CellMetrics &m, double ratio, std::optional<int> row)
{
    if (runs.empty()) return {};
    int columns = _cols;
    for (const TermRun &run : runs) columns = std::max(columns, run.col + RowPainter::runColumns(run));
    // One spare cell for italic overhang at the right edge.
    const int width = int(std::ceil((columns + 1) * m.width * ratio));
    const int height = int(std::ceil(m.height * ratio));
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    RowPainter(*this, m, ratio).paintRow(painter, runs, row);
    return image;
}

void TerminalRenderer::paintGrid(QPainter &p, const QSizeF &size, double ratio)
{
    p.fillRect(QRectF(QPointF(0, 0), size), _theme.background);
    const CellMetrics m = metrics(ratio);
    static const TermRuns noRuns;
    for (int row = 0; row < _rows; ++row) {
        auto it = _rowPictures.find(row);
        if (it == _rowPictures.end()) {
            auto runs = _rowRuns.find(row);
            it = _rowPictures.emplace(row, recordRow(shown(runs == _rowRuns.end() ? noRuns : runs->second, row), m, ratio, row)).first;
        }
        if (!it->second.isNull()) p.drawImage(QPointF(0, row * m.height), it->second);
    }
    if (_showsAboveRow && _aboveRow && _scrollOffset < _scrollback) {
        p.fillRect(QRectF(0, -m.height, size.width(), m.height), _theme.background);
        if (_aboveRowPicture.isNull()) _aboveRowPicture = recordRow(shown(*_aboveRow, std::nullopt), m, ratio, std::nullopt);
        if (!_aboveRowPicture.isNull()) p.drawImage(QPointF(0, -m.height), _aboveRowPicture);
    }
}

void TerminalRenderer::paintCursor(QPainter &p, bool blinkOn, bool focused, double ratio, const QString &preedit)
{
    const CellMetrics m = metrics(ratio);
    if ((_modes & mode::cursorVisible) && _cursorRow >= 0 && _scrollOffset == 0 && (blinkOn || !focused))
        drawCursor(p, m, focused, ratio);
    if (!preedit.isEmpty()) drawPreedit(p, m, preedit);
}

void TerminalRenderer::drawCursor(QPainter &p, const CellMetrics &m, bool focused, double ratio)
{
    const TermRun *run = nullptr;
    const TermCell *cell = cellAt(_cursorCol, _cursorRow, &run);
    const int col = cell ? cell->col : _cursorCol;
    const int width = cell ? std::max(cell->width, 1) : 1;
    const QRectF rect(col * m.width, _cursorRow * m.height, width * m.width, m.height);
    const QColor colour = _theme.cursor;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int style = _cursorStyle;
    if (focused && style != 3) {
        if (style == 1) {
            p.fillRect(QRectF(rect.left(), rect.bottom() - 2, rect.width(), 2), colour);
        } else if (style == 2) {
            p.fillRect(QRectF(rect.left(), rect.top(), 2, rect.height()), colour);
        } else if (style != 4) {
            p.fillRect(rect, colour);
            if (cell && run && !cell->text.isEmpty()) {
                RowPainter painter(*this, m, ratio);
                painter.drawGlyph(p, RowPainter::Glyph{cell->col, cell->width, cell->text, run}, _theme.background, rect.top());
            }
        }
    } else {
        const double inset = 0.5 / ratio;
        p.setPen(QPen(colour, 1 / ratio));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(inset, inset, -inset, -inset));
    }
    p.restore();
}

void TerminalRenderer::drawPreedit(QPainter &p, const CellMetrics &m, const QString &text)
{
    const Paragraph &para = _paragraphs.get(_font, text, _theme.background, false, false);
    const QPointF at(_cursorCol * m.width, std::max(_cursorRow, 0) * m.height);
    p.save();
    p.fillRect(QRectF(at, QSizeF(para.width, m.height)), _theme.foreground);
    p.setPen(_theme.background);
    para.layout->draw(&p, QPointF(at.x(), at.y() + m.baseline - para.ascent));
    p.restore();
}

QColor TerminalRenderer::markColor(PromptState state) const
{
    switch (state) {
    case PromptState::idle: return withAlpha(_theme.foreground, 0.28);
    case PromptState::running: return withAlpha(_theme.foreground, 0.6);
    case PromptState::succeeded: return withAlpha(_theme.palette[2], 0.85);
    case PromptState::failed: return _theme.palette[1];
    }
    return _theme.foreground;
}

void TerminalRenderer::paintMarks(QPainter &p, double gutterWidth, double ratio)
{
    if (_marks.empty()) return;
    const CellMetrics m = metrics(ratio);
    const double bar = gutterWidth >= 6 ? 3 : 2;
    const double x = gutterWidth >= 6 ? gutterWidth - 6 : 0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (const PromptMark &mark : _marks) {
        if (mark.row >= _rows) continue;
        p.setBrush(markColor(mark.state));
        p.drawRoundedRect(QRectF(x, mark.row * m.height + 2, bar, m.height - 4), bar / 2, bar / 2);
    }
    p.restore();
}

void TerminalRenderer::paintScrollBar(QPainter &p, const QSizeF &strip, int sessionRows, double ratio)
{
    const double H = strip.height(), W = strip.width();
    if (_scrollback == 0 || H <= 0) return;
    const CellMetrics m = metrics(ratio);
    const double back = _scrollback;
    const double offset = _scrollOffset + (m.height > 0 ? _pixelOffset / m.height : 0);
    const double length = std::clamp(sessionRows / (back + sessionRows) * H, std::min(H, 28.0), H);
    const double position = std::clamp((back - offset) / back, 0.0, 1.0);
    const QRectF thumb(W - 8.5, position * (H - length) + 2, 6, length - 4);
    const QColor colour = custom_theme::luminance(_theme.background) > 0.5 ? QColor(0, 0, 0) : QColor(255, 255, 255);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(colour, 0.42));
    p.drawRoundedRect(thumb, 3, 3);
    p.restore();
}

} // namespace terminal
