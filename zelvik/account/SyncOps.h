#pragma once

#include <cstdint>
#include <string>

namespace zelvik {
class Dispatcher;
}

namespace zelvik::account {

// vault.vaultSync against the account's sync server, and the vault watch it wakes.
void implementSyncOperations(Dispatcher &d);

// Pulls one vault (outside a sync pass, one at a time with passes) and answers the server's
// revision this device has now seen: a rotation names it, and the server refuses the rotation
// when another device changed the vault since.
int64_t pullBeforeRotation(const std::string &vaultId);

} // namespace zelvik::account
