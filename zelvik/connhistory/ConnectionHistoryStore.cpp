#include "zelvik/connhistory/ConnectionHistoryStore.h"

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/SealedStoreFile.h"

#include "core_api/wire/Codec.h"
#include "core_api/wire/Writer.h"

#include <stdexcept>

namespace zelvik::connhistory {

namespace {

constexpr size_t kMaxIdLength = 256;
constexpr uint32_t kKindCount = 5;
constexpr uint32_t kOutcomeCount = 9;

} // namespace

ConnectionHistoryStore::ConnectionHistoryStore(const std::filesystem::path &folder, vault::SealedBox box)
    : _box(std::move(box)),
      _db(vault::openSealedStoreFile(
          folder, kFileName, "the connection history",
          {"CREATE TABLE IF NOT EXISTS connection (id TEXT PRIMARY KEY NOT NULL, sealed BLOB NOT NULL)"}))
{ }

ConnectionHistoryStore::~ConnectionHistoryStore() = default;

std::vector<wire::ConnectionRecord> ConnectionHistoryStore::list()
{
    std::lock_guard lock(_mutex);
    std::vector<wire::ConnectionRecord> records;
    storage::SqliteStatement select(_db->handle(), "SELECT id, sealed FROM connection ORDER BY rowid");
    while (select.step()) {
        const std::string id = select.columnText(0);
        const auto sealed = select.columnBlob(1);
        try {
            const std::string plain = _box.open(sealed, id);
            wire::Reader reader(reinterpret_cast<const uint8_t *>(plain.data()), plain.size());
            wire::ConnectionRecord record;
            wire::decode(reader, record);
            if (!reader.ok() || reader.remaining() != 0 || record.id != id) continue;
            records.push_back(std::move(record));
        } catch (const std::exception &) {
            // Not ours to read; it stays where it is.
        }
    }
    return records;
}

void ConnectionHistoryStore::put(const wire::ConnectionRecord &record)
{
    if (record.id.empty() || record.id.size() > kMaxIdLength)
        throw std::invalid_argument("a connection record needs an id of 1 to 256 bytes");
    if (static_cast<uint32_t>(record.kind) >= kKindCount || static_cast<uint32_t>(record.outcome) >= kOutcomeCount)
        throw std::invalid_argument("a connection record has an unknown kind or outcome");
    wire::Writer writer;
    wire::encode(writer, record);
    const std::vector<uint8_t> sealed = _box.seal(
        std::span<const uint8_t>(writer.data(), static_cast<size_t>(writer.size())), record.id);
    std::lock_guard lock(_mutex);
    storage::SqliteStatement upsert(_db->handle(),
                                    "INSERT INTO connection (id, sealed) VALUES (?1, ?2) "
                                    "ON CONFLICT(id) DO UPDATE SET sealed = excluded.sealed");
    upsert.bind(1, record.id).bind(2, std::span<const uint8_t>(sealed)).run();
    // The log is trimmed with the app's list rather than kept for ever; a record is placed by its
    // first write, which is when its connection began.
    storage::SqliteStatement trim(_db->handle(),
                                  "DELETE FROM connection WHERE rowid IN (SELECT rowid FROM connection "
                                  "ORDER BY rowid DESC LIMIT -1 OFFSET ?1)");
    trim.bind(1, static_cast<int64_t>(kMaxRecords)).run();
}

void ConnectionHistoryStore::clear()
{
    std::lock_guard lock(_mutex);
    _db->exec("DELETE FROM connection");
    _db->checkpoint();
}

} // namespace zelvik::connhistory
