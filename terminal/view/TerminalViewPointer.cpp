// Mouse and trackpad input of the terminal view: selection through the core, mouse reports for
// programs that asked for them (xterm ctlseqs, "Mouse Tracking"), links, wheel and pixel
// scrolling of the history with a fling.
#include "terminal/view/TerminalView.h"

#include "data/agents/DT.h"
#include "terminal/MouseReport.h"
#include "terminal/TerminalLinks.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/CellIndex.h"
#include "terminal/view/FrictionScroll.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace terminal {
namespace {

constexpr uint32_t anyMouseTracking = mode::mousePress | mode::mouseDrag | mode::mouseMotion;
constexpr double flingMinimumVelocity = 300;
constexpr double flingStopVelocity = 20;

// The same cell, whichever half of it.
bool sameCell(const std::optional<TerminalView::Cell> &a, const TerminalView::Cell &b)
{
    return a && a->column == b.column && a->row == b.row;
}

} // namespace

TerminalView::Cell TerminalView::cellAt(QPointF point) const
{
    Cell cell;
    const CellMetrics m = cellMetrics();
    if (!_session || m.width <= 0 || m.height <= 0) return cell;
    const QPointF p = point / _scale;
    const double c = (p.x() - _insets.left) / m.width;
    const double r = (p.y() - _insets.top - _session->renderer().pixelOffset()) / m.height;
    cell.column = std::clamp(int(std::floor(c)), 0, std::max(_session->cols() - 1, 0));
    cell.row = std::clamp(int(std::floor(r)), 0, std::max(_session->rows() - 1, 0));
    cell.rightHalf = c - std::floor(c) >= 0.5;
    return cell;
}

std::optional<int> TerminalView::markAt(QPointF point, bool touch) const
{
    if (!_callbacks.onMark || !_session) return std::nullopt;
    const CellMetrics m = cellMetrics();
    if (m.height <= 0) return std::nullopt;
    const QPointF p = point / _scale;
    const double gutter = std::max(_insets.left, touch ? 14.0 : 8.0);
    if (p.x() >= gutter) return std::nullopt;
    const int row = int(std::floor((p.y() - _insets.top - _session->renderer().pixelOffset()) / m.height));
    for (const PromptMark &mark : _session->renderer().marks())
        if (mark.row == row) return row;
    return std::nullopt;
}

bool TerminalView::mouseReporting(Qt::KeyboardModifiers modifiers) const
{
    return _session && (_session->renderer().modes() & anyMouseTracking) && !(modifiers & Qt::ShiftModifier);
}

void TerminalView::reportMouse(int button, const Cell &cell, bool press, Qt::KeyboardModifiers modifiers, bool motion)
{
    const mouse::Modifiers held{bool(modifiers & Qt::ShiftModifier), bool(modifiers & Qt::AltModifier),
                                bool(modifiers & Qt::ControlModifier)};
    _session->writeSilently(
        mouse::encodeReport(button, cell.column, cell.row, press, held, _session->renderer().modes(), motion));
}

bool TerminalView::coveredTap(QPointF point, QPoint global)
{
    if (!_callbacks.onCoveredTap || !_session || mouseReporting(QGuiApplication::keyboardModifiers())) return false;
    const Cell cell = cellAt(point);
    const std::optional<bool> personal = _session->renderer().coveredAt(cell.column, cell.row);
    if (!personal) return false;
    _callbacks.onCoveredTap(cell.column, cell.row, *personal, global);
    return true;
}

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    pointerDown(event);
    event->accept();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt turns the second press into a double click; clicks are counted here instead.
    pointerDown(event);
    event->accept();
}

