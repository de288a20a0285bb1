#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::sftp {

// Installs tools.connectionOpen and tools.connectionClose (side connections), the file
// operations tools.fsHome, fsList, fsMkdir, fsRename, fsDelete, fsChmod, fsChown, fsReadText and
// edit.fsCreateFile, each on a side connection, a terminal session's own connection or (no id)
// this machine.
void implementSideConnectionOperations(Dispatcher &dispatcher);

} // namespace zelvik::sftp
