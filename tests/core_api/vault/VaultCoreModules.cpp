// The module list of the core these tests load while the real one does not install the vault
// operations yet: the real list plus that one call.

#include "zelvik/modules/Modules.h"

#include "zelvik/Dispatcher.h"
#include "zelvik/modules/Declarations.h"
#include "zelvik/modules/IdSource.h"
#include "zelvik/vault/VaultOps.h"

namespace zelvik {

void registerModules(Dispatcher &d)
{
    declareAllModules(d);
    implementIdOperations(d);
    d.declare(160, "terminal.initApp", OpKind::Async, FailKind::CannotFail);
    d.implement(160, [](wire::Reader &, Reply reply) { reply.ok(); });
    vault::implementVaultOperations(d);
}

} // namespace zelvik
