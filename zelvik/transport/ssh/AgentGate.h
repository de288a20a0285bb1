#pragma once

// Where a forwarded agent asks before it signs: the app's answer to each use of a key, and its
// lock. The core's agent-request operations install the one gate of the process; without one
// every use that needs an answer is refused.

#include <cstdint>
#include <functional>
#include <string>

namespace zelvik::ssh {

// One use of a key through a forwarded agent, as the user is asked about it.
struct AgentUse {
    uint64_t sourceId = 0; // the forwarding session's own number
    std::string host;      // who asks: the server the agent was forwarded to
    std::string keyLabel;
    std::string detail; // what is to be signed, in a line
};

class AgentGate {
public:
    virtual ~AgentGate() = default;

    // While locked, the agent refuses every request.
    virtual bool locked() const = 0;
    // Asks the user; `decided` is called exactly once, from any thread, false when nobody can be
    // asked. It must not block.
    virtual void ask(const AgentUse &use, std::function<void(bool)> decided) = 0;
    // Tells the user about a use that needed no answer.
    virtual void report(const AgentUse &use) = 0;

    // The installed gate, or none.
    static AgentGate *installed();
    static void install(AgentGate *gate);
};

} // namespace zelvik::ssh
