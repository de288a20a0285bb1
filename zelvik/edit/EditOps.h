#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::edit {

// Installs edit.fsEditOpen and edit.fsEditSave (on a side connection or a terminal session's own
// connection) and the file history's operations (edit.fileHistory*).
void implementEditOperations(Dispatcher &dispatcher);

} // namespace zelvik::edit
