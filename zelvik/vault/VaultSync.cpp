// The vault's side of syncing with the account's server: what this device has not sent, taking
// in what other devices sent, and the conflicts between the two.
//
// An item on the server is the entity's record type, content, time and device, sealed under the
// vault's sync key (XChaCha20-Poly1305) with the vault id, item id, version and deletion as
// associated data. The server sees none of the contents, and an item it changed, moved, rolled
// back to an older seal or marked deleted does not open ("altered").
//
// Per entity this device keeps the server version its copy stands on (`sync_items`) and, in
// `entities.synced_revision`, the revision of its own the server has taken; a revision above
// that is a change still to send. An item from the server that meets such a change is kept
// beside it in `sync_conflicts` (sealed under the entity key like any entity) until resolved.

#include "zelvik/storage/SqliteDatabase.h"

#include "core_api/wire/WipedDump.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/SecretFields.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultSchema.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace zelvik::vault {

namespace {

constexpr const char kSyncContext[9] = "qvSyncIt";
constexpr const char *kSyncRecordType = "quorvane-sync-item";

constexpr std::string_view kSelectSyncRow =
    "SELECT e.id, e.vault_id, e.record_type, e.revision, e.device_id, e.changed_at, e.deleted, e.sealed, "
    "e.synced_revision, COALESCE(s.server_version, 0) FROM entities e "
    "LEFT JOIN sync_items s ON s.entity_id = e.id ";

struct SyncRow {
    EntityRow row;
    std::vector<uint8_t> sealed;
    int64_t syncedRevision = 0;
    int64_t serverVersion = 0;
    bool pending() const { return row.revision > syncedRevision; }
};

SyncRow syncRowFrom(const storage::SqliteStatement &st)
{
    SyncRow out;
    out.row.id = st.columnText(0);
    out.row.vaultId = st.columnText(1);
    out.row.recordType = st.columnText(2);
    out.row.revision = st.columnInt(3);
    out.row.deviceId = st.columnText(4);
    out.row.changedAt = st.columnInt(5);
    out.row.deleted = st.columnInt(6) != 0;
    const auto blob = st.columnBlob(7);
    out.sealed.assign(blob.begin(), blob.end());
    out.syncedRevision = st.columnInt(8);
    out.serverVersion = st.columnInt(9);
    return out;
}

// The clear facts of an item on the server that its seal is bound to.
EntityRow boundRow(const std::string &vaultId, const std::string &id, int64_t version, bool deleted)
{
    return EntityRow{id, vaultId, kSyncRecordType, version, {}, 0, deleted};
}

// The row a kept conflict is sealed under: its own id space, so that it cannot stand in for
// the entity it belongs to.
EntityRow conflictRow(const std::string &vaultId, const std::string &id, int64_t version, bool deleted)
{
    return EntityRow{"conflict:" + id, vaultId, kSyncRecordType, version, {}, 0, deleted};
}

// The ids the server takes; an entity with another id stays on this device.
bool isItemId(const std::string &id)
{
    return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.';
    });
}

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string newId()
{
    auto b = crypto::Sodium::randomBytes(16);
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);
    const std::string hex = crypto::Sodium::hex(b);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
        hex.substr(20);
}

// An opened item: its envelope must say what the entity is.
bool validEnvelope(const Vault::Json &envelope)
{
    if (!envelope.is_object()) return false;
    const auto type = envelope.find("type");
    const auto content = envelope.find("content");
    const auto changed = envelope.find("changed_at");
    const auto device = envelope.find("device");
    return type != envelope.end() && type->is_string() && !type->get_ref<const std::string &>().empty() &&
        content != envelope.end() && content->is_string() && changed != envelope.end() &&
        changed->is_number_integer() && device != envelope.end() && device->is_string();
}

std::string shownContent(std::string content, const std::string &entityId, const std::string &recordType)
{
    // Secrets stay references on the conflicts page, as in every list of entities.
    if (!SecretFields::mayHoldSecrets(recordType, content)) return content;
    Vault::Json json = Vault::Json::parse(content, nullptr, false);
    crypto::wipe(content);
    if (!json.is_object()) return "{}";
    SecretFields::referTo(json, entityId, recordType);
    std::string out = wire::wipedDump(json);
    SecretFields::wipeTexts(json);
    return out;
}

} // namespace

