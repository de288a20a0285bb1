#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::assist {

// Installs the assistant's operations: the answer cache's sealed store, and the on-device model's
// operations, which this build answers without a model (none can run here).
void implementAssistOperations(Dispatcher &dispatcher);

} // namespace zelvik::assist
