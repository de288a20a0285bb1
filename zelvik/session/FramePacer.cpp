#include "zelvik/session/FramePacer.h"

#include "zelvik/session/CoreSession.h"

#include <algorithm>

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

FramePacer::Entry *FramePacer::find(const std::weak_ptr<CoreSession> &session)
{
    for (Entry &e : _sessions)
        if (!e.session.owner_before(session) && !session.owner_before(e.session)) return &e;
    return nullptr;
}

void FramePacer::markDirty(const std::weak_ptr<CoreSession> &session)
{
    {
        std::lock_guard lock(_mutex);
        if (Entry *e = find(session)) {
            if (e->dirty) return;
            e->dirty = true;
        } else {
            _sessions.push_back(Entry{session, Time{}, true});
        }
    }
    _wake.notify_one();
}

void FramePacer::run()
{
    for (;;) {
        std::vector<std::weak_ptr<CoreSession>> due;
        {
            std::unique_lock lock(_mutex);
            for (;;) {
                std::erase_if(_sessions, [](const Entry &e) { return e.session.expired(); });
                const Time now = std::chrono::steady_clock::now();
                Time next = Time::max();
                for (Entry &e : _sessions) {
                    if (!e.dirty) continue;
                    // Let output gather until the session's interval since its last frame is over.
                    const Time at = e.lastSent + kInterval;
                    if (at <= now) {
                        e.dirty = false;
                        due.push_back(e.session);
                    } else {
                        next = std::min(next, at);
                    }
                }
                if (!due.empty()) break;
                if (next == Time::max()) _wake.wait(lock);
                else _wake.wait_until(lock, next);
            }
        }
        for (const auto &weak : due) {
            auto session = weak.lock();
            if (!session) continue;
            const Time at = std::chrono::steady_clock::now();
            const CoreSession::Flush flushed = session->flushFrame();
            if (flushed == CoreSession::Flush::nothing) continue;
            std::lock_guard lock(_mutex);
            if (Entry *e = find(weak)) {
                e->lastSent = at;
                // A held frame is asked for again each interval until the hold lets it through.
                if (flushed == CoreSession::Flush::held) e->dirty = true;
            }
        }
    }
}

} // namespace zelvik::session
