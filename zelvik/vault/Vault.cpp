#include "zelvik/vault/Vault.h"

#include "zelvik/Refusal.h"

#include "core_api/wire/WipedDump.h"

#include "zelvik/crypto/CryptoError.h"
#include "zelvik/storage/PrivatePaths.h"
#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/storage/StorageError.h"
#include "zelvik/vault/ChunkRunner.h"
#include "zelvik/vault/CrashPoints.h"
#include "zelvik/vault/DuplicateFinder.h"
#include "zelvik/vault/SecretFields.h"
#include "zelvik/vault/SecretReference.h"
#include "zelvik/vault/SecretSplicer.h"
#include "zelvik/vault/SecretStore.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultJson.h"
#include "zelvik/vault/VaultKeyset.h"
#include "zelvik/vault/VaultSchema.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <span>

namespace zelvik::vault {

namespace {

constexpr std::string_view kSelectRow =
    "SELECT id, vault_id, record_type, revision, device_id, changed_at, deleted, sealed "
    "FROM entities ";
constexpr const char kEntityContext[9] = "qvEntity";
constexpr const char kDeviceOnlyContext[9] = "qvDevOnl";

int64_t nowMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string newUuid()
{
    auto b = crypto::Sodium::randomBytes(16);
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40); // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80); // RFC 4122 variant
    const std::string hex = crypto::Sodium::hex(b);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
        hex.substr(20);
}

// Record types are short snake_case names ("host", "ssh_key", ...).
bool validRecordType(std::string_view type)
{
    if (type.empty() || type.size() > 64) return false;
    for (const char c : type) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

bool validId(std::string_view id)
{
    if (id.empty() || id.size() > 128) return false;
    for (const char c : id) {
        if (static_cast<unsigned char>(c) < 0x20 || c == ':' || c == 0x7f) return false;
    }
    return true;
}

EntityRow rowFrom(const storage::SqliteStatement &st)
{
    EntityRow row;
    row.id = st.columnText(0);
    row.vaultId = st.columnText(1);
    row.recordType = st.columnText(2);
    row.revision = st.columnInt(3);
    row.deviceId = st.columnText(4);
    row.changedAt = st.columnInt(5);
    row.deleted = st.columnInt(6) != 0;
    return row;
}

std::string deviceOnlyContext(std::string_view id) { return "zelvik-device-only-1|" + std::string(id); }
std::string deviceMarkContext(std::string_view key) { return "zelvik-device-mark-1|" + std::string(key); }
constexpr size_t kMaxDeviceMarkKey = 256;
constexpr size_t kMaxDeviceMark = 4096;

// Decrypted content on its way to being sealed or parsed: wiped when it goes out of scope.
struct WipedText {
    std::string text;
    ~WipedText() { crypto::wipe(text); }
};

} // namespace

Vault::Vault(std::filesystem::path path, std::unique_ptr<storage::SqliteDatabase> db, crypto::SecureBytes masterKey,
             std::string secretKey, const crypto::SecureBytes &localKey, SecretStore &secrets)
    : _path(std::move(path)), _db(std::move(db)), _masterKey(std::move(masterKey)), _localKey(localKey.clone()),
      _secretKey(crypto::SecureBytes::fromText(secretKey)),
      _sealer(crypto::Sodium::subkey(_masterKey, 1, kEntityContext)), _secrets(secrets)
{
    // Device-only copies need both the vault's key and this device's local key.
    _deviceOnlyKey = crypto::Sodium::keyedHash(_localKey,
                                               crypto::Sodium::subkey(_masterKey, 2, kDeviceOnlyContext).bytes());
    _vaultUuid = VaultSchema::requiredMetaText(*_db, "vault_uuid");
    _personalVaultId = VaultSchema::requiredMetaText(*_db, "personal_vault");
    _deviceId = VaultSchema::requiredMetaText(*_db, "device_id");
    VaultSchema::setMetaText(*_db, "last_used_ms", std::to_string(nowMillis()));
}

Vault::~Vault()
{
    // The kept read connections close before the vault's own, which is the last to let go of the
    // file and so empties its log.
    std::lock_guard lock(_readersMutex);
    _idleReaders.clear();
}

Vault::Keys Vault::keysFor(crypto::SecureBytes master, std::string_view secretKey) const
{
    EntitySealer sealer(crypto::Sodium::subkey(master, 1, kEntityContext));
    crypto::SecureBytes deviceOnly = crypto::Sodium::keyedHash(
        _localKey, crypto::Sodium::subkey(master, 2, kDeviceOnlyContext).bytes());
    return Keys{std::move(master), crypto::SecureBytes::fromText(secretKey), std::move(sealer), std::move(deviceOnly)};
}

void Vault::swapKeys(Keys &keys)
{
    std::swap(_masterKey, keys.master);
    std::swap(_secretKey, keys.secretKey);
    std::swap(_sealer, keys.sealer);
    std::swap(_deviceOnlyKey, keys.deviceOnly);
}

void Vault::rekeyLocked(std::string_view typedCode, std::string_view typedSecretKey, std::string_view password,
                        NewKit &kit)
{
    NewKit fresh;
    {
        storage::SqliteDatabase::Transaction transaction(*_db);
        // The new key's ways in first: the Secret Key of the new kit is part of the keys.
        crypto::SecureBytes master = crypto::SecureBytes::random(crypto::Sodium::kKeySize);
        VaultKeyset::replaceMasterKey(*_db, _vaultUuid, master, password, typedCode, typedSecretKey, _localKey, fresh);
        Keys keys = keysFor(std::move(master), fresh.secretKey);
        {
            storage::SqliteStatement select(_db->handle(), std::string(kSelectRow));
            storage::SqliteStatement update(_db->handle(), "UPDATE entities SET sealed = ?2 WHERE id = ?1");
            // A row that does not open (damaged or altered) is unreadable either way; it stays as
            // it is rather than keeping the owner locked out.
            while (select.step()) {
                const EntityRow row = rowFrom(select);
                WipedText content;
                if (!_sealer.open(row, select.columnBlob(7), content.text)) continue;
                update.reset();
                update.bind(1, row.id).bind(2, keys.sealer.seal(row, content.text)).run();
            }
        }
        {
            storage::SqliteStatement select(_db->handle(), "SELECT entity_id, sealed FROM device_only");
            storage::SqliteStatement update(_db->handle(), "UPDATE device_only SET sealed = ?2 WHERE entity_id = ?1");
            while (select.step()) {
                const std::string id = select.columnText(0);
                crypto::SecureBytes copy;
                if (!crypto::Sodium::open(select.columnBlob(1), crypto::Sodium::asBytes(deviceOnlyContext(id)),
                                          _deviceOnlyKey, copy))
                    continue;
                update.reset();
                update.bind(1, id)
                    .bind(2,
                          crypto::Sodium::seal(copy.bytes(), crypto::Sodium::asBytes(deviceOnlyContext(id)),
                                               keys.deviceOnly))
                    .run();
            }
        }
        ensureDeviceMarksLocked();
        {
            storage::SqliteStatement select(_db->handle(), "SELECT key, sealed FROM device_marks");
            storage::SqliteStatement update(_db->handle(), "UPDATE device_marks SET sealed = ?2 WHERE key = ?1");
            while (select.step()) {
                const std::string key = select.columnText(0);
                crypto::SecureBytes mark;
                if (!crypto::Sodium::open(select.columnBlob(1), crypto::Sodium::asBytes(deviceMarkContext(key)),
                                          _deviceOnlyKey, mark))
                    continue;
                update.reset();
                update.bind(1, key)
                    .bind(2,
                          crypto::Sodium::seal(mark.bytes(), crypto::Sodium::asBytes(deviceMarkContext(key)),
                                               keys.deviceOnly))
                    .run();
            }
        }
        swapKeys(keys);
        try {
            if (VaultKeyset::isRemembered(*_db)) sealRememberedKeyLocked();
            setUnseenKitLocked(fresh);
            transaction.commit();
        } catch (...) {
            swapKeys(keys);
            throw;
        }
    }
    CrashPoints::reach("vault-rekeyed");
    // Nothing sealed under the key of before stays in the log; `secure_delete` wipes what the
    // re-sealing freed in the file.
    checkpointLocked();
    kit = std::move(fresh);
}

std::unique_ptr<storage::SqliteDatabase> Vault::openFile(const std::filesystem::path &path)
{
    std::unique_ptr<storage::SqliteDatabase> db;
    try {
        db = std::make_unique<storage::SqliteDatabase>(path, storage::SqliteDatabase::Mode::OpenExisting);
    } catch (const storage::LinkedFileError &) {
        // Not damage: a link in the place of one of the vault's files, named in the message.
        throw;
    } catch (const storage::StorageError &e) {
        // A file that is there and does not open as a database is damaged, which the lock screen
        // tells apart from a vault that only does not open without its password; a missing one
        // is not.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) throw;
        throw VaultError(VaultSchema::kDamaged, e.what());
    }
    VaultSchema::check(*db);
    return db;
}

std::unique_ptr<Vault> Vault::create(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                     std::string_view email, std::string_view password, SecretStore &secrets,
                                     NewKit &kit, Options options)
{
    if (password.empty()) throw VaultError("a vault needs a password");
    if (localKey.size() != crypto::Sodium::kKeySize) throw VaultError("the local key has the wrong size");
    auto db = std::make_unique<storage::SqliteDatabase>(path, storage::SqliteDatabase::Mode::CreateNew);
    try {
        VaultKeyset::Opened opened;
        {
            storage::SqliteDatabase::Transaction transaction(*db);
            VaultSchema::create(*db);
            const std::string vaultUuid = newUuid();
            const std::string personal = newUuid();
            VaultSchema::setMetaText(*db, "vault_uuid", vaultUuid);
            VaultSchema::setMetaText(*db, "personal_vault", personal);
            VaultSchema::setMetaText(*db, "device_id", crypto::Sodium::hex(crypto::Sodium::randomBytes(8)));
            VaultSchema::setMetaText(*db, "created_ms", std::to_string(nowMillis()));
            VaultSchema::setMetaText(*db, "email", email);
            storage::SqliteStatement st(db->handle(),
                                        "INSERT INTO vaults(id, kind, name, role, member_count) "
                                        "VALUES(?1, 'personal', '', 'Owner', 1)");
            st.bind(1, personal).run();
            opened = VaultKeyset::create(*db, vaultUuid, password, options.passwordCost, kit);
            transaction.commit();
        }
        std::unique_ptr<Vault> vault(
            new Vault(path, std::move(db), std::move(opened.masterKey), opened.secretKey, localKey, secrets));
        {
            // The device that made the vault knows its password: it opens the vault without it.
            std::lock_guard lock(vault->_mutex);
            storage::SqliteDatabase::Transaction transaction(*vault->_db);
            vault->setUnseenKitLocked(kit);
            vault->rememberLocked();
            transaction.commit();
        }
        return vault;
    } catch (...) {
        db.reset();
        removeFiles(path);
        throw;
    }
}

std::unique_ptr<Vault> Vault::createForAccount(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                               std::string_view email, std::string_view password,
                                               std::string_view secretKey, crypto::SecureBytes masterKey,
                                               const std::string &personalVaultId, SecretStore &secrets,
                                               Options options)
{
    if (password.empty()) throw VaultError("a vault needs a password");
    return createAccountCopy(path, localKey, email, password, secretKey, std::move(masterKey), personalVaultId, secrets,
                             options);
}

std::unique_ptr<Vault> Vault::createSignedInByDevice(const std::filesystem::path &path,
                                                     const crypto::SecureBytes &localKey, std::string_view email,
                                                     std::string_view secretKey, crypto::SecureBytes masterKey,
                                                     const std::string &personalVaultId,
                                                     std::optional<std::string> accountKeyset, SecretStore &secrets)
{
    Options options;
    options.accountKeyset = std::move(accountKeyset);
    return createAccountCopy(path, localKey, email, std::nullopt, secretKey, std::move(masterKey), personalVaultId,
                             secrets, std::move(options));
}

std::unique_ptr<Vault> Vault::createAccountCopy(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                                std::string_view email, std::optional<std::string_view> password,
                                                std::string_view secretKey, crypto::SecureBytes masterKey,
                                                const std::string &personalVaultId, SecretStore &secrets,
                                                Options options)
{
    if (localKey.size() != crypto::Sodium::kKeySize) throw VaultError("the local key has the wrong size");
    if (masterKey.size() != crypto::Sodium::kKeySize) throw VaultError("the account's vault key has the wrong size");
    auto db = std::make_unique<storage::SqliteDatabase>(path, storage::SqliteDatabase::Mode::CreateNew);
    try {
        {
            storage::SqliteDatabase::Transaction transaction(*db);
            VaultSchema::create(*db);
            const std::string vaultUuid = newUuid();
            VaultSchema::setMetaText(*db, "vault_uuid", vaultUuid);
            VaultSchema::setMetaText(*db, "personal_vault", personalVaultId);
            VaultSchema::setMetaText(*db, "device_id", crypto::Sodium::hex(crypto::Sodium::randomBytes(8)));
            VaultSchema::setMetaText(*db, "created_ms", std::to_string(nowMillis()));
            VaultSchema::setMetaText(*db, "email", email);
            storage::SqliteStatement st(db->handle(),
                                        "INSERT INTO vaults(id, kind, name, role, member_count) "
                                        "VALUES(?1, 'personal', '', 'Owner', 1)");
            st.bind(1, personalVaultId).run();
            if (password)
                VaultKeyset::writeForAccount(*db, vaultUuid, masterKey, *password, secretKey, options.passwordCost);
            else VaultKeyset::writeWithoutPassword(*db, secretKey, options.accountKeyset);
            transaction.commit();
        }
        std::unique_ptr<Vault> vault(
            new Vault(path, std::move(db), std::move(masterKey), std::string(secretKey), localKey, secrets));
        {
            // The password of the sign-in was proved on this device, or another device of the
            // account vouched for this one: either way it opens without the password from now on.
            std::lock_guard lock(vault->_mutex);
            storage::SqliteDatabase::Transaction transaction(*vault->_db);
            vault->rememberLocked();
            transaction.commit();
        }
        return vault;
    } catch (...) {
        db.reset();
        removeFiles(path);
        throw;
    }
}

std::unique_ptr<Vault> Vault::unlock(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                     std::string_view password, const std::optional<std::string> &secretKey,
                                     SecretStore &secrets)
{
    if (localKey.size() != crypto::Sodium::kKeySize) throw VaultError("the local key has the wrong size");
    auto db = openFile(path);
    const std::string vaultUuid = VaultSchema::requiredMetaText(*db, "vault_uuid");
    // A device signed in by another learns the password at its first password unlock.
    VaultKeyset::Opened opened = VaultKeyset::hasPasswordWay(*db)
        ? VaultKeyset::openWithPassword(*db, vaultUuid, password, secretKey)
        : VaultKeyset::addPasswordWay(*db, vaultUuid, password, secretKey, localKey);
    std::unique_ptr<Vault> vault(
        new Vault(path, std::move(db), std::move(opened.masterKey), opened.secretKey, localKey, secrets));
    vault->_passwordKey = std::move(opened.passwordKey);
    // Team vaults' keys are sealed to the account's key: the vault keeps it, sealed.
    if (!opened.accountKey.empty()) vault->setAccountPrivateKey(opened.accountKey);
    return vault;
}

std::unique_ptr<Vault> Vault::unlockRemembered(const std::filesystem::path &path, const crypto::SecureBytes &localKey,
                                               SecretStore &secrets)
{
    if (localKey.size() != crypto::Sodium::kKeySize) throw VaultError("the local key has the wrong size");
    auto db = openFile(path);
    const std::string vaultUuid = VaultSchema::requiredMetaText(*db, "vault_uuid");
    crypto::SecureBytes master = VaultKeyset::openRemembered(*db, vaultUuid, localKey);
    // The Secret Key is kept sealed beside the quick-unlock copy, so that a password change
    // made after a quick unlock still binds the right key.
    const auto sealedKey = VaultSchema::requiredMeta(*db, "device_secret_key");
    std::string secretKey;
    if (!crypto::Sodium::open(sealedKey, crypto::Sodium::asBytes("zelvik-secret-key-1|" + vaultUuid),
                              crypto::Sodium::subkey(master, 3, "qvSecKey"), secretKey))
        throw VaultError("the vault is damaged: its remembered Secret Key does not open");
    return std::unique_ptr<Vault>(new Vault(path, std::move(db), std::move(master), secretKey, localKey, secrets));
}

bool Vault::isEmptyWithoutAccount(const std::filesystem::path &path)
{
    auto db = openFile(path);
    // An account's vault keeps the account's sealed key from the end of its sign-up or sign-in on.
    if (VaultSchema::meta(*db, "account") || VaultSchema::meta(*db, "account_private_key")) return false;
    // Asked at every start: one live row answers, where counting them read the whole table.
    storage::SqliteStatement st(db->handle(), "SELECT EXISTS (SELECT 1 FROM entities WHERE deleted = 0)");
    return st.step() && st.columnInt(0) == 0;
}

bool Vault::removeFiles(const std::filesystem::path &path)
{
    std::error_code ec;
    const bool existed = std::filesystem::remove(path, ec);
    if (ec) throw VaultError("the vault file could not be removed: " + ec.message());
    for (const char *suffix : {"-wal", "-shm", "-journal"}) std::filesystem::remove(path.string() + suffix, ec);
    // The app lock's state of this vault on this device goes with it.
    std::filesystem::remove(path.parent_path() / "app-lock.sealed", ec);
    return existed;
}

namespace {

// Copies of the sealed boxes a call reads, to be opened on several threads. They go into blocks
// that never move: one growing buffer copied every box again at each doubling and touched twice
// the memory, which a fresh process pays for in page faults.
class BoxCopies final {
public:
    std::span<const uint8_t> add(std::span<const uint8_t> box)
    {
        if (_blocks.empty() || _blocks.back().size - _blocks.back().used < box.size()) {
            const size_t size = std::max(kBlockSize, box.size());
            _blocks.push_back({std::make_unique_for_overwrite<uint8_t[]>(size), size, 0});
        }
        Block &block = _blocks.back();
        uint8_t *at = block.bytes.get() + block.used;
        std::copy(box.begin(), box.end(), at);
        block.used += box.size();
        return {at, box.size()};
    }

private:
    static constexpr size_t kBlockSize = size_t(1) << 20;
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
        size_t used = 0;
    };
    std::vector<Block> _blocks;
};

// How many live entities of a type there are, read from the index alone, to make room once.
size_t liveCount(storage::SqliteDatabase &db, std::string_view recordType)
{
    storage::SqliteStatement st(db.handle(), "SELECT count(*) FROM entities WHERE record_type = ?1 AND deleted = 0");
    st.bind(1, recordType);
    return st.step() ? size_t(std::max<int64_t>(0, st.columnInt(0))) : 0;
}

} // namespace

