#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::connhistory {

// Installs the connection_history operations.
void implementConnectionHistoryOperations(Dispatcher &dispatcher);

} // namespace zelvik::connhistory
