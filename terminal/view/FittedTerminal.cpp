#include "terminal/view/FittedTerminal.h"

#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/ShareCursorsLayer.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace terminal {

FittedTerminal::FittedTerminal(TerminalSession *session, int cols, int rows, QWidget *parent)
    : QWidget(parent), _cols(cols), _rows(rows)
{
    _view = new TerminalView(session, this);
    _view->setAutofocus(false);
    // A tap never raises the keyboard over a preview.
    _view->callbacks().onTap = [] { return true; };
    _layer = new ShareCursorsLayer(session, this);
    _layer->hide();
    relayout();
}

void FittedTerminal::setGridSize(int cols, int rows)
{
    _cols = cols;
    _rows = rows;
    updateGeometry();
    relayout();
}

void FittedTerminal::setInsets(TerminalView::Insets insets)
{
    _view->setInsets(insets);
    _layer->setInsets(insets);
    updateGeometry();
    relayout();
}

void FittedTerminal::setCursors(std::optional<std::vector<ShareCursor>> cursors)
{
    _hasCursors = cursors.has_value();
    _layer->setCursors(cursors.value_or(std::vector<ShareCursor>{}));
    _layer->setVisible(_hasCursors);
    relayout();
}

void FittedTerminal::setOnPoint(SharePointerArea::OnPoint onPoint)
{
    delete _pointer;
    _pointer = onPoint ? new SharePointerArea(_view, std::move(onPoint)) : nullptr;
}

QSizeF FittedTerminal::naturalSize() const
{
    const CellMetrics m = _view->cellMetrics();
    const TerminalView::Insets &in = _view->insets();
    return QSizeF(_cols * m.width + in.left + in.right + 1, _rows * m.height + in.top + in.bottom + 1);
}

void FittedTerminal::setReadableFontSize(std::optional<double> pixels)
{
    _readableFont = pixels;
    updateGeometry();
    relayout();
}

double FittedTerminal::leastScale() const
{
    const double font = _view->session() ? _view->session()->renderer().font().size : 0;
    if (!_readableFont || font <= 0) return 0;
    return std::min(*_readableFont / font, 1.0);
}

double FittedTerminal::fitScale() const
{
    const QSizeF natural = naturalSize();
    if (natural.width() <= 0 || natural.height() <= 0) return 1;
    return std::max(std::min({width() / natural.width(), height() / natural.height(), 1.0}), leastScale());
}

QSize FittedTerminal::minimumSizeHint() const
{
    const double least = leastScale();
    if (least <= 0) return QWidget::minimumSizeHint();
    const QSizeF natural = naturalSize();
    return QSize(int(std::ceil(natural.width() * least)), int(std::ceil(natural.height() * least)));
}

QSize FittedTerminal::sizeHint() const { return minimumSizeHint(); }

double FittedTerminal::badgeSize() const
{
    if (!_hasCursors) return 15;
    const double scale = fitScale();
    return std::clamp(15 / std::max(scale, 1e-6), 15.0, 60.0);
}

void FittedTerminal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void FittedTerminal::relayout()
{
    const QSizeF natural = naturalSize();
    const double scale = std::max(fitScale(), 0.01);
    _view->setScale(scale);
    _view->setGeometry(0, 0, int(std::ceil(natural.width() * scale)), int(std::ceil(natural.height() * scale)));
    _layer->setGeometry(rect());
    _layer->setScale(scale);
    _layer->setBadgeSize(badgeSize());
    _layer->raise();
}

} // namespace terminal
