#include "zelvik/vault/VaultModule.h"

#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace zelvik::vault {

namespace {

// An installed vault's deleter tells who waits that its last user let it go.
struct VaultEnd {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

struct EndingDeleter {
    std::shared_ptr<VaultEnd> end;
    void operator()(Vault *vault) const
    {
        delete vault;
        {
            std::lock_guard lock(end->mutex);
            end->done = true;
        }
        end->ended.notify_all();
    }
};

} // namespace

VaultModule::VaultModule(LocalKeyStore &keys) : _keys(keys) { }

VaultModule::~VaultModule() { _watch.stopAll(); }

VaultModule &VaultModule::shared()
{
    static VaultModule module(LocalKeyStore::shared());
    return module;
}

void VaultModule::setPasswordCost(crypto::Sodium::PasswordCost cost)
{
    std::lock_guard lock(_mutex);
    _cost = cost;
}

void VaultModule::setLongestCallEnd(std::chrono::milliseconds longest)
{
    std::lock_guard lock(_mutex);
    _longestCallEnd = longest;
}

std::vector<uint8_t> VaultModule::keychainLocalKeyRef() { return _keys.reference(); }

void VaultModule::install(std::unique_ptr<Vault> vault)
{
    std::shared_ptr<Vault> opened(vault.release(), EndingDeleter{std::make_shared<VaultEnd>()});
    opened->setChangeListener([this] { _watch.emit(VaultWatchHub::kChanged); });
    std::shared_ptr<Vault> replaced;
    {
        std::lock_guard lock(_mutex);
        replaced = std::exchange(_vault, std::move(opened));
    }
    if (replaced) retire(*replaced);
}

void VaultModule::retire(Vault &vault)
{
    vault.setChangeListener({});
    vault.retire();
}

// Calls that began before a lock end soon (a listing is refused, a write finishes); one that
// does not is not waited for without end.
void VaultModule::retireAndAwaitEnd(std::shared_ptr<Vault> closing) const
{
    std::chrono::milliseconds longest;
    {
        std::lock_guard lock(_mutex);
        longest = _longestCallEnd;
    }
    retire(*closing);
    const auto *deleter = std::get_deleter<EndingDeleter>(closing);
    const std::shared_ptr<VaultEnd> end = deleter ? deleter->end : nullptr;
    closing.reset();
    if (!end) return;
    std::unique_lock lock(end->mutex);
    end->ended.wait_for(lock, longest, [&] { return end->done; });
}

std::shared_ptr<Vault> VaultModule::openVaultOrNull() const
{
    std::lock_guard lock(_mutex);
    return _vault;
}

std::shared_ptr<Vault> VaultModule::openVault() const
{
    auto vault = openVaultOrNull();
    if (!vault) throw VaultError("vault_locked", "The vault is locked.");
    return vault;
}

bool VaultModule::isOpen() const { return openVaultOrNull() != nullptr; }

NewKit VaultModule::vaultCreate(const std::string &path, std::span<const uint8_t> localKey, const std::string &email,
                                const std::string &password)
{
    crypto::Sodium::PasswordCost cost;
    {
        std::lock_guard lock(_mutex);
        cost = _cost;
    }
    NewKit kit;
    install(Vault::create(path, _keys.resolve(localKey), email, password, _secrets, kit, Vault::Options{cost}));
    return kit;
}

void VaultModule::vaultCreateForAccount(const std::string &path, std::span<const uint8_t> localKey,
                                        const std::string &email, const std::string &password,
                                        const std::string &secretKey, crypto::SecureBytes masterKey,
                                        const std::string &personalVaultId)
{
    crypto::Sodium::PasswordCost cost;
    {
        std::lock_guard lock(_mutex);
        cost = _cost;
    }
    install(Vault::createForAccount(path, _keys.resolve(localKey), email, password, secretKey, std::move(masterKey),
                                    personalVaultId, _secrets, Vault::Options{cost}));
}

void VaultModule::vaultCreateSignedInByDevice(const std::string &path, std::span<const uint8_t> localKey,
                                              const std::string &email, const std::string &secretKey,
                                              crypto::SecureBytes masterKey, const std::string &personalVaultId,
                                              std::optional<std::string> accountKeyset)
{
    install(Vault::createSignedInByDevice(path, _keys.resolve(localKey), email, secretKey, std::move(masterKey),
                                          personalVaultId, std::move(accountKeyset), _secrets));
}

void VaultModule::vaultUnlock(const std::string &path, std::span<const uint8_t> localKey, const std::string &password,
                              const std::optional<std::string> &secretKey)
{
    const crypto::SecureBytes key = _keys.resolve(localKey);
    auto vault = Vault::unlock(path, key, password, secretKey, _secrets);
    // The password was proved here: from now on the device opens the vault without it, unless the
    // app lock guards it, which that copy would step around.
    if (!appLockGuards(*vault, key)) vault->keepRemembered();
    install(std::move(vault));
}

void VaultModule::vaultUnlockRemembered(const std::string &path, std::span<const uint8_t> localKey,
                                        const std::optional<std::string> &)
{
    // The Secret Key was bound into the remembered copy when the password was confirmed.
    install(Vault::unlockRemembered(path, _keys.resolve(localKey), _secrets));
}

NewKit VaultModule::vaultRecover(const std::string &path, std::span<const uint8_t> localKey,
                                 const std::string &recoveryCode, const std::string &secretKey,
                                 const std::string &password)
{
    // The recovery reseals every row: the vault of before must be done with the file first.
    closeVaultAt(path);
    NewKit kit;
    install(Vault::recover(path, _keys.resolve(localKey), recoveryCode, secretKey, password, _secrets, kit));
    return kit;
}

void VaultModule::vaultRemember(const std::string &password)
{
    const auto vault = openVault();
    if (appLockGuards(*vault, _keys.resolve(_keys.reference())))
        throw VaultError("app_lock_on",
                         "The app lock is on: this device opens the vault only with its password or "
                         "a quick way in of the app lock.");
    vault->remember(password);
}

bool VaultModule::vaultQuickUnlockNeedsPassword()
{
    const auto vault = openVaultOrNull();
    return !vault || vault->quickUnlockNeedsPassword();
}

void VaultModule::vaultChangePassword(const std::string &currentPassword, const std::string &newPassword)
{
    openVault()->changePassword(currentPassword, newPassword);
}

void VaultModule::refuseWhenLinked(const char *what) const
{
    if (_linkedCheck && _linkedCheck())
        throw VaultError("not_available",
                         std::string(what) + " of a vault linked to an account is not available in this build");
}

void VaultModule::vaultLock()
{
    std::shared_ptr<Vault> closing;
    {
        std::lock_guard lock(_mutex);
        closing = std::move(_vault);
    }
    if (closing) retireAndAwaitEnd(std::move(closing));
    // Secrets of deleted entities only bridge a move within one write; a locked vault keeps
    // no more in memory than it must (held secrets and drafts' snapshots).
    _secrets.drop(SecretStore::Deleted);
}

void VaultModule::closeVaultAt(const std::string &path)
{
    std::shared_ptr<Vault> closing;
    {
        std::lock_guard lock(_mutex);
        if (!_vault || _vault->path() != std::filesystem::path(path)) return;
        closing = std::move(_vault);
    }
    retireAndAwaitEnd(std::move(closing));
    _secrets.drop(SecretStore::Deleted);
}

std::optional<LocalRecovery> VaultModule::vaultTakeLocalRecovery()
{
    // This store never repairs a vault from a copy, so there is never a report to hand out.
    return std::nullopt;
}

bool VaultModule::vaultHereEmptyWithoutAccount(const std::string &path, std::span<const uint8_t> localKey)
{
    _keys.resolve(localKey);
    return Vault::isEmptyWithoutAccount(path);
}

void VaultModule::vaultRemoveFromDevice(const std::string &path, std::span<const uint8_t> localKey)
{
    _keys.resolve(localKey);
    std::shared_ptr<Vault> removed;
    {
        std::lock_guard lock(_mutex);
        if (_vault && _vault->path() == std::filesystem::path(path)) removed = std::move(_vault);
    }
    if (removed) retireAndAwaitEnd(std::move(removed));
    _secrets.clear();
    Vault::removeFiles(path);
}

std::string VaultModule::secretKeyNormalize(const std::string &text) { return KitCodes::normalizeSecretKey(text); }

std::vector<StoredEntity> VaultModule::entityList(const std::string &recordType)
{
    return openVault()->entityList(recordType);
}

std::vector<CreatedEntity> VaultModule::entityCreateMany(const std::optional<std::string> &vaultId,
                                                         const std::vector<NewEntity> &entities)
{
    return openVault()->entityCreateMany(vaultId, entities);
}

std::vector<std::optional<std::string>> VaultModule::entityUpdateMany(const std::vector<EntityChange> &changes)
{
    return openVault()->entityUpdateMany(changes);
}

void VaultModule::entityDelete(const std::string &id) { openVault()->entityDelete(id); }

std::vector<uint8_t> VaultModule::entitiesTaken(const std::vector<std::string> &ids)
{
    return openVault()->entitiesTaken(ids);
}

std::string VaultModule::entityMove(const std::string &id, const std::string &toVaultId)
{
    return openVault()->entityMove(id, toVaultId);
}

std::optional<std::string> VaultModule::deviceOnlyGet(const std::string &id) { return openVault()->deviceOnlyGet(id); }

void VaultModule::deviceOnlySet(const std::string &id, const std::optional<std::string> &value)
{
    openVault()->deviceOnlySet(id, value);
}

std::vector<VaultItem> VaultModule::vaultList() { return openVault()->vaults(); }

void VaultModule::vaultRegister(const VaultItem &vault) { openVault()->registerVault(vault); }

std::vector<ConflictItem> VaultModule::conflictsList() { return openVault()->conflictsList(); }

std::vector<ConflictPairItem> VaultModule::conflictPairs() { return openVault()->conflictPairs(); }

void VaultModule::conflictResolve(const std::string &conflictId, const std::string &choice)
{
    openVault()->conflictResolve(conflictId, choice);
}

std::vector<DuplicateItem> VaultModule::duplicatesList() { return openVault()->duplicatesList(); }

void VaultModule::duplicatesMerge(const std::string &firstId, const std::string &secondId)
{
    openVault()->duplicatesMerge(firstId, secondId);
}

void VaultModule::duplicatesDismiss(const std::string &firstId, const std::string &secondId)
{
    openVault()->duplicatesDismiss(firstId, secondId);
}

uint64_t VaultModule::vaultWatch(VaultWatchHub::EventFn onEvent, VaultWatchHub::EndFn onEnd)
{
    return _watch.watch(std::move(onEvent), std::move(onEnd));
}

void VaultModule::vaultWatchStop() { _watch.stopAll(); }

void VaultModule::refuseWithoutAccount(const std::string &what) { throw VaultError::notSignedIn(what); }

} // namespace zelvik::vault
