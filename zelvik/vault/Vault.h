#pragma once

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/EntitySealer.h"
#include "zelvik/vault/VaultRecords.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::storage {
class SqliteDatabase;
}

namespace zelvik::vault {

class SecretStore;

// One open vault file: the entities of all vaults this device holds, sealed in vault.db, and
// the operations on them. Made by `create` or one of the unlocks; dropping it locks the vault
// (keys wiped, file closed). Every method is safe to call from any thread; calls run one at a
// time, except that listings read their rows in snapshots of their own once they have started
// them under the lock. Writes are transactions: a batch is written whole or not at all.
class Vault final {
public:
    using Json = nlohmann::ordered_json;
    using ChangeListener = std::function<void()>;

    struct Options {
        crypto::Sodium::PasswordCost passwordCost = crypto::Sodium::standardCost();
        // A copy written without the password: the account's keyset as the approving device
        // handed it over, against which the first password unlock is checked.
        std::optional<std::string> accountKeyset;
    };

    static std::unique_ptr<Vault> create(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                         std::string_view email, std::string_view password, SecretStore &secrets,
                                         NewKit &kit, Options options);
    // A vault of an account on another device: the account's master key and Secret Key, its
    // personal vault's id, and this device's password wrap. The recovery kit stays the one the
    // account was made with, on the device it was made on.
    static std::unique_ptr<Vault> createForAccount(const std::filesystem::path &path,
                                                   const crypto::SecureBytes &localKey, std::string_view email,
                                                   std::string_view password, std::string_view secretKey,
                                                   crypto::SecureBytes masterKey, const std::string &personalVaultId,
                                                   SecretStore &secrets, Options options);
    // The same for a device that another device of the account signed in: no password way in, so
    // it opens only with this device's local key.
    static std::unique_ptr<Vault> createSignedInByDevice(const std::filesystem::path &path,
                                                         const crypto::SecureBytes &localKey, std::string_view email,
                                                         std::string_view secretKey, crypto::SecureBytes masterKey,
                                                         const std::string &personalVaultId,
                                                         std::optional<std::string> accountKeyset,
                                                         SecretStore &secrets);
    static std::unique_ptr<Vault> unlock(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                         std::string_view password, const std::optional<std::string> &secretKey,
                                         SecretStore &secrets);
    static std::unique_ptr<Vault> unlockRemembered(const std::filesystem::path &path,
                                                   const crypto::SecureBytes &localKey, SecretStore &secrets);
    // Opens the vault with its master key, which a quick way in of the app lock unwrapped
    // (VaultQuickOpen.cpp). The Secret Key is the stored one when it is this vault's, else the
    // copy kept beside the remembered opening. Throws VaultError when the key does not open it.
    static std::unique_ptr<Vault> openWithMasterKey(const std::filesystem::path &path,
                                                    const crypto::SecureBytes &localKey, crypto::SecureBytes masterKey,
                                                    const std::optional<std::string> &secretKey, SecretStore &secrets);
    // The vault's id as a locked file states it.
    static std::string fileUuid(const std::filesystem::path &path);

    // True when the file holds no live entity and belongs to no account.
    static bool isEmptyWithoutAccount(const std::filesystem::path &path);
    // Removes the vault file and its companions; true when there was one.
    static bool removeFiles(const std::filesystem::path &path);

    ~Vault();
    Vault(const Vault &) = delete;
    Vault &operator=(const Vault &) = delete;

    const std::filesystem::path &path() const { return _path; }
    const std::string &personalVaultId() const { return _personalVaultId; }
    const std::string &deviceId() const { return _deviceId; }
    const std::string &vaultUuid() const { return _vaultUuid; }

    // Called after every committed change of entities, outside the vault's lock.
    void setChangeListener(ChangeListener listener);
    // Ends this object's use of the file once the module has let go of it: waits for the call
    // that holds the lock, then every later call fails as on a locked vault. Calls still running
    // on a locked or replaced vault must not write rows sealed under a key that a recovery or
    // another opening has since replaced, nor read resealed rows as damaged.
    void retire();

