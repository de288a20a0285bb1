#include "zelvik/session/FramePacer.h"

#include "zelvik/session/CoreSession.h"

namespace zelvik::session {

FramePacer &FramePacer::shared()
{
    // Lives as long as the process: sessions may mark themselves dirty until the very end.
    static auto *pacer = new FramePacer();
    return *pacer;
}

FramePacer::FramePacer()
{
    _thread = std::thread([this] { run(); });
    _thread.detach();
}

void FramePacer::markDirty(const std::weak_ptr<CoreSession> &session)
{
    {
        std::lock_guard lock(_mutex);
        for (const auto &weak : _dirty)
            if (!weak.owner_before(session) && !session.owner_before(weak)) return;
        _dirty.push_back(session);
    }
    _wake.notify_one();
}

void FramePacer::run()
{
    auto lastFlush = std::chrono::steady_clock::now() - kInterval;
    for (;;) {
        std::vector<std::weak_ptr<CoreSession>> batch;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return !_dirty.empty(); });
        }
        // Let output gather until the interval since the last flush is over.
        std::this_thread::sleep_until(lastFlush + kInterval);
        {
            std::lock_guard lock(_mutex);
            batch.swap(_dirty);
        }
        lastFlush = std::chrono::steady_clock::now();
        for (const auto &weak : batch)
            if (auto session = weak.lock()) session->flushFrame();
    }
}

} // namespace zelvik::session
