#include "app/kit/SweepLine.h"

#include <QPainter>

#include <utility>

namespace kit {

namespace {
// One sweep is this many ticks of 16 ms.
constexpr int kSweepTicks = 120;
} // namespace

SweepLine::SweepLine(ColourRole track, ColourRole bar, Idle idle, QWidget *parent)
    : QWidget(parent), _track(std::move(track)), _bar(std::move(bar)), _idle(idle)
{
    setFixedHeight(2);
    _timer.setInterval(16);
    QObject::connect(&_timer, &QTimer::timeout, this, [this] {
        _phase = (_phase + 1) % kSweepTicks;
        update();
    });
}

void SweepLine::setWorking(bool working)
{
    _working = working;
    if (working && !_timer.isActive()) _timer.start();
    if (!working) _timer.stop();
    update();
}

void SweepLine::paintEvent(QPaintEvent *)
{
    if (!_working && _idle == Idle::blank) return;
    QPainter p(this);
    p.fillRect(rect(), _track());
    if (!_working) return;
    const double w = width() * 0.3;
    const double x = (width() + w) * (_phase / double(kSweepTicks)) - w;
    p.fillRect(QRectF(x, 0, w, height()), _bar());
}

} // namespace kit