    std::vector<StoredEntity> entityList(const std::string &recordType);

    // SSH keys whose public key may be missing, in clear with their secrets, for the filling of
    // public keys. `hasPublicKey` sees each key's clear text, on several threads, and must not keep
    // it. A key it accepts, or one passed to `keysSettled`, is remembered in the file by its box and
    // not opened again, by this process or a later one, until its row is written anew (here, by
    // the sync or by a recovery's resealing).
    struct KeyToFill {
        std::string id;
        crypto::SecureBytes content;
        std::array<uint8_t, 40> box{}; // the box's nonce and tag: they change with every sealing
    };
    std::vector<KeyToFill> keysToFill(const std::function<bool(std::string_view content)> &hasPublicKey);
    // Remembers keys given by keysToFill as needing nothing (they cannot be filled, or were
    // complete after all) until their rows are written anew.
    void keysSettled(const std::vector<const KeyToFill *> &keys);
    std::vector<CreatedEntity> entityCreateMany(const std::optional<std::string> &vaultId,
                                                const std::vector<NewEntity> &entities);
    std::vector<std::optional<std::string>> entityUpdateMany(const std::vector<EntityChange> &changes);
    void entityDelete(const std::string &id);
    // Moves an entity into another vault in one step: it is created there under a new id (which
    // is returned) with its content, secrets and device-only copy, and deleted where it was.
    std::string entityMove(const std::string &id, const std::string &toVaultId);

    // This device's store beside the vault: under an item's id, that item's device-only copy (a
    // JSON object whose secrets stay here); under any other key, a plain text the app keeps for
    // this device (it never syncs). An object under a key that names no live item is refused, as
    // is a plain text under an item's id.
    std::optional<std::string> deviceOnlyGet(const std::string &id);
    void deviceOnlySet(const std::string &id, const std::optional<std::string> &value);

    // The account's X25519 private key, sealed in vault.db under a subkey of the vault's key: the
    // keys of team vaults are sealed to it. None on a device linked before it was kept.
    void setAccountPrivateKey(const crypto::SecureBytes &key);
    std::optional<crypto::SecureBytes> accountPrivateKey();
    // The key of a team vault, opened by the sync with the account's key and held in memory while
    // the vault is open: that vault's items travel sealed under it.
    void holdVaultKey(const std::string &vaultId, crypto::SecureBytes key, int64_t version);
    // The version of the key held for the vault; 0 when none is held.
    int64_t heldKeyVersion(const std::string &vaultId);
    // Every item of the vault goes out again with the next sync, sealed under the key held then
    // (after the vault's key was replaced). Settles a rotation noted by noteRekeySent.
    void resealForSync(const std::string &vaultId);
    // A new key of the vault at `version` was sent to the server. Kept in the file until the
    // items are sealed again, so that a rotation the server applied while its answer was lost
    // (or this process ended first) is finished by a later sync once that key is held.
    void noteRekeySent(const std::string &vaultId, int64_t version);
    // The version of the rotation noted and not settled yet; 0 when none.
    int64_t rekeySent(const std::string &vaultId);
    // The server refused the rotation: nothing waits on it.
    void forgetRekeySent(const std::string &vaultId);
    // Per entity: 1 when the server took this device's latest change, 2 when it cannot go from
    // here (a view-only vault), 0 while it waits or the entity is unknown.
    std::vector<uint8_t> entitiesTaken(const std::vector<std::string> &ids);
    // A team vault this account left or lost: its key and its items go from this device.
    void forgetVault(const std::string &vaultId);

    std::vector<VaultItem> vaults();
    // Adds or updates a vault this device holds entities of (the sync brings them).
    void registerVault(const VaultItem &vault);

    std::vector<DuplicateItem> duplicatesList();
    void duplicatesDismiss(const std::string &firstId, const std::string &secondId);
    // Keeps the server changed last, fills its empty fields from the other, moves the other's
    // tags and port rules to it and deletes the other with its own settings entities.
    void duplicatesMerge(const std::string &firstId, const std::string &secondId);

