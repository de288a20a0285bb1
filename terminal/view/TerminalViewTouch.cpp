// Touch gestures of the terminal view, read from raw touch points: tap, double tap, long press
// to select, one-finger swipes that scroll or move the cursor, pinch, a sideways two-finger
// swipe and a quick three-finger tap.
#include "terminal/view/TerminalView.h"

#include "terminal/KeyMap.h"
#include "terminal/TerminalLinks.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/CellIndex.h"

#include <QLineF>
#include <QTouchEvent>

#include <cmath>

namespace terminal {
namespace {

constexpr double touchSlop = 8;
constexpr int threeFingerTapMs = 450;
constexpr int doubleTapMs = 300;
constexpr double doubleTapDistance = 40;

double arrowStep(ArrowSpeed speed)
{
    switch (speed) {
    case ArrowSpeed::slow:
        return 28;
    case ArrowSpeed::fast:
        return 9;
    case ArrowSpeed::normal:
        break;
    }
    return 18;
}

} // namespace

bool TerminalView::touchEvent(QTouchEvent *event)
{
    event->accept();
    if (event->type() == QEvent::TouchCancel) {
        const QList<int> ids = _pointerOrder;
        for (int id : ids) touchCancel(id);
        return true;
    }
    // With several fingers down, the moves of one event are taken together: judged one finger
    // at a time, a two-finger swipe's fingers seem to spread apart and read as a pinch.
    bool severalMoved = false;
    if (_pointers.size() >= 2)
        for (const QEventPoint &point : event->points())
            if (point.state() == QEventPoint::Updated && _pointers.contains(point.id())) {
                _pointers[point.id()] = point.position();
                severalMoved = true;
            }
    if (severalMoved) severalFingersMoved();
    for (const QEventPoint &point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            touchDown(point.id(), point.position());
            break;
        case QEventPoint::Updated:
            if (!severalMoved) touchMove(point.id(), point.position(), point.position() - point.lastPosition());
            break;
        case QEventPoint::Released:
            touchUp(point.id(), point.position(), point.globalPosition().toPoint());
            break;
        default:
            break;
        }
    }
    return true;
}

void TerminalView::haptic(Haptic kind)
{
    if (_callbacks.haptic) _callbacks.haptic(kind);
}

QPointF TerminalView::middle() const
{
    if (_pointers.isEmpty()) return {};
    QPointF sum;
    for (const QPointF &p : _pointers) sum += p;
    return sum / double(_pointers.size());
}

double TerminalView::spread() const
{
    if (_pointerOrder.size() < 2) return 0;
    return QLineF(_pointers.value(_pointerOrder.first()), _pointers.value(_pointerOrder.last())).length();
}

void TerminalView::touchDown(int id, QPointF point)
{
    if (_pointers.isEmpty()) {
        _mostPointers = 0;
        _pinched = false;
        _gestureStart.start();
    }
    _pointers.insert(id, point);
    if (!_pointerOrder.contains(id)) _pointerOrder.append(id);
    _mostPointers = std::max(_mostPointers, int(_pointers.size()));
    stopFling();
    const double now = double(_eventClock.elapsed());
    if (_pointers.size() == 1) {
        _arrowDrag = {};
        _touchStart = point;
        _lastY = point.y();
        _moved = false;
        _fingerTracker.emplace();
        _fingerTracker->add(now, point);
        _longPressPoint = point;
        _longPress.start();
        return;
    }
    _longPress.stop();
    _moved = true;
    _pinchDistance = spread();
    if (_pointers.size() == 2 && !_twoFingerPanning) _panAnchor = middle();
    else _panAnchor.reset();
    _pairTracker.emplace();
    _pairTracker->add(now, middle());
}

void TerminalView::beginTouchSelection(QPointF point)
{
    if (!_session || _moved || _pointers.size() != 1 || !_selectable) return;
    const Cell cell = cellAt(point);
    _session->core().selectStart(_session->id(), cellIndex(cell.column), cellIndex(cell.row), cell.rightHalf, 1);
    _session->core().selectUpdate(_session->id(), cellIndex(cell.column), cellIndex(cell.row), cell.rightHalf);
    _touchSelecting = true;
    haptic(Haptic::medium);
}

void TerminalView::touchMove(int id, QPointF point, QPointF delta)
{
    if (!_pointers.contains(id) || !_session) return;
    _pointers[id] = point;
    const double now = double(_eventClock.elapsed());
    if (_pointers.size() >= 2) {
        severalFingersMoved();
        return;
    }
    if (_touchSelecting) {
        const Cell cell = cellAt(point);
        _session->core().selectUpdate(_session->id(), cellIndex(cell.column), cellIndex(cell.row), cell.rightHalf);
        return;
    }
    if (!_touchStart) return;
    if (_fingerTracker) _fingerTracker->add(now, point);
    if (QLineF(point, *_touchStart).length() > touchSlop) {
        _moved = true;
        _longPress.stop();
    }
    if (_moved) {
        switch (_touch.swipe) {
        case TouchSwipe::scroll:
            scrollBy(point, _lastY - point.y());
            break;
        case TouchSwipe::arrows:
            arrowsBy(delta);
            break;
        case TouchSwipe::off:
            break;
        }
    }
    _lastY = point.y();
}