void Vault::retire()
{
    {
        std::lock_guard lock(_mutex);
        _retired = true;
    }
    // No snapshot starts any more; those open end soon (they only read rows), and then no
    // connection of this object reads the file but the one it closes with.
    std::unique_lock lock(_readersMutex);
    _readersClosed = true;
    _readersIdle.wait(lock, [this] { return _reading == 0 && _lent == 0; });
    _idleReaders.clear();
}

void Vault::checkpointLocked()
{
    {
        std::unique_lock lock(_readersMutex);
        _readersIdle.wait(lock, [this] { return _reading == 0; });
    }
    emptyLogLocked(Retry::No);
}

void Vault::emptyLogLocked(Retry retry)
{
    try {
        _checkpointOwed = !(retry == Retry::Yes ? _db->tryCheckpoint() : _db->checkpoint());
    } catch (const storage::StorageError &) {
        // The transaction before is committed: its caller hears of its success, and what the log
        // still holds leaves it at a later call.
        _checkpointOwed = true;
    }
}

// A listing's read connection with its snapshot: started under the vault's lock, ended (and the
// connection kept for the next listing) when this goes.
class Vault::ReadSnapshot final {
public:
    // A connection of the pool, or a new one; none when the file cannot be opened again (the
    // listing then reads on the vault's own connection, under the lock).
    explicit ReadSnapshot(Vault &vault) : _vault(vault)
    {
        {
            std::lock_guard lock(vault._readersMutex);
            if (vault._readersClosed) return;
            // Counted from here until the connection is back in the pool or closed, so that
            // retiring the vault returns only once no connection of it holds the file.
            ++vault._lent;
            if (!vault._idleReaders.empty()) {
                _db = std::move(vault._idleReaders.back());
                vault._idleReaders.pop_back();
                return;
            }
        }
        try {
            _db = std::make_unique<storage::SqliteDatabase>(vault._path, storage::SqliteDatabase::Mode::OpenExisting);
            // It only reads, and reads each page once: little of the file is worth keeping.
            _db->exec("PRAGMA query_only=1");
            _db->exec("PRAGMA cache_size=-256");
        } catch (const storage::StorageError &) {
            _db.reset();
            giveBack();
        }
    }
    ~ReadSnapshot()
    {
        if (!_db) return;
        bool keep = false;
        if (_open) {
            try {
                _db->exec("COMMIT");
                keep = true;
            } catch (const storage::StorageError &) { }
        }
        {
            std::lock_guard lock(_vault._readersMutex);
            if (_open) {
                --_vault._reading;
                _vault._readersIdle.notify_all();
            }
            if (keep && !_vault._readersClosed && _vault._idleReaders.size() < kKept) {
                _vault._idleReaders.push_back(std::move(_db));
                --_vault._lent;
                _vault._readersIdle.notify_all();
                return;
            }
        }
        // The last connection to let go of a file empties its log, holding it locked meanwhile.
        _db.reset();
        giveBack();
    }
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

