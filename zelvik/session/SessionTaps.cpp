#include "zelvik/session/SessionTaps.h"

namespace zelvik::session {

SessionTaps &SessionTaps::shared()
{
    // Never destroyed: session threads may still ask while the process exits.
    static auto *taps = new SessionTaps();
    return *taps;
}

void SessionTaps::attach(uint64_t id, std::shared_ptr<SessionTap> tap)
{
    std::lock_guard lock(_mutex);
    _taps[id] = std::move(tap);
    _count.store(_taps.size(), std::memory_order_release);
}

std::shared_ptr<SessionTap> SessionTaps::detach(uint64_t id)
{
    std::lock_guard lock(_mutex);
    const auto it = _taps.find(id);
    if (it == _taps.end()) return nullptr;
    auto tap = std::move(it->second);
    _taps.erase(it);
    _count.store(_taps.size(), std::memory_order_release);
    return tap;
}

} // namespace zelvik::session
