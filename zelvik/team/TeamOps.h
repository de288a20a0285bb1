#pragma once

#include "core_api/wire/records/VaultRecords.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zelvik {
class Dispatcher;
}
namespace zelvik::vault {
class Vault;
}

namespace zelvik::account {

class SyncClient;
struct AccountLink;

// The team operations (team.*) against quorvane-sync: the account's signing key, the team, its
// invitations and members, and the signed grants of the team's vaults.
void implementTeamOperations(Dispatcher &d);

// What a sync pass takes of the account's team vaults: those whose grant verifies (their keys are
// then held by the vault), of them the grants from people this device's user has not compared
// yet, and how many grants were refused (a bad signature, a key that does not open).
struct TeamVaults {
    std::vector<std::string> usable;
    // Of those, the vaults this account may only view, and those granted by someone not compared
    // yet: nothing of them is pushed, what was changed here stays here.
    std::set<std::string> viewOnly;
    std::vector<::wire::UnverifiedVaultKey> unverified;
    uint32_t refused = 0;
    // Vaults this account owns whose key someone who left still holds.
    std::set<std::string> rekeyDue;
    // Vaults whose key this device replaced without hearing back: their items go out again.
    std::set<std::string> resealDue;
};
TeamVaults teamVaultsToSync(const AccountLink &link, vault::Vault &vault, const SyncClient &client);

// Replaces the key of a vault someone left, for everyone in it (each compared by this user), and
// marks its items to be sent again under the new key. False when it cannot yet: a member's key
// not compared here, or another device of the owner re-keyed first; the vault stays due.
bool rekeyForThoseLeft(const AccountLink &link, vault::Vault &vault, const std::string &vaultId);

} // namespace zelvik::account
