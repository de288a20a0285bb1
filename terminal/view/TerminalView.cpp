// Layout, painting, focus and the cursor blink of the terminal view.
#include "terminal/view/TerminalView.h"

#include "terminal/InputGuard.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/FrictionScroll.h"
#include "terminal/view/TerminalAccessible.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace terminal {
namespace {

constexpr double linkLabelMaxWidth = 520;
constexpr double linkLabelFontSize = 11;
constexpr double markGutterMinimum = 2;

// The view whose key awaits its echo, and the views whose whole paints wait for that echo.
struct EchoWait {
    QPointer<TerminalView> awaiting;
    QPointer<TerminalView> lastKeyView; // the view of the last key, sent at keySentAt by its clock
    qint64 keySentAt = 0;
    std::vector<QPointer<TerminalView>> held;
};

EchoWait &echoWait()
{
    static EchoWait wait;
    return wait;
}

bool appResumed()
{
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

} // namespace

TerminalView::TerminalView(TerminalSession *session, QWidget *parent) : QWidget(parent)
{
    // A screen reader reads the terminal's screen as text.
    static const bool readable = (QAccessible::installFactory(&TerminalAccessible::factory), true);
    (void)readable;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    setObjectName(QStringLiteral("terminal"));
    _stickyCtrl = new StickyKey(this);
    _stickyAlt = new StickyKey(this);
    _eventClock.start();

    _blinkTimer.setInterval(blinkMs);
    _lastActivity = _clock->now();
    connect(&_blinkTimer, &ClockTimer::timeout, this, &TerminalView::blinkTick);
    _flingTicker.setInterval(16);
    connect(&_flingTicker, &QTimer::timeout, this, &TerminalView::flingTick);
    _longPress.setSingleShot(true);
    _longPress.setInterval(420);
    connect(&_longPress, &QTimer::timeout, this, [this] { beginTouchSelection(_longPressPoint); });

    _scrollBarHide.setSingleShot(true);
    _scrollBarHide.setInterval(scrollBarHideMs);
    connect(&_scrollBarHide, &ClockTimer::timeout, this, [this] {
        _scrollBarShown = false;
        fadeScrollBar(0.0, scrollBarFadeOutMs);
    });
    _wholePaintLater.setSingleShot(true);
    connect(&_wholePaintLater, &ClockTimer::timeout, this, [this] { paintWholeNow(); });
    _echoWaitOver.setSingleShot(true);
    _echoWaitOver.setInterval(echoWaitMs);
    connect(&_echoWaitOver, &ClockTimer::timeout, this, [this] {
        if (echoWait().awaiting == this) endEchoWait();
    });
    _scrollBarFrame.setInterval(16);
    connect(&_scrollBarFrame, &ClockTimer::timeout, this, &TerminalView::fadeStep);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive || state == Qt::ApplicationInactive) restartBlink();
        else _blinkTimer.stop();
    });

    setUpGuard();
    setSession(session);
    restartBlink(true);
}

TerminalView::~TerminalView()
{
    if (echoWait().awaiting == this) endEchoWait();
    _blinkTimer.stop();
    _flingTicker.stop();
    _longPress.stop();
}

void TerminalView::setSession(TerminalSession *session)
{
    if (session == _session) return;
    disconnect(_changedConnection);
    disconnect(_framesConnection);
    disconnect(_refusedConnection);
    disconnect(_offsetConnection);
    _session = session;
    _lastCursorRect = {};
    if (_session) {
        _changedConnection = connect(_session, &TerminalSession::changed, this, &TerminalView::onSessionChanged);
        _framesConnection = connect(_session, &TerminalSession::framesChanged, this, &TerminalView::onFrame);
        _refusedConnection = connect(_session, &TerminalSession::inputRefused, this, &TerminalView::showInputRefused);
        _offsetConnection = connect(&_session->renderer(), &TerminalRenderer::pixelOffsetChanged, this,
                                    [this] { update(); });
    }
    layoutGrid();
    update();
}

void TerminalView::setInsets(Insets insets)
{
    if (insets == _insets) return;
    _insets = insets;
    layoutGrid();
    update();
}

