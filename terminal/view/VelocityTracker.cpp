#include "terminal/view/VelocityTracker.h"

namespace terminal {

void VelocityTracker::add(double timeMs, QPointF position)
{
    _samples.push_back({timeMs, position});
    while (_samples.size() > 2 && timeMs - _samples.front().time > windowMs) _samples.pop_front();
}

QPointF VelocityTracker::velocity() const
{
    if (_samples.size() < 2) return {};
    const Sample &a = _samples.front();
    const Sample &b = _samples.back();
    const double dt = (b.time - a.time) / 1000.0;
    if (dt <= 0) return {};
    return (b.position - a.position) / dt;
}

} // namespace terminal
