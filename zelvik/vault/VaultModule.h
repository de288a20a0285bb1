#pragma once

#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/SecretStore.h"
#include "zelvik/vault/VaultRecords.h"
#include "zelvik/vault/VaultWatchHub.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelvik::vault {

class LocalKeyStore;
class Vault;

// The core's `vault` and `conflicts` operations on this device, one method each, with the
// operations' own arguments and results; failures are VaultError, whose message is the text the
// operation fails with. It holds the one open vault (none while locked) and the in-memory
// secrets. Without an account everything is local: the personal vault lives only in vault.db,
// and operations that need the sync server refuse with "no account is signed in".
class VaultModule final {
public:
    explicit VaultModule(LocalKeyStore &keys);
    ~VaultModule();
    VaultModule(const VaultModule &) = delete;
    VaultModule &operator=(const VaultModule &) = delete;

    // The module of this process, on the keyring of this process's keychain scope.
    static VaultModule &shared();

    // Argon2id cost for vaults made from now on (tests and benchmarks lower it).
    void setPasswordCost(crypto::Sodium::PasswordCost cost);
    // How long a lock, a move or a removal of the file waits for calls still using the vault
    // (tests that hold the vault on purpose shorten it).
    void setLongestCallEnd(std::chrono::milliseconds longest);

    // Whether the vault in the vault folder is linked to an account; the account module answers.
    // What would change this copy of a linked vault alone refuses for one.
    void setLinkedCheck(std::function<bool()> check) { _linkedCheck = std::move(check); }
    // Whether the app lock guards the vault at `path` (with id `vaultUuid`) on this device: then
    // no opening keeps the copy that opens it without the password. The app-lock module answers.
    using LockedCheck = std::function<bool(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                           const std::string &vaultUuid)>;
    void setAppLockCheck(LockedCheck check) { _appLockCheck = std::move(check); }
    // Opens the vault with a master key a quick way in unwrapped (VaultQuickOpen.cpp).
    void vaultOpenWithMasterKey(const std::string &path, std::span<const uint8_t> localKey,
                                crypto::SecureBytes masterKey, const std::optional<std::string> &secretKey);
    LocalKeyStore &localKeys() { return _keys; }
    void refuseWhenLinked(const char *what) const;

    // vault.keychainLocalKeyRef
    std::vector<uint8_t> keychainLocalKeyRef();

    // Opening, locking, password. Making the vault here, writing a signed-in account's vault and
    // opening one with its password each keep the quick-unlock copy, so that this device opens
    // the vault later without the password (`vaultUnlockRemembered`).
    NewKit vaultCreate(const std::string &path, std::span<const uint8_t> localKey, const std::string &email,
                       const std::string &password);
    // Writes the vault of an account signed in on this device and opens it.
    void vaultCreateForAccount(const std::string &path, std::span<const uint8_t> localKey, const std::string &email,
                               const std::string &password, const std::string &secretKey, crypto::SecureBytes masterKey,
                               const std::string &personalVaultId);
    // Writes the vault of an account another device signed this one in to, and opens it.
    void vaultCreateSignedInByDevice(const std::string &path, std::span<const uint8_t> localKey,
                                     const std::string &email, const std::string &secretKey,
                                     crypto::SecureBytes masterKey, const std::string &personalVaultId,
                                     std::optional<std::string> accountKeyset);
    void vaultUnlock(const std::string &path, std::span<const uint8_t> localKey, const std::string &password,
                     const std::optional<std::string> &secretKey);
    void vaultUnlockRemembered(const std::string &path, std::span<const uint8_t> localKey,
                               const std::optional<std::string> &secretKey);
    // Opens the vault with its recovery kit, sets the new password and gives the new kit.
    NewKit vaultRecover(const std::string &path, std::span<const uint8_t> localKey, const std::string &recoveryCode,
                        const std::string &secretKey, const std::string &password);
    // Opens the vault of an account recovered on the server with the account's vault key and
    // gives it the new password and kit (VaultAccountKeys.cpp).
    void checkAccountKey(const std::string &path, std::span<const uint8_t> localKey,
                         const crypto::SecureBytes &masterKey);
    void vaultRecoverForAccount(const std::string &path, std::span<const uint8_t> localKey,
                                const crypto::SecureBytes &masterKey, const std::string &password, const NewKit &kit);
    void vaultRemember(const std::string &password);
    bool vaultQuickUnlockNeedsPassword();
    void vaultChangePassword(const std::string &currentPassword, const std::string &newPassword);
    void vaultLock();
    // Closes the open vault when it is the one at `path` (before its file is moved away).
    void closeVaultAt(const std::string &path);
    bool isOpen() const;
    std::optional<LocalRecovery> vaultTakeLocalRecovery();
    bool vaultHereEmptyWithoutAccount(const std::string &path, std::span<const uint8_t> localKey);
    void vaultRemoveFromDevice(const std::string &path, std::span<const uint8_t> localKey);
    static std::string secretKeyNormalize(const std::string &text);

