// The painting half of TerminalRenderer: cell metrics, the cached row images, the cursor and
// pre-edit text, prompt marks and the scroll-bar thumb.
#include "terminal/TerminalRenderer.h"

#include "terminal/ColourMath.h"
#include "terminal/PromptPaint.h"
#include "terminal/RowPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace terminal {
namespace {

using custom_theme::withAlpha;

// Pixel buffers of row images, kept for the next rows when their images are dropped. A full
// redraw replaces every row at once; without the pool each one would be fresh memory from the
// system (page faults on every pixel's first touch), which costs more than painting the row.
class RowBufferPool {
public:
    static constexpr size_t maxPooledBytes = 64u << 20;

    static RowBufferPool &instance()
    {
        static RowBufferPool *pool = new RowBufferPool; // outlives every image, even at exit
        return *pool;
    }

    // An image whose pixels return to the pool when its last copy is gone.
    QImage image(int width, int height, QImage::Format format)
    {
        const qsizetype bytesPerLine = qsizetype(width) * 4;
        const size_t bytes = size_t(bytesPerLine) * size_t(height);
        void *buffer = take(bytes);
        if (!buffer) return {};
        auto *info = new Release{this, buffer, bytes};
        return QImage(static_cast<uchar *>(buffer), width, height, bytesPerLine, format, &RowBufferPool::release, info);
    }

private:
    struct Release {
        RowBufferPool *pool;
        void *buffer;
        size_t bytes;
    };

    void *take(size_t bytes)
    {
        {
            std::lock_guard lock(_mutex);
            for (auto it = _free.begin(); it != _free.end(); ++it) {
                if (it->second != bytes) continue;
                void *buffer = it->first;
                _pooled -= bytes;
                *it = _free.back();
                _free.pop_back();
                return buffer;
            }
        }
        return std::malloc(bytes);
    }

    static void release(void *info)
    {
        auto *r = static_cast<Release *>(info);
        r->pool->give(r->buffer, r->bytes);
        delete r;
    }

    void give(void *buffer, size_t bytes)
    {
        std::lock_guard lock(_mutex);
        if (_pooled + bytes > maxPooledBytes) {
            std::free(buffer);
            return;
        }
        _free.emplace_back(buffer, bytes);
        _pooled += bytes;
    }

    std::mutex _mutex;
    std::vector<std::pair<void *, size_t>> _free;
    size_t _pooled = 0;
};

// Threads that record rows alongside the main thread when many rows are recorded at once: a
// full redraw, a tab switch, a resize. Their own pool, so that long tasks elsewhere in the app
// never hold a paint up.
QThreadPool &rowThreads()
{
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool; // outlives every renderer, even at exit
        threads->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
        return threads;
    }();
    return *pool;
}

// Fewer rows than this are recorded on the main thread alone: handing them out costs more.
constexpr size_t minRowsToShare = 8;

struct RowJob {
    int row = 0;
    const TermRuns *runs = nullptr;
    TermRuns shown; // the runs with a prompt's colours, when the row has a prompt
    QImage picture;
    bool missed = false;
};

// The rows of one paint, shared with the helper threads: a helper that starts after the paint
// is over finds no row left, but still holds the batch.
struct RowBatch {
    std::vector<RowJob> jobs;
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    size_t done = 0;
};

} // namespace

CellMetrics TerminalRenderer::metrics(double ratio)
{
    if (_metricsCache && _metricsCache->second == ratio) return _metricsCache->first;
    const Paragraph &w = _paragraphs.get(_font, QStringLiteral("W"), false, false);
    CellMetrics m;
    m.width = std::floor(w.width * ratio) / ratio;
    m.height = std::ceil(w.height * ratio) / ratio;
    m.baseline = std::round((w.ascent + (m.height - w.height) / 2) * ratio) / ratio;
    _metricsCache = std::make_pair(m, ratio);
    dropAllPictures();
    return m;
}