    storage::SqliteDatabase *db() const { return _db.get(); }

    // Under the vault's lock: the snapshot starts with the first read of the transaction, which
    // counts the live rows of the type.
    size_t start(std::string_view recordType)
    {
        begin();
        return liveCount(*_db, recordType);
    }
    // Under the vault's lock: the transaction begins, and its first read is left to the caller,
    // still under the lock.
    void begin()
    {
        _db->exec("BEGIN");
        std::lock_guard lock(_vault._readersMutex);
        ++_vault._reading;
        _open = true;
    }

private:
    void giveBack()
    {
        std::lock_guard lock(_vault._readersMutex);
        --_vault._lent;
        _vault._readersIdle.notify_all();
    }

    static constexpr size_t kKept = 4;
    Vault &_vault;
    std::unique_ptr<storage::SqliteDatabase> _db;
    bool _open = false;
};

std::unique_lock<std::mutex> Vault::lockLive()
{
    std::unique_lock lock(_mutex);
    if (_retired) throw VaultError("vault_locked", "The vault is locked.");
    if (_checkpointOwed) {
        // Only while no snapshot is open (none starts under the lock), without waiting for one
        // to end: a retry must not hold the call up, and a later call tries again.
        std::unique_lock readers(_readersMutex);
        const bool idle = _reading == 0;
        readers.unlock();
        if (idle) emptyLogLocked(Retry::Yes);
    }
    return lock;
}