void TerminalView::setScale(double scale)
{
    scale = std::clamp(scale, 0.01, 1.0);
    if (scale == _scale) return;
    _scale = scale;
    layoutGrid();
    update();
}

CellMetrics TerminalView::cellMetrics() const
{
    if (!_session) return {};
    return _session->renderer().metrics(devicePixelRatioF());
}

QSize TerminalView::sizeHint() const
{
    const CellMetrics m = cellMetrics();
    if (m.width <= 0) return QWidget::sizeHint();
    return QSize(int(std::ceil(80 * m.width + _insets.left + _insets.right + 1)),
                 int(std::ceil(24 * m.height + _insets.top + _insets.bottom + 1)));
}

void TerminalView::layoutGrid()
{
    if (!_session) return;
    const CellMetrics m = cellMetrics();
    if (m.width <= 0 || m.height <= 0) return;
    const double w = width() / _scale - _insets.left - _insets.right;
    const double h = height() / _scale - _insets.top - _insets.bottom;
    _gridCols = std::clamp(int(std::floor(w / m.width)), 2, maxCells);
    _gridRows = std::clamp(int(std::floor(h / m.height)), 1, maxCells);
    if (_resizePending) return;
    // Told after the layout pass, as the view may be laid out several times in one turn.
    _resizePending = true;
    QTimer::singleShot(0, this, [this] {
        _resizePending = false;
        if (!_session || !isVisible()) return;
        const CellMetrics cell = cellMetrics();
        const double ratio = devicePixelRatioF();
        _session->resize(_gridCols, _gridRows, cell.width * ratio, cell.height * ratio);
    });
}

void TerminalView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutGrid();
}