void Vault::ensureSyncTablesLocked()
{
    if (_syncTablesReady) return;
    _db->exec(R"sql(
CREATE TABLE IF NOT EXISTS sync_items(
  entity_id TEXT PRIMARY KEY,
  server_version INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sync_conflicts(
  entity_id TEXT PRIMARY KEY,
  version INTEGER NOT NULL,
  deleted INTEGER NOT NULL,
  device TEXT,
  changed_at INTEGER NOT NULL,
  sealed BLOB NOT NULL
);
)sql");
    _syncTablesReady = true;
}

EntitySealer Vault::syncSealerLocked(const std::string &vaultId) const
{
    if (vaultId == _personalVaultId) return EntitySealer(crypto::Sodium::subkey(_masterKey, 3, kSyncContext));
    // A team vault's items are sealed under that vault's key, which every member holds.
    const auto key = _vaultKeys.find(vaultId);
    if (key == _vaultKeys.end()) throw VaultError("vault_key_missing", "This device does not hold the vault's key");
    return EntitySealer(crypto::Sodium::subkey(key->second.key, 3, kSyncContext));
}

int64_t Vault::syncSince(const std::string &vaultId)
{
    const auto lock = lockLive();
    const auto text = VaultSchema::metaText(*_db, "sync_since|" + vaultId);
    if (!text) return 0;
    try {
        return std::max<int64_t>(0, std::stoll(*text));
    } catch (const std::exception &) {
        return 0;
    }
}

bool Vault::holdsItems(const std::string &vaultId)
{
    const auto lock = lockLive();
    storage::SqliteStatement st(_db->handle(), "SELECT 1 FROM entities WHERE vault_id = ?1 AND deleted = 0 LIMIT 1");
    st.bind(1, vaultId);
    return st.step();
}

void Vault::setSyncSince(const std::string &vaultId, int64_t revision)
{
    const auto lock = lockLive();
    VaultSchema::setMetaText(*_db, "sync_since|" + vaultId, std::to_string(revision));
}

std::vector<Vault::SyncItem> Vault::syncPending(const std::string &vaultId)
{
    const auto lock = lockLive();
    storage::SqliteDatabase::Transaction transaction(*_db);
    ensureSyncTablesLocked();
    const EntitySealer sealer = syncSealerLocked(vaultId);
    std::vector<SyncItem> out;
    std::vector<std::pair<std::string, int64_t>> settled;
    {
        storage::SqliteStatement st(_db->handle(),
                                    std::string(kSelectSyncRow) +
                                        "WHERE e.vault_id = ?1 AND e.revision > e.synced_revision "
                                        "AND e.id NOT IN (SELECT entity_id FROM sync_conflicts) ORDER BY e.rowid");
        st.bind(1, vaultId);
        while (st.step()) {
            const SyncRow r = syncRowFrom(st);
            if (!isItemId(r.row.id)) continue;
            // Made and deleted here before the server ever had it: nothing to tell.
            if (r.row.deleted && r.serverVersion == 0) {
                settled.emplace_back(r.row.id, r.row.revision);
                continue;
            }
            std::string content = r.row.deleted ? std::string() : openRowLocked(r.row, r.sealed);
            Json envelope = {{"type", r.row.recordType},
                             {"changed_at", r.row.changedAt},
                             {"device", r.row.deviceId},
                             {"content", content}};
            crypto::wipe(content);
            std::string plain = wire::wipedDump(envelope);
            SecretFields::wipeTexts(envelope);
            SyncItem item;
            item.id = r.row.id;
            item.version = r.serverVersion;
            item.revision = r.row.revision;
            item.deleted = r.row.deleted;
            item.sealed = sealer.seal(boundRow(vaultId, r.row.id, r.serverVersion + 1, r.row.deleted), plain);
            crypto::wipe(plain);
            out.push_back(std::move(item));
        }
    }
    for (const auto &[id, revision] : settled) {
        storage::SqliteStatement st(_db->handle(), "UPDATE entities SET synced_revision = ?2 WHERE id = ?1");
        st.bind(1, id).bind(2, revision).run();
    }
    transaction.commit();
    return out;
}

void Vault::syncAccepted(const std::string &id, int64_t sentRevision, int64_t version)
{
    const auto lock = lockLive();
    storage::SqliteDatabase::Transaction transaction(*_db);
    ensureSyncTablesLocked();
    // A change made here while the push was under way stays to be sent, on top of this version.
    storage::SqliteStatement mark(_db->handle(),
                                  "UPDATE entities SET synced_revision = MAX(synced_revision, ?2) WHERE id = ?1");
    mark.bind(1, id).bind(2, sentRevision).run();
    storage::SqliteStatement st(_db->handle(),
                                "INSERT INTO sync_items(entity_id, server_version) VALUES(?1, ?2) "
                                "ON CONFLICT(entity_id) DO UPDATE SET server_version = "
                                "MAX(server_version, excluded.server_version)");
    st.bind(1, id).bind(2, version).run();
    transaction.commit();
}

Vault::SyncTaken Vault::syncTake(const std::string &vaultId, const std::vector<SyncItem> &items)
{
    SyncTaken taken;
    {
        const auto lock = lockLive();
        storage::SqliteDatabase::Transaction transaction(*_db);
        ensureSyncTablesLocked();
        for (const SyncItem &item : items) takeOneLocked(vaultId, item, taken);
        transaction.commit();
    }
    if (taken.applied > 0 || taken.conflicts > 0) notifyChanged();
    return taken;
}

bool Vault::takeOneLocked(const std::string &vaultId, const SyncItem &item, SyncTaken &taken)
{
    std::string plain;
    if (!isItemId(item.id) || item.version < 1 ||
        !syncSealerLocked(vaultId).open(boundRow(vaultId, item.id, item.version, item.deleted), item.sealed, plain)) {
        ++taken.altered;
        return false;
    }
    Json envelope = Json::parse(plain, nullptr, false);
    crypto::wipe(plain);
    if (!validEnvelope(envelope) ||
        (!item.deleted &&
         !Json::parse(envelope["content"].get_ref<const std::string &>(), nullptr, false).is_object())) {
        ++taken.altered;
        return false;
    }
    std::optional<SyncRow> local;
    int64_t serverVersion = 0;
    {
        storage::SqliteStatement st(_db->handle(), std::string(kSelectSyncRow) + "WHERE e.id = ?1");
        st.bind(1, item.id);
        if (st.step()) {
            local = syncRowFrom(st);
            serverVersion = local->serverVersion;
        } else {
            storage::SqliteStatement sv(_db->handle(), "SELECT server_version FROM sync_items WHERE entity_id = ?1");
            sv.bind(1, item.id);
            if (sv.step()) serverVersion = sv.columnInt(0);
        }
    }
    // This device's own change coming back, or a version it already holds.
    if (item.version <= serverVersion) return false;
    if (local && local->row.vaultId != vaultId) {
        ++taken.altered;
        return false;
    }
    const auto setVersion = [&] {
        storage::SqliteStatement st(_db->handle(),
                                    "INSERT INTO sync_items(entity_id, server_version) VALUES(?1, ?2) "
                                    "ON CONFLICT(entity_id) DO UPDATE SET server_version = excluded.server_version");
        st.bind(1, item.id).bind(2, item.version).run();
    };
    if (local && local->pending()) {
        bool same = local->row.deleted && item.deleted;
        if (!same && !local->row.deleted && !item.deleted) {
            std::string mine = openRowLocked(local->row, local->sealed);
            same = Json::parse(mine, nullptr, false) ==
                Json::parse(envelope["content"].get_ref<const std::string &>(), nullptr, false);
            crypto::wipe(mine);
        }
        if (same) {
            // Both devices made the same change: nothing to decide.
            setVersion();
            storage::SqliteStatement st(_db->handle(), "UPDATE entities SET synced_revision = revision WHERE id = ?1");
            st.bind(1, item.id).run();
            storage::SqliteStatement drop(_db->handle(), "DELETE FROM sync_conflicts WHERE entity_id = ?1");
            drop.bind(1, item.id).run();
        } else {
            std::string text = wire::wipedDump(envelope);
            storage::SqliteStatement st(
                _db->handle(),
                "INSERT INTO sync_conflicts(entity_id, version, deleted, device, changed_at, sealed) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(entity_id) DO UPDATE SET version = excluded.version, "
                "deleted = excluded.deleted, device = excluded.device, changed_at = excluded.changed_at, "
                "sealed = excluded.sealed");
            st.bind(1, item.id).bind(2, item.version).bind(3, int64_t(item.deleted ? 1 : 0));
            if (item.device) {
                st.bind(4, *item.device);
            } else {
                st.bindNull(4);
            }
            st.bind(5, envelope["changed_at"].get<int64_t>());
            st.bind(6, _sealer.seal(conflictRow(vaultId, item.id, item.version, item.deleted), text));
            st.run();
            crypto::wipe(text);
            ++taken.conflicts;
        }
        SecretFields::wipeTexts(envelope);
        return true;
    }
    applyRemoteLocked(local ? &local->row : nullptr, item.id, vaultId, envelope, item.deleted, item.version);
    SecretFields::wipeTexts(envelope);
    ++taken.applied;
    return true;
}

void Vault::applyRemoteLocked(const EntityRow *local, const std::string &id, const std::string &vaultId,
                              const Json &envelope, bool deleted, int64_t version)
{
    const std::string &content = envelope["content"].get_ref<const std::string &>();
    EntityRow row;
    if (!local) {
        if (!deleted) {
            row = EntityRow{id,
                            vaultId,
                            envelope["type"].get<std::string>(),
                            1,
                            envelope["device"].get<std::string>(),
                            envelope["changed_at"].get<int64_t>(),
                            false};
            insertLocked(row, content);
        }
    } else if (deleted) {
        if (!local->deleted) {
            std::vector<uint8_t> sealed;
            findRowLocked(id, &sealed);
            std::string text = openRowLocked(*local, sealed);
            Json current = Json::parse(text, nullptr, false);
            crypto::wipe(text);
            tombstoneLocked(*local, current.is_object() ? current : Json::object());
            SecretFields::wipeTexts(current);
        }
    } else {
        row = *local;
        row.revision += 1;
        row.recordType = envelope["type"].get<std::string>();
        row.deviceId = envelope["device"].get<std::string>();
        row.changedAt = envelope["changed_at"].get<int64_t>();
        row.deleted = false;
        updateLocked(row, content);
    }
    storage::SqliteStatement synced(_db->handle(), "UPDATE entities SET synced_revision = revision WHERE id = ?1");
    synced.bind(1, id).run();
    storage::SqliteStatement st(_db->handle(),
                                "INSERT INTO sync_items(entity_id, server_version) VALUES(?1, ?2) "
                                "ON CONFLICT(entity_id) DO UPDATE SET server_version = excluded.server_version");
    st.bind(1, id).bind(2, version).run();
}

std::vector<ConflictItem> Vault::conflictsList()
{
    const auto lock = lockLive();
    ensureSyncTablesLocked();
    std::vector<ConflictItem> out;
    storage::SqliteStatement st(_db->handle(),
                                "SELECT c.entity_id, e.record_type, e.vault_id, e.deleted, c.deleted "
                                "FROM sync_conflicts c JOIN entities e ON e.id = c.entity_id ORDER BY c.rowid");
    while (st.step())
        out.push_back(
            {st.columnText(0), st.columnText(1), st.columnText(2), st.columnInt(3) != 0, st.columnInt(4) != 0});
    return out;
}

std::vector<ConflictPairItem> Vault::conflictPairs()
{
    const auto lock = lockLive();
    ensureSyncTablesLocked();
    std::vector<ConflictPairItem> out;
    storage::SqliteStatement st(
        _db->handle(),
        "SELECT e.id, e.vault_id, e.record_type, e.revision, e.device_id, e.changed_at, e.deleted, e.sealed, "
        "e.synced_revision, 0, c.version, c.deleted, c.device, c.changed_at, c.sealed "
        "FROM sync_conflicts c JOIN entities e ON e.id = c.entity_id ORDER BY c.rowid");
    while (st.step()) {
        const SyncRow r = syncRowFrom(st);
        const int64_t version = st.columnInt(10);
        const bool deleted = st.columnInt(11) != 0;
        std::string text;
        const auto blob = st.columnBlob(14);
        if (!_sealer.open(conflictRow(r.row.vaultId, r.row.id, version, deleted), blob, text))
            throw VaultError("the kept conflict of " + r.row.id + " is damaged or was altered");
        Json envelope = Json::parse(text, nullptr, false);
        crypto::wipe(text);
        if (!validEnvelope(envelope)) throw VaultError("the kept conflict of " + r.row.id + " is damaged");
        ConflictPairItem pair;
        pair.id = r.row.id;
        pair.subject = r.row.recordType;
        pair.mine.entityId = r.row.id;
        pair.mine.deleted = r.row.deleted;
        pair.mine.json = r.row.deleted ? "{}"
                                       : shownContent(openRowLocked(r.row, r.sealed), r.row.id, r.row.recordType);
        pair.mine.thisDevice = r.row.deviceId == _deviceId;
        pair.mine.changedAt = r.row.changedAt;
        pair.other.entityId = r.row.id;
        pair.other.deleted = deleted;
        pair.other.json = deleted
            ? "{}"
            : shownContent(envelope["content"].get<std::string>(), r.row.id, envelope["type"].get<std::string>());
        if (!st.isNull(12)) pair.other.deviceName = st.columnText(12);
        pair.other.changedAt = st.columnInt(13);
        // This device's side cannot go out from a vault it may only view: it stays here.
        pair.held = writeRefusalLocked(r.row.vaultId).has_value();
        SecretFields::wipeTexts(envelope);
        out.push_back(std::move(pair));
    }
    return out;
}

void Vault::conflictResolve(const std::string &entityId, const std::string &choice)
{
    if (choice != "this" && choice != "other" && choice != "both")
        throw VaultError("\"" + choice + "\" is not a way to resolve a conflict");
    {
        const auto lock = lockLive();
        storage::SqliteDatabase::Transaction transaction(*_db);
        ensureSyncTablesLocked();
        storage::SqliteStatement st(_db->handle(),
                                    "SELECT version, deleted, sealed FROM sync_conflicts WHERE entity_id = ?1");
        st.bind(1, entityId);
        std::vector<uint8_t> sealedMine;
        const auto local = findRowLocked(entityId, &sealedMine);
        if (!st.step() || !local) throw VaultError("there is no conflict " + entityId);
        const int64_t version = st.columnInt(0);
        const bool deleted = st.columnInt(1) != 0;
        std::string text;
        if (!_sealer.open(conflictRow(local->vaultId, entityId, version, deleted), st.columnBlob(2), text))
            throw VaultError("the kept conflict of " + entityId + " is damaged or was altered");
        Json envelope = Json::parse(text, nullptr, false);
        crypto::wipe(text);
        if (!validEnvelope(envelope)) throw VaultError("the kept conflict of " + entityId + " is damaged");
        if (const auto refusal = writeRefusalLocked(local->vaultId)) throw VaultError(*refusal);

        if (choice == "other") {
            applyRemoteLocked(&*local, entityId, local->vaultId, envelope, deleted, version);
        } else {
            // This device's version is sent on top of the server's.
            storage::SqliteStatement sv(
                _db->handle(),
                "INSERT INTO sync_items(entity_id, server_version) VALUES(?1, ?2) "
                "ON CONFLICT(entity_id) DO UPDATE SET server_version = excluded.server_version");
            sv.bind(1, entityId).bind(2, version).run();
            if (choice == "both" && !deleted) {
                EntityRow copy{newId(), local->vaultId, envelope["type"].get<std::string>(), 1, _deviceId,
                               nowMs(), false};
                insertLocked(copy, envelope["content"].get_ref<const std::string &>());
            }
        }
        SecretFields::wipeTexts(envelope);
        storage::SqliteStatement drop(_db->handle(), "DELETE FROM sync_conflicts WHERE entity_id = ?1");
        drop.bind(1, entityId).run();
        transaction.commit();
    }
    notifyChanged();
}

} // namespace zelvik::vault