void Vault::setChangeListener(ChangeListener listener)
{
    std::lock_guard lock(_listenerMutex);
    _listener = std::move(listener);
}

void Vault::notifyChanged()
{
    ChangeListener listener;
    {
        std::lock_guard lock(_listenerMutex);
        listener = _listener;
    }
    if (listener) listener();
}

// ---- reading

std::optional<EntityRow> Vault::findRowLocked(const std::string &id, std::vector<uint8_t> *sealed)
{
    storage::SqliteStatement st(_db->handle(), std::string(kSelectRow) + "WHERE id = ?1");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    EntityRow row = rowFrom(st);
    if (sealed) {
        const auto blob = st.columnBlob(7);
        sealed->assign(blob.begin(), blob.end());
    }
    return row;
}

namespace {

VaultError damagedEntry(const EntityRow &row)
{
    return VaultError("the vault entry " + row.id + " (" + row.recordType +
                      ") is damaged or was altered, so it cannot be read; nothing was changed");
}

} // namespace

std::string Vault::openRowLocked(const EntityRow &row, std::span<const uint8_t> sealed)
{
    std::string content;
    if (!_sealer.open(row, sealed, content)) throw damagedEntry(row);
    return content;
}

std::optional<Vault::Json> Vault::liveContentLocked(const std::string &id, EntityRow *rowOut)
{
    std::vector<uint8_t> sealed;
    const auto row = findRowLocked(id, &sealed);
    if (!row || row->deleted) return std::nullopt;
    if (rowOut) *rowOut = *row;
    const WipedText text{openRowLocked(*row, sealed)};
    Json content = Json::parse(text.text, nullptr, false);
    if (!content.is_object()) throw VaultError("the vault entry " + id + " does not hold a JSON object");
    return content;
}

std::vector<Vault::LoadedEntity> Vault::loadTypeLocked(const std::string &recordType)
{
    std::vector<LoadedEntity> out;
    storage::SqliteStatement st(_db->handle(),
                                std::string(kSelectRow) + "WHERE record_type = ?1 AND deleted = 0 ORDER BY rowid");
    st.bind(1, recordType);
    while (st.step()) {
        LoadedEntity entity{rowFrom(st), {}};
        const WipedText text{openRowLocked(entity.row, st.columnBlob(7))};
        entity.content = Json::parse(text.text, nullptr, false);
        if (entity.content.is_object()) out.push_back(std::move(entity));
    }
    return out;
}

std::vector<StoredEntity> Vault::entityList(const std::string &recordType)
{
    // The rows are read in snapshots started under the lock, with a copy of the key they are
    // sealed under (a new key reseals every row under the lock before it takes the old key's
    // place), on connections of the listing's own, so that listings read side by side. A long
    // listing is cut into parts by row, each read and opened (secrets put behind references) on
    // a thread and a connection of its own: snapshots started under one hold of the lock see the
    // same rows. So the listings a load asks for at once overlap, and the calls asked after them
    // do not wait for all of them.
    constexpr size_t kPerPart = 1000;
    std::vector<std::unique_ptr<ReadSnapshot>> snapshots;
    snapshots.push_back(std::make_unique<ReadSnapshot>(*this));
    if (snapshots.front()->db()) {
        // How long the listing is, before the lock: a hint for how many parts to prepare for.
        const size_t hint = liveCount(*snapshots.front()->db(), recordType);
        const size_t parts = std::min<size_t>(ChunkRunner::maxThreads(), hint / kPerPart);
        if (parts > 1) {
            // Opened side by side, each with the schema read, so that little is left for the lock.
            std::vector<std::unique_ptr<ReadSnapshot>> extras(parts - 1);
            ChunkRunner::runEach(extras.size(), [&](size_t i) {
                auto extra = std::make_unique<ReadSnapshot>(*this);
                try {
                    if (extra->db()) extra->db()->exec("SELECT 1 FROM meta LIMIT 1");
                } catch (const storage::StorageError &) {
                    return; // one part fewer
                }
                extras[i] = std::move(extra);
            });
            for (auto &extra : extras)
                if (extra && extra->db()) snapshots.push_back(std::move(extra));
        }
    }
    std::optional<EntitySealer> sealer;
    // The rowids of the listing, in order: the parts' bounds.
    std::vector<int64_t> rowids;
    std::unique_lock lock = lockLive();
    sealer.emplace(_sealer.copy());
    const auto listRowids = [&](storage::SqliteDatabase &db) {
        storage::SqliteStatement st(db.handle(),
                                    "SELECT rowid FROM entities WHERE record_type = ?1 AND deleted = 0 ORDER BY rowid");
        st.bind(1, recordType);
        while (st.step()) rowids.push_back(st.columnInt(0));
    };
    if (snapshots.front()->db()) {
        // Under the lock only what fixes the snapshots; the rowids are read in the first after.
        for (const auto &snapshot : snapshots) {
            snapshot->begin();
            snapshot->db()->exec("SELECT 1 FROM meta LIMIT 1");
        }
        lock.unlock();
        listRowids(*snapshots.front()->db());
    } else {
        // No connection of its own: one part, read on the vault's connection under the lock.
        snapshots.clear();
        listRowids(*_db);
    }
    const size_t count = rowids.size();
    const size_t parts = std::clamp<size_t>(std::min(snapshots.size(), count / kPerPart), 1, 8);
    // Spare connections go back to the pool at once.
    while (snapshots.size() > parts) snapshots.pop_back();

    std::vector<StoredEntity> out(count);
    // Bytes, not vector<bool>: threads write neighbouring entries.
    std::vector<uint8_t> opened(count, 0);
    std::vector<uint8_t> otherRows(parts, 0); // a part that met other rows than were counted
    const auto readPart = [&](size_t part) {
        const size_t begin = count * part / parts, end = count * (part + 1) / parts;
        if (begin == end) return;
        storage::SqliteDatabase &db = snapshots.empty() ? *_db : *snapshots[part]->db();
        {
            // Where the part's rows stand close together (a kind written in bulk, such as hosts
            // between their configurations), the table is walked along the range, the rows of
            // other kinds passed over by their first columns; seeking each row from the index
            // instead was a third of the part's SQLite time.
            constexpr int64_t kDenseSpan = 3;
            const bool dense = rowids[end - 1] - rowids[begin] < kDenseSpan * int64_t(end - begin);
            storage::SqliteStatement st(db.handle(),
                                        dense ? "SELECT id, vault_id, record_type, revision, device_id, changed_at, "
                                                "deleted, sealed, rowid FROM entities WHERE +record_type = ?1 AND "
                                                "+deleted = 0 AND rowid BETWEEN ?2 AND ?3 ORDER BY rowid"
                                              : "SELECT id, vault_id, record_type, revision, device_id, changed_at, "
                                                "deleted, sealed, rowid FROM entities WHERE record_type = ?1 AND "
                                                "deleted = 0 AND rowid BETWEEN ?2 AND ?3 ORDER BY rowid");
            st.bind(1, recordType).bind(2, rowids[begin]).bind(3, rowids[end - 1]);
            size_t i = begin;
            bool same = true;
            for (; st.step(); ++i) {
                if (i == end || st.columnInt(8) != rowids[i]) {
                    same = false;
                    break;
                }
                EntityRow row = rowFrom(st);
                std::string content;
                if (!sealer->open(row, st.columnBlob(7), content)) {
                    out[i].id = std::move(row.id); // reported below, in row order
                    continue;
                }
                opened[i] = 1;
                if (SecretFields::mayHoldSecrets(recordType, content)) {
                    // Spliced into the text where it is of the common forms, parsed and written
                    // again otherwise.
                    if (std::optional<std::string> spliced = SecretSplicer::referTo(content, row.id, recordType)) {
                        crypto::wipe(content);
                        content = std::move(*spliced);
                    } else {
                        Json json = Json::parse(content, nullptr, false);
                        if (json.is_object()) {
                            SecretFields::referTo(json, row.id, recordType);
                            crypto::wipe(content);
                            content = wire::wipedDump(json);
                        }
                        SecretFields::wipeTexts(json);
                    }
                }
                out[i] = {std::move(row.id), std::move(row.vaultId), std::move(content)};
            }
            if (!same || i != end) otherRows[part] = 1;
        }
        // Done with the file: the part's snapshot ends before the others are opened.
        if (!snapshots.empty()) snapshots[part].reset();
    };
    ChunkRunner::runEach(parts, readPart);
    if (lock.owns_lock()) lock.unlock();
    snapshots.clear();
    const auto fail = [&](VaultError error) -> VaultError {
        for (StoredEntity &entity : out) crypto::wipe(entity.content);
        return error;
    };
    if (std::ranges::find(otherRows, 1) != otherRows.end())
        throw fail(VaultError("the vault's " + recordType + " entries changed while they were listed; try again"));
    for (size_t i = 0; i < count; ++i) {
        if (opened[i]) continue;
        EntityRow row;
        row.id = out[i].id;
        row.recordType = recordType;
        throw fail(damagedEntry(row));
    }
    return out;
}