    // The current secret behind a field reference, or none.
    std::optional<crypto::SecureBytes> revealField(const std::string &entityId, const std::string &path);
    // Hands it to `use` where it lies for the call (wiped after), without a copy in guarded
    // memory, for work that keeps nothing of it; false when there is none.
    bool useField(const std::string &entityId, const std::string &path,
                  const std::function<void(std::string_view)> &use);

    void remember(std::string_view password);
    // This device has just proved the password (the vault was opened with it here): keeps the
    // copy that quick unlock opens, sealed under this device's local key.
    void keepRemembered();
    bool quickUnlockNeedsPassword();
    // Drops the copy that opens the vault without its password on this device (the app lock
    // came on); `keepRemembered` writes it again.
    void forgetRemembered();
    void changePassword(std::string_view currentPassword, std::string_view newPassword);

    // The Secret Key and the recovery kit (VaultKit.cpp).
    // Opens the vault with its recovery kit and gives it `newPassword` and a new kit.
    static std::unique_ptr<Vault> recover(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                          std::string_view recoveryCode, std::string_view secretKey,
                                          std::string_view newPassword, SecretStore &secrets, NewKit &kit);
    bool passwordOpens(std::string_view password);
    // This vault's Secret Key, canonical.
    std::string secretKey();
    // The master key, to be wrapped for the account this vault is linked to.
    crypto::SecureBytes masterKeyCopy();
    // The canonical form of `text` when it is this vault's Secret Key; a VaultError otherwise.
    std::string provideSecretKey(std::string_view text);
    // The account of this linked vault changed its Secret Key on another device: takes the new key
    // when `isAccountKey` says it is the account's, re-wraps the password way in for it and gives
    // its canonical form (VaultAccountKeys.cpp).
    std::string adoptAccountSecretKey(std::string_view text,
                                      const std::function<bool(const std::string &)> &isAccountKey);
    // The vault of an account recovered on the server: `masterKey` (the account's vault key) must
    // open it; the new password and kit become its ways in.
    // Throws VaultError "vault_of_other_account" unless `masterKey` opens the vault at `path`
    // (an entry sealed there opens with it); changes nothing.
    static void checkAccountKey(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                const crypto::SecureBytes &masterKey, SecretStore &secrets);
    static std::unique_ptr<Vault> recoverForAccount(const std::filesystem::path &path,
                                                    const crypto::SecureBytes &localKey,
                                                    const crypto::SecureBytes &masterKey, std::string_view newPassword,
                                                    const NewKit &kit, SecretStore &secrets);
    // A new Secret Key and recovery code once the password is confirmed.
    // `beforeCommit`, when given, sees the new kit before it is kept; if it throws, the vault keeps
    // its kit of before.
    NewKit newRecoveryKit(std::string_view password, const std::function<void(const NewKit &)> &beforeCommit = {});
    // The kit the owner has not yet confirmed saving, kept sealed in the vault until then.
    std::optional<NewKit> unseenKit();
    void kitSeen();
    // Changes made on this device that no sync has taken yet.
    uint64_t pendingChanges();

    // Sync with the account's server (VaultSync.cpp). An item travels sealed under the vault's
    // sync key and bound to its vault, id, version and deletion, so the server can neither read
    // it nor pass off one item, version or deletion as another unnoticed.
    struct SyncItem {
        std::string id;
        int64_t version = 0;  // the server's; for an outgoing item the one it was changed on
        int64_t revision = 0; // outgoing: this device's revision that was sealed
        bool deleted = false;
        std::vector<uint8_t> sealed;
        std::optional<std::string> device; // incoming: the name the server gives the device
    };
    struct SyncTaken {
        uint64_t applied = 0;
        uint64_t conflicts = 0;
        uint64_t altered = 0;
    };
    // Where the last pull of the vault ended.
    int64_t syncSince(const std::string &vaultId);
    // Whether the vault holds an item that is not deleted.
    bool holdsItems(const std::string &vaultId);
    void setSyncSince(const std::string &vaultId, int64_t revision);
    // The changes made here that the server has not taken, except those in conflict.
    std::vector<SyncItem> syncPending(const std::string &vaultId);
    // Takes items from the server in one transaction: applied where this device has no change
    // of its own, kept beside it as a conflict where it has, counted as altered where the seal
    // does not open.
    SyncTaken syncTake(const std::string &vaultId, const std::vector<SyncItem> &items);
    void syncAccepted(const std::string &id, int64_t sentRevision, int64_t version);
    std::vector<ConflictItem> conflictsList();
    std::vector<ConflictPairItem> conflictPairs();
    void conflictResolve(const std::string &entityId, const std::string &choice);

