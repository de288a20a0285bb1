#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

namespace host {

// One-shot timers of the bridges. The system's runs on the event loop; tests put in a manual
// one and move its clock, so expiries run on demand instead of after real waiting.
class HostTimers {
public:
    virtual ~HostTimers() = default;
    // Runs `work` after `delay` unless `context` is gone by then.
    virtual void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) = 0;

    static HostTimers &system();
};

// A clock that only moves when told: `advance` runs, in time order, whatever fell due.
class ManualTimers final : public HostTimers {
public:
    void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) override;
    void advance(std::chrono::milliseconds by);
    std::size_t waiting() const { return _entries.size(); }

private:
    struct Entry {
        std::chrono::milliseconds due;
        QPointer<QObject> context;
        std::function<void()> work;
    };
    std::chrono::milliseconds _now{0};
    std::vector<Entry> _entries;
};

} // namespace host