namespace {

constexpr size_t kBoxMarkSize = std::tuple_size_v<decltype(Vault::KeyToFill::box)>;

// A box's nonce (random for every sealing) and its tag (over the text and the row's columns).
std::optional<std::array<uint8_t, kBoxMarkSize>> boxMark(std::span<const uint8_t> box)
{
    constexpr size_t kNonce = crypto::Sodium::kNonceSize, kTag = crypto::Sodium::kTagSize;
    static_assert(kNonce + kTag == kBoxMarkSize);
    if (box.size() < kNonce + kTag) return std::nullopt; // does not open: reported when opened
    std::array<uint8_t, kBoxMarkSize> mark;
    std::copy_n(box.begin(), kNonce, mark.begin());
    std::copy_n(box.end() - kTag, kTag, mark.begin() + kNonce);
    return mark;
}

} // namespace

std::vector<Vault::KeyToFill> Vault::keysToFill(const std::function<bool(std::string_view content)> &hasPublicKey)
{
    // As in entityList: rows read in a snapshot started under the lock with a copy of their key,
    // opened after on several threads. Keys seen complete before, by this process or an earlier
    // one, are passed over by their box alone, so that the filling every load asks for opens
    // nothing once this vault has been looked through.
    struct SealedRow {
        EntityRow row;
        std::span<const uint8_t> box;
        std::array<uint8_t, kBoxMarkSize> mark{};
    };
    std::vector<SealedRow> rows;
    BoxCopies boxes;
    std::optional<EntitySealer> sealer;
    const auto read = [&](storage::SqliteDatabase &db) {
        storage::SqliteStatement st(
            db.handle(),
            "SELECT e.id, e.vault_id, e.record_type, e.revision, e.device_id, e.changed_at, e.deleted, e.sealed, "
            "s.box FROM entities e LEFT JOIN settled_keys s ON s.entity_id = e.id "
            "WHERE e.record_type = 'ssh_key' AND e.deleted = 0 ORDER BY e.rowid");
        while (st.step()) {
            const auto box = st.columnBlob(7);
            const auto mark = boxMark(box);
            if (mark && !st.isNull(8)) {
                const auto settled = st.columnBlob(8);
                if (std::ranges::equal(settled, *mark)) continue;
            }
            rows.push_back({rowFrom(st), boxes.add(box), mark.value_or(std::array<uint8_t, kBoxMarkSize>{})});
        }
    };
    {
        // As a listing reads: in a snapshot of its own, beside the listings a load asks for with it.
        ReadSnapshot snapshot(*this);
        {
            const auto lock = lockLive();
            // Made before the snapshot starts, so that the snapshot sees the table.
            ensureSettledKeysLocked();
            sealer.emplace(_sealer.copy());
            if (snapshot.db()) (void)snapshot.start("ssh_key");
            else read(*_db);
        }
        if (snapshot.db()) read(*snapshot.db());
    }
    if (rows.empty()) return {};
    enum Verdict : uint8_t { kDamaged, kComplete, kLacking };
    std::vector<uint8_t> verdicts(rows.size(), kDamaged);
    std::vector<KeyToFill> lacking(rows.size());
    // Keys are few but long (their private keys), so smaller chunks than a listing's pay.
    constexpr size_t kPerThread = 64;
    ChunkRunner::run(rows.size(), kPerThread, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            WipedText text;
            if (!sealer->open(rows[i].row, rows[i].box, text.text)) continue;
            if (hasPublicKey(text.text)) {
                verdicts[i] = kComplete;
            } else {
                verdicts[i] = kLacking;
                lacking[i] = {rows[i].row.id, crypto::SecureBytes::fromText(text.text), rows[i].mark};
            }
        }
    });
    std::vector<KeyToFill> out;
    std::vector<SettledKey> complete;
    const SealedRow *damaged = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (verdicts[i] == kDamaged) {
            if (!damaged) damaged = &rows[i];
        } else if (verdicts[i] == kComplete) {
            complete.push_back({rows[i].row.id, rows[i].mark});
        } else {
            out.push_back(std::move(lacking[i]));
        }
    }
    // A row written anew since it was read has another box: remembering this one is harmless.
    if (!complete.empty()) {
        const auto lock = lockLive();
        settleKeysLocked(complete);
    }
    if (damaged) throw damagedEntry(damaged->row);
    return out;
}

void Vault::keysSettled(const std::vector<const KeyToFill *> &keys)
{
    if (keys.empty()) return;
    std::vector<SettledKey> marks;
    marks.reserve(keys.size());
    for (const KeyToFill *key : keys) marks.push_back({key->id, key->box});
    const auto lock = lockLive();
    settleKeysLocked(marks);
}

void Vault::ensureSettledKeysLocked()
{
    if (_settledKeysReady) return;
    VaultSchema::ensureSettledKeys(*_db);
    _settledKeysReady = true;
}

void Vault::settleKeysLocked(const std::vector<SettledKey> &keys)
{
    ensureSettledKeysLocked();
    storage::SqliteDatabase::Transaction transaction(*_db);
    {
        storage::SqliteStatement st(_db->handle(),
                                    "INSERT INTO settled_keys(entity_id, box) VALUES(?1, ?2) "
                                    "ON CONFLICT(entity_id) DO UPDATE SET box = excluded.box");
        for (const SettledKey &key : keys) st.bind(1, key.id).bind(2, std::span<const uint8_t>(key.box)).run();
    }
    // The marks of keys deleted since would only pile up.
    _db->exec("DELETE FROM settled_keys WHERE entity_id NOT IN "
              "(SELECT id FROM entities WHERE record_type = 'ssh_key' AND deleted = 0)");
    transaction.commit();
}

std::optional<crypto::SecureBytes> Vault::revealField(const std::string &entityId, const std::string &path)
{
    const auto lock = lockLive();
    return resolveLocked(SecretReference::forField(entityId, path));
}

bool Vault::useField(const std::string &entityId, const std::string &path,
                     const std::function<void(std::string_view)> &use)
{
    const auto lock = lockLive();
    return useResolvedLocked(SecretReference::forField(entityId, path), nullptr, use);
}

std::optional<crypto::SecureBytes> Vault::resolveLocked(const std::string &reference, const std::string *vaultId)
{
    std::optional<crypto::SecureBytes> found;
    useResolvedLocked(reference, vaultId,
                      [&found](std::string_view value) { found = crypto::SecureBytes::fromText(value); });
    return found;
}

