#pragma once

namespace zelvik {

class Dispatcher;

// Declares every operation of the interface and installs the handlers that this build has.
void registerModules(Dispatcher &dispatcher);

} // namespace zelvik