    // Entities.
    std::vector<StoredEntity> entityList(const std::string &recordType);
    std::vector<CreatedEntity> entityCreateMany(const std::optional<std::string> &vaultId,
                                                const std::vector<NewEntity> &entities);
    std::vector<std::optional<std::string>> entityUpdateMany(const std::vector<EntityChange> &changes);
    void entityDelete(const std::string &id);
    std::vector<uint8_t> entitiesTaken(const std::vector<std::string> &ids);
    std::string entityMove(const std::string &id, const std::string &toVaultId);
    std::optional<std::string> deviceOnlyGet(const std::string &id);
    void deviceOnlySet(const std::string &id, const std::optional<std::string> &value);

    // The vaults this device holds (for `team.vaultList` while no account is signed in), and
    // registering one (the sync's entry point when vaults arrive).
    std::vector<VaultItem> vaultList();
    void vaultRegister(const VaultItem &vault);

    // Conflicts and duplicates. A vault that has never synced has no conflicts.
    std::vector<ConflictItem> conflictsList();
    std::vector<ConflictPairItem> conflictPairs();
    void conflictResolve(const std::string &conflictId, const std::string &choice);
    std::vector<DuplicateItem> duplicatesList();
    void duplicatesMerge(const std::string &firstId, const std::string &secondId);
    void duplicatesDismiss(const std::string &firstId, const std::string &secondId);

    // vault.vaultWatch / vault.vaultWatchStop
    uint64_t vaultWatch(VaultWatchHub::EventFn onEvent, VaultWatchHub::EndFn onEnd);
    void vaultWatchStop();
    // Tells every watcher a word (the sync server's wake-ups).
    void vaultWatchEmit(const std::string &word) { _watch.emit(word); }

    // The refusal of account operations that do not run against the sync server yet.
    [[noreturn]] static void refuseWithoutAccount(const std::string &what);

    SecretStore &secrets() { return _secrets; }
    // The open vault, or a VaultError saying that it is locked.
    std::shared_ptr<Vault> openVault() const;
    std::shared_ptr<Vault> openVaultOrNull() const;

private:
    std::function<bool()> _linkedCheck;
    LockedCheck _appLockCheck;
    bool appLockGuards(const Vault &vault, const crypto::SecureBytes &localKey) const;
    void install(std::unique_ptr<Vault> vault);
    static void retire(Vault &vault);
    // Retires the vault and returns once the calls still using it have ended, so that no
    // connection of it holds the file any more (a lock, a move or a removal of the file follows).
    void retireAndAwaitEnd(std::shared_ptr<Vault> closing) const;

    LocalKeyStore &_keys;
    SecretStore _secrets;
    VaultWatchHub _watch;
    mutable std::mutex _mutex;
    std::shared_ptr<Vault> _vault;
    crypto::Sodium::PasswordCost _cost = crypto::Sodium::standardCost();
    std::chrono::milliseconds _longestCallEnd = std::chrono::seconds(30);
};

} // namespace zelvik::vault
