#include "zelvik/vault/VaultSchema.h"

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/storage/StorageError.h"
#include "zelvik/vault/VaultError.h"

namespace zelvik::vault {

void VaultSchema::create(storage::SqliteDatabase &db)
{
    db.exec(R"sql(
CREATE TABLE meta(
  name TEXT PRIMARY KEY,
  value BLOB NOT NULL
);
CREATE TABLE vaults(
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  role TEXT NOT NULL,
  member_count INTEGER NOT NULL,
  team_id TEXT
);
CREATE TABLE entities(
  id TEXT PRIMARY KEY,
  vault_id TEXT NOT NULL REFERENCES vaults(id),
  record_type TEXT NOT NULL,
  revision INTEGER NOT NULL,
  device_id TEXT NOT NULL,
  changed_at INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  synced_revision INTEGER NOT NULL DEFAULT 0,
  sealed BLOB NOT NULL
);
CREATE INDEX entities_by_type ON entities(record_type, deleted);
CREATE TABLE device_only(
  entity_id TEXT PRIMARY KEY,
  sealed BLOB NOT NULL
);
CREATE TABLE dismissed_duplicates(
  first_id TEXT NOT NULL,
  second_id TEXT NOT NULL,
  PRIMARY KEY(first_id, second_id)
);
)sql");
    ensureSettledKeys(db);
    setMetaText(db, "format", std::to_string(kFormat));
}

void VaultSchema::ensureSettledKeys(storage::SqliteDatabase &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS settled_keys(
  entity_id TEXT PRIMARY KEY,
  box BLOB NOT NULL
);
)sql");
}

void VaultSchema::ensureDeviceMarks(storage::SqliteDatabase &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS device_marks(
  key TEXT PRIMARY KEY,
  sealed BLOB NOT NULL
);
)sql");
}

void VaultSchema::check(storage::SqliteDatabase &db)
{
    std::optional<std::string> format;
    try {
        format = metaText(db, "format");
    } catch (const storage::StorageError &) {
        throw VaultError(kDamaged, "the file is not a Quorvane vault, or it is damaged");
    }
    if (!format) throw VaultError(kDamaged, "the file is not a Quorvane vault, or it is damaged");
    if (*format != std::to_string(kFormat))
        throw VaultError("the vault was written by a newer version of Quorvane (format " + *format + ")");
}

std::optional<std::vector<uint8_t>> VaultSchema::meta(storage::SqliteDatabase &db, std::string_view name)
{
    storage::SqliteStatement st(db.handle(), "SELECT value FROM meta WHERE name = ?1");
    st.bind(1, name);
    if (!st.step()) return std::nullopt;
    const auto blob = st.columnBlob(0);
    return std::vector<uint8_t>(blob.begin(), blob.end());
}

std::optional<std::string> VaultSchema::metaText(storage::SqliteDatabase &db, std::string_view name)
{
    const auto value = meta(db, name);
    if (!value) return std::nullopt;
    return std::string(value->begin(), value->end());
}

std::vector<uint8_t> VaultSchema::requiredMeta(storage::SqliteDatabase &db, std::string_view name)
{
    auto value = meta(db, name);
    if (!value) throw VaultError("the vault is damaged: its " + std::string(name) + " is missing");
    return std::move(*value);
}

std::string VaultSchema::requiredMetaText(storage::SqliteDatabase &db, std::string_view name)
{
    const auto value = requiredMeta(db, name);
    return {value.begin(), value.end()};
}

void VaultSchema::setMeta(storage::SqliteDatabase &db, std::string_view name, std::span<const uint8_t> value)
{
    storage::SqliteStatement st(db.handle(),
                                "INSERT INTO meta(name, value) VALUES(?1, ?2) "
                                "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    st.bind(1, name).bind(2, value).run();
}

void VaultSchema::setMetaText(storage::SqliteDatabase &db, std::string_view name, std::string_view value)
{
    setMeta(db, name, {reinterpret_cast<const uint8_t *>(value.data()), value.size()});
}

void VaultSchema::removeMeta(storage::SqliteDatabase &db, std::string_view name)
{
    storage::SqliteStatement st(db.handle(), "DELETE FROM meta WHERE name = ?1");
    st.bind(1, name).run();
}

} // namespace zelvik::vault
