#include "zelvik/vault/VaultWatchHub.h"

#include <vector>

namespace zelvik::vault {

uint64_t VaultWatchHub::watch(EventFn onEvent, EndFn onEnd)
{
    std::lock_guard lock(_mutex);
    const uint64_t id = _nextId++;
    _listeners.emplace(id, Listener{std::move(onEvent), std::move(onEnd)});
    return id;
}

void VaultWatchHub::stop(uint64_t id)
{
    EndFn end;
    {
        std::lock_guard lock(_mutex);
        const auto it = _listeners.find(id);
        if (it == _listeners.end()) return;
        end = std::move(it->second.onEnd);
        _listeners.erase(it);
    }
    if (end) end();
}

void VaultWatchHub::stopAll()
{
    std::map<uint64_t, Listener> ended;
    {
        std::lock_guard lock(_mutex);
        ended.swap(_listeners);
    }
    for (auto &[id, listener] : ended) {
        if (listener.onEnd) listener.onEnd();
    }
}

void VaultWatchHub::emit(const std::string &word)
{
    std::vector<EventFn> targets;
    {
        std::lock_guard lock(_mutex);
        for (const auto &[id, listener] : _listeners) targets.push_back(listener.onEvent);
    }
    for (const auto &target : targets) {
        try {
            if (target) target(word);
        } catch (...) {
            // A failing listener must not fail the write that caused the event.
        }
    }
}

size_t VaultWatchHub::size() const
{
    std::lock_guard lock(_mutex);
    return _listeners.size();
}

} // namespace zelvik::vault
