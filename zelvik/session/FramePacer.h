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
// flood of output costs one frame per refresh instead of one per read. Sleeps while nothing is
// dirty.
class FramePacer final {
public:
    static constexpr std::chrono::milliseconds kInterval{16};

    static FramePacer &shared();
    // Takes no strong reference: the thread that marks a session must never end up owning it.
    void markDirty(const std::weak_ptr<CoreSession> &session);

private:
    FramePacer();
    void run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<std::weak_ptr<CoreSession>> _dirty;
    std::thread _thread;
};

} // namespace zelvik::session
