#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::mosh {

// Installs mosh.openMosh.
void implementMoshOperations(Dispatcher &dispatcher);

} // namespace zelvik::mosh
