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
    std::lock_guard lock(_mutex);
    return _sessions.emplace(session->id(), session).second;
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
    }
    // `dropped` goes out of scope outside the lock: ending a transport joins its thread.
}

} // namespace zelvik::session
