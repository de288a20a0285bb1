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

namespace zelvik::vault {

namespace {

constexpr const char kAccountKeyContext[9] = "qvAcctKy";
constexpr const char *kAccountKeyMeta = "account_private_key";

} // namespace

void Vault::setAccountPrivateKey(const crypto::SecureBytes &key)
{
    const auto lock = lockLive();
    const crypto::SecureBytes sealing = crypto::Sodium::subkey(_masterKey, 5, kAccountKeyContext);
    const std::vector<uint8_t> sealed = crypto::Sodium::seal(key.bytes(), crypto::Sodium::asBytes(_personalVaultId),
                                                             sealing);
    VaultSchema::setMetaText(*_db, kAccountKeyMeta, crypto::Sodium::hex(sealed));
}

std::optional<crypto::SecureBytes> Vault::accountPrivateKey()
{
    const auto lock = lockLive();
    const auto text = VaultSchema::metaText(*_db, kAccountKeyMeta);
    if (!text || text->size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> sealed;
    for (size_t i = 0; i < text->size(); i += 2)
        sealed.push_back(static_cast<uint8_t>(std::stoi(text->substr(i, 2), nullptr, 16)));
    crypto::SecureBytes key;
    if (!crypto::Sodium::open(sealed, crypto::Sodium::asBytes(_personalVaultId),
                              crypto::Sodium::subkey(_masterKey, 5, kAccountKeyContext), key))
        throw VaultError("account_key_damaged", "The account's key kept in the vault does not open");
    return key;
}

void Vault::holdVaultKey(const std::string &vaultId, crypto::SecureBytes key, int64_t version)
{
    const auto lock = lockLive();
    _vaultKeys.insert_or_assign(vaultId, HeldKey{std::move(key), version});
}

int64_t Vault::heldKeyVersion(const std::string &vaultId)
{
    const auto lock = lockLive();
    const auto it = _vaultKeys.find(vaultId);
    return it == _vaultKeys.end() ? 0 : it->second.version;
}

void Vault::resealForSync(const std::string &vaultId)
{
    const auto lock = lockLive();
    storage::SqliteDatabase::Transaction transaction(*_db);
    storage::SqliteStatement st(_db->handle(),
                                "UPDATE entities SET synced_revision = revision - 1 "
                                "WHERE vault_id = ?1 AND synced_revision >= revision");
    st.bind(1, vaultId).run();
    VaultSchema::removeMeta(*_db, "rekey_sent|" + vaultId);
    transaction.commit();
}

void Vault::noteRekeySent(const std::string &vaultId, int64_t version)
{
    const auto lock = lockLive();
    VaultSchema::setMetaText(*_db, "rekey_sent|" + vaultId, std::to_string(version));
}

int64_t Vault::rekeySent(const std::string &vaultId)
{
    const auto lock = lockLive();
    const auto text = VaultSchema::metaText(*_db, "rekey_sent|" + vaultId);
    if (!text) return 0;
    try {
        return std::max<int64_t>(0, std::stoll(*text));
    } catch (const std::exception &) {
        return 0;
    }
}

void Vault::forgetRekeySent(const std::string &vaultId)
{
    const auto lock = lockLive();
    VaultSchema::removeMeta(*_db, "rekey_sent|" + vaultId);
}

std::vector<uint8_t> Vault::entitiesTaken(const std::vector<std::string> &ids)
{
    const auto lock = lockLive();
    storage::SqliteStatement st(_db->handle(),
                                "SELECT e.revision, e.synced_revision, v.role FROM entities e "
                                "JOIN vaults v ON v.id = e.vault_id WHERE e.id = ?1");
    std::vector<uint8_t> out;
    out.reserve(ids.size());
    for (const std::string &id : ids) {
        st.reset();
        st.bind(1, id);
        uint8_t state = 0;
        if (st.step()) {
            if (st.columnInt(1) >= st.columnInt(0)) state = 1;
            else if (st.columnText(2) == "Member") state = 2;
        }
        out.push_back(state);
    }
    return out;
}

void Vault::forgetVault(const std::string &vaultId)
{
    if (vaultId == _personalVaultId) throw VaultError("the personal vault stays");
    {
        const auto lock = lockLive();
        _vaultKeys.erase(vaultId);
        storage::SqliteDatabase::Transaction transaction(*_db);
        ensureSyncTablesLocked();
        for (const char *sql :
             {"DELETE FROM device_only WHERE entity_id IN (SELECT id FROM entities WHERE vault_id = ?1)",
              "DELETE FROM sync_items WHERE entity_id IN (SELECT id FROM entities WHERE vault_id = ?1)",
              "DELETE FROM sync_conflicts WHERE entity_id IN (SELECT id FROM entities WHERE vault_id = ?1)",
              "DELETE FROM entities WHERE vault_id = ?1", "DELETE FROM vaults WHERE id = ?1"}) {
            storage::SqliteStatement st(_db->handle(), sql);
            st.bind(1, vaultId).run();
        }
        VaultSchema::removeMeta(*_db, "sync_since|" + vaultId);
        VaultSchema::removeMeta(*_db, "rekey_sent|" + vaultId);
        transaction.commit();
    }
    notifyChanged();
}

} // namespace zelvik::vault
