#include "zelvik/assist/AskCacheStore.h"

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/SealedStoreFile.h"

#include <stdexcept>

namespace zelvik::assist {

namespace {

// The one row; also the label the sealed text is bound to.
constexpr const char *kRow = "answers";

} // namespace

AskCacheStore::AskCacheStore(const std::filesystem::path &folder, vault::SealedBox box)
    : _box(std::move(box)),
      // Deleted and replaced pages are overwritten with zeros, so a wiped cache is gone.
      _db(vault::openSealedStoreFile(
          folder, kFileName, "the answer cache",
          {"PRAGMA secure_delete = ON",
           "CREATE TABLE IF NOT EXISTS answers (name TEXT PRIMARY KEY NOT NULL, sealed BLOB NOT NULL)"}))
{ }

AskCacheStore::~AskCacheStore() = default;

std::optional<std::string> AskCacheStore::load()
{
    std::lock_guard lock(_mutex);
    storage::SqliteStatement select(_db->handle(), "SELECT sealed FROM answers WHERE name = ?1");
    select.bind(1, kRow);
    if (!select.step()) return std::nullopt;
    const auto sealed = select.columnBlob(0);
    try {
        return _box.open(sealed, kRow);
    } catch (const std::exception &) {
        throw std::runtime_error("the stored answer cache does not open: another program changed it, or it was "
                                 "sealed under another key of this device");
    }
}

void AskCacheStore::save(const std::string &text)
{
    const std::vector<uint8_t> sealed = _box.seal(std::string_view(text), kRow);
    std::lock_guard lock(_mutex);
    storage::SqliteStatement upsert(_db->handle(),
                                    "INSERT INTO answers (name, sealed) VALUES (?1, ?2) "
                                    "ON CONFLICT(name) DO UPDATE SET sealed = excluded.sealed");
    upsert.bind(1, kRow).bind(2, std::span<const uint8_t>(sealed)).run();
    _db->checkpoint();
}

void AskCacheStore::wipe()
{
    std::lock_guard lock(_mutex);
    _db->exec("DELETE FROM answers");
    _db->checkpoint();
}

} // namespace zelvik::assist
