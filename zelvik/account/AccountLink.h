#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zelvik::account {

// What ties this device's vault to an account on a sync server: the server, the account and
// this device there, and the session. Kept beside vault.db in one owner-only file named after the
// vault, sealed under this device's local key and written atomically, so that the link outlives
// the process and the session token is never on disk in the clear. Neither the password nor the
// Secret Key is in it.
struct AccountLink {
    std::string server;
    std::string email;
    std::string accountId;
    std::string deviceId;
    std::string vaultId; // the personal vault's id
    std::string token;
    int64_t expiresAt = 0;
    // The key wipe orders for this device are checked with; derived from the vault's key, so that
    // the server cannot make one. Empty in links written before wipe orders existed.
    std::string wipeKey;
    // A wipe order came that did not verify; nothing was deleted.
    bool wipeRefused = false;

    // The link file of the vault in the vault folder in use; none without a vault there.
    static std::optional<std::filesystem::path> file();
    // True when the vault in the vault folder has a link (no keyring access, no unlock).
    static bool exists();
    // The link, or none; throws when the file is there but cannot be opened.
    static std::optional<AccountLink> load();
    // Saves the link of the vault in the vault folder, which must be the vault `vaultId` names.
    void save() const;
    static void remove();

    // The link of a vault that leaves this device for good (a vault set aside, then deleted or
    // merged into another): its files go, and the link is given to the caller to sign it out.
    // None when there is no such link, or when the vault in use is that same vault of the account.
    static std::optional<AccountLink> takeOfVault(const std::string &vaultId);

    // When the server refuses the session (the device was signed out from another), the link
    // becomes the signed-out record: the device is no longer linked, and the record keeps what the
    // check for a wipe order needs. Signing in again replaces it.
    static void signedOutByServer(const std::string &token);
    static bool isSignedOutByServer();
    static std::optional<AccountLink> loadSignedOut();
    void saveSignedOut() const;
    static void forgetSignedOut();

    // The account was deleted (from this device, or learnt from the server): the device leaves it
    // and keeps a mark that its vault holds a deleted account's keys, and, when another device
    // deleted it, that a notice is owed. Signing in again clears both.
    static void accountDeleted(bool owesNotice);
    // When the server says the session's account was deleted.
    static void deletedByServer(const std::string &token);
    static bool holdsKeysOfDeleted();
    // Whether the notice is owed; `consume` marks it shown.
    static bool deletedNotice(bool consume);
};

} // namespace zelvik::account
