#include "zelvik/agentfwd/AgentRequestOps.h"

#include "zelvik/Implement.h"
#include "zelvik/agentfwd/AgentRequestHub.h"

#include "core_api/wire/ops/ProtocolsOps.h"

namespace zelvik::agentfwd {

void implementAgentRequestOperations(Dispatcher &d)
{
    namespace ops = wire::ops::protocols;
    auto &hub = AgentRequestHub::shared();
    ssh::AgentGate::install(&hub);
    implement<ops::AgentRequests>(d, [&hub](TypedReply<void> setup, TypedSink<wire::AgentSignEvent> sink) {
        setup.ok();
        hub.subscribe(std::move(sink));
    });
    implement<ops::AgentAnswer>(d, [&hub](TypedReply<void> reply, uint64_t requestId, bool allow) {
        hub.answer(requestId, allow);
        reply.ok();
    });
    implement<ops::AgentSetLocked>(d, [&hub](TypedReply<void> reply, bool locked) {
        hub.setLocked(locked);
        reply.ok();
    });
}

} // namespace zelvik::agentfwd
