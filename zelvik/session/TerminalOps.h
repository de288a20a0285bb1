#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::session {

// Installs the handlers of the terminal and shell operations that run on live sessions.
void implementTerminalOperations(Dispatcher &dispatcher);

} // namespace zelvik::session
