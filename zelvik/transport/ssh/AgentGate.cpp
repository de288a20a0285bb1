#include "zelvik/transport/ssh/AgentGate.h"

#include <atomic>

namespace zelvik::ssh {

namespace {
std::atomic<AgentGate *> g_gate{nullptr};
}

AgentGate *AgentGate::installed() { return g_gate.load(); }

void AgentGate::install(AgentGate *gate) { g_gate.store(gate); }

} // namespace zelvik::ssh
