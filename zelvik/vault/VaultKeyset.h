#pragma once

#include "zelvik/vault/SecureBytes.h"
#include "zelvik/vault/Sodium.h"
#include "zelvik/vault/VaultRecords.h"

#include <optional>
#include <string>
#include <string_view>

namespace zelvik::vault {

class SqliteDatabase;

// The vault's master key and the ways in to it, kept in the meta table as sealed copies:
// - with the password and the Secret Key: Argon2id over the password (salt and cost stored),
//   combined with the Secret Key by keyed BLAKE2b, so that neither alone opens the vault;
// - with the recovery kit (recovery code and Secret Key);
// - with this device's local key, once the password was confirmed for quick unlock.
// Each copy's associated data names the vault and the way in, so copies cannot be swapped.
class VaultKeyset final {
public:
    struct Opened {
        SecureBytes masterKey;
        std::string secretKey; // canonical
    };

    // Writes a new master key and its ways in; gives the key and the kit for the owner.
    static Opened create(SqliteDatabase &db, std::string_view vaultUuid, std::string_view password,
                         Sodium::PasswordCost cost, NewKit &kit);
    static Opened openWithPassword(SqliteDatabase &db, std::string_view vaultUuid, std::string_view password,
                                   const std::optional<std::string> &secretKey);
    static SecureBytes openRemembered(SqliteDatabase &db, std::string_view vaultUuid, const SecureBytes &localKey);

    // Throws VaultError("wrong_login") unless the password and Secret Key open the vault.
    static void checkPassword(SqliteDatabase &db, std::string_view vaultUuid, std::string_view password,
                              std::string_view secretKey);
    static void remember(SqliteDatabase &db, std::string_view vaultUuid, const SecureBytes &masterKey,
                         const SecureBytes &localKey);
    static bool isRemembered(SqliteDatabase &db);
    static void forgetRemembered(SqliteDatabase &db);
    static void changePassword(SqliteDatabase &db, std::string_view vaultUuid, const SecureBytes &masterKey,
                               std::string_view newPassword, std::string_view secretKey);
    // The master key from the recovery kit's codes. Throws VaultError "secret_key_other_account"
    // for another vault's Secret Key and "recovery_code_wrong" for a code that does not open it.
    static SecureBytes openWithRecovery(SqliteDatabase &db, std::string_view vaultUuid, std::string_view recoveryCode,
                                        std::string_view secretKey);
    // A new Secret Key and recovery code for the same master key, with `password` as the
    // password from now on; the codes of before open the vault no more.
    static void replaceKit(SqliteDatabase &db, std::string_view vaultUuid, const SecureBytes &masterKey,
                           std::string_view password, NewKit &kit);
    // Whether the canonical Secret Key is the one this vault was made with.
    static bool isVaultSecretKey(SqliteDatabase &db, std::string_view secretKey);

private:
    static SecureBytes passwordWrapKey(SqliteDatabase &db, std::string_view password, std::string_view secretKey);
    static void writePasswordWrap(SqliteDatabase &db, std::string_view vaultUuid, const SecureBytes &masterKey,
                                  std::string_view password, std::string_view secretKey, Sodium::PasswordCost cost);
    static std::vector<uint8_t> secretKeyCheck(std::string_view secretKey);
    static SecureBytes recoveryWrapKey(std::string_view recoveryCode, std::string_view secretKey);
};

} // namespace zelvik::vault
