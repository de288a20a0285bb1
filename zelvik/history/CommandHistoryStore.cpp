#include "zelvik/history/CommandHistoryStore.h"

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/SealedStoreFile.h"

#include <stdexcept>

namespace zelvik::history {

namespace {

// The one row; also the label the sealed text is bound to.
constexpr const char *kRow = "commands";

} // namespace

CommandHistoryStore::CommandHistoryStore(const std::filesystem::path &folder, vault::SealedBox box)
    : _box(std::move(box)),
      // Deleted and replaced pages are overwritten with zeros, so a wiped history is gone.
      _db(vault::openSealedStoreFile(
          folder, kFileName, "the command history",
          {"PRAGMA secure_delete = ON",
           "CREATE TABLE IF NOT EXISTS history (name TEXT PRIMARY KEY NOT NULL, sealed BLOB NOT NULL)"}))
{ }

CommandHistoryStore::~CommandHistoryStore() = default;

std::optional<std::string> CommandHistoryStore::load()
{
    std::lock_guard lock(_mutex);
    storage::SqliteStatement select(_db->handle(), "SELECT sealed FROM history WHERE name = ?1");
    select.bind(1, kRow);
    if (!select.step()) return std::nullopt;
    const auto sealed = select.columnBlob(0);
    try {
        return _box.open(sealed, kRow);
    } catch (const std::exception &) {
        throw std::runtime_error("the stored command history does not open: another program changed it, or it was "
                                 "sealed under another key of this device");
    }
}

void CommandHistoryStore::save(const std::string &text)
{
    const std::vector<uint8_t> sealed = _box.seal(std::string_view(text), kRow);
    std::lock_guard lock(_mutex);
    storage::SqliteStatement upsert(_db->handle(),
                                    "INSERT INTO history (name, sealed) VALUES (?1, ?2) "
                                    "ON CONFLICT(name) DO UPDATE SET sealed = excluded.sealed");
    upsert.bind(1, kRow).bind(2, std::span<const uint8_t>(sealed)).run();
    _db->checkpoint();
}

void CommandHistoryStore::wipe()
{
    std::lock_guard lock(_mutex);
    _db->exec("DELETE FROM history");
    _db->checkpoint();
}

} // namespace zelvik::history
