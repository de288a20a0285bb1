#include "app/stats/view/StatsPainters.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace stats {

CpuGraph::CpuGraph(int height, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CpuGraph::set(std::vector<double> values, QColor grid, std::function<QColor(double)> colourRule)
{
    const QColor before = lineColour();
    const bool changed = values != _values || grid != _grid;
    _values = std::move(values);
    _grid = grid;
    _rule = std::move(colourRule);
    if (changed || lineColour() != before) update();
}

QColor CpuGraph::lineColour() const
{
    if (_values.empty() || !_rule) return {};
    return _rule(_values.back());
}

void CpuGraph::paintEvent(QPaintEvent *)
{
    ++_paints;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    QPen gridPen(_grid, 1);
    p.setPen(gridPen);
    p.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
    const double half = std::round(h / 2) + 0.5;
    for (double x = 0; x < w; x += 6) p.drawLine(QPointF(x, half), QPointF(std::min(x + 2, w), half));
    if (_values.empty()) return;
    const double step = w / 29.0;
    const size_t n = _values.size();
    auto point = [&](size_t i) {
        const double value = std::clamp(_values[i], 0.0, 1.0);
        return QPointF(w - step * double(n - 1) + step * double(i), h - 1.5 - value * (h - 3));
    };
    const QColor colour = lineColour();
    QPainterPath line(point(0));
    for (size_t i = 1; i < n; ++i) {
        const QPointF a = point(i - 1), b = point(i);
        const double mid = (a.x() + b.x()) / 2;
        line.cubicTo(QPointF(mid, a.y()), QPointF(mid, b.y()), b);
    }
    QPainterPath area = line;
    area.lineTo(point(n - 1).x(), h);
    area.lineTo(point(0).x(), h);
    area.closeSubpath();
    QLinearGradient gradient(0, 0, 0, h);
    QColor top = colour, bottom = colour;
    top.setAlphaF(0.26);
    bottom.setAlphaF(0.02);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillPath(area, gradient);
    QPen pen(colour, 1.6);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(point(n - 1), 2.6, 2.6);
}

StatsBar::StatsBar(int height, QColor track, Segments segments, QWidget *parent)
    : QWidget(parent), _track(track), _segments(std::move(segments))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatsBar::set(QColor track, Segments segments)
{
    if (track == _track && segments == _segments) return;
    _track = track;
    _segments = std::move(segments);
    update();
}

void StatsBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = rect();
    const double radius = bar.height() / 2;
    QPainterPath clip;
    clip.addRoundedRect(bar, radius, radius);
    p.fillPath(clip, _track);
    p.setClipPath(clip);
    double x = 0;
    for (const auto &[fraction, colour] : _segments) {
        const double width = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0) * bar.width();
        if (width <= 0) continue;
        p.fillRect(QRectF(x, 0, width, bar.height()), colour);
        x += width;
    }
}

} // namespace stats
