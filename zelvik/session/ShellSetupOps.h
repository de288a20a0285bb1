#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::session {

// Installs the handlers of the shell-integration set-up (plan, install, remove) and of the shell
// history import.
void implementShellSetupOperations(Dispatcher &dispatcher);

} // namespace zelvik::session
