#pragma once

#include "core_api/accountcrypto/Bytes.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <span>
#include <string>

namespace zelvik {
class Dispatcher;
}
namespace zelvik::vault {
class Vault;
}

namespace zelvik::account {

struct AccountLink;

// The account's recovery escrow (core_api/accountcrypto/RecoveryEscrow.h): the account's private key sealed
// under `recoveryCode`, with the check of `secretKey` (both canonical) for the address.
std::string recoveryEscrow(const std::string &recoveryCode, std::span<const uint8_t> privateKey,
                           const std::string &secretKey, const std::string &address);
// The escrow under the vault's kit that has not been seen yet (the one just made with the vault),
// or none when the vault holds no such kit: the recovery code is not kept once seen.
std::optional<std::string> recoveryEscrowOfUnseenKit(vault::Vault &vault, std::span<const uint8_t> privateKey,
                                                     const std::string &address);

// On each contact with the server (after a sync): whether the account's Secret Key is still the
// open vault's, for `vault.vaultMissingSecretKey` and `vault.vaultSecretKeyChanged`. A failure
// leaves what was known.
void noteSecretKeyCheck(const AccountLink &link, vault::Vault &vault);
// True when the open linked vault holds a Secret Key that is no longer the account's.
bool openVaultSecretKeyChanged();

// Recovery with the kit against the sync server, the account's Secret Key on the other devices,
// and securing the account. Registered after the account operations, whose answers they replace.
void implementRecoveryOperations(Dispatcher &d);

} // namespace zelvik::account