void TerminalView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutGrid();
    if (_autofocus && !_autofocused) {
        _autofocused = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void TerminalView::setClock(ViewClock &clock)
{
    _clock = &clock;
    for (ClockTimer *timer : {&_blinkTimer, &_scrollBarHide, &_scrollBarFrame, &_wholePaintLater, &_echoWaitOver})
        timer->setClock(clock);
    restartBlink(true);
}

void TerminalView::onSessionChanged()
{
    _lastActivity = _clock->now();
    if (!_blinkTimer.isActive() && hasFocus()) restartBlink();
    // What frames change on the screen is painted as they come (onFrame); the news that they came
    // changes nothing else here, and a whole repaint for it would follow every keystroke's echo.
    if (_session && _session->tellsOfFramesOnly()) return;
    layoutGrid();
    updateWhole();
}

QRectF TerminalView::rowRect(int row) const
{
    const CellMetrics m = cellMetrics();
    const double top = _insets.top + (_session ? _session->renderer().pixelOffset() : 0) + row * m.height;
    return QRectF(0, top * _scale, width(), m.height * _scale);
}

QRectF TerminalView::cursorRect() const
{
    if (!_session) return {};
    const TerminalRenderer &r = _session->renderer();
    const CellMetrics m = cellMetrics();
    const double x = _insets.left + r.cursorCol() * m.width;
    const double y = _insets.top + r.pixelOffset() + std::max(r.cursorRow(), 0) * m.height;
    // Two cells wide for a wide character under the cursor, and room for pre-edit text.
    double w = 2 * m.width;
    if (!_preedit.isEmpty()) w = width() / _scale - x;
    return QRectF(x * _scale - 1, y * _scale - 1, w * _scale + 2, m.height * _scale + 2);
}

void TerminalView::onFrame()
{
    if (!_session) return;
    _lastActivity = _clock->now();
    const TerminalRenderer &r = _session->renderer();
    const TerminalSession::Damage &damage = _session->lastDamage();
    if (_awaitsEcho) _echoFramed = true;
    if (damage.full || _scale != 1 || r.pixelOffset() != 0) {
        if (_awaitsEcho) {
            // The echo of a key: painted now, ahead of other views' paints and queued work.
            _wholePaintLater.stop();
            _bandNext = -1;
            _bandsAgain = false;
            _lastCursorRect = cursorRect();
            if (isVisible()) repaint();
            else update();
            return;
        }
        updateWhole();
        return;
    }
    // Rows the frame changed and rows whose picture the renderer dropped (prompt colours, the
    // typed command's span), the cursor where it was and where it is, and the two side strips.
    QRegion region;
    for (int row : damage.rows) region += rowRect(row).toAlignedRect();
    for (int row = 0; row < r.rows(); ++row)
        if (!r.hasRowPicture(row)) region += rowRect(row).toAlignedRect();
    const QRectF cursor = cursorRect();
    region += _lastCursorRect.toAlignedRect();
    region += cursor.toAlignedRect();
    _lastCursorRect = cursor;
    // The side strips only where they change: at their full height they would take every row
    // into the paint.
    if (r.marks() != _shownMarks) {
        auto missingIn = [this](const std::vector<PromptMark> &marks, const std::vector<PromptMark> &other) {
            QRegion changed;
            for (const PromptMark &mark : marks)
                if (std::find(other.begin(), other.end(), mark) == other.end()) changed += markRect(mark.row);
            return changed;
        };
        region += missingIn(_shownMarks, r.marks());
        region += missingIn(r.marks(), _shownMarks);
        _shownMarks = r.marks();
    }
    const std::optional<QRect> thumb = thumbRect();
    if (thumb != _shownThumb) {
        if (_shownThumb) region += *_shownThumb;
        if (thumb) region += *thumb;
        _shownThumb = thumb;
    }
    // A key's echo is painted at once, not after the events queued meanwhile (other panes'
    // frames among them).
    if (_echoFramed && isVisible()) repaint(region);
    else update(region);
}

QRect TerminalView::markRect(int row) const
{
    const int gutter = int(std::ceil(std::max(_insets.left, markGutterMinimum) * _scale));
    return QRect(0, rowRect(row).toAlignedRect().top(), gutter, rowRect(row).toAlignedRect().height());
}

std::optional<QRect> TerminalView::thumbRect() const
{
    if (!_session || !_scrollBarPresent || _scrollBarOpacity <= 0) return std::nullopt;
    const double w = width() / _scale, h = height() / _scale;
    const std::optional<QRectF> thumb = _session->renderer().scrollThumb(
        QSizeF(scrollBarWidth, h - _insets.top - _insets.bottom), _session->rows(), devicePixelRatioF());
    if (!thumb) return std::nullopt;
    const QRectF inView = thumb->translated(w - scrollBarWidth, _insets.top);
    // Its rounded edge is anti-aliased a pixel beyond.
    return QRectF(inView.topLeft() * _scale, inView.size() * _scale).toAlignedRect().adjusted(-1, -1, 1, 1);
}

void TerminalView::updateWhole()
{
    if (_bandNext >= 0) {
        _bandsAgain = true;
        return;
    }
    // Soon after an expensive whole paint the next waits for its turn; the frames meanwhile only
    // change the model, and the turn paints the latest.
    if (_wholePaintLater.isActive()) return;
    const qint64 now = _clock->now();
    const qint64 due = _wholePaintAt + std::min<qint64>(floodPaintGapMs, floodPaintShare * _wholePaintCost);
    if (now < due) {
        _wholePaintLater.setInterval(int(due - now));
        _wholePaintLater.start();
        return;
    }
    paintWholeNow();
}

void TerminalView::paintWholeNow()
{
    _lastCursorRect = cursorRect();
    // Keys typed lately in this window (the view's own or another pane's).
    const EchoWait &wait = echoWait();
    const bool typing = wait.lastKeyView && wait.lastKeyView->window() == window() &&
        wait.lastKeyView->_clock->now() - wait.keySentAt < typingMs;
    if (!_session || !typing || _wholePaintCost <= floodPieceMs) {
        update();
        return;
    }
    const int pieces = std::clamp(int((_wholePaintCost + floodPieceMs - 1) / floodPieceMs), 2, floodPiecesMax);
    _bandRows = std::max(1, (_session->renderer().rows() + pieces - 1) / pieces);
    _bandNext = 0;
    _bandsAt = _clock->now();
    _bandsCost = 0;
    _bandsAgain = false;
    paintNextBand();
}

QRect TerminalView::bandRect(int firstRow) const
{
    const int rows = _session->renderer().rows();
    const int top = firstRow == 0 ? 0 : rowRect(firstRow).toAlignedRect().top();
    const int end = firstRow + _bandRows;
    const int bottom = end >= rows ? height() : rowRect(end).toAlignedRect().top();
    return QRect(0, top, width(), std::max(0, bottom - top));
}

void TerminalView::paintNextBand()
{
    if (_bandNext < 0 || !_session) return;
    EchoWait &wait = echoWait();
    if (wait.awaiting && wait.awaiting != this) {
        // Another view's echo first; this band when it is painted or its wait is over.
        if (std::find(wait.held.begin(), wait.held.end(), this) == wait.held.end()) wait.held.push_back(this);
        return;
    }
    _bandAsked = true;
    update(bandRect(_bandNext));
}

void TerminalView::endBands()
{
    if (_bandNext < 0) return;
    _bandNext = -1;
    _wholePaintAt = _bandsAt;
    _wholePaintCost = _bandsCost;
    if (std::exchange(_bandsAgain, false)) updateWhole();
}

void TerminalView::noteKeySent()
{
    EchoWait &wait = echoWait();
    wait.keySentAt = _clock->now();
    wait.lastKeyView = this;
    if (wait.awaiting && wait.awaiting != this) wait.awaiting->_awaitsEcho = wait.awaiting->_echoFramed = false;
    wait.awaiting = this;
    _awaitsEcho = true;
    _echoFramed = false;
    _echoWaitOver.start();
}

void TerminalView::endEchoWait()
{
    EchoWait &wait = echoWait();
    if (wait.awaiting) wait.awaiting->_awaitsEcho = wait.awaiting->_echoFramed = false;
    wait.awaiting = nullptr;
    for (const QPointer<TerminalView> &view : std::exchange(wait.held, {}))
        if (view) view->paintNextBand();
}

void TerminalView::updateCursor()
{
    const QRectF rect = cursorRect();
    update(rect.toAlignedRect() | _lastCursorRect.toAlignedRect());
    _lastCursorRect = rect;
}

void TerminalView::paintEvent(QPaintEvent *event)
{
    ++_paints;
    const qint64 started = _clock->now();
    const bool whole = event->rect().contains(rect());
    QPainter p(this);
    if (!_session) {
        p.fillRect(rect(), palette().window());
        return;
    }
    TerminalRenderer &r = _session->renderer();
    const double ratio = devicePixelRatioF();
    p.fillRect(event->rect(), r.theme().background);
    p.scale(_scale, _scale);
    const double w = width() / _scale;
    const double h = height() / _scale;
    const QSizeF inner(std::max(0.0, w - _insets.left - _insets.right),
                       std::max(0.0, h - _insets.top - _insets.bottom));

    // The grid and the cursor, moved down by the part of a row the history is scrolled by.
    p.save();
    p.setClipRect(QRectF(QPointF(_insets.left, _insets.top), inner));
    p.translate(_insets.left, _insets.top + r.pixelOffset());
    r.paintGrid(p, inner, ratio);
    const bool blinkOn = _cursorVisible;
    r.paintCursor(p, blinkOn, hasFocus(), ratio, _preedit);
    p.restore();

    paintLinkLabel(p);

    const double gutter = std::max(_insets.left, markGutterMinimum);
    p.save();
    p.setClipRect(QRectF(0, _insets.top, gutter, inner.height()));
    p.translate(0, _insets.top);
    r.paintMarks(p, gutter, ratio);
    p.restore();

    paintScrollBar(p, ratio);
    const qint64 cost = _clock->now() - started;
    if (whole) {
        // Every row is shown as the model holds it: bands under way are done with.
        _bandNext = -1;
        _bandsAgain = false;
        _wholePaintAt = started;
        _wholePaintCost = cost;
        _shownMarks = r.marks();
        _shownThumb = thumbRect();
    } else if (_bandNext >= 0 && std::exchange(_bandAsked, false)) {
        // The band asked for is in this paint (Qt paints what was asked for at once, less what
        // other widgets cover); the next in a turn of its own, after the keys and frames that
        // came meanwhile.
        _bandsCost += cost;
        _bandNext += _bandRows;
        if (_bandNext >= r.rows()) {
            _shownMarks = r.marks();
            _shownThumb = thumbRect();
            endBands();
        } else {
            QMetaObject::invokeMethod(
                this, [this] { paintNextBand(); }, Qt::QueuedConnection);
        }
    }
    if (_echoFramed && echoWait().awaiting == this) endEchoWait();
}

void TerminalView::paintLinkLabel(QPainter &p)
{
    if (!_linkTarget || _linkTarget->isEmpty()) return;
    QFont font = this->font();
    font.setPixelSize(int(linkLabelFontSize));
    const QFontMetricsF fm(font);
    const double padX = 6, padY = 3;
    const double h = height() / _scale;
    const QString text = fm.elidedText(*_linkTarget, Qt::ElideMiddle, linkLabelMaxWidth - 2 * padX);
    const QRectF box(4, h - 4 - fm.height() - 2 * padY, fm.horizontalAdvance(text) + 2 * padX, fm.height() + 2 * padY);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 24, 235));
    p.drawRoundedRect(box, 4, 4);
    p.setFont(font);
    p.setPen(QColor(235, 235, 240));
    p.drawText(box.adjusted(padX, padY, -padX, -padY), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.restore();
}

