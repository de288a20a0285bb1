#include "zelvik/vault/VaultKeyset.h"

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultSchema.h"

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Bytes.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>

namespace zelvik::vault {

namespace {

constexpr size_t kMasterKeySize = 32;

std::string wrapContext(std::string_view way, std::string_view vaultUuid)
{
    return "zelvik-vault-key-1|" + std::string(way) + "|" + std::string(vaultUuid);
}

uint64_t readNumber(const std::string &text)
{
    try {
        return std::stoull(text);
    } catch (...) {
        throw VaultError("the vault is damaged: a key parameter is not a number");
    }
}

crypto::SecureBytes unwrap(storage::SqliteDatabase &db, std::string_view name, std::string_view way,
                           std::string_view vaultUuid, const crypto::SecureBytes &key)
{
    const auto sealed = VaultSchema::requiredMeta(db, name);
    crypto::SecureBytes master;
    if (!crypto::Sodium::open(sealed, crypto::Sodium::asBytes(wrapContext(way, vaultUuid)), key, master) ||
        master.size() != kMasterKeySize)
        return {};
    return master;
}

// The password-hashing cost stored in the file is not trusted: a cost above these would make
// unlocking hang or exhaust memory, so such a file is refused as damaged.
constexpr uint64_t kMaxOpsLimit = 16;
constexpr uint64_t kMaxMemLimit = 1024ull * 1024 * 1024;

crypto::Sodium::PasswordCost storedCost(storage::SqliteDatabase &db)
{
    const crypto::Sodium::PasswordCost cost{readNumber(VaultSchema::requiredMetaText(db, "kdf_ops")),
                                            readNumber(VaultSchema::requiredMetaText(db, "kdf_mem"))};
    if (cost.opsLimit > kMaxOpsLimit || cost.memLimit > kMaxMemLimit)
        throw VaultError("the vault asks for a password-hashing cost above what Quorvane allows (at most " +
                         std::to_string(kMaxOpsLimit) + " passes over " + std::to_string(kMaxMemLimit >> 20) +
                         " MiB), so it is refused as damaged");
    return cost;
}

// A new wrapping never takes over a cost below the standard one (a file may have been given a
// low cost by someone else), whatever the file held.
crypto::Sodium::PasswordCost rewrapCost(storage::SqliteDatabase &db)
{
    crypto::Sodium::PasswordCost cost = storedCost(db);
    const crypto::Sodium::PasswordCost floor = crypto::Sodium::standardCost();
    cost.opsLimit = std::max(cost.opsLimit, floor.opsLimit);
    cost.memLimit = std::max(cost.memLimit, floor.memLimit);
    return cost;
}

} // namespace

VaultKeyset::Opened VaultKeyset::create(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                        std::string_view password, crypto::Sodium::PasswordCost cost, NewKit &kit)
{
    kit.secretKey = KitCodes::newSecretKey();
    kit.recoveryCode = KitCodes::newRecoveryCode();
    Opened opened{crypto::SecureBytes::random(kMasterKeySize), kit.secretKey};
    writePasswordWrap(db, vaultUuid, opened.masterKey, password, kit.secretKey, cost);

    VaultSchema::setMeta(db, "wrap_recovery",
                         crypto::Sodium::seal(opened.masterKey.bytes(),
                                              crypto::Sodium::asBytes(wrapContext("recovery", vaultUuid)),
                                              recoveryWrapKey(kit.recoveryCode, kit.secretKey)));
    return opened;
}

void VaultKeyset::writeForAccount(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                  const crypto::SecureBytes &masterKey, std::string_view password,
                                  std::string_view secretKey, crypto::Sodium::PasswordCost cost)
{
    writePasswordWrap(db, vaultUuid, masterKey, password, secretKey, cost);
}

void VaultKeyset::writeWithoutPassword(storage::SqliteDatabase &db, std::string_view secretKey,
                                       const std::optional<std::string> &accountKeyset)
{
    VaultSchema::setMeta(db, "secret_key_check", secretKeyCheck(secretKey));
    if (accountKeyset) VaultSchema::setMetaText(db, "account_keyset", *accountKeyset);
}

bool VaultKeyset::hasPasswordWay(storage::SqliteDatabase &db)
{
    return VaultSchema::meta(db, "wrap_password").has_value();
}

namespace {

void requirePasswordWay(storage::SqliteDatabase &db)
{
    if (!VaultKeyset::hasPasswordWay(db))
        throw VaultError("password_not_set",
                         "This device was signed in by another device and opens without the password.");
}

} // namespace

std::string VaultKeyset::checkedSecretKey(storage::SqliteDatabase &db, const std::optional<std::string> &secretKey)
{
    if (!secretKey || secretKey->empty())
        throw VaultError("secret_key_required", "This vault opens only with its Secret Key.");
    std::string canonical;
    try {
        canonical = KitCodes::normalizeSecretKey(*secretKey);
    } catch (const VaultError &) {
        throw VaultError("secret_key_other_account", "This Secret Key does not open this vault.");
    }
    if (!isVaultSecretKey(db, canonical))
        throw VaultError("secret_key_other_account", "This Secret Key does not open this vault.");
    return canonical;
}

VaultKeyset::Opened VaultKeyset::openWithPassword(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                                  std::string_view password,
                                                  const std::optional<std::string> &secretKey)
{
    const std::string canonical = checkedSecretKey(db, secretKey);
    requirePasswordWay(db);
    const auto salt = VaultSchema::requiredMeta(db, "kdf_salt");
    crypto::SecureBytes stretched = crypto::Sodium::passwordKey(password, salt, storedCost(db));
    crypto::SecureBytes master = unwrap(
        db, "wrap_password", "password", vaultUuid,
        crypto::Sodium::keyedHash(stretched, crypto::Sodium::asBytes("zelvik-two-secrets-1|" + canonical)));
    if (master.empty()) throw VaultError("wrong_login", "The password does not open this vault.");
    return {std::move(master), canonical, std::move(stretched)};
}

VaultKeyset::Opened VaultKeyset::addPasswordWay(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                                std::string_view password, const std::optional<std::string> &secretKey,
                                                const crypto::SecureBytes &localKey)
{
    const std::string canonical = checkedSecretKey(db, secretKey);
    const std::optional<std::string> stored = VaultSchema::metaText(db, "account_keyset");
    if (!stored)
        throw VaultError("password_not_set",
                         "This device was signed in by another device and opens without the password.");
    const auto damaged = [] {
        return VaultError("the vault is damaged: the account's keyset kept here is not readable");
    };
    const nlohmann::json keyset = nlohmann::json::parse(*stored, nullptr, false);
    if (!keyset.is_object() || !keyset.contains("kdf") || !keyset["kdf"].is_object()) throw damaged();
    const nlohmann::json &kdf = keyset["kdf"];
    const auto salt = qvsync::fromBase64(keyset.value("salt", ""), 64);
    const auto sealed = qvsync::fromBase64(keyset.value("sealed_keyset", ""), 64 << 10);
    const qvsync::KdfParams cost{kdf.value("ops", uint64_t(0)), kdf.value("mem", uint64_t(0))};
    // A derivation below the least libsodium takes, or above what a device affords, is no
    // account's: refused rather than run.
    if (!salt || salt->size() != qvsync::AuthKdf::kSaltSize || !sealed || kdf.value("alg", "") != "argon2id13" ||
        !cost.within(qvsync::KdfParams::light()))
        throw damaged();
    const std::string email = VaultSchema::requiredMetaText(db, "email");
    qvsync::TwoSecretKeys keys = qvsync::AuthKdf::derive(password, canonical, email, *salt, cost);
    crypto::SecureBytes privateKey;
    const bool opens = crypto::Sodium::open(*sealed, crypto::Sodium::asBytes("quorvane account keyset|" + email),
                                            crypto::SecureBytes(keys.keysetKey), privateKey);
    if (!opens) throw VaultError("wrong_login", "The password does not open this vault.");
    Opened opened{openRemembered(db, vaultUuid, localKey), canonical, {}};
    storage::SqliteDatabase::Transaction transaction(db);
    opened.passwordKey = writePasswordWrap(db, vaultUuid, opened.masterKey, password, canonical,
                                           crypto::Sodium::standardCost());
    VaultSchema::removeMeta(db, "account_keyset");
    transaction.commit();
    if (privateKey.size() == crypto_box_SECRETKEYBYTES) opened.accountKey = std::move(privateKey);
    return opened;
}

crypto::SecureBytes VaultKeyset::openRemembered(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                                const crypto::SecureBytes &localKey)
{
    if (!isRemembered(db))
        throw VaultError("not_remembered", "This device does not open the vault without its password yet.");
    crypto::SecureBytes master = unwrap(db, "wrap_device", "device", vaultUuid,
                                        crypto::Sodium::subkey(localKey, 1, "qvquick_"));
    if (master.empty())
        throw VaultError("not_remembered", "This device's local key does not open the vault; enter the password.");
    return master;
}

void VaultKeyset::checkPassword(storage::SqliteDatabase &db, std::string_view vaultUuid, std::string_view password,
                                std::string_view secretKey)
{
    requirePasswordWay(db);
    if (unwrap(db, "wrap_password", "password", vaultUuid, passwordWrapKey(db, password, secretKey)).empty())
        throw VaultError("wrong_login", "The password does not open this vault.");
}

void VaultKeyset::remember(storage::SqliteDatabase &db, std::string_view vaultUuid,
                           const crypto::SecureBytes &masterKey, const crypto::SecureBytes &localKey)
{
    VaultSchema::setMeta(db, "wrap_device",
                         crypto::Sodium::seal(masterKey.bytes(),
                                              crypto::Sodium::asBytes(wrapContext("device", vaultUuid)),
                                              crypto::Sodium::subkey(localKey, 1, "qvquick_")));
}

bool VaultKeyset::isRemembered(storage::SqliteDatabase &db) { return VaultSchema::meta(db, "wrap_device").has_value(); }

void VaultKeyset::forgetRemembered(storage::SqliteDatabase &db) { VaultSchema::removeMeta(db, "wrap_device"); }

void VaultKeyset::changePassword(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                 const crypto::SecureBytes &masterKey, std::string_view newPassword,
                                 std::string_view secretKey)
{
    writePasswordWrap(db, vaultUuid, masterKey, newPassword, secretKey, rewrapCost(db));
}

crypto::SecureBytes VaultKeyset::passwordWrapKey(storage::SqliteDatabase &db, std::string_view password,
                                                 std::string_view secretKey)
{
    const auto salt = VaultSchema::requiredMeta(db, "kdf_salt");
    const crypto::SecureBytes stretched = crypto::Sodium::passwordKey(password, salt, storedCost(db));
    return crypto::Sodium::keyedHash(stretched,
                                     crypto::Sodium::asBytes("zelvik-two-secrets-1|" + std::string(secretKey)));
}

crypto::SecureBytes VaultKeyset::writePasswordWrap(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                                   const crypto::SecureBytes &masterKey, std::string_view password,
                                                   std::string_view secretKey, crypto::Sodium::PasswordCost cost)
{
    // A fresh salt with every password, so that an old copy of the file says nothing about
    // the new password.
    const auto salt = crypto::Sodium::randomBytes(crypto::Sodium::kSaltSize);
    VaultSchema::setMeta(db, "kdf_salt", salt);
    VaultSchema::setMetaText(db, "kdf_ops", std::to_string(cost.opsLimit));
    VaultSchema::setMetaText(db, "kdf_mem", std::to_string(cost.memLimit));
    VaultSchema::setMeta(db, "secret_key_check", secretKeyCheck(secretKey));
    crypto::SecureBytes stretched = crypto::Sodium::passwordKey(password, salt, cost);
    VaultSchema::setMeta(
        db, "wrap_password",
        crypto::Sodium::seal(
            masterKey.bytes(), crypto::Sodium::asBytes(wrapContext("password", vaultUuid)),
            crypto::Sodium::keyedHash(stretched,
                                      crypto::Sodium::asBytes("zelvik-two-secrets-1|" + std::string(secretKey)))));
    return stretched;
}

crypto::SecureBytes VaultKeyset::recoveryWrapKey(std::string_view recoveryCode, std::string_view secretKey)
{
    // The kit's codes are random and long, so a keyed hash is all the stretching they need.
    return crypto::Sodium::keyedHash(crypto::SecureBytes::fromText(secretKey),
                                     crypto::Sodium::asBytes("zelvik-recovery-1|" + std::string(recoveryCode)));
}

bool VaultKeyset::isVaultSecretKey(storage::SqliteDatabase &db, std::string_view secretKey)
{
    const auto check = VaultSchema::requiredMeta(db, "secret_key_check");
    const auto given = secretKeyCheck(secretKey);
    return check.size() == given.size() && sodium_memcmp(check.data(), given.data(), check.size()) == 0;
}

bool VaultKeyset::matchesCheck(storage::SqliteDatabase &db, const char *name, std::string_view secretKey)
{
    const auto check = VaultSchema::meta(db, name);
    if (!check) return false;
    const auto given = secretKeyCheck(secretKey);
    return check->size() == given.size() && sodium_memcmp(check->data(), given.data(), check->size()) == 0;
}

void VaultKeyset::dropPreviousKit(storage::SqliteDatabase &db)
{
    VaultSchema::removeMeta(db, "wrap_recovery_previous");
    VaultSchema::removeMeta(db, "secret_key_check_previous");
}

crypto::SecureBytes VaultKeyset::openWithRecovery(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                                  std::string_view recoveryCode, std::string_view secretKey)
{
    // The kit of before a replacement opens the vault until the new kit has been seen, so that
    // a process that dies between the replacement and showing the new kit locks nobody out.
    const char *wrap = nullptr;
    if (isVaultSecretKey(db, secretKey)) wrap = "wrap_recovery";
    else if (matchesCheck(db, "secret_key_check_previous", secretKey)) wrap = "wrap_recovery_previous";
    if (!wrap) throw VaultError("secret_key_other_account", "This Secret Key does not open this vault.");
    crypto::SecureBytes master = unwrap(db, wrap, "recovery", vaultUuid, recoveryWrapKey(recoveryCode, secretKey));
    if (master.empty()) throw VaultError("recovery_code_wrong", "This recovery code does not open this vault.");
    return master;
}

void VaultKeyset::replaceKit(storage::SqliteDatabase &db, std::string_view vaultUuid,
                             const crypto::SecureBytes &masterKey, std::string_view password, NewKit &kit)
{
    kit.secretKey = KitCodes::newSecretKey();
    kit.recoveryCode = KitCodes::newRecoveryCode();
    // The kit the owner holds stays a way in until the new one has been seen. When an unseen
    // kit is replaced again, the one kept is still the last kit the owner saw.
    if (!VaultSchema::meta(db, "wrap_recovery_previous")) {
        VaultSchema::setMeta(db, "wrap_recovery_previous", VaultSchema::requiredMeta(db, "wrap_recovery"));
        VaultSchema::setMeta(db, "secret_key_check_previous", VaultSchema::requiredMeta(db, "secret_key_check"));
    }
    writePasswordWrap(db, vaultUuid, masterKey, password, kit.secretKey, rewrapCost(db));
    VaultSchema::setMeta(db, "wrap_recovery",
                         crypto::Sodium::seal(masterKey.bytes(),
                                              crypto::Sodium::asBytes(wrapContext("recovery", vaultUuid)),
                                              recoveryWrapKey(kit.recoveryCode, kit.secretKey)));
}

void VaultKeyset::replaceMasterKey(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                   const crypto::SecureBytes &newMasterKey, std::string_view password,
                                   std::string_view typedCode, std::string_view typedSecretKey,
                                   const crypto::SecureBytes &localKey, NewKit &kit)
{
    kit.secretKey = KitCodes::newSecretKey();
    kit.recoveryCode = KitCodes::newRecoveryCode();
    // The kit just typed is the one the owner surely holds: it is the one kept until the new one
    // is seen, whatever kit was kept before.
    VaultSchema::setMeta(db, "wrap_recovery_previous",
                         crypto::Sodium::seal(newMasterKey.bytes(),
                                              crypto::Sodium::asBytes(wrapContext("recovery", vaultUuid)),
                                              recoveryWrapKey(typedCode, typedSecretKey)));
    VaultSchema::setMeta(db, "secret_key_check_previous", secretKeyCheck(typedSecretKey));
    writePasswordWrap(db, vaultUuid, newMasterKey, password, kit.secretKey, rewrapCost(db));
    VaultSchema::setMeta(db, "wrap_recovery",
                         crypto::Sodium::seal(newMasterKey.bytes(),
                                              crypto::Sodium::asBytes(wrapContext("recovery", vaultUuid)),
                                              recoveryWrapKey(kit.recoveryCode, kit.secretKey)));
    if (isRemembered(db)) remember(db, vaultUuid, newMasterKey, localKey);
}

std::vector<uint8_t> VaultKeyset::secretKeyCheck(std::string_view secretKey)
{
    // A 128-bit fingerprint of a 130-bit random key tells which account a key belongs to and
    // nothing about the key itself.
    std::vector<uint8_t> out(16);
    static constexpr char kKey[] = "zelvik-sk-check1";
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const uint8_t *>(secretKey.data()), secretKey.size(),
                       reinterpret_cast<const uint8_t *>(kKey), sizeof kKey - 1);
    return out;
}

