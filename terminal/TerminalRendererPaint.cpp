// The painting half of TerminalRenderer: cell metrics, the cached row images, the cursor and
// pre-edit text, prompt marks and the scroll-bar thumb.
#include "terminal/TerminalRenderer.h"

#include "terminal/ColourMath.h"
#include "terminal/PromptPaint.h"
#include "terminal/RowPainter.h"

#include <QPaintEngine>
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
#include <optional>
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
    QImage onTarget; // when set, the row's place on the paint's own device, recorded there
    bool missed = false;
    std::vector<GlyphTileKey> wantedTiles;
};

// The paint's own pixels, where rows can be recorded in place instead of into a picture that is
// then copied: an image of 32-bit pixels reached by a plain scale and whole-pixel move.
struct PaintTarget {
    uchar *bits = nullptr;
    qsizetype stride = 0;
    QPoint origin; // the grid's top left, in device pixels
    QRegion clip;  // the device pixels this paint may change
};

std::optional<PaintTarget> paintTargetOf(QPainter &p, double ratio)
{
    QPaintEngine *engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return std::nullopt;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return std::nullopt;
    auto *image = static_cast<QImage *>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    const QTransform &t = p.deviceTransform();
    if (t.type() > QTransform::TxScale || !qFuzzyCompare(t.m11(), ratio) || !qFuzzyCompare(t.m22(), ratio))
        return std::nullopt;
    const double x = std::round(t.dx()), y = std::round(t.dy());
    if (std::abs(t.dx() - x) > 1e-6 || std::abs(t.dy() - y) > 1e-6) return std::nullopt;
    QRegion clip = engine->systemClip();
    const QRect all(0, 0, image->width(), image->height());
    clip = clip.isEmpty() ? QRegion(all) : clip.intersected(all);
    if (p.hasClipping()) clip &= t.map(p.clipRegion());
    // The painter has the image detached already; bits() would copy it if it were shared.
    return PaintTarget{const_cast<uchar *>(image->constBits()), image->bytesPerLine(), QPoint(int(x), int(y)), clip};
}

