#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::sftp {

// Installs tools.fsTransfer, tools.fsTransferCancel and tools.fsAnswerConflict.
void implementTransferOperations(Dispatcher &dispatcher);

} // namespace zelvik::sftp
