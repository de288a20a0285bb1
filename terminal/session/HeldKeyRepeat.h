#pragma once

#include "terminal/session/SessionCore.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace terminal {

// A held key's repeats, written to the core from a thread of their own at the times they are
// due, so that a main thread busy painting neither delays nor bunches them. `first` is written at
// firstDue, then `rest` a gap after each repeat was due (the gap by the time since firstDue).
// After a stall of several gaps the rhythm starts again from then rather than sending the missed
// repeats in a burst.
class HeldKeyRepeat final {
public:
    using Clock = std::chrono::steady_clock;
    using Gap = std::function<int(qint64 sinceFirstMs)>;

    // `written` is called on the repeat's thread after each write.
    HeldKeyRepeat(std::shared_ptr<SessionCore> core, uint64_t id, QByteArray first, QByteArray rest,
                  Clock::time_point firstDue, Gap gap, std::function<void()> written);
    ~HeldKeyRepeat();
    HeldKeyRepeat(const HeldKeyRepeat &) = delete;
    HeldKeyRepeat &operator=(const HeldKeyRepeat &) = delete;

    // What the repeats after the first write from now on (the program changed its key modes).
    void setRest(QByteArray rest);
    // No write follows once this returns.
    void stop();
    // The writes made and not taken yet, in their order.
    std::vector<QByteArray> take();
    int written() const;

private:
    void run();

    const std::shared_ptr<SessionCore> _core;
    const uint64_t _id;
    const Clock::time_point _firstDue;
    const Gap _gap;
    const std::function<void()> _written;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    QByteArray _first, _rest;
    bool _stopping = false;
    int _count = 0;
    std::vector<QByteArray> _untaken;
    std::thread _thread; // last: started once everything above is set
};

} // namespace terminal
