#pragma once

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/VaultRecords.h"

#include <optional>
#include <string>
#include <string_view>

namespace zelvik::storage {
class SqliteDatabase;
}

namespace zelvik::vault {

// The vault's master key and the ways in to it, kept in the meta table as sealed copies:
// - with the password and the Secret Key: Argon2id over the password (salt and cost stored),
//   combined with the Secret Key by keyed BLAKE2b, so that neither alone opens the vault;
// - with the recovery kit (recovery code and Secret Key);
// - with this device's local key, for quick unlock, once the password was proved on this device
//   (the vault made, signed in to or opened with it here, or confirmed with `vault.vaultRemember`).
// Each copy's associated data names the vault and the way in, so copies cannot be swapped.
class VaultKeyset final {
public:
    struct Opened {
        crypto::SecureBytes masterKey;
        std::string secretKey; // canonical
        // The stretched password, so that a linked vault can take the account's new Secret Key
        // later in the session without asking for the password again.
        crypto::SecureBytes passwordKey;
        // The account's X25519 private key, when the first password unlock of a device signed in
        // by another opened the account's keyset.
        crypto::SecureBytes accountKey;
    };

    // Writes a new master key and its ways in; gives the key and the kit for the owner.
    static Opened create(storage::SqliteDatabase &db, std::string_view vaultUuid, std::string_view password,
                         crypto::Sodium::PasswordCost cost, NewKit &kit);
    // The password way in to a master key that exists already (the account's, on another device).
    static void writeForAccount(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                const crypto::SecureBytes &masterKey, std::string_view password,
                                std::string_view secretKey, crypto::Sodium::PasswordCost cost);
    // A device signed in by another has no password way in until the password is first proved
    // there: only the Secret Key's check, so that the key it was given can still be recognised,
    // and the account's keyset as the approving device handed it over (JSON: salt, derivation
    // and the sealed keyset), which only the account's password with the Secret Key opens.
    static void writeWithoutPassword(storage::SqliteDatabase &db, std::string_view secretKey,
                                     const std::optional<std::string> &accountKeyset);
    static bool hasPasswordWay(storage::SqliteDatabase &db);
    // The first password unlock of such a device: the password is proved by opening the account's
    // keyset with it; then the password way in is written for the master key that this device's
    // local key opens, and the keyset is no longer kept. VaultError "wrong_login" for a password
    // that does not open it; "password_not_set" for a copy written before keysets were handed
    // over, which keeps opening by the remembered unlock.
    static Opened addPasswordWay(storage::SqliteDatabase &db, std::string_view vaultUuid, std::string_view password,
                                 const std::optional<std::string> &secretKey, const crypto::SecureBytes &localKey);
    static Opened openWithPassword(storage::SqliteDatabase &db, std::string_view vaultUuid, std::string_view password,
                                   const std::optional<std::string> &secretKey);
    static crypto::SecureBytes openRemembered(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                              const crypto::SecureBytes &localKey);

    // Throws VaultError("wrong_login") unless the password and Secret Key open the vault.
    static void checkPassword(storage::SqliteDatabase &db, std::string_view vaultUuid, std::string_view password,
                              std::string_view secretKey);
    static void remember(storage::SqliteDatabase &db, std::string_view vaultUuid, const crypto::SecureBytes &masterKey,
                         const crypto::SecureBytes &localKey);
    static bool isRemembered(storage::SqliteDatabase &db);
    static void forgetRemembered(storage::SqliteDatabase &db);
    static void changePassword(storage::SqliteDatabase &db, std::string_view vaultUuid,
                               const crypto::SecureBytes &masterKey, std::string_view newPassword,
                               std::string_view secretKey);
    // The master key from the recovery kit's codes. Throws VaultError "secret_key_other_account"
    // for another vault's Secret Key and "recovery_code_wrong" for a code that does not open it.
    static crypto::SecureBytes openWithRecovery(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                                std::string_view recoveryCode, std::string_view secretKey);
    // A new Secret Key and recovery code for the same master key, with `password` as the
    // password from now on. The kit of before still opens the vault by recovery until
    // `dropPreviousKit` (once the new kit has been seen); the password needs the new Secret Key.
    static void replaceKit(storage::SqliteDatabase &db, std::string_view vaultUuid,
                           const crypto::SecureBytes &masterKey, std::string_view password, NewKit &kit);
    static void dropPreviousKit(storage::SqliteDatabase &db);
    // After a recovery: every way in wraps `newMasterKey` from now on. The password (with the
    // new kit's Secret Key) and the new kit are written as by `replaceKit`; the kit that was
    // typed (`typedCode`, `typedSecretKey`) stays a way in to the new key until the new kit has
    // been seen; quick unlock, when on, is sealed anew under `localKey`. Run inside the
    // transaction that re-seals the entities.
    static void replaceMasterKey(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                 const crypto::SecureBytes &newMasterKey, std::string_view password,
                                 std::string_view typedCode, std::string_view typedSecretKey,
                                 const crypto::SecureBytes &localKey, NewKit &kit);
    // The account's Secret Key changed on another device: the password way in is re-wrapped for
    // `newSecretKey` with the stretched password it was opened with (VaultError "password_needed"
    // when that no longer opens it), and the kits of before stop being ways in.
    static void adoptSecretKey(storage::SqliteDatabase &db, std::string_view vaultUuid,
                               const crypto::SecureBytes &masterKey, const crypto::SecureBytes &passwordKey,
                               std::string_view oldSecretKey, std::string_view newSecretKey);
    // After the account was recovered on the server: the password and the new kit are the ways in,
    // and no kit of before is.
    static void writeRecoveredKit(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                  const crypto::SecureBytes &masterKey, std::string_view password, const NewKit &kit);
    // Whether the canonical Secret Key is the one this vault was made with.
    static bool isVaultSecretKey(storage::SqliteDatabase &db, std::string_view secretKey);

private:
    static bool matchesCheck(storage::SqliteDatabase &db, const char *name, std::string_view secretKey);
    static crypto::SecureBytes passwordWrapKey(storage::SqliteDatabase &db, std::string_view password,
                                               std::string_view secretKey);
    // Gives the stretched password.
    static crypto::SecureBytes writePasswordWrap(storage::SqliteDatabase &db, std::string_view vaultUuid,
                                                 const crypto::SecureBytes &masterKey, std::string_view password,
                                                 std::string_view secretKey, crypto::Sodium::PasswordCost cost);
    static std::string checkedSecretKey(storage::SqliteDatabase &db, const std::optional<std::string> &secretKey);
    static std::vector<uint8_t> secretKeyCheck(std::string_view secretKey);
    static crypto::SecureBytes recoveryWrapKey(std::string_view recoveryCode, std::string_view secretKey);
};

} // namespace zelvik::vault