    // Merging another vault file into this one (VaultMerge.cpp).
    // An entity with its content and device-only copy in clear (VaultJson.h).
    struct PlainEntity;
    struct MergeCount {
        uint64_t merged = 0;
        uint64_t skipped = 0;
    };
    // The live entities of the personal vault with their secrets, to be merged elsewhere.
    std::vector<PlainEntity> personalEntities();
    // Adds the entities to the personal vault under their own ids, in one transaction; an
    // entity whose id this vault already holds (alive or deleted) is the same item and is
    // skipped.
    MergeCount mergeIntoPersonal(const std::vector<PlainEntity> &entities);

private:
    struct LoadedEntity; // VaultJson.h

    Vault(std::filesystem::path path, std::unique_ptr<storage::SqliteDatabase> db, crypto::SecureBytes masterKey,
          std::string secretKey, const crypto::SecureBytes &localKey, SecretStore &secrets);
    static std::unique_ptr<storage::SqliteDatabase> openFile(const std::filesystem::path &path);

    std::optional<EntityRow> findRowLocked(const std::string &id, std::vector<uint8_t> *sealed);
    std::string openRowLocked(const EntityRow &row, std::span<const uint8_t> sealed);
    std::optional<Json> liveContentLocked(const std::string &id, EntityRow *rowOut = nullptr);
    std::vector<LoadedEntity> loadTypeLocked(const std::string &recordType);
    std::optional<Json> deviceOnlyLocked(const std::string &id);
    void writeDeviceOnlyLocked(const std::string &id, const Json &copy);
    // A plain mark of this device under a key that names no item (see deviceOnlySet).
    std::optional<std::string> deviceMarkLocked(const std::string &key);
    void writeDeviceMarkLocked(const std::string &key, const std::optional<std::string> &value);
    void insertLocked(const EntityRow &row, std::string_view content);
    void updateLocked(const EntityRow &row, std::string_view content);
    void tombstoneLocked(EntityRow row, const Json &content);
    // Writes new content as the next revision by this device.
    void rewriteLocked(EntityRow row, const Json &content);
    // The secret behind a reference. With `vaultId`, a field reference resolves only to an
    // entity of that vault (what memory holds for deleted entities still serves).
    std::optional<crypto::SecureBytes> resolveLocked(const std::string &reference,
                                                     const std::string *vaultId = nullptr);
    bool useResolvedLocked(const std::string &reference, const std::string *vaultId,
                           const std::function<void(std::string_view)> &use);
    // A refusal text when entities of the vault may only be read; throws for an unknown vault.
    std::optional<std::string> writeRefusalLocked(const std::string &vaultId);
    // Parses, checks and resolves the references at the record type's secret fields against
    // the vault written to; gives the text to seal or throws the refusal.
    std::string preparedContentLocked(const std::string &vaultId, std::string_view recordType,
                                      std::string_view content);
    EntityRow newRow(const std::string &vaultId, const std::string &recordType) const;
    void notifyChanged();
    void replaceKitLocked(std::string_view password, NewKit &kit,
                          const std::function<void(const NewKit &)> &beforeCommit = {});
    // After a recovery: a new master key, every entity and device-only copy sealed anew under
    // it, the ways in rewritten, all in one transaction (VaultKit.cpp has the why).
    void rekeyLocked(std::string_view typedCode, std::string_view typedSecretKey, std::string_view password,
                     NewKit &kit);
    struct Keys {
        crypto::SecureBytes master;
        crypto::SecureBytes secretKey;
        EntitySealer sealer;
        crypto::SecureBytes deviceOnly;
    };
    Keys keysFor(crypto::SecureBytes master, std::string_view secretKey) const;
    void swapKeys(Keys &keys);
    void setUnseenKitLocked(const NewKit &kit);
    // VaultAccountKeys.cpp
    void requireOpensEntriesLocked();
    // Takes the vault's lock; refuses once the vault was retired.
    std::unique_lock<std::mutex> lockLive();
    static std::unique_ptr<Vault> createAccountCopy(const std::filesystem::path &path,
                                                    const crypto::SecureBytes &localKey, std::string_view email,
                                                    std::optional<std::string_view> password,
                                                    std::string_view secretKey, crypto::SecureBytes masterKey,
                                                    const std::string &personalVaultId, SecretStore &secrets,
                                                    Options options);
    void sealRememberedKeyLocked();
    // The quick-unlock copy of the master key and the Secret Key beside it; inside a transaction.
    void rememberLocked();
    // VaultSync.cpp
    void ensureSyncTablesLocked();
    EntitySealer syncSealerLocked(const std::string &vaultId) const;
    bool takeOneLocked(const std::string &vaultId, const SyncItem &item, SyncTaken &taken);
    void applyRemoteLocked(const EntityRow *local, const std::string &id, const std::string &vaultId,
                           const Json &envelope, bool deleted, int64_t version);
    bool _syncTablesReady = false;
    // Listings read on connections of their own, each in a snapshot it starts under the lock (so
    // with rows sealed under the key it copied there), side by side once the lock is let go.
    class ReadSnapshot;
    std::mutex _readersMutex;
    std::condition_variable _readersIdle;
    std::vector<std::unique_ptr<storage::SqliteDatabase>> _idleReaders; // guarded by _readersMutex
    size_t _reading = 0;                                                // snapshots open; likewise
    size_t _lent = 0;            // connections out of the pool, open or opening; likewise
    bool _readersClosed = false; // likewise
    // Under the lock (so that no snapshot starts meanwhile), after a commit: waits for the
    // snapshots open to end, then copies the log into the file and empties it, so that nothing
    // replaced lingers there. The change stands whether or not this can run (a full disk, another
    // process reading): then it is owed, and tried again as later calls take the lock.
    void checkpointLocked();
    // The checkpoint itself, once no snapshot is open; leaves it owed when it cannot run.
    enum class Retry { No, Yes };
    void emptyLogLocked(Retry retry);
    bool _checkpointOwed = false; // guarded by _mutex