QImage TerminalRenderer::recordRow(const TermRuns &runs, const CellMetrics &m, double ratio, std::optional<int> row,
                                   bool *missed)
{
    if (runs.empty()) return {};
    int columns = _cols;
    for (const TermRun &run : runs) columns = std::max(columns, run.col + RowPainter::runColumns(run));
    // One spare cell for italic overhang at the right edge.
    const int width = int(std::ceil((columns + 1) * m.width * ratio));
    const int height = int(std::ceil(m.height * ratio));
    // Over an opaque background a row is recorded on that background: it is then copied rather
    // than blended onto the grid, and the grid needs no fill under it.
    const bool opaque = _theme.background.alpha() == 255;
    QImage image = RowBufferPool::instance().image(std::max(width, 1), std::max(height, 1),
                                                   opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.setDevicePixelRatio(ratio);
    image.fill(opaque ? _theme.background : QColor(Qt::transparent));
    QPainter painter(&image);
    RowPainter rowPainter(*this, m, ratio);
    if (missed) rowPainter.freeze();
    rowPainter.paintRow(painter, runs, row, &image);
    if (missed) *missed = rowPainter.missed();
    return image;
}

void TerminalRenderer::recordRowsTogether(const CellMetrics &m, double ratio)
{
    static const TermRuns noRuns;
    auto batch = std::make_shared<RowBatch>();
    batch->jobs.reserve(size_t(std::max(_rows, 0)));
    for (int row = 0; row < _rows; ++row) {
        if (_rowPictures.count(row)) continue;
        auto found = _rowRuns.find(row);
        const TermRuns &runs = found == _rowRuns.end() ? noRuns : found->second;
        if (runs.empty()) {
            _rowPictures.emplace(row, QImage());
            continue;
        }
        RowJob &job = batch->jobs.emplace_back();
        job.row = row;
        job.runs = &runs;
        // Only a row with a prompt may be coloured; the others are painted as they are.
        if (!(_modes & mode::altScreen) && prompt_paint::promptOfRow(runs, 300)) {
            job.shown = shown(runs, row);
            job.runs = &job.shown;
        }
    }
    if (batch->jobs.size() < minRowsToShare) {
        for (RowJob &job : batch->jobs) _rowPictures.insert_or_assign(job.row, recordRow(*job.runs, m, ratio, job.row));
        return;
    }
    // The helpers only read what is cached (see RowPainter::freeze), and nothing here changes a
    // cache until every row is back: the rows they miss are recorded afterwards, one by one.
    auto record = [this, batch, m, ratio] {
        for (;;) {
            const size_t i = batch->next.fetch_add(1);
            if (i >= batch->jobs.size()) return;
            RowJob &job = batch->jobs[i];
            job.picture = recordRow(*job.runs, m, ratio, job.row, &job.missed);
            std::lock_guard lock(batch->mutex);
            if (++batch->done == batch->jobs.size()) batch->finished.notify_all();
        }
    };
    const int helpers = std::min(rowThreads().maxThreadCount(), int(batch->jobs.size() / (minRowsToShare / 2)));
    for (int i = 0; i < helpers; ++i) rowThreads().start(record);
    record();
    {
        std::unique_lock lock(batch->mutex);
        batch->finished.wait(lock, [&] { return batch->done == batch->jobs.size(); });
    }
    for (RowJob &job : batch->jobs) {
        if (job.missed) job.picture = recordRow(*job.runs, m, ratio, job.row);
        _rowPictures.insert_or_assign(job.row, std::move(job.picture));
    }
}

void TerminalRenderer::paintGrid(QPainter &p, const QSizeF &size, double ratio)
{
    const CellMetrics m = metrics(ratio);
    // Opaque rows carry the background themselves (recordRow): only what they leave uncovered
    // is filled, and they are drawn no wider than the grid.
    const bool opaqueRows = _theme.background.alpha() == 255;
    if (!opaqueRows) p.fillRect(QRectF(QPointF(0, 0), size), _theme.background);
    auto drawRow = [&](const QImage &picture, double y) {
        double covered = 0;
        if (!picture.isNull() && !opaqueRows) {
            p.drawImage(QPointF(0, y), picture);
        } else if (!picture.isNull()) {
            covered = std::min(size.width(), picture.width() / ratio);
            p.drawImage(QRectF(0, y, covered, m.height), picture, QRectF(0, 0, covered * ratio, picture.height()));
        }
        if (opaqueRows && covered < size.width())
            p.fillRect(QRectF(covered, y, size.width() - covered, m.height), _theme.background);
    };
    if (_rowPictures.size() < size_t(std::max(_rows, 0))) recordRowsTogether(m, ratio);
    static const TermRuns noRuns;
    for (int row = 0; row < _rows; ++row) {
        auto it = _rowPictures.find(row);
        if (it == _rowPictures.end()) {
            auto found = _rowRuns.find(row);
            const TermRuns &runs = found == _rowRuns.end() ? noRuns : found->second;
            // Only a row with a prompt may be coloured; the others are painted as they are.
            const bool mayColour = !runs.empty() && !(_modes & mode::altScreen) && prompt_paint::promptOfRow(runs, 300);
            QImage picture = mayColour ? recordRow(shown(runs, row), m, ratio, row) : recordRow(runs, m, ratio, row);
            it = _rowPictures.emplace(row, std::move(picture)).first;
        }
        drawRow(it->second, row * m.height);
    }
    if (opaqueRows && _rows * m.height < size.height())
        p.fillRect(QRectF(0, _rows * m.height, size.width(), size.height() - _rows * m.height), _theme.background);
    if (_showsAboveRow && _aboveRow && _scrollOffset < _scrollback) {
        if (_aboveRowPicture.isNull())
            _aboveRowPicture = recordRow(shown(*_aboveRow, std::nullopt), m, ratio, std::nullopt);
        if (!opaqueRows) p.fillRect(QRectF(0, -m.height, size.width(), m.height), _theme.background);
        drawRow(_aboveRowPicture, -m.height);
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
                painter.drawGlyph(p, RowPainter::Glyph{cell->col, cell->width, cell->text, run}, _theme.background,
                                  rect.top());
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
    const Paragraph &para = _paragraphs.get(_font, text, false, false);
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
    case PromptState::idle:
        return withAlpha(_theme.foreground, 0.28);
    case PromptState::running:
        return withAlpha(_theme.foreground, 0.6);
    case PromptState::succeeded:
        return withAlpha(_theme.palette[2], 0.85);
    case PromptState::failed:
        return _theme.palette[1];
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
