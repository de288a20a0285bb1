#pragma once

// Carries the forwarded agents' questions to the app and its answers back: each use of a key that
// needs the user becomes an AgentSignEvent with a fresh request id on the app's stream, and waits
// until protocols.agentAnswer names that id. Nobody listening, a stream that ends, or the lock
// coming on while a question is open all count as a refusal; while locked every request is
// refused at once.

#include "zelvik/Implement.h"
#include "zelvik/transport/ssh/AgentGate.h"

#include "core_api/wire/records/ProtocolsRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace zelvik::agentfwd {

class AgentRequestHub final : public ssh::AgentGate {
public:
    using Sink = TypedSink<wire::AgentSignEvent>;

    static AgentRequestHub &shared();

    void subscribe(Sink sink);
    // Answers the open question with that id; unknown ids (already answered) are ignored.
    void answer(uint64_t requestId, bool allow);
    void setLocked(bool locked);

    bool locked() const override;
    void ask(const ssh::AgentUse &use, std::function<void(bool)> decided) override;
    void report(const ssh::AgentUse &use) override;

private:
    // Sends to every open stream; false when none took it.
    bool send(const wire::AgentSignEvent &event);

    mutable std::mutex _mutex;
    bool _locked = false;
    uint64_t _nextRequest = 1;
    std::vector<Sink> _sinks;
    std::map<uint64_t, std::function<void(bool)>> _open;
};

} // namespace zelvik::agentfwd
