#include "host/HostTimers.h"

#include <QTimer>

#include <algorithm>

namespace host {

namespace {
class SystemTimers final : public HostTimers {
public:
    void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) override
    {
        QTimer::singleShot(delay, context, std::move(work));
    }
};
} // namespace

HostTimers &HostTimers::system()
{
    static SystemTimers timers;
    return timers;
}

void ManualTimers::after(std::chrono::milliseconds delay, QObject *context, std::function<void()> work)
{
    _entries.push_back({_now + delay, context, std::move(work)});
}

void ManualTimers::advance(std::chrono::milliseconds by)
{
    const auto until = _now + by;
    for (;;) {
        auto next = std::min_element(_entries.begin(), _entries.end(),
                                     [](const Entry &a, const Entry &b) { return a.due < b.due; });
        if (next == _entries.end() || next->due > until) break;
        Entry entry = std::move(*next);
        _entries.erase(next);
        _now = entry.due;
        if (entry.context) entry.work();
    }
    _now = until;
}

} // namespace host
