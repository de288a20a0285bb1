#pragma once

#include "zelvik/vault/Vault.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelvik::crypto {
class SecureBytes;
}

namespace zelvik::vault {

class LocalKeyStore;
class VaultModule;

// Vault files set aside on this device instead of being deleted: each in its own place
// "<path>.aside/<id>/" beside the vault file at <path> (where the app keeps the vault's device
// traces too), with the Secret Key that opened it sealed under this device's local key. Ids are
// made here and checked on the way in, so no id can name a place outside that folder.
class AsideVaults final {
public:
    struct Info {
        std::string id;
        std::optional<std::string> account;
        int64_t lastUsed = 0;
        int64_t created = 0;
        uint64_t entities = 0;
        uint64_t servers = 0;
        bool unreadable = false;
    };

    AsideVaults(VaultModule &vaults, LocalKeyStore &keys);

    // The e-mail address of the account the vault of the vault folder in use is linked to (or was,
    // when the server signed it out); set by the account code, which the vault does not know.
    // A vault set aside keeps it, so that the list tells it from a vault of no account.
    static void setAccountOfCurrent(std::function<std::optional<std::string>()> accountOf);
    // Told the personal vault id of a vault set aside that leaves this device for good, so that
    // the account code lets go of the account it was linked to.
    static void setOnVaultGone(std::function<void(const std::string &personalVaultId)> gone);

    // Moves the vault at `path` aside with the Secret Key (the open vault's own when none is
    // given); gives its id.
    std::string setAside(const std::filesystem::path &path, std::span<const uint8_t> localKey,
                         const std::optional<std::string> &secretKey);
    // Moves a vault that does not open aside, as it is.
    std::string setAsideDamaged(const std::filesystem::path &path, std::span<const uint8_t> localKey);
    std::vector<Info> list(const std::filesystem::path &path, std::span<const uint8_t> localKey);
    // Puts the vault back at `path`; a vault that is there now is set aside rather than lost.
    // Gives the Secret Key kept with it.
    std::optional<std::string> putBack(const std::filesystem::path &path, std::span<const uint8_t> localKey,
                                       const std::string &id);
    void remove(const std::filesystem::path &path, const std::string &id);
    // The Secret Key kept with a set-aside vault of the account with this e-mail address.
    std::optional<std::string> secretKeyOf(const std::filesystem::path &path, std::span<const uint8_t> localKey,
                                           const std::string &email);
    // Moves the items of a set-aside vault into the open vault, then drops the set-aside file.
    // Without a password the vault must open with this device's quick unlock.
    Vault::MergeCount merge(const std::filesystem::path &path, std::span<const uint8_t> localKey, const std::string &id,
                            const std::optional<std::string> &password);

private:
    static std::filesystem::path root(const std::filesystem::path &path);
    static std::filesystem::path placeOf(const std::filesystem::path &path, const std::string &id);
    std::filesystem::path newPlace(const std::filesystem::path &path, std::string &id);
    // Moves a vault file with its companions, its log emptied first; a file that may be damaged
    // moves even when SQLite cannot open it.
    static void moveVaultFile(const std::filesystem::path &from, const std::filesystem::path &to, bool mayBeDamaged);
    // Removes a place's files; with `mustGo`, the first that stays stops and fails the call.
    static void removeVaultFile(const std::filesystem::path &place, bool mustGo = true);
    static void keepSecretKey(const std::filesystem::path &place, const crypto::SecureBytes &localKey,
                              const std::string &id, const std::string &secretKey);
    static void keepAccount(const std::filesystem::path &place, const crypto::SecureBytes &localKey,
                            const std::string &id);
    static std::optional<std::string> keptAccount(const std::filesystem::path &place,
                                                  const crypto::SecureBytes &localKey, const std::string &id);
    static std::optional<std::string> keptSecretKey(const std::filesystem::path &place,
                                                    const crypto::SecureBytes &localKey, const std::string &id);

    VaultModule &_vaults;
    LocalKeyStore &_keys;
};

} // namespace zelvik::vault