void TerminalView::paintScrollBar(QPainter &p, double ratio)
{
    if (!_scrollBarPresent || _scrollBarOpacity <= 0) return;
    const double w = width() / _scale;
    const double h = height() / _scale;
    p.save();
    p.setOpacity(_scrollBarOpacity);
    p.translate(w - scrollBarWidth, _insets.top);
    _session->renderer().paintScrollBar(p, QSizeF(scrollBarWidth, h - _insets.top - _insets.bottom), _session->rows(),
                                        ratio);
    p.restore();
}

void TerminalView::noteScroll()
{
    ++_scrollTick;
    Q_EMIT scrolled(_scrollTick);
    _scrollBarHide.start();
    if (!_scrollBarShown || !_scrollBarPresent) {
        _scrollBarShown = true;
        _scrollBarPresent = true;
        fadeScrollBar(1.0, scrollBarFadeInMs);
    }
    update();
}

void TerminalView::fadeScrollBar(double to, int ms)
{
    _scrollBarFade = {_scrollBarOpacity, to, _clock->now(), ms};
    _scrollBarFrame.start();
    fadeStep();
}

void TerminalView::fadeStep()
{
    const auto &fade = _scrollBarFade;
    const double t = fade.ms > 0 ? std::clamp(double(_clock->now() - fade.start) / fade.ms, 0.0, 1.0) : 1.0;
    _scrollBarOpacity = fade.from + (fade.to - fade.from) * t;
    update(QRect(width() - int(std::ceil(scrollBarWidth * _scale)) - 1, 0, int(std::ceil(scrollBarWidth * _scale)) + 1,
                 height()));
    if (t < 1) return;
    _scrollBarFrame.stop();
    // A fade-out that ended with the bar still hidden paints nothing any more.
    if (!_scrollBarShown) {
        _scrollBarPresent = false;
        update();
    }
}

void TerminalView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    restartBlink();
    reportFocus(true);
    update();
}

void TerminalView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    _blinkTimer.stop();
    _cursorVisible = true;
    reportFocus(false);
    update();
}

void TerminalView::restartBlink(bool starting)
{
    Q_UNUSED(starting);
    _blinkTimer.stop();
    _lastActivity = _clock->now();
    if (!_cursorVisible) {
        _cursorVisible = true;
        updateCursor();
    }
    if (!hasFocus() || !isVisible()) return;
    if (appResumed()) _blinkTimer.start();
}

void TerminalView::blinkTick()
{
    if (isVisible() && hasFocus() && _clock->now() - _lastActivity <= blinkStopMs) {
        _cursorVisible = !_cursorVisible;
        updateCursor();
        return;
    }
    _blinkTimer.stop();
    if (!_cursorVisible) {
        _cursorVisible = true;
        updateCursor();
    }
}

void TerminalView::showSoftKeyboard()
{
    setFocus(Qt::OtherFocusReason);
    QGuiApplication::inputMethod()->show();
    update();
}

void TerminalView::hideSoftKeyboard()
{
    QGuiApplication::inputMethod()->hide();
    clearFocus();
    update();
}

} // namespace terminal
