#include "terminal/view/SharePointerArea.h"

#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QMouseEvent>

#include <cmath>

namespace terminal {

SharePointerArea::SharePointerArea(TerminalView *view, OnPoint onPoint)
    : QObject(view), _view(view), _onPoint(std::move(onPoint))
{
    view->installEventFilter(this);
}

std::optional<std::pair<int, int>> SharePointerArea::cellOf(QPointF point) const
{
    if (!_view || !_view->session()) return std::nullopt;
    const TerminalRenderer &r = _view->session()->renderer();
    if (r.scrollOffset() != 0) return std::nullopt;
    const CellMetrics m = _view->cellMetrics();
    if (m.width <= 0 || m.height <= 0) return std::nullopt;
    const QPointF p = point / _view->scale();
    const double u = (p.x() - _view->insets().left) / m.width;
    const double v = (p.y() - _view->insets().top) / m.height;
    if (u < 0 || v < 0 || u >= r.cols() || v >= r.rows()) return std::nullopt;
    return std::make_pair(int(std::floor(v)), int(std::floor(u)));
}

void SharePointerArea::pointAt(QPointF point)
{
    const auto cell = cellOf(point);
    if (!cell) {
        clear();
        return;
    }
    if (cell == _last) return;
    _last = cell;
    if (_onPoint) _onPoint(cell->first, cell->second);
}

void SharePointerArea::clear()
{
    if (!_last) return;
    _last.reset();
    if (_onPoint) _onPoint(std::nullopt, std::nullopt);
}

bool SharePointerArea::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
        pointAt(static_cast<QMouseEvent *>(event)->position());
        break;
    case QEvent::Leave:
        clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace terminal
