#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::agentfwd {

// Installs protocols.agentRequests, protocols.agentAnswer and protocols.agentSetLocked, and makes
// their hub the gate of every forwarded agent.
void implementAgentRequestOperations(Dispatcher &dispatcher);

} // namespace zelvik::agentfwd
