#include "app/sessions/SessionClock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

namespace app {

namespace {

class SystemClock final : public SessionClock {
public:
    SystemClock() { _since.start(); }
    int64_t nowMs() const override { return _since.elapsed(); }
    int start(int64_t ms, std::function<void()> fire) override
    {
        const int handle = ++_next;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        _timers.insert(handle, timer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, handle, timer, fire = std::move(fire)] {
            _timers.remove(handle);
            timer->deleteLater();
            fire();
        });
        timer->start(int(std::min<int64_t>(ms, INT32_MAX)));
        return handle;
    }
    void cancel(int handle) override
    {
        if (QTimer *timer = _timers.take(handle)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    QElapsedTimer _since;
    QHash<int, QTimer *> _timers;
    int _next = 0;
};

} // namespace

std::shared_ptr<SessionClock> SessionClock::system()
{
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace app
