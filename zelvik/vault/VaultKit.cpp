// Vault: the Secret Key, the recovery kit, the password check and the sync bookkeeping.

#include "zelvik/vault/Vault.h"

#include "core_api/wire/WipedDump.h"

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/CrashPoints.h"
#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultKeyset.h"
#include "zelvik/vault/VaultSchema.h"

#include <nlohmann/json.hpp>

namespace zelvik::vault {

namespace {

constexpr const char kUnseenKitContext[9] = "qvUnseen";

std::string canonicalSecretKey(std::string_view text)
{
    try {
        return KitCodes::normalizeSecretKey(text);
    } catch (const VaultError &) {
        throw VaultError("secret_key_invalid", "This is not a Secret Key.");
    }
}

} // namespace

std::unique_ptr<Vault> Vault::recover(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                      std::string_view recoveryCode, std::string_view secretKey,
                                      std::string_view newPassword, SecretStore &secrets, NewKit &kit)
{
    if (newPassword.empty()) throw VaultError("a vault needs a password");
    if (localKey.size() != crypto::Sodium::kKeySize) throw VaultError("the local key has the wrong size");
    const std::string canonical = canonicalSecretKey(secretKey);
    std::string code;
    try {
        code = KitCodes::normalizeRecoveryCode(recoveryCode);
    } catch (const VaultError &) {
        throw VaultError("recovery_code_invalid", "This is not a recovery code.");
    }
    auto db = openFile(path);
    const std::string vaultUuid = VaultSchema::requiredMetaText(*db, "vault_uuid");
    crypto::SecureBytes master = VaultKeyset::openWithRecovery(*db, vaultUuid, code, canonical);
    std::unique_ptr<Vault> vault(new Vault(path, std::move(db), std::move(master), canonical, localKey, secrets));
    std::lock_guard lock(vault->_mutex);
    // A recovery means the kit may have been seen by others: the vault gets a new master key,
    // so that a copy of the file taken before plus this kit reads nothing written from now on.
    // The kit that was typed has been seen by whoever typed it: it is replaced at once, and it
    // opens the vault (under the new key) only until the new kit has been seen.
    vault->rekeyLocked(code, canonical, newPassword, kit);
    return vault;
}

bool Vault::passwordOpens(std::string_view password)
{
    const auto lock = lockLive();
    try {
        VaultKeyset::checkPassword(*_db, _vaultUuid, password, _secretKey.text());
        return true;
    } catch (const VaultError &e) {
        if (e.code() == "wrong_login") return false;
        throw;
    }
}

std::string Vault::secretKey()
{
    const auto lock = lockLive();
    return std::string(_secretKey.text());
}

crypto::SecureBytes Vault::masterKeyCopy()
{
    const auto lock = lockLive();
    return _masterKey.clone();
}

std::string Vault::provideSecretKey(std::string_view text)
{
    const std::string canonical = canonicalSecretKey(text);
    const auto lock = lockLive();
    if (!VaultKeyset::isVaultSecretKey(*_db, canonical))
        throw VaultError("secret_key_other_account", "This Secret Key does not open this vault.");
    return canonical;
}

NewKit Vault::newRecoveryKit(std::string_view password, const std::function<void(const NewKit &)> &beforeCommit)
{
    const auto lock = lockLive();
    VaultKeyset::checkPassword(*_db, _vaultUuid, password, _secretKey.text());
    NewKit kit;
    replaceKitLocked(password, kit, beforeCommit);
    return kit;
}

void Vault::replaceKitLocked(std::string_view password, NewKit &kit,
                             const std::function<void(const NewKit &)> &beforeCommit)
{
    NewKit fresh;
    {
        storage::SqliteDatabase::Transaction transaction(*_db);
        VaultKeyset::replaceKit(*_db, _vaultUuid, _masterKey, password, fresh);
        crypto::SecureBytes secretKey = crypto::SecureBytes::fromText(fresh.secretKey);
        std::swap(_secretKey, secretKey);
        try {
            if (VaultKeyset::isRemembered(*_db)) sealRememberedKeyLocked();
            setUnseenKitLocked(fresh);
            if (beforeCommit) beforeCommit(fresh);
            transaction.commit();
        } catch (...) {
            std::swap(_secretKey, secretKey);
            throw;
        }
    }
    CrashPoints::reach("kit-replaced");
    // The wrappings of before are gone from the file, not only from its tables.
    checkpointLocked();
    kit = std::move(fresh);
}

void Vault::sealRememberedKeyLocked()
{
    // The Secret Key is kept sealed beside the quick-unlock copy, so that quick unlock gives the
    // key that opens the vault now.
    VaultSchema::setMeta(*_db, "device_secret_key",
                         crypto::Sodium::seal(crypto::Sodium::asBytes(_secretKey.text()),
                                              crypto::Sodium::asBytes("zelvik-secret-key-1|" + _vaultUuid),
                                              crypto::Sodium::subkey(_masterKey, 3, "qvSecKey")));
}

void Vault::setUnseenKitLocked(const NewKit &kit)
{
    const std::string plain = wire::wipedDump(Json{{"recovery_code", kit.recoveryCode}, {"secret_key", kit.secretKey}});
    VaultSchema::setMeta(*_db, "unseen_kit",
                         crypto::Sodium::seal(crypto::Sodium::asBytes(plain),
                                              crypto::Sodium::asBytes("zelvik-unseen-kit-1|" + _vaultUuid),
                                              crypto::Sodium::subkey(_masterKey, 4, kUnseenKitContext)));
}

std::optional<NewKit> Vault::unseenKit()
{
    const auto lock = lockLive();
    const auto sealed = VaultSchema::meta(*_db, "unseen_kit");
    if (!sealed) return std::nullopt;
    crypto::SecureBytes plain;
    if (!crypto::Sodium::open(*sealed, crypto::Sodium::asBytes("zelvik-unseen-kit-1|" + _vaultUuid),
                              crypto::Sodium::subkey(_masterKey, 4, kUnseenKitContext), plain))
        throw VaultError("the vault is damaged: its unseen recovery kit does not open");
    const Json json = Json::parse(plain.text(), nullptr, false);
    if (!json.is_object() || !json.contains("recovery_code") || !json.contains("secret_key") ||
        !json["recovery_code"].is_string() || !json["secret_key"].is_string())
        throw VaultError("the vault is damaged: its unseen recovery kit cannot be read");
    return NewKit{json["recovery_code"].get<std::string>(), json["secret_key"].get<std::string>()};
}

void Vault::kitSeen()
{
    const auto lock = lockLive();
    {
        storage::SqliteDatabase::Transaction transaction(*_db);
        VaultSchema::removeMeta(*_db, "unseen_kit");
        // The kit seen before this one opens the vault no more.
        VaultKeyset::dropPreviousKit(*_db);
        transaction.commit();
    }
    checkpointLocked();
}

uint64_t Vault::pendingChanges()
{
    const auto lock = lockLive();
    storage::SqliteStatement st(_db->handle(), "SELECT COUNT(*) FROM entities WHERE revision > synced_revision");
    return st.step() ? uint64_t(st.columnInt(0)) : 0;
}

} // namespace zelvik::vault
