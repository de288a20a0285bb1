#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::run {

// Installs run.runCommand and run.runCancel.
void implementRunOperations(Dispatcher &dispatcher);

} // namespace zelvik::run