bool Vault::useResolvedLocked(const std::string &reference, const std::string *vaultId,
                              const std::function<void(std::string_view)> &use)
{
    if (const auto field = SecretReference::fieldOf(reference)) {
        std::optional<Json> holder;
        std::string_view path = field->path;
        EntityRow row;
        if (path.starts_with(SecretReference::kLocalPrefix)) {
            path.remove_prefix(SecretReference::kLocalPrefix.size());
            const auto found = findRowLocked(field->entityId, nullptr);
            if (found && !found->deleted) {
                row = *found;
                holder = deviceOnlyLocked(field->entityId);
            }
        } else {
            holder = liveContentLocked(field->entityId, &row);
        }
        // A reference written into another vault would carry this vault's secret there in clear.
        if (holder && vaultId && row.vaultId != *vaultId) holder.reset();
        if (holder) {
            bool used = false;
            if (auto value = SecretFields::textAt(*holder, path)) {
                if (!SecretReference::isReference(*value)) {
                    // Wiped whatever `use` does, as the entry's other texts are.
                    try {
                        use(*value);
                    } catch (...) {
                        crypto::wipe(*value);
                        SecretFields::wipeTexts(*holder);
                        throw;
                    }
                    used = true;
                }
                crypto::wipe(*value);
            }
            SecretFields::wipeTexts(*holder);
            if (used) return true;
        }
    }
    return _secrets.use(reference, use);
}

// ---- writing

EntityRow Vault::newRow(const std::string &vaultId, const std::string &recordType) const
{
    EntityRow row;
    row.id = newUuid();
    row.vaultId = vaultId;
    row.recordType = recordType;
    row.revision = 1;
    row.deviceId = _deviceId;
    row.changedAt = nowMillis();
    return row;
}

