#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::recording {

// Installs the recording operations: the store, starting and stopping a session's recording, the
// list, the limit, the settings and the notes.
void implementRecordingOperations(Dispatcher &dispatcher);

} // namespace zelvik::recording