void TerminalView::arrowsBy(QPointF delta)
{
    _arrowDrag += delta;
    const bool horizontal = std::abs(_arrowDrag.x()) >= std::abs(_arrowDrag.y());
    const double distance = horizontal ? std::abs(_arrowDrag.x()) : std::abs(_arrowDrag.y());
    const int count = int(std::floor(distance / arrowStep(_touch.arrowSpeed)));
    if (count == 0) return;
    const int key = horizontal ? (_arrowDrag.x() >= 0 ? Qt::Key_Right : Qt::Key_Left)
                               : (_arrowDrag.y() >= 0 ? Qt::Key_Down : Qt::Key_Up);
    keymap::KeyOptions options;
    options.modes = _session->renderer().modes();
    options.optionIsMeta = _session->settings().optionIsMeta;
    const std::optional<QByteArray> bytes = keymap::encodeKey(key, options);
    if (bytes)
        for (int i = 0; i < count; ++i) send(*bytes);
    haptic(Haptic::select);
    _arrowDrag = {};
}

void TerminalView::severalFingersMoved()
{
    if (twoFingerPan()) return;
    if (_pinchDistance && *_pinchDistance > 0) {
        const double now = spread();
        const double ratio = now / *_pinchDistance;
        if (ratio > 1.18 || ratio < 0.85) {
            if (_callbacks.onPinch) _callbacks.onPinch(ratio > 1 ? 1 : -1);
            _pinched = true;
            _pinchDistance = now;
            haptic(Haptic::select);
        }
    }
}

bool TerminalView::twoFingerPan()
{
    if (!_callbacks.onTwoFingerPan || !_panAnchor || _pointers.size() != 2) return _twoFingerPanning;
    const QPointF mid = middle();
    if (_pairTracker) _pairTracker->add(double(_eventClock.elapsed()), mid);
    const QPointF delta = mid - *_panAnchor;
    if (!_twoFingerPanning) {
        const double ratio = _pinchDistance && *_pinchDistance > 0 ? spread() / *_pinchDistance : 0;
        const bool steady = ratio > 0.89 && ratio < 1.12;
        if (_pinched || !steady || std::abs(delta.x()) < 18 || std::abs(delta.x()) < 2 * std::abs(delta.y()))
            return false;
        _twoFingerPanning = true;
        _pinched = true;
    }
    _callbacks.onTwoFingerPan(delta.x());
    return true;
}

void TerminalView::endTwoFingerPan()
{
    if (!_twoFingerPanning) return;
    _twoFingerPanning = false;
    _panAnchor.reset();
    const double velocity = _pairTracker ? _pairTracker->velocity().x() : 0;
    if (_callbacks.onTwoFingerPanEnd) _callbacks.onTwoFingerPanEnd(velocity);
}

void TerminalView::touchUp(int id, QPointF point, QPoint global)
{
    if (!_session) return;
    const bool multi = _pointers.size() >= 2 || _pinchDistance.has_value();
    _pointers.remove(id);
    _pointerOrder.removeAll(id);
    _longPress.stop();
    if (multi) {
        endTwoFingerPan();
        _panAnchor.reset();
        if (_pointers.isEmpty()) {
            _pinchDistance.reset();
            if (_mostPointers == 3 && _gestureStart.elapsed() < threeFingerTapMs && !_pinched &&
                _touch.threeFingerTap) {
                if (_callbacks.onThreeFingerTap) _callbacks.onThreeFingerTap();
                haptic(Haptic::light);
            }
        }
        return;
    }
    if (_touchSelecting) {
        _touchSelecting = false;
        if (_callbacks.onSelectionEnd) _callbacks.onSelectionEnd(global);
        return;
    }
    if (_moved) {
        if (_touch.swipe == TouchSwipe::scroll && _fingerTracker) startFling(point, _fingerTracker->velocity().y());
        return;
    }
    // A tap.
    if (auto row = markAt(point, true)) {
        _callbacks.onMark(*row, global);
        return;
    }
    if (_touch.doubleTapTab) {
        if (_lastTap && _lastTap->first.elapsed() <= doubleTapMs &&
            QLineF(_lastTap->second, point).length() < doubleTapDistance) {
            _lastTap.reset();
            if (_callbacks.onDoubleTap && _callbacks.onDoubleTap()) return;
            if (!_session->asksSecret()) {
                send(QByteArray(1, '\t'));
                haptic(Haptic::light);
            }
            return;
        }
        QElapsedTimer tapped;
        tapped.start();
        _lastTap = std::make_pair(tapped, point);
    }
    if (coveredTap(point, global)) return;
    if (_session->hooks().onFileLink) {
        const Cell cell = cellAt(point);
        if (auto link = _session->core().linkAt(_session->id(), cellIndex(cell.column), cellIndex(cell.row))) {
            if (auto path = fileLinkPath(QString::fromStdString(*link))) {
                haptic(Haptic::light);
                _session->hooks().onFileLink(*path);
                return;
            }
        }
    }
    if (_callbacks.onTap && _callbacks.onTap()) return;
    showSoftKeyboard();
}

void TerminalView::touchCancel(int id)
{
    _pointers.remove(id);
    _pointerOrder.removeAll(id);
    endTwoFingerPan();
    _panAnchor.reset();
    _longPress.stop();
    _touchSelecting = false;
    if (_pointers.isEmpty()) _pinchDistance.reset();
}

} // namespace terminal
