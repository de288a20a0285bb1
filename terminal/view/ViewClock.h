#pragma once

#include <QObject>
#include <QTimer>

namespace terminal {

class ClockTimer;

// The terminal view's time: a monotonic clock in milliseconds and the timers that run by it
// (the cursor blink, the scroll bar's hide delay and fades). The system clock uses the event
// loop's timers; a test gives the view a clock that it moves forward by hand, so that thirty
// seconds of blinking or a fade are stepped through at once and exactly.
class ViewClock {
public:
    virtual ~ViewClock() = default;

    virtual qint64 now() const;

    static ViewClock &system();

protected:
    friend class ClockTimer;
    // Calls timer.fire() once `ms` have passed; replaces an earlier arrangement for the timer.
    virtual void arm(ClockTimer &timer, int ms);
    virtual void disarm(ClockTimer &timer);
};

// A single-shot or periodic timer of a ViewClock. A periodic timer fires every interval until
// stopped.
class ClockTimer final : public QObject {
    Q_OBJECT

public:
    explicit ClockTimer(QObject *parent = nullptr);
    ~ClockTimer() override;

    // Stops the timer and moves it to another clock.
    void setClock(ViewClock &clock);
    void setInterval(int ms) { _interval = ms; }
    int interval() const { return _interval; }
    void setSingleShot(bool on) { _singleShot = on; }
    // On the system clock, to the millisecond instead of the event loop's coarse 5 %: for timers
    // whose rhythm the user feels (a held key's repeats).
    void setPrecise(bool on) { _timer.setTimerType(on ? Qt::PreciseTimer : Qt::CoarseTimer); }
    void start();
    void stop();
    bool isActive() const { return _active; }

    // The clock's call when the interval has passed.
    void fire();

Q_SIGNALS:
    void timeout();

private:
    friend class ViewClock;

    ViewClock *_clock;
    QTimer _timer; // used by the system clock
    int _interval = 0;
    bool _singleShot = false;
    bool _active = false;
};

} // namespace terminal
