#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvik::session {

class CoreSession;

// Coalesces screen changes into frames: at most one frame per session about every 16 ms, so a
// flood of output costs one frame per refresh instead of one per read. Each session keeps its own
// interval, counted from the last flush that sent something: a flush that found nothing (a write
// wakes the pacer) or another session's flood does not hold back the echo of a key. A frame that
// synchronized output holds back is asked for again each interval. Sleeps while nothing is dirty.
class FramePacer final {
public:
    static constexpr std::chrono::milliseconds kInterval{16};

    static FramePacer &shared();
    // Takes no strong reference: the thread that marks a session must never end up owning it.
    void markDirty(const std::weak_ptr<CoreSession> &session);

private:
    using Time = std::chrono::steady_clock::time_point;
    struct Entry {
        std::weak_ptr<CoreSession> session;
        Time lastSent{};
        bool dirty = false;
    };

    FramePacer();
    void run();
    Entry *find(const std::weak_ptr<CoreSession> &session);

    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<Entry> _sessions;
    std::thread _thread;
};

} // namespace zelvik::session
