#include "terminal/view/ViewClock.h"

#include <QElapsedTimer>

namespace terminal {

qint64 ViewClock::now() const
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

ViewClock &ViewClock::system()
{
    static ViewClock clock;
    return clock;
}

void ViewClock::arm(ClockTimer &timer, int ms) { timer._timer.start(ms); }

void ViewClock::disarm(ClockTimer &timer) { timer._timer.stop(); }

ClockTimer::ClockTimer(QObject *parent) : QObject(parent), _clock(&ViewClock::system())
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &ClockTimer::fire);
}

ClockTimer::~ClockTimer() { stop(); }

void ClockTimer::setClock(ViewClock &clock)
{
    stop();
    _clock = &clock;
}

void ClockTimer::start()
{
    _active = true;
    _clock->arm(*this, _interval);
}

void ClockTimer::stop()
{
    if (!_active) return;
    _active = false;
    _clock->disarm(*this);
}

void ClockTimer::fire()
{
    if (!_active) return;
    if (_singleShot) _active = false;
    else _clock->arm(*this, _interval);
    Q_EMIT timeout();
}

} // namespace terminal
