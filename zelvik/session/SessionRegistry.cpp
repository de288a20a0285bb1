#include "zelvik/session/SessionRegistry.h"

#include "zelvik/session/CoreSession.h"

namespace zelvik::session {

SessionRegistry &SessionRegistry::shared()
{
    static auto *registry = new SessionRegistry();
    return *registry;
}

bool SessionRegistry::add(const std::shared_ptr<CoreSession> &session)
{
    std::shared_ptr<const sensitive::SpanFinder> cover;
    {
        std::lock_guard lock(_mutex);
        if (!_sessions.emplace(session->id(), session).second) return false;
        const auto it = _waitingCovers.find(session->id());
        if (it == _waitingCovers.end()) return true;
        cover = std::move(it->second);
        _waitingCovers.erase(it);
    }
    session->withEmulator([&](term::Emulator &e) { e.setCover(std::move(cover)); });
    return true;
}

void SessionRegistry::setCover(uint64_t id, std::shared_ptr<const sensitive::SpanFinder> finder)
{
    std::shared_ptr<CoreSession> live;
    {
        std::lock_guard lock(_mutex);
        const auto it = _sessions.find(id);
        if (it != _sessions.end()) {
            live = it->second;
        } else if (!finder) {
            _waitingCovers.erase(id);
        } else {
            if (_waitingCovers.size() >= kMaxWaitingCovers && !_waitingCovers.contains(id))
                _waitingCovers.erase(_waitingCovers.begin());
            _waitingCovers[id] = std::move(finder);
            return;
        }
    }
    if (!live) return;
    live->withEmulator([&](term::Emulator &e) { e.setCover(std::move(finder)); });
    live->flushFrame();
}

std::shared_ptr<CoreSession> SessionRegistry::find(uint64_t id) const
{
    std::lock_guard lock(_mutex);
    auto it = _sessions.find(id);
    return it == _sessions.end() ? nullptr : it->second;
}

void SessionRegistry::remove(uint64_t id)
{
    std::shared_ptr<CoreSession> dropped;
    {
        std::lock_guard lock(_mutex);
        auto it = _sessions.find(id);
        if (it == _sessions.end()) return;
        dropped = std::move(it->second);
        _sessions.erase(it);
        _waitingCovers.erase(id);
    }
    // `dropped` goes out of scope outside the lock: ending a transport joins its thread.
}

} // namespace zelvik::session