void TerminalView::pointerDown(QMouseEvent *event)
{
    if (!_session) return;
    const QPointF point = event->position();
    const QPoint global = event->globalPosition().toPoint();
    const bool secondary = event->button() == Qt::RightButton;
    if (auto row = markAt(point); row && !secondary) {
        _callbacks.onMark(*row, global);
        return;
    }
    stopFling();
    setFocus(Qt::MouseFocusReason);
    const Cell cell = cellAt(point);
    const int button = secondary ? 2 : event->button() == Qt::MiddleButton ? 1 : 0;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mouseReporting(mods)) {
        _reportedButton = button;
        _lastReportedCell = cell;
        reportMouse(button, cell, true, mods);
        return;
    }
    const uint64_t id = _session->id();
    if (button == 0) {
        if (mods & Qt::ControlModifier) {
            if (auto link = _session->core().linkAt(id, cellIndex(cell.column), cellIndex(cell.row))) {
                openLink(QString::fromStdString(*link), cell);
                return;
            }
        }
        if (!_selectable) return;
        const bool near = QLineF(point, _lastPressPoint).length() < multiClickDistance;
        const qint64 now = _clock->now();
        if (_lastPressAt && now - *_lastPressAt < multiClickMs && near) _clickCount = _clickCount % 3 + 1;
        else _clickCount = 1;
        _lastPressAt = now;
        _lastPressPoint = point;
        const uint8_t mode = _clickCount == 2 ? 1 : _clickCount == 3 ? 2 : (mods & Qt::AltModifier) ? 3 : 0;
        if (_clickCount == 1 && mode == 0) {
            _session->core().selectClear(id);
            _pendingClick = cell;
        } else {
            _pendingClick.reset();
            _session->core().selectStart(id, cellIndex(cell.column), cellIndex(cell.row), cell.rightHalf, mode);
            if (mode == 1 || mode == 2)
                _session->core().selectUpdate(id, cellIndex(cell.column), cellIndex(cell.row), cell.rightHalf);
        }
        _dragging = true;
    } else if (button == 2) {
        if (!coveredTap(point, global) && _callbacks.onSecondaryTap) _callbacks.onSecondaryTap(global);
    }
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    if (!_session) return;
    const QPointF point = event->position();
    const Cell cell = cellAt(point);
    const Qt::KeyboardModifiers mods = event->modifiers();
    const uint32_t modes = _session->renderer().modes();
    if (event->buttons() == Qt::NoButton) {
        if (!mouseReporting(mods)) {
            showLinkUnder(point);
        } else if ((modes & mode::mouseMotion) && !sameCell(_lastReportedCell, cell)) {
            _lastReportedCell = cell;
            reportMouse(mouse::none, cell, true, mods, true);
        }
        return;
    }
    if (_reportedButton) {
        if ((modes & (mode::mouseDrag | mode::mouseMotion)) && !sameCell(_lastReportedCell, cell)) {
            _lastReportedCell = cell;
            reportMouse(*_reportedButton, cell, true, mods, true);
        }
        return;
    }
    if (!_dragging) return;
    const uint64_t id = _session->id();
    if (_pendingClick) {
        _session->core().selectStart(id, cellIndex(_pendingClick->column), cellIndex(_pendingClick->row),
                                     _pendingClick->rightHalf, 0);
        _pendingClick.reset();
    }
    _session->core().selectUpdate(id, cellIndex(cell.column), cellIndex(cell.row), cell.rightHalf);
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_session) return;
    const QPointF point = event->position();
    if (_reportedButton) {
        reportMouse(*_reportedButton, cellAt(point), false, event->modifiers());
        _reportedButton.reset();
        return;
    }
    if (_dragging && _pendingClick && _clickCount == 1) coveredTap(point, event->globalPosition().toPoint());
    if (_dragging && !_pendingClick) {
        // X11 convention: what is selected with the mouse is the primary selection.
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            if (auto text = _session->selectedText(); text && !text->isEmpty())
                clipboard->setText(*text, QClipboard::Selection);
        }
    }
    _dragging = false;
}

void TerminalView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    clearLinkHover();
}

