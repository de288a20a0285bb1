#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::share {

// The share module: sharing a terminal session with guests through the sync server's relay,
// and joining one as a guest.
void implementShareOperations(Dispatcher &d);

} // namespace zelvik::share