    // VaultSchema::ensureSettledKeys has run on this file (older files lack the table).
    bool _settledKeysReady = false;
    void ensureSettledKeysLocked();
    // The same for VaultSchema::ensureDeviceMarks.
    bool _deviceMarksReady = false;
    void ensureDeviceMarksLocked();
    struct SettledKey {
        std::string_view id;
        const std::array<uint8_t, 40> &box;
    };
    // Writes the keys' marks in one transaction and drops the marks of keys no longer alive.
    void settleKeysLocked(const std::vector<SettledKey> &keys);

    std::filesystem::path _path;
    std::unique_ptr<storage::SqliteDatabase> _db;
    std::mutex _mutex;
    bool _retired = false; // guarded by _mutex
    crypto::SecureBytes _masterKey;
    crypto::SecureBytes _localKey;
    crypto::SecureBytes _deviceOnlyKey;
    crypto::SecureBytes _secretKey;
    EntitySealer _sealer;
    SecretStore &_secrets;
    std::string _vaultUuid;
    std::string _personalVaultId;
    struct HeldKey {
        crypto::SecureBytes key;
        int64_t version = 0;
    };
    std::map<std::string, HeldKey> _vaultKeys; // guarded by _mutex
    std::string _deviceId;
    crypto::SecureBytes _passwordKey; // the stretched password of a password unlock
    std::mutex _listenerMutex;
    ChangeListener _listener;
};

} // namespace zelvik::vault