void TerminalView::showLinkUnder(QPointF point)
{
    const Cell cell = cellAt(point);
    // Within one cell nothing changes, whichever half the pointer is on.
    if (sameCell(_hoverCell, cell)) return;
    _hoverCell = cell;
    std::optional<QString> target;
    if (auto link = _session->core().linkAt(_session->id(), cellIndex(cell.column), cellIndex(cell.row))) {
        const QString text = QString::fromStdString(*link);
        if (isWebLink(text)) target = text;
    }
    if (target == _linkTarget) return;
    _linkTarget = target;
    Q_EMIT linkTargetChanged();
    update();
}

void TerminalView::clearLinkHover()
{
    _hoverCell.reset();
    if (!_linkTarget) return;
    _linkTarget.reset();
    Q_EMIT linkTargetChanged();
    update();
}

void TerminalView::openLink(const QString &link, const Cell &cell)
{
    if (auto path = fileLinkPath(link)) {
        if (_session->hooks().onFileLink) {
            _session->hooks().onFileLink(*path);
            return;
        }
    }
    if (!isWebLink(link)) return;
    const QString shown = linkText(link, cell);
    auto open = _callbacks.openInBrowser;
    if (!open) open = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
    // The question of a misleading link reads in the view's language.
    const agents::DT texts(language());
    openTerminalWebLink(link, shown, _session->hooks().confirmInput,
                        LinkTexts{texts.say(QStringLiteral("link.title")), texts.say(QStringLiteral("link.detail")),
                                  texts.say(QStringLiteral("link.open"))},
                        open);
}

QString TerminalView::linkText(const QString &link, const Cell &cell)
{
    SessionCore &core = _session->core();
    const uint64_t id = _session->id();
    const std::string wanted = link.toStdString();
    auto same = [&](int column) { return core.linkAt(id, cellIndex(column), cellIndex(cell.row)) == wanted; };
    int left = cell.column;
    while (left > 0 && same(left - 1)) --left;
    int right = cell.column;
    while (right + 1 < _session->cols() && same(right + 1)) ++right;
    core.selectStart(id, cellIndex(left), cellIndex(cell.row), false, 0);
    core.selectUpdate(id, cellIndex(right), cellIndex(cell.row), true);
    const std::optional<QString> text = _session->selectedText();
    core.selectClear(id);
    return text.value_or(QString());
}

void TerminalView::copy()
{
    if (!_selectable || !_session) return;
    const std::optional<QString> text = _session->selectedText();
    if (text && !text->isEmpty()) QGuiApplication::clipboard()->setText(*text);
}

void TerminalView::selectAll()
{
    if (!_selectable || !_session) return;
    _session->core().selectAll(_session->id());
    update();
}

void TerminalView::selectLineAt(QPoint global)
{
    if (!_session || _gridCols == 0) return;
    const Cell cell = cellAt(mapFromGlobal(global));
    _session->core().selectStart(_session->id(), cellIndex(cell.column), cellIndex(cell.row), cell.rightHalf, 2);
    _session->core().selectUpdate(_session->id(), cellIndex(cell.column), cellIndex(cell.row), cell.rightHalf);
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (!_session) return;
    const QPointF point = event->position();
    const double now = double(_eventClock.elapsed());
    const QPoint pixels = event->pixelDelta();
    // Qt's deltas are positive towards older output; the view's are towards newer.
    if (!pixels.isNull()) {
        switch (event->phase()) {
        case Qt::ScrollBegin:
            stopFling();
            _lineAccumulator = 0;
            _panOffset = {};
            _panTracker.emplace();
            _panTracker->add(now, _panOffset);
            return;
        case Qt::ScrollUpdate:
            if (!_panTracker) {
                _panTracker.emplace();
                _panTracker->add(now, _panOffset);
            }
            _panOffset += pixels;
            _panTracker->add(now, _panOffset);
            if (pixels.y() != 0) scrollBy(point, -pixels.y());
            return;
        case Qt::ScrollEnd: {
            const double velocity = _panTracker ? _panTracker->velocity().y() : 0;
            _panTracker.reset();
            startFling(point, velocity);
            return;
        }
        case Qt::ScrollMomentum:
        case Qt::NoScrollPhase:
            stopFling();
            if (pixels.y() != 0) scrollBy(point, -pixels.y());
            return;
        }
    }
    stopFling();
    const CellMetrics m = cellMetrics();
    const double lines = event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines();
    if (lines != 0) scrollBy(point, -lines * m.height);
}

