#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::account {

// vault.vaultSync against the account's sync server, and the vault watch it wakes.
void implementSyncOperations(Dispatcher &d);

} // namespace zelvik::account