void Vault::insertLocked(const EntityRow &row, std::string_view content)
{
    storage::SqliteStatement st(_db->handle(),
                                "INSERT INTO entities(id, vault_id, record_type, revision, device_id, "
                                "changed_at, deleted, sealed) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    st.bind(1, row.id).bind(2, row.vaultId).bind(3, row.recordType).bind(4, row.revision);
    st.bind(5, row.deviceId).bind(6, row.changedAt).bind(7, int64_t(row.deleted ? 1 : 0));
    st.bind(8, _sealer.seal(row, content));
    st.run();
}

void Vault::updateLocked(const EntityRow &row, std::string_view content)
{
    storage::SqliteStatement st(_db->handle(),
                                "UPDATE entities SET vault_id = ?2, record_type = ?3, revision = ?4, "
                                "device_id = ?5, changed_at = ?6, deleted = ?7, sealed = ?8 WHERE id = ?1");
    st.bind(1, row.id).bind(2, row.vaultId).bind(3, row.recordType).bind(4, row.revision);
    st.bind(5, row.deviceId).bind(6, row.changedAt).bind(7, int64_t(row.deleted ? 1 : 0));
    st.bind(8, _sealer.seal(row, content));
    st.run();
}

void Vault::tombstoneLocked(EntityRow row, const Json &content)
{
    // Sessions may still name the secrets of what was deleted (an item moved to another vault
    // is written as a delete and a create); they stay resolvable in memory until forgotten.
    for (const std::string_view path : SecretFields::pathsOf(row.recordType)) {
        if (auto value = SecretFields::textAt(content, path); value && !value->empty())
            _secrets.put(SecretReference::forField(row.id, path), *value, SecretStore::Deleted);
    }
    if (auto copy = deviceOnlyLocked(row.id)) {
        for (auto it = copy->begin(); it != copy->end(); ++it) {
            if (it->is_string() && !it->get_ref<const std::string &>().empty())
                _secrets.put(SecretReference::forField(row.id, std::string(SecretReference::kLocalPrefix) + it.key()),
                             it->get<std::string>(), SecretStore::Deleted);
        }
        storage::SqliteStatement del(_db->handle(), "DELETE FROM device_only WHERE entity_id = ?1");
        del.bind(1, row.id).run();
    }
    row.revision += 1;
    row.deviceId = _deviceId;
    row.changedAt = nowMillis();
    row.deleted = true;
    updateLocked(row, "");
}

std::optional<std::string> Vault::writeRefusalLocked(const std::string &vaultId)
{
    storage::SqliteStatement st(_db->handle(), "SELECT role FROM vaults WHERE id = ?1");
    st.bind(1, vaultId);
    if (!st.step()) throw VaultError("there is no vault " + vaultId + " on this device");
    if (st.columnText(0) == "Member") return refusalText(0, "read_only", "This vault can only be viewed, not changed");
    return std::nullopt;
}

std::string Vault::preparedContentLocked(const std::string &vaultId, std::string_view recordType,
                                         std::string_view content)
{
    if (!validRecordType(recordType))
        throw VaultError("the record type \"" + std::string(recordType) + "\" is not valid");
    Json json = Json::parse(content, nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw VaultError("the content is not a JSON object");
    const auto missing = SecretFields::resolveSecrets(
        json, recordType, [&](const std::string &reference) { return resolveLocked(reference, &vaultId); });
    if (missing) {
        SecretFields::wipeTexts(json);
        throw VaultError("it refers to a secret that is no longer available; type the secret "
                         "again");
    }
    std::string text = wire::wipedDump(json);
    SecretFields::wipeTexts(json);
    return text;
}

std::vector<CreatedEntity> Vault::entityCreateMany(const std::optional<std::string> &vaultId,
                                                   const std::vector<NewEntity> &entities)
{
    std::vector<CreatedEntity> out;
    bool created = false;
    {
        const auto lock = lockLive();
        const std::string target = vaultId.value_or(_personalVaultId);
        const auto refusal = writeRefusalLocked(target);
        storage::SqliteDatabase::Transaction transaction(*_db);
        for (const NewEntity &entity : entities) {
            if (refusal) {
                out.push_back({std::nullopt, *refusal});
                continue;
            }
            try {
                const WipedText content{preparedContentLocked(target, entity.recordType, entity.content)};
                const EntityRow row = newRow(target, entity.recordType);
                insertLocked(row, content.text);
                out.push_back({row.id, std::nullopt});
                created = true;
            } catch (const VaultError &e) {
                out.push_back({std::nullopt, std::string(e.what())});
            } catch (const storage::StorageError &e) {
                out.push_back({std::nullopt, std::string(e.what())});
            } catch (const crypto::CryptoError &e) {
                out.push_back({std::nullopt, std::string(e.what())});
            }
        }
        transaction.commit();
    }
    if (created) notifyChanged();
    return out;
}

std::vector<std::optional<std::string>> Vault::entityUpdateMany(const std::vector<EntityChange> &changes)
{
    std::vector<std::optional<std::string>> out;
    bool updated = false;
    {
        const auto lock = lockLive();
        storage::SqliteDatabase::Transaction transaction(*_db);
        for (const EntityChange &change : changes) {
            try {
                const auto row = findRowLocked(change.id, nullptr);
                if (!row || row->deleted) throw VaultError("there is no entity " + change.id);
                if (row->recordType != change.recordType)
                    throw VaultError("the entity " + change.id + " is a " + row->recordType + ", not a " +
                                     change.recordType);
                if (const auto refusal = writeRefusalLocked(row->vaultId)) throw VaultError(*refusal);
                const WipedText content{preparedContentLocked(row->vaultId, change.recordType, change.content)};
                EntityRow next = *row;
                next.revision += 1;
                next.deviceId = _deviceId;
                next.changedAt = nowMillis();
                updateLocked(next, content.text);
                out.push_back(std::nullopt);
                updated = true;
            } catch (const VaultError &e) {
                out.push_back(std::string(e.what()));
            } catch (const storage::StorageError &e) {
                out.push_back(std::string(e.what()));
            } catch (const crypto::CryptoError &e) {
                out.push_back(std::string(e.what()));
            }
        }
        transaction.commit();
    }
    if (updated) notifyChanged();
    return out;
}

void Vault::entityDelete(const std::string &id)
{
    {
        const auto lock = lockLive();
        std::vector<uint8_t> sealed;
        const auto found = findRowLocked(id, &sealed);
        if (!found) throw VaultError("there is no entity " + id);
        if (found->deleted) return; // already gone: deleting twice is not a failure
        if (const auto refusal = writeRefusalLocked(found->vaultId)) throw VaultError(*refusal);
        Json content = Json::parse(openRowLocked(*found, sealed), nullptr, false);
        storage::SqliteDatabase::Transaction transaction(*_db);
        tombstoneLocked(*found, content.is_object() ? content : Json::object());
        transaction.commit();
    }
    notifyChanged();
}

std::string Vault::entityMove(const std::string &id, const std::string &toVaultId)
{
    std::string newId;
    {
        const auto lock = lockLive();
        EntityRow row;
        const auto content = liveContentLocked(id, &row);
        if (!content) throw VaultError("there is no entity " + id);
        if (row.vaultId == toVaultId) return id;
        if (const auto refusal = writeRefusalLocked(row.vaultId)) throw VaultError(*refusal);
        if (const auto refusal = writeRefusalLocked(toVaultId)) throw VaultError(*refusal);
        const auto copy = deviceOnlyLocked(id);
        storage::SqliteDatabase::Transaction transaction(*_db);
        const EntityRow moved = newRow(toVaultId, row.recordType);
        insertLocked(moved, content->dump());
        if (copy) writeDeviceOnlyLocked(moved.id, *copy);
        tombstoneLocked(row, *content);
        transaction.commit();
        newId = moved.id;
    }
    notifyChanged();
    return newId;
}

// ---- device-only copies

std::optional<Vault::Json> Vault::deviceOnlyLocked(const std::string &id)
{
    storage::SqliteStatement st(_db->handle(), "SELECT sealed FROM device_only WHERE entity_id = ?1");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    WipedText text;
    if (!crypto::Sodium::open(st.columnBlob(0), crypto::Sodium::asBytes(deviceOnlyContext(id)), _deviceOnlyKey,
                              text.text))
        throw VaultError("this device's copy of the secrets of " + id +
                         " is damaged or was sealed with another local key");
    Json json = Json::parse(text.text, nullptr, false);
    if (!json.is_object()) throw VaultError("this device's copy of the secrets of " + id + " is damaged");
    return json;
}

void Vault::writeDeviceOnlyLocked(const std::string &id, const Json &copy)
{
    storage::SqliteStatement st(_db->handle(),
                                "INSERT INTO device_only(entity_id, sealed) VALUES(?1, ?2) "
                                "ON CONFLICT(entity_id) DO UPDATE SET sealed = excluded.sealed");
    const WipedText text{wire::wipedDump(copy)};
    st.bind(1, id).bind(2,
                        crypto::Sodium::seal(crypto::Sodium::asBytes(text.text),
                                             crypto::Sodium::asBytes(deviceOnlyContext(id)), _deviceOnlyKey));
    st.run();
}

std::optional<std::string> Vault::deviceOnlyGet(const std::string &id)
{
    const auto lock = lockLive();
    auto copy = deviceOnlyLocked(id);
    if (!copy) return deviceMarkLocked(id);
    SecretFields::referToLocal(*copy, id);
    return copy->dump();
}

void Vault::deviceOnlySet(const std::string &id, const std::optional<std::string> &value)
{
    if (id.empty() || id.size() > kMaxDeviceMarkKey ||
        std::any_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        throw VaultError("the device-only key is empty, too long or holds control characters");
    const auto lock = lockLive();
    const auto row = findRowLocked(id, nullptr);
    Json copy = value ? Json::parse(*value, nullptr, false) : Json();
    const bool object = value && !copy.is_discarded() && copy.is_object();
    // An item's copy needs its item: a secret kept for one that is gone (or not yet here) would
    // outlive everything that could clear it.
    if (!row && !object) {
        if (value && value->size() > kMaxDeviceMark) throw VaultError("the device-only value is too long");
        writeDeviceMarkLocked(id, value);
        return;
    }
    if (!row || row->deleted) throw VaultError("there is no entity " + id);
    if (!value) {
        storage::SqliteStatement st(_db->handle(), "DELETE FROM device_only WHERE entity_id = ?1");
        st.bind(1, id).run();
        return;
    }
    if (!object) throw VaultError("the device-only value is not a JSON object");
    if (SecretFields::resolveLocal(
            copy, [&](const std::string &reference) { return resolveLocked(reference, &row->vaultId); })) {
        SecretFields::wipeTexts(copy);
        throw VaultError("the device-only value refers to a secret that is no longer available");
    }
    writeDeviceOnlyLocked(id, copy);
    SecretFields::wipeTexts(copy);
}

void Vault::ensureDeviceMarksLocked()
{
    if (_deviceMarksReady) return;
    VaultSchema::ensureDeviceMarks(*_db);
    _deviceMarksReady = true;
}

std::optional<std::string> Vault::deviceMarkLocked(const std::string &key)
{
    ensureDeviceMarksLocked();
    storage::SqliteStatement st(_db->handle(), "SELECT sealed FROM device_marks WHERE key = ?1");
    st.bind(1, key);
    if (!st.step()) return std::nullopt;
    WipedText text;
    if (!crypto::Sodium::open(st.columnBlob(0), crypto::Sodium::asBytes(deviceMarkContext(key)), _deviceOnlyKey,
                              text.text))
        throw VaultError("this device's mark " + key + " is damaged or was sealed with another local key");
    return text.text;
}

void Vault::writeDeviceMarkLocked(const std::string &key, const std::optional<std::string> &value)
{
    ensureDeviceMarksLocked();
    if (!value) {
        storage::SqliteStatement st(_db->handle(), "DELETE FROM device_marks WHERE key = ?1");
        st.bind(1, key).run();
        return;
    }
    storage::SqliteStatement st(_db->handle(),
                                "INSERT INTO device_marks(key, sealed) VALUES(?1, ?2) "
                                "ON CONFLICT(key) DO UPDATE SET sealed = excluded.sealed");
    st.bind(1, key).bind(2,
                         crypto::Sodium::seal(crypto::Sodium::asBytes(*value),
                                              crypto::Sodium::asBytes(deviceMarkContext(key)), _deviceOnlyKey));
    st.run();
}

// ---- vaults

std::vector<VaultItem> Vault::vaults()
{
    const auto lock = lockLive();
    std::vector<VaultItem> out;
    storage::SqliteStatement st(_db->handle(),
                                "SELECT id, kind, name, role, member_count, team_id FROM vaults ORDER BY rowid");
    while (st.step()) {
        VaultItem item;
        item.id = st.columnText(0);
        item.kind = st.columnText(1);
        item.name = st.columnText(2);
        item.role = st.columnText(3);
        item.count = static_cast<uint32_t>(st.columnInt(4));
        if (!st.isNull(5)) item.teamId = st.columnText(5);
        out.push_back(std::move(item));
    }
    return out;
}

void Vault::registerVault(const VaultItem &vault)
{
    if (!validId(vault.id)) throw VaultError("the vault id \"" + vault.id + "\" is not valid");
    if (vault.kind != "personal" && vault.kind != "team_default" && vault.kind != "shared")
        throw VaultError("the vault kind \"" + vault.kind + "\" is not known");
    const auto lock = lockLive();
    if (vault.kind == "personal" && vault.id != _personalVaultId)
        throw VaultError("this device already has a personal vault");
    storage::SqliteStatement st(_db->handle(),
                                "INSERT INTO vaults(id, kind, name, role, member_count, team_id) "
                                "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(id) DO UPDATE SET "
                                "kind = excluded.kind, name = excluded.name, role = excluded.role, "
                                "member_count = excluded.member_count, team_id = excluded.team_id");
    st.bind(1, vault.id).bind(2, vault.kind).bind(3, vault.name).bind(4, vault.role);
    st.bind(5, int64_t(vault.count));
    if (vault.teamId) st.bind(6, *vault.teamId);
    else st.bindNull(6);
    st.run();
}

// ---- duplicates

std::vector<DuplicateItem> Vault::duplicatesList()
{
    const auto lock = lockLive();
    DuplicateFinder finder;
    // Configurations and logins first: groups and hosts link to them.
    for (auto &e : loadTypeLocked("ssh_config")) finder.addSshConfig(e.row.id, e.content);
    for (auto &e : loadTypeLocked("identity")) finder.addIdentity(e.row.id, e.content);
    for (auto &e : loadTypeLocked("group")) finder.addGroup(e.row.id, e.row.vaultId, e.content);
    std::vector<LoadedEntity> hosts = loadTypeLocked("host");
    for (auto &e : hosts) finder.addHost(e.row.id, e.row.vaultId, e.content);

    std::set<std::pair<std::string, std::string>> dismissed;
    storage::SqliteStatement st(_db->handle(), "SELECT first_id, second_id FROM dismissed_duplicates");
    while (st.step()) dismissed.emplace(st.columnText(0), st.columnText(1));

    std::vector<DuplicateItem> out;
    for (DuplicateItem &pair : finder.pairs()) {
        const auto key = std::minmax(pair.firstId, pair.secondId);
        if (dismissed.contains({key.first, key.second})) continue;
        for (auto &host : hosts) {
            if (host.row.id != pair.firstId && host.row.id != pair.secondId) continue;
            Json shown = host.content;
            SecretFields::referTo(shown, host.row.id, "host");
            (host.row.id == pair.firstId ? pair.firstJson : pair.secondJson) = wire::wipedDump(shown);
        }
        out.push_back(std::move(pair));
    }
    return out;
}

void Vault::duplicatesDismiss(const std::string &firstId, const std::string &secondId)
{
    const auto lock = lockLive();
    for (const std::string &id : {firstId, secondId}) {
        if (!liveContentLocked(id)) throw VaultError("there is no server " + id);
    }
    const auto key = std::minmax(firstId, secondId);
    storage::SqliteStatement st(_db->handle(),
                                "INSERT OR IGNORE INTO dismissed_duplicates(first_id, second_id) VALUES(?1, ?2)");
    st.bind(1, key.first).bind(2, key.second).run();
}

void Vault::rewriteLocked(EntityRow row, const Json &content)
{
    row.revision += 1;
    row.deviceId = _deviceId;
    row.changedAt = nowMillis();
    updateLocked(row, wire::wipedDump(content));
}

void Vault::duplicatesMerge(const std::string &firstId, const std::string &secondId)
{
    {
        const auto lock = lockLive();
        if (firstId == secondId) throw VaultError("a server cannot be merged with itself");
        EntityRow firstRow, secondRow;
        auto first = liveContentLocked(firstId, &firstRow);
        auto second = liveContentLocked(secondId, &secondRow);
        if (!first || firstRow.recordType != "host") throw VaultError("there is no server " + firstId);
        if (!second || secondRow.recordType != "host") throw VaultError("there is no server " + secondId);
        if (firstRow.vaultId != secondRow.vaultId) throw VaultError("servers of different vaults cannot be merged");
        if (const auto refusal = writeRefusalLocked(firstRow.vaultId)) throw VaultError(*refusal);

        // The one changed last stays; its empty fields are filled from the other.
        // Within one millisecond the one written more often counts as the later.
        const bool keepFirst = std::pair(firstRow.changedAt, firstRow.revision) >=
            std::pair(secondRow.changedAt, secondRow.revision);
        EntityRow &keepRow = keepFirst ? firstRow : secondRow;
        EntityRow &dropRow = keepFirst ? secondRow : firstRow;
        Json &keep = keepFirst ? *first : *second;
        const Json &drop = keepFirst ? *second : *first;
        const auto empty = [](const Json &v) {
            return v.is_null() || (v.is_string() && v.get_ref<const std::string &>().empty()) ||
                (v.is_array() && v.empty());
        };
        for (auto it = drop.begin(); it != drop.end(); ++it) {
            const auto mine = keep.find(it.key());
            if (!empty(*it) && (mine == keep.end() || empty(*mine))) keep[it.key()] = *it;
        }

        storage::SqliteDatabase::Transaction transaction(*_db);
        // Tags and port rules move to the server that stays; a tag it has already is dropped.
        std::set<std::string> keptTags;
        std::vector<LoadedEntity> links = loadTypeLocked("tag_host");
        for (const LoadedEntity &link : links) {
            if (SecretFields::textAt(link.content, "host") == keepRow.id)
                keptTags.insert(SecretFields::textAt(link.content, "tag").value_or(""));
        }
        for (LoadedEntity &link : links) {
            if (SecretFields::textAt(link.content, "host") != dropRow.id) continue;
            if (!keptTags.insert(SecretFields::textAt(link.content, "tag").value_or("")).second) {
                tombstoneLocked(link.row, link.content);
                continue;
            }
            link.content["host"] = keepRow.id;
            rewriteLocked(link.row, link.content);
        }
        for (LoadedEntity &rule : loadTypeLocked("port_rule")) {
            if (SecretFields::textAt(rule.content, "host") != dropRow.id) continue;
            rule.content["host"] = keepRow.id;
            rewriteLocked(rule.row, rule.content);
        }
        // The other server's own settings entities go with it unless the one kept took them.
        for (const char *linkKey : {"ssh_config", "telnet_config"}) {
            const auto linked = SecretFields::textAt(drop, linkKey);
            if (!linked || SecretFields::textAt(keep, linkKey) == linked) continue;
            EntityRow settingsRow;
            if (const auto settings = liveContentLocked(*linked, &settingsRow)) tombstoneLocked(settingsRow, *settings);
            if (std::string_view(linkKey) != "ssh_config") continue;
            for (const LoadedEntity &chain : loadTypeLocked("host_chain")) {
                if (SecretFields::textAt(chain.content, "ssh_config") == linked)
                    tombstoneLocked(chain.row, chain.content);
            }
        }
        rewriteLocked(keepRow, keep);
        tombstoneLocked(dropRow, drop);
        storage::SqliteStatement forget(_db->handle(),
                                        "DELETE FROM dismissed_duplicates WHERE first_id = ?1 OR second_id = ?1");
        forget.bind(1, dropRow.id).run();
        transaction.commit();
    }
    notifyChanged();
}

// ---- password and quick unlock

void Vault::remember(std::string_view password)
{
    const auto lock = lockLive();
    VaultKeyset::checkPassword(*_db, _vaultUuid, password, _secretKey.text());
    storage::SqliteDatabase::Transaction transaction(*_db);
    rememberLocked();
    transaction.commit();
}

void Vault::keepRemembered()
{
    const auto lock = lockLive();
    storage::SqliteDatabase::Transaction transaction(*_db);
    rememberLocked();
    transaction.commit();
}

void Vault::rememberLocked()
{
    VaultKeyset::remember(*_db, _vaultUuid, _masterKey, _localKey);
    sealRememberedKeyLocked();
}

bool Vault::quickUnlockNeedsPassword()
{
    const auto lock = lockLive();
    return !VaultKeyset::isRemembered(*_db);
}

void Vault::changePassword(std::string_view currentPassword, std::string_view newPassword)
{
    if (newPassword.empty()) throw VaultError("the new password is empty");
    const auto lock = lockLive();
    VaultKeyset::checkPassword(*_db, _vaultUuid, currentPassword, _secretKey.text());
    storage::SqliteDatabase::Transaction transaction(*_db);
    VaultKeyset::changePassword(*_db, _vaultUuid, _masterKey, newPassword, _secretKey.text());
    transaction.commit();
    // The wrapping under the old password is gone from the file, not only from its tables.
    checkpointLocked();
}

} // namespace zelvik::vault