bool TerminalView::scrollBy(QPointF point, double dy)
{
    if (!_session) return false;
    const TerminalRenderer &r = _session->renderer();
    const uint32_t modes = r.modes();
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    const bool reporting = mouseReporting(mods);
    if (!reporting && !(modes & mode::altScreen)) return scrollPixels(dy);
    const CellMetrics m = cellMetrics();
    if (m.height <= 0) return false;
    _lineAccumulator += dy / m.height;
    const int n = int(std::trunc(_lineAccumulator));
    if (n == 0) return true;
    _lineAccumulator -= n;
    const int count = std::abs(n);
    if (reporting) {
        const Cell cell = cellAt(point);
        for (int i = 0; i < count; ++i) reportMouse(n > 0 ? mouse::wheelDown : mouse::wheelUp, cell, true, mods);
    } else if ((modes & mode::altScreen) && (modes & mode::altScroll)) {
        const QString key = (modes & mode::appCursor) ? (n > 0 ? QStringLiteral("\x1bOB") : QStringLiteral("\x1bOA"))
                                                      : (n > 0 ? QStringLiteral("\x1b[B") : QStringLiteral("\x1b[A"));
        _session->writeTextSilently(key.repeated(count));
    } else {
        _session->scroll(-n);
        noteScroll();
    }
    return true;
}

bool TerminalView::scrollPixels(double dy)
{
    TerminalRenderer &r = _session->renderer();
    const CellMetrics m = cellMetrics();
    const double ch = m.height;
    if (ch <= 0) return false;
    const int rowsBack = int(r.scrollOffset());
    const int history = int(r.scrollback());
    const double position = rowsBack * ch + r.pixelOffset();
    const double next = std::clamp(position - dy, 0.0, history * ch);
    if (std::abs(next - position) < 0.01) return false;
    const int nextRows = std::min(int(std::floor(next / ch)), history);
    if (nextRows != rowsBack) _session->scrollNow(nextRows - rowsBack);
    double offset = (int(r.scrollOffset()) == nextRows && nextRows < history) ? next - nextRows * ch : 0.0;
    offset = std::clamp(offset, 0.0, ch - 0.001);
    r.setPixelOffset(offset);
    noteScroll();
    return true;
}

void TerminalView::startFling(QPointF point, double velocity)
{
    if (!_session || std::abs(velocity) < flingMinimumVelocity) return;
    if ((_session->renderer().modes() & mode::altScreen) || mouseReporting(QGuiApplication::keyboardModifiers()))
        return;
    _fling = std::make_unique<FrictionScroll>(-velocity);
    _flingLast = 0;
    _flingPoint = point;
    _flingInputs = _session->inputs();
    _flingClock.start();
    _flingTicker.start();
}

void TerminalView::stopFling()
{
    _fling.reset();
    _flingTicker.stop();
}

void TerminalView::flingTick()
{
    if (!_fling || !_session || _session->inputs() != _flingInputs) {
        stopFling();
        return;
    }
    const double t = _flingClock.elapsed() / 1000.0;
    const double x = _fling->position(t);
    bool moved = true;
    if (x != _flingLast) moved = scrollBy(_flingPoint, x - _flingLast);
    _flingLast = x;
    if (std::abs(_fling->velocity(t)) < flingStopVelocity || !moved) stopFling();
}

} // namespace terminal
