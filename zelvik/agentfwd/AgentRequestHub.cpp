#include "zelvik/agentfwd/AgentRequestHub.h"

namespace zelvik::agentfwd {

AgentRequestHub &AgentRequestHub::shared()
{
    // Never destroyed: session threads may still ask it while the process exits.
    static auto *hub = new AgentRequestHub();
    return *hub;
}

void AgentRequestHub::subscribe(Sink sink)
{
    std::lock_guard lock(_mutex);
    std::erase_if(_sinks, [](const Sink &s) { return !s.isOpen(); });
    _sinks.push_back(std::move(sink));
}

bool AgentRequestHub::send(const wire::AgentSignEvent &event)
{
    bool delivered = false;
    std::lock_guard lock(_mutex);
    for (Sink &sink : _sinks) delivered |= sink.isOpen() && sink.send(event);
    std::erase_if(_sinks, [](const Sink &s) { return !s.isOpen(); });
    return delivered;
}

void AgentRequestHub::answer(uint64_t requestId, bool allow)
{
    std::function<void(bool)> decided;
    {
        std::lock_guard lock(_mutex);
        const auto it = _open.find(requestId);
        if (it == _open.end()) return;
        decided = std::move(it->second);
        _open.erase(it);
        if (_locked) allow = false;
    }
    decided(allow);
}

void AgentRequestHub::setLocked(bool locked)
{
    std::map<uint64_t, std::function<void(bool)>> refused;
    {
        std::lock_guard lock(_mutex);
        _locked = locked;
        if (locked) refused.swap(_open);
    }
    for (auto &[id, decided] : refused) decided(false);
}

bool AgentRequestHub::locked() const
{
    std::lock_guard lock(_mutex);
    return _locked;
}

void AgentRequestHub::ask(const ssh::AgentUse &use, std::function<void(bool)> decided)
{
    uint64_t id = 0;
    {
        std::lock_guard lock(_mutex);
        if (_locked) {
            id = 0;
        } else {
            id = _nextRequest++;
            _open[id] = decided;
        }
    }
    if (id == 0) {
        decided(false);
        return;
    }
    if (!send(wire::AgentSignEvent{id, use.sourceId, use.host, use.keyLabel, use.detail, true})) {
        std::function<void(bool)> dropped;
        {
            std::lock_guard lock(_mutex);
            const auto it = _open.find(id);
            if (it == _open.end()) return; // answered meanwhile
            dropped = std::move(it->second);
            _open.erase(it);
        }
        dropped(false);
    }
}

void AgentRequestHub::report(const ssh::AgentUse &use)
{
    send(wire::AgentSignEvent{0, use.sourceId, use.host, use.keyLabel, use.detail, false});
}

} // namespace zelvik::agentfwd
