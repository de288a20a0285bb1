#include "zelvik/vault/AsideVaults.h"

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/storage/PrivatePaths.h"
#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/StorageError.h"
#include "zelvik/vault/CrashPoints.h"
#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultFileInfo.h"
#include "zelvik/vault/VaultJson.h"
#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultSchema.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zelvik::vault {

namespace {

namespace fs = std::filesystem;

constexpr const char *kVaultFile = "vault.db";
constexpr const char *kKeyFile = "secret-key.sealed";
constexpr size_t kIdBytes = 8;
constexpr const char kAsideKeyContext[9] = "qvAsideK";

std::string keyContext(const std::string &id) { return "zelvik-aside-secret-key-1|" + id; }
std::string accountContext(const std::string &id) { return "zelvik-aside-account-1|" + id; }
constexpr const char *kAccountFile = "account.sealed";

std::function<std::optional<std::string>()> &accountOfCurrent()
{
    static std::function<std::optional<std::string>()> hook;
    return hook;
}

std::function<void(const std::string &)> &onVaultGone()
{
    static std::function<void(const std::string &)> hook;
    return hook;
}

// The personal vault id of a vault file, read without unlocking it; none when it does not open.
std::optional<std::string> personalVaultOf(const fs::path &file)
{
    try {
        storage::SqliteDatabase db(file, storage::SqliteDatabase::Mode::OpenExisting);
        return VaultSchema::metaText(db, "personal_vault");
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void tellGone(const std::optional<std::string> &personalVaultId)
{
    if (!personalVaultId || !onVaultGone()) return;
    try {
        onVaultGone()(*personalVaultId);
    } catch (const std::exception &) {
        // The vault is gone all the same; a link left behind only names a vault that is not here.
    }
}

bool validId(const std::string &id)
{
    return id.size() == 2 * kIdBytes &&
        std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

AsideVaults::AsideVaults(VaultModule &vaults, LocalKeyStore &keys) : _vaults(vaults), _keys(keys) { }

void AsideVaults::setAccountOfCurrent(std::function<std::optional<std::string>()> accountOf)
{
    accountOfCurrent() = std::move(accountOf);
}

void AsideVaults::setOnVaultGone(std::function<void(const std::string &personalVaultId)> gone)
{
    onVaultGone() = std::move(gone);
}

void AsideVaults::keepAccount(const fs::path &place, const crypto::SecureBytes &localKey, const std::string &id)
{
    std::optional<std::string> account;
    try {
        if (accountOfCurrent()) account = accountOfCurrent()();
    } catch (const std::exception &) {
        // A link that cannot be read names no account; the vault is set aside all the same.
    }
    if (!account) return;
    const auto sealed = crypto::Sodium::seal(crypto::Sodium::asBytes(*account),
                                             crypto::Sodium::asBytes(accountContext(id)),
                                             crypto::Sodium::subkey(localKey, 5, kAsideKeyContext));
    storage::PrivatePaths::writeFileAtomically(place / kAccountFile, sealed);
}

std::optional<std::string> AsideVaults::keptAccount(const fs::path &place, const crypto::SecureBytes &localKey,
                                                    const std::string &id)
{
    std::ifstream in(place / kAccountFile, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<uint8_t> sealed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string account;
    if (!crypto::Sodium::open(sealed, crypto::Sodium::asBytes(accountContext(id)),
                              crypto::Sodium::subkey(localKey, 5, kAsideKeyContext), account))
        return std::nullopt;
    return account;
}

fs::path AsideVaults::root(const fs::path &path) { return fs::path(path.string() + ".aside"); }

fs::path AsideVaults::placeOf(const fs::path &path, const std::string &id)
{
    if (!validId(id)) throw VaultError("\"" + id + "\" is not the id of a vault set aside on this device");
    const fs::path place = root(path) / id;
    if (!fs::is_regular_file(place / kVaultFile))
        throw VaultError("there is no vault " + id + " set aside on this device");
    return place;
}

fs::path AsideVaults::newPlace(const fs::path &path, std::string &id)
{
    storage::PrivatePaths::ensureFolder(root(path));
    for (;;) {
        id = crypto::Sodium::hex(crypto::Sodium::randomBytes(kIdBytes));
        const fs::path place = root(path) / id;
        std::error_code ec;
        if (fs::create_directory(place, ec)) {
            fs::permissions(place, fs::perms::owner_all, fs::perm_options::replace, ec);
            return place;
        }
        if (ec) throw VaultError("the place for a vault set aside could not be made: " + ec.message());
    }
}

void AsideVaults::moveVaultFile(const fs::path &from, const fs::path &to, bool mayBeDamaged)
{
    // Committed changes may still sit in the write-ahead log (another connection may hold the
    // file open): they are copied into the file first, so that the file moved alone is whole
    // whenever the process dies. A damaged file that SQLite cannot open is moved as it is.
    try {
        storage::SqliteDatabase::emptyJournal(from);
    } catch (const storage::StorageError &) {
        if (!mayBeDamaged) throw;
    }
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) throw VaultError("the vault file could not be moved: " + ec.message());
    CrashPoints::reach("aside-file-moved");
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const fs::path companion(from.string() + suffix);
        if (fs::exists(companion, ec)) fs::rename(companion, fs::path(to.string() + suffix), ec);
    }
}

void AsideVaults::removeVaultFile(const fs::path &place, bool mustGo)
{
    // The companions go first and the Secret Key last, so that a removal stopped by a failure leaves
    // a copy that is still listed and still opens.
    for (const char *name : {"vault.db-wal", "vault.db-shm", "vault.db-journal", "vault.db", kAccountFile, kKeyFile}) {
        std::error_code ec;
        fs::remove(place / name, ec);
        if (ec && mustGo) throw VaultError("the vault copy could not be removed: " + ec.message());
    }
    // The app's device traces may share the place; it is removed only once empty.
    std::error_code ec;
    if (fs::is_empty(place, ec)) fs::remove(place, ec);
}

void AsideVaults::keepSecretKey(const fs::path &place, const crypto::SecureBytes &localKey, const std::string &id,
                                const std::string &secretKey)
{
    const auto sealed = crypto::Sodium::seal(crypto::Sodium::asBytes(secretKey),
                                             crypto::Sodium::asBytes(keyContext(id)),
                                             crypto::Sodium::subkey(localKey, 5, kAsideKeyContext));
    storage::PrivatePaths::writeFileAtomically(place / kKeyFile, sealed);
}

std::optional<std::string> AsideVaults::keptSecretKey(const fs::path &place, const crypto::SecureBytes &localKey,
                                                      const std::string &id)
{
    std::ifstream in(place / kKeyFile, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<uint8_t> sealed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string key;
    if (!crypto::Sodium::open(sealed, crypto::Sodium::asBytes(keyContext(id)),
                              crypto::Sodium::subkey(localKey, 5, kAsideKeyContext), key))
        return std::nullopt;
    return key;
}

std::string AsideVaults::setAside(const fs::path &path, std::span<const uint8_t> localKey,
                                  const std::optional<std::string> &secretKey)
{
    const crypto::SecureBytes key = _keys.resolve(localKey);
    if (!fs::is_regular_file(path)) throw VaultError("there is no vault at " + path.string() + " to set aside");
    std::optional<std::string> kept = secretKey;
    if (kept) kept = KitCodes::normalizeSecretKey(*kept);
    if (const auto open = _vaults.openVaultOrNull(); open && open->path() == path && !kept) kept = open->secretKey();
    _vaults.closeVaultAt(path);
    std::string id;
    const fs::path place = newPlace(path, id);
    try {
        if (kept) keepSecretKey(place, key, id, *kept);
        keepAccount(place, key, id);
        moveVaultFile(path, place / kVaultFile, false);
    } catch (...) {
        removeVaultFile(place, false);
        throw;
    }
    return id;
}

std::string AsideVaults::setAsideDamaged(const fs::path &path, std::span<const uint8_t> localKey)
{
    _keys.resolve(localKey);
    if (!fs::is_regular_file(path)) throw VaultError("there is no vault at " + path.string() + " to set aside");
    _vaults.closeVaultAt(path);
    std::string id;
    const fs::path place = newPlace(path, id);
    keepAccount(place, _keys.resolve(localKey), id);
    moveVaultFile(path, place / kVaultFile, true);
    return id;
}

std::vector<AsideVaults::Info> AsideVaults::list(const fs::path &path, std::span<const uint8_t> localKey)
{
    const crypto::SecureBytes key = _keys.resolve(localKey);
    std::vector<Info> out;
    std::error_code ec;
    if (!fs::is_directory(root(path), ec)) return out;
    for (const auto &entry : fs::directory_iterator(root(path), ec)) {
        const std::string id = entry.path().filename().string();
        if (!validId(id) || !fs::is_regular_file(entry.path() / kVaultFile, ec)) continue;
        Info info;
        info.id = id;
        try {
            const VaultFileInfo file = VaultFileInfo::read(entry.path() / kVaultFile);
            info.account = file.account ? file.account : keptAccount(entry.path(), key, id);
            info.lastUsed = file.lastUsed;
            info.created = file.created;
            info.entities = file.entities;
            info.servers = file.servers;
            // Without the Secret Key that opened it, no password opens it here.
            info.unreadable = !keptSecretKey(entry.path(), key, id);
        } catch (const VaultError &) {
            info.unreadable = true;
        } catch (const storage::StorageError &) {
            info.unreadable = true;
        }
        out.push_back(std::move(info));
    }
    std::sort(out.begin(), out.end(), [](const Info &a, const Info &b) { return a.lastUsed > b.lastUsed; });
    return out;
}

std::optional<std::string> AsideVaults::putBack(const fs::path &path, std::span<const uint8_t> localKey,
                                                const std::string &id)
{
    const fs::path place = placeOf(path, id);
    const crypto::SecureBytes key = _keys.resolve(localKey);
    const auto secretKey = keptSecretKey(place, key, id);
    if (fs::exists(path)) setAside(path, localKey, std::nullopt);
    moveVaultFile(place / kVaultFile, path, true);
    // The vault is back where it belongs; leftovers of its place do not undo that.
    removeVaultFile(place, false);
    return secretKey;
}

void AsideVaults::remove(const fs::path &path, const std::string &id)
{
    const fs::path place = placeOf(path, id);
    const auto personal = personalVaultOf(place / kVaultFile);
    removeVaultFile(place);
    tellGone(personal);
}

std::optional<std::string> AsideVaults::secretKeyOf(const fs::path &path, std::span<const uint8_t> localKey,
                                                    const std::string &email)
{
    const crypto::SecureBytes key = _keys.resolve(localKey);
    for (const Info &info : list(path, localKey)) {
        if (info.account && *info.account == email) return keptSecretKey(root(path) / info.id, key, info.id);
    }
    return std::nullopt;
}

Vault::MergeCount AsideVaults::merge(const fs::path &path, std::span<const uint8_t> localKey, const std::string &id,
                                     const std::optional<std::string> &password)
{
    const fs::path place = placeOf(path, id);
    const crypto::SecureBytes key = _keys.resolve(localKey);
    const auto target = _vaults.openVault();
    if (target->path() == place / kVaultFile) throw VaultError("a vault cannot be merged into itself");
    Vault::MergeCount count;
    std::string personal;
    {
        std::unique_ptr<Vault> aside = password
            ? Vault::unlock(place / kVaultFile, key, *password, keptSecretKey(place, key, id), _vaults.secrets())
            : Vault::unlockRemembered(place / kVaultFile, key, _vaults.secrets());
        personal = aside->personalVaultId();
        count = target->mergeIntoPersonal(aside->personalEntities());
    }
    // The merge is done and told as such; a copy that stays is listed again.
    removeVaultFile(place, false);
    tellGone(personal);
    return count;
}

} // namespace zelvik::vault