void VaultKeyset::adoptSecretKey(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                 const crypto::SecureBytes &masterKey, const crypto::SecureBytes &passwordKey,
                                 std::string_view oldSecretKey, std::string_view newSecretKey)
{
    const auto wrapKey = [&](std::string_view secretKey) {
        return crypto::Sodium::keyedHash(passwordKey,
                                         crypto::Sodium::asBytes("zelvik-two-secrets-1|" + std::string(secretKey)));
    };
    // The password may have changed since it was stretched: only a key that still opens the
    // vault is re-wrapped, or the owner would be locked out.
    if (passwordKey.empty() || unwrap(db, "wrap_password", "password", vaultUuid, wrapKey(oldSecretKey)).empty())
        throw VaultError("password_needed", "Unlock the vault with its password, then enter the new Secret Key.");
    VaultSchema::setMeta(db, "secret_key_check", secretKeyCheck(newSecretKey));
    VaultSchema::setMeta(db, "wrap_password",
                         crypto::Sodium::seal(masterKey.bytes(),
                                              crypto::Sodium::asBytes(wrapContext("password", vaultUuid)),
                                              wrapKey(newSecretKey)));
    // A kit of before names a Secret Key the account no longer has.
    for (const char *name : {"wrap_recovery", "wrap_recovery_previous", "secret_key_check_previous"})
        VaultSchema::removeMeta(db, name);
}

void VaultKeyset::writeRecoveredKit(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                    const crypto::SecureBytes &masterKey, std::string_view password, const NewKit &kit)
{
    writePasswordWrap(db, vaultUuid, masterKey, password, kit.secretKey, rewrapCost(db));
    VaultSchema::setMeta(db, "wrap_recovery",
                         crypto::Sodium::seal(masterKey.bytes(),
                                              crypto::Sodium::asBytes(wrapContext("recovery", vaultUuid)),
                                              recoveryWrapKey(kit.recoveryCode, kit.secretKey)));
    dropPreviousKit(db);
}

} // namespace zelvik::vault