// The place of a row on the target, when the paint may change all of it.
QImage rowOnTarget(const PaintTarget &target, const QRect &place, double ratio)
{
    if (place.isEmpty() || !QRegion(place).subtracted(target.clip).isEmpty()) return {};
    QImage image(target.bits + qsizetype(place.top()) * target.stride + qsizetype(place.left()) * 4, place.width(),
                 place.height(), target.stride, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    return image;
}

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

int TerminalRenderer::rowWidth(const TermRuns &runs, const CellMetrics &m, double ratio) const
{
    int columns = _cols;
    for (const TermRun &run : runs) columns = std::max(columns, run.col + RowPainter::runColumns(run));
    // One spare cell for italic overhang at the right edge.
    return std::max(int(std::ceil((columns + 1) * m.width * ratio)), 1);
}

QImage TerminalRenderer::recordRow(const TermRuns &runs, const CellMetrics &m, double ratio, std::optional<int> row,
                                   bool *missed, QImage *into, std::vector<GlyphTileKey> *wanted)
{
    if (runs.empty()) return {};
    // Over an opaque background a row is recorded on that background: it is then copied rather
    // than blended onto the grid, and the grid needs no fill under it.
    const bool opaque = _theme.background.alpha() == 255;
    QImage own;
    if (!into) {
        own = RowBufferPool::instance().image(rowWidth(runs, m, ratio), std::max(int(std::ceil(m.height * ratio)), 1),
                                              opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        if (own.isNull()) return {};
        own.setDevicePixelRatio(ratio);
    }
    QImage &image = into ? *into : own;
    image.fill(opaque ? _theme.background : QColor(Qt::transparent));
    QPainter painter(&image);
    RowPainter rowPainter(*this, m, ratio);
    if (missed) {
        rowPainter.freeze();
        rowPainter.wantTiles(wanted);
    }
    rowPainter.paintRow(painter, runs, row, &image);
    if (missed) *missed = rowPainter.missed();
    return own;
}

void TerminalRenderer::makeTiles(const std::vector<GlyphTileKey> &keys, double ratio)
{
    for (const GlyphTileKey &key : keys) {
        const GlyphMask &mask = _paragraphs.mask(key.font, key.index, key.phase, ratio);
        if (mask.coloured || mask.coverage.empty() || mask.tile(key.colour, key.under)) continue;
        RowPainter::makeTile(_paragraphs.addTile(mask, key.colour, key.under), mask, key.colour, key.under);
    }
}

std::pair<int, int> TerminalRenderer::rowsReached(QPainter &p, const CellMetrics &m) const
{
    const QTransform &t = p.deviceTransform();
    if (t.type() > QTransform::TxScale || m.height <= 0) return {0, _rows};
    std::optional<QRectF> reach; // in device pixels
    const QRegion system = p.paintEngine() ? p.paintEngine()->systemClip() : QRegion();
    if (!system.isEmpty()) reach = QRectF(system.boundingRect());
    if (p.hasClipping()) {
        const QRectF user = t.mapRect(p.clipBoundingRect());
        reach = reach ? reach->intersected(user) : user;
    }
    if (!reach) return {0, _rows};
    const QRectF logical = t.inverted().mapRect(*reach);
    const int first = std::clamp(int(std::floor(logical.top() / m.height)), 0, _rows);
    const int last = std::clamp(int(std::ceil(logical.bottom() / m.height)), first, _rows);
    return {first, last};
}

std::vector<int> TerminalRenderer::recordRowsTogether(const CellMetrics &m, double ratio, int first, int last,
                                                      QPainter *p, const QSizeF &size)
{
    static const TermRuns noRuns;
    std::vector<int> inPlace(size_t(std::max(_rows, 0)), 0);
    auto batch = std::make_shared<RowBatch>();
    batch->jobs.reserve(size_t(std::max(last - first, 0)));
    for (int row = first; row < last; ++row) {
        // A row already painted in place is painted again from a picture: it is being reused.
        if (_rowPictures.count(row) && !_onTarget.count(row)) continue;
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
        for (RowJob &job : batch->jobs) {
            _rowPictures.insert_or_assign(job.row, recordRow(*job.runs, m, ratio, job.row));
            _onTarget.erase(job.row);
            _pictureWanted.erase(job.row);
        }
        return inPlace;
    }
    // Many new rows (output scrolling by, a full redraw) are recorded straight onto the paint's
    // own pixels where it has them: copying a picture of every row costs as much again, and rows
    // that all change at once are rarely shown twice. A row shown again gets its picture then.
    if (const std::optional<PaintTarget> target = p && _theme.background.alpha() == 255 ? paintTargetOf(*p, ratio)
                                                                                        : std::nullopt) {
        const int height = std::max(int(std::ceil(m.height * ratio)), 1);
        const int gridWidth = int(std::floor(size.width() * ratio + 1e-6));
        for (RowJob &job : batch->jobs) {
            if (_onTarget.count(job.row) || _pictureWanted.count(job.row)) continue;
            const QRect place(target->origin.x(), target->origin.y() + int(std::lround(job.row * m.height * ratio)),
                              std::min(rowWidth(*job.runs, m, ratio), gridWidth), height);
            job.onTarget = rowOnTarget(*target, place, ratio);
        }
    }
    // The helpers only read what is cached (see RowPainter::freeze), and nothing here changes a
    // cache until every row is back: the rows they miss are recorded afterwards, one by one.
    // Each helper writes only its own rows' pixels.
    auto record = [this, batch, m, ratio] {
        for (;;) {
            const size_t i = batch->next.fetch_add(1);
            if (i >= batch->jobs.size()) return;
            RowJob &job = batch->jobs[i];
            job.picture = recordRow(*job.runs, m, ratio, job.row, &job.missed,
                                    job.onTarget.isNull() ? nullptr : &job.onTarget, &job.wantedTiles);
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
    for (const RowJob &job : batch->jobs) makeTiles(job.wantedTiles, ratio);
    for (RowJob &job : batch->jobs) {
        const bool onTarget = !job.onTarget.isNull();
        if (job.missed)
            job.picture = recordRow(*job.runs, m, ratio, job.row, nullptr, onTarget ? &job.onTarget : nullptr);
        _rowPictures.insert_or_assign(job.row, std::move(job.picture));
        _pictureWanted.erase(job.row);
        if (onTarget) {
            _onTarget.insert(job.row);
            inPlace[size_t(job.row)] = job.onTarget.width();
        } else {
            _onTarget.erase(job.row);
        }
    }
    return inPlace;
}

void TerminalRenderer::paintGrid(QPainter &p, const QSizeF &size, double ratio)
{
    const CellMetrics m = metrics(ratio);
    // Opaque rows carry the background themselves (recordRow): only what they leave uncovered
    // is filled, and they are drawn no wider than the grid.
    const bool opaqueRows = _theme.background.alpha() == 255;
    if (!opaqueRows) p.fillRect(QRectF(QPointF(0, 0), size), _theme.background);
    auto fillRight = [&](double covered, double y) {
        if (opaqueRows && covered < size.width())
            p.fillRect(QRectF(covered, y, size.width() - covered, m.height), _theme.background);
    };
    auto drawRow = [&](const QImage &picture, double y) {
        double covered = 0;
        if (!picture.isNull() && !opaqueRows) {
            p.drawImage(QPointF(0, y), picture);
        } else if (!picture.isNull()) {
            covered = std::min(size.width(), picture.width() / ratio);
            p.drawImage(QRectF(0, y, covered, m.height), picture, QRectF(0, 0, covered * ratio, picture.height()));
        }
        fillRight(covered, y);
    };
    // Rows outside what this paint may change (a frame's few rows, the cursor) are left alone.
    const auto [first, last] = rowsReached(p, m);
    std::vector<int> inPlace; // per row, the pixels recorded straight onto the device
    for (int row = first; row < last; ++row) {
        if (!_rowPictures.count(row) || _onTarget.count(row)) {
            inPlace = recordRowsTogether(m, ratio, first, last, &p, size);
            break;
        }
    }
    static const TermRuns noRuns;
    for (int row = first; row < last; ++row) {
        if (size_t(row) < inPlace.size() && inPlace[size_t(row)] > 0) {
            fillRight(inPlace[size_t(row)] / ratio, row * m.height);
            continue;
        }
        auto it = _rowPictures.find(row);
        if (it == _rowPictures.end() || _onTarget.count(row)) {
            auto found = _rowRuns.find(row);
            const TermRuns &runs = found == _rowRuns.end() ? noRuns : found->second;
            // Only a row with a prompt may be coloured; the others are painted as they are.
            const bool mayColour = !runs.empty() && !(_modes & mode::altScreen) && prompt_paint::promptOfRow(runs, 300);
            QImage picture = mayColour ? recordRow(shown(runs, row), m, ratio, row) : recordRow(runs, m, ratio, row);
            it = _rowPictures.insert_or_assign(row, std::move(picture)).first;
            _onTarget.erase(row);
            _pictureWanted.erase(row);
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

void TerminalRenderer::recordRowPictures(int first, int last, double ratio)
{
    const CellMetrics m = metrics(ratio);
    first = std::clamp(first, 0, _rows);
    last = std::clamp(last, first, _rows);
    for (int row = first; row < last; ++row) {
        if (!_rowPictures.count(row) || _onTarget.count(row)) {
            recordRowsTogether(m, ratio, first, last, nullptr, {});
            return;
        }
    }
}

QImage TerminalRenderer::rowPicture(int row) const
{
    const auto it = _rowPictures.find(row);
    return it == _rowPictures.end() || _onTarget.count(row) ? QImage() : it->second;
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

std::optional<QRectF> TerminalRenderer::scrollThumb(const QSizeF &strip, int sessionRows, double ratio)
{
    const double H = strip.height(), W = strip.width();
    if (_scrollback == 0 || H <= 0) return std::nullopt;
    const CellMetrics m = metrics(ratio);
    const double back = _scrollback;
    const double offset = _scrollOffset + (m.height > 0 ? _pixelOffset / m.height : 0);
    const double length = std::clamp(sessionRows / (back + sessionRows) * H, std::min(H, 28.0), H);
    const double position = std::clamp((back - offset) / back, 0.0, 1.0);
    return QRectF(W - 8.5, position * (H - length) + 2, 6, length - 4);
}

void TerminalRenderer::paintScrollBar(QPainter &p, const QSizeF &strip, int sessionRows, double ratio)
{
    const std::optional<QRectF> at = scrollThumb(strip, sessionRows, ratio);
    if (!at) return;
    const QRectF thumb = *at;
    const QColor colour = custom_theme::luminance(_theme.background) > 0.5 ? QColor(0, 0, 0) : QColor(255, 255, 255);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(colour, 0.42));
    p.drawRoundedRect(thumb, 3, 3);
    p.restore();
}

} // namespace terminal
