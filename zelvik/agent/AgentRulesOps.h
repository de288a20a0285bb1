#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::agent {

// Installs ssh_agent.sshAgentRulesLoad and ssh_agent.sshAgentRulesSave.
void implementAgentRulesOperations(Dispatcher &d);

} // namespace zelvik::agent
