#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::session {

// The `sensitive` operations: covering sensitive values in a session's terminal, reading a
// learned rule's text and suggesting rules for a value the user points at.
void implementSensitiveOperations(Dispatcher &d);

} // namespace zelvik::session
