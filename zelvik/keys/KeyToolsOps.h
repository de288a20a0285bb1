#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::keys {

// Installs the handlers of the key tools that work on key texts alone.
void implementKeyToolOperations(Dispatcher &dispatcher);

} // namespace zelvik::keys
