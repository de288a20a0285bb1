#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::sftp {

// Installs tools.connectionOpen and tools.connectionClose (side connections) and the file
// operations tools.fsHome and tools.fsList.
void implementSideConnectionOperations(Dispatcher &dispatcher);

} // namespace zelvik::sftp
