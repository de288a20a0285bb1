#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::imports {

// tools.importSshConfig, tools.importCsv, tools.importPuttyReg: hosts read from other tools'
// files, returned whole or not at all; the app writes them into the vault.
void implementImportOperations(Dispatcher &d);

} // namespace zelvik::imports
