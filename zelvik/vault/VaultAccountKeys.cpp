// Vault: the keys of a vault linked to an account when the account's Secret Key changes, on the
// device that recovered the account and on its other devices.

#include "zelvik/vault/Vault.h"

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultKeyset.h"
#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultSchema.h"

namespace zelvik::vault {

std::string Vault::adoptAccountSecretKey(std::string_view text,
                                         const std::function<bool(const std::string &)> &isAccountKey)
{
    std::string canonical;
    try {
        canonical = KitCodes::normalizeSecretKey(text);
    } catch (const VaultError &) {
        throw VaultError("secret_key_invalid", "This is not a Secret Key.");
    }
    const auto lock = lockLive();
    if (!isAccountKey(canonical))
        throw VaultError("secret_key_other_account", "This Secret Key is not the account's Secret Key.");
    if (canonical == _secretKey.text()) return canonical;
    {
        storage::SqliteDatabase::Transaction transaction(*_db);
        VaultKeyset::adoptSecretKey(*_db, _vaultUuid, _masterKey, _passwordKey, _secretKey.text(), canonical);
        VaultSchema::removeMeta(*_db, "unseen_kit");
        crypto::SecureBytes secretKey = crypto::SecureBytes::fromText(canonical);
        std::swap(_secretKey, secretKey);
        try {
            // Quick unlock gives the key that opens the vault now.
            if (VaultKeyset::isRemembered(*_db)) sealRememberedKeyLocked();
            transaction.commit();
        } catch (...) {
            std::swap(_secretKey, secretKey);
            throw;
        }
    }
    checkpointLocked();
    return canonical;
}

std::unique_ptr<Vault> Vault::recoverForAccount(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                                const crypto::SecureBytes &masterKey, std::string_view newPassword,
                                                const NewKit &kit, SecretStore &secrets)
{
    if (newPassword.empty()) throw VaultError("a vault needs a password");
    if (localKey.size() != crypto::Sodium::kKeySize) throw VaultError("the local key has the wrong size");
    auto db = openFile(path);
    const std::string vaultUuid = VaultSchema::requiredMetaText(*db, "vault_uuid");
    std::unique_ptr<Vault> vault(new Vault(path, std::move(db), masterKey.clone(), kit.secretKey, localKey, secrets));
    std::lock_guard lock(vault->_mutex);
    vault->requireOpensEntriesLocked();
    {
        storage::SqliteDatabase::Transaction transaction(*vault->_db);
        VaultKeyset::writeRecoveredKit(*vault->_db, vaultUuid, vault->_masterKey, newPassword, kit);
        if (VaultKeyset::isRemembered(*vault->_db)) vault->sealRememberedKeyLocked();
        vault->setUnseenKitLocked(kit);
        transaction.commit();
    }
    vault->checkpointLocked();
    return vault;
}

void Vault::checkAccountKey(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                            const crypto::SecureBytes &masterKey, SecretStore &secrets)
{
    if (localKey.size() != crypto::Sodium::kKeySize) throw VaultError("the local key has the wrong size");
    auto db = openFile(path);
    std::unique_ptr<Vault> vault(new Vault(path, std::move(db), masterKey.clone(), "", localKey, secrets));
    std::lock_guard lock(vault->_mutex);
    vault->requireOpensEntriesLocked();
}

void Vault::requireOpensEntriesLocked()
{
    // The account's vault key must be this vault's: an entry sealed here opens with it.
    std::string anyId;
    {
        storage::SqliteStatement st(_db->handle(), "SELECT id FROM entities LIMIT 1");
        if (st.step()) anyId = st.columnText(0);
    }
    if (anyId.empty()) return;
    std::vector<uint8_t> sealed;
    const auto row = findRowLocked(anyId, &sealed);
    std::string content;
    if (!row || !_sealer.open(*row, sealed, content))
        throw VaultError("vault_of_other_account", "The account's vault key does not open the vault here.");
    std::fill(content.begin(), content.end(), '\0');
}

void VaultModule::vaultRecoverForAccount(const std::string &path, std::span<const uint8_t> localKey,
                                         const crypto::SecureBytes &masterKey, const std::string &password,
                                         const NewKit &kit)
{
    install(Vault::recoverForAccount(path, _keys.resolve(localKey), masterKey, password, kit, _secrets));
}

void VaultModule::checkAccountKey(const std::string &path, std::span<const uint8_t> localKey,
                                  const crypto::SecureBytes &masterKey)
{
    Vault::checkAccountKey(path, _keys.resolve(localKey), masterKey, _secrets);
}

} // namespace zelvik::vault
