#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::history {

// Installs the history operations (the command history's sealed store).
void implementCommandHistoryOperations(Dispatcher &dispatcher);

} // namespace zelvik::history
