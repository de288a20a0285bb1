#pragma once

#include "zelvik/transport/RemoteCommand.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zelvik {
class Dispatcher;
}

namespace zelvik::sftp {

// Queues `task` on the connection `id` names: a side connection, or a terminal session's own SSH
// connection. The message when there is no such connection (the task is then not called).
std::optional<std::string> queueOnConnection(uint64_t id, transport::ConnectionTask task);

// Installs tools.connectionOpen and tools.connectionClose (side connections), the file
// operations tools.fsHome, fsList, fsMkdir, fsRename, fsDelete, fsChmod, fsChown, fsReadText and
// edit.fsCreateFile, each on a side connection, a terminal session's own connection or (no id)
// this machine.
void implementSideConnectionOperations(Dispatcher &dispatcher);

} // namespace zelvik::sftp
