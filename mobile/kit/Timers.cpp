#include "mobile/kit/Timers.h"

#include <QHash>
#include <QTimer>

namespace mobile {

namespace {

class QtTimers final : public Timers {
public:
    int start(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        const int id = ++_next;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, callback = std::move(callback)] {
            cancel(id);
            callback();
        });
        _timers.insert(id, timer);
        timer->start(delay);
        return id;
    }

    void cancel(int id) override
    {
        // Stopped at once: the deferred delete may come after the timer would have fired.
        if (QTimer *timer = _timers.take(id)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    int _next = 0;
    QHash<int, QTimer *> _timers;
};

Timers *replaced = nullptr;

} // namespace

Timers &Timers::current()
{
    static QtTimers qtTimers;
    return replaced ? *replaced : qtTimers;
}

void Timers::use(Timers *timers) { replaced = timers; }

} // namespace mobile
