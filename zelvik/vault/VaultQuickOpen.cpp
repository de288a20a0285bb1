// Opening the vault with a master key that a quick way in of the app lock unwrapped.

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultKeyset.h"
#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultSchema.h"

namespace zelvik::vault {

std::string Vault::fileUuid(const std::filesystem::path &path)
{
    auto db = openFile(path);
    return VaultSchema::requiredMetaText(*db, "vault_uuid");
}

std::unique_ptr<Vault> Vault::openWithMasterKey(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                                crypto::SecureBytes masterKey,
                                                const std::optional<std::string> &secretKey, SecretStore &secrets)
{
    if (localKey.size() != crypto::Sodium::kKeySize) throw VaultError("the local key has the wrong size");
    if (masterKey.size() != crypto::Sodium::kKeySize) throw VaultError("the vault key has the wrong size");
    auto db = openFile(path);
    const std::string vaultUuid = VaultSchema::requiredMetaText(*db, "vault_uuid");
    std::string canonical;
    if (secretKey && !secretKey->empty()) {
        try {
            canonical = KitCodes::normalizeSecretKey(*secretKey);
        } catch (const VaultError &) {
            canonical.clear();
        }
        if (!canonical.empty() && !VaultKeyset::isVaultSecretKey(*db, canonical)) canonical.clear();
    }
    if (canonical.empty()) {
        // The copy kept beside the remembered opening, sealed under the master key itself.
        if (const auto sealedKey = VaultSchema::meta(*db, "device_secret_key")) {
            if (!crypto::Sodium::open(*sealedKey, crypto::Sodium::asBytes("zelvik-secret-key-1|" + vaultUuid),
                                      crypto::Sodium::subkey(masterKey, 3, "qvSecKey"), canonical) ||
                !VaultKeyset::isVaultSecretKey(*db, canonical))
                canonical.clear();
        }
    }
    if (canonical.empty()) throw VaultError("secret_key_required", "This vault opens only with its Secret Key.");
    std::unique_ptr<Vault> vault(new Vault(path, std::move(db), std::move(masterKey), canonical, localKey, secrets));
    {
        // A key kept from before a recovery re-keyed the vault does not open its entries.
        std::lock_guard lock(vault->_mutex);
        vault->requireOpensEntriesLocked();
    }
    return vault;
}

void Vault::forgetRemembered()
{
    const auto lock = lockLive();
    storage::SqliteDatabase::Transaction transaction(*_db);
    VaultKeyset::forgetRemembered(*_db);
    transaction.commit();
    // The copy is gone from the file, not only from its table.
    checkpointLocked();
}

bool VaultModule::appLockGuards(const Vault &vault, const crypto::SecureBytes &localKey) const
{
    return _appLockCheck && _appLockCheck(vault.path(), localKey, vault.vaultUuid());
}

void VaultModule::vaultOpenWithMasterKey(const std::string &path, std::span<const uint8_t> localKey,
                                         crypto::SecureBytes masterKey, const std::optional<std::string> &secretKey)
{
    install(Vault::openWithMasterKey(path, _keys.resolve(localKey), std::move(masterKey), secretKey, _secrets));
}

} // namespace zelvik::vault
