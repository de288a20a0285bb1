#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::agent {

// Installs the operations of the app's own SSH agent: start, stop, lock, the keys, the standing
// rules, the remember choice, the event stream and the answers to its questions.
void implementAgentOperations(Dispatcher &d);

} // namespace zelvik::agent
