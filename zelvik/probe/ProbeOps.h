#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::probe {

// Installs assist.detectServerOs, complete.completeGitBranches and complete.completeRemoteCommands.
void implementProbeOperations(Dispatcher &dispatcher);

} // namespace zelvik::probe
