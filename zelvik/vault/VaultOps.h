#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::vault {

// Installs the handlers of the `vault`, `conflicts` and `secrets` operations on this device's
// encrypted vault store, `team.vaultList` (the vaults this device holds) and the clear refusals
// of every operation that needs an account on the sync server (account, sync, team, enrolment).
void implementVaultOperations(Dispatcher &dispatcher);

} // namespace zelvik::vault
