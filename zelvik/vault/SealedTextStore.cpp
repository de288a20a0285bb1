#include "zelvik/vault/SealedTextStore.h"

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/SealedStoreFile.h"

#include <stdexcept>

namespace zelvik::vault {

namespace {

// The table names come from the stores' own constants, never from outside input.
std::vector<std::string> sealedTextSchema(const char *table)
{
    return {"PRAGMA secure_delete = ON",
            std::string("CREATE TABLE IF NOT EXISTS ") + table +
                " (name TEXT PRIMARY KEY NOT NULL, sealed BLOB NOT NULL)"};
}

} // namespace

SealedTextStore::SealedTextStore(const std::filesystem::path &folder, const Layout &layout, SealedBox box)
    : _layout(layout), _box(std::move(box)),
      // Deleted and replaced pages are overwritten with zeros, so a wiped text is gone.
      _db(openSealedStoreFile(folder, layout.fileName, std::string("the ") + layout.what,
                              sealedTextSchema(layout.table)))
{ }

SealedTextStore::~SealedTextStore() = default;

std::optional<std::string> SealedTextStore::load()
{
    std::lock_guard lock(_mutex);
    storage::SqliteStatement select(_db->handle(),
                                    std::string("SELECT sealed FROM ") + _layout.table + " WHERE name = ?1");
    select.bind(1, _layout.row);
    if (!select.step()) return std::nullopt;
    const auto sealed = select.columnBlob(0);
    try {
        return _box.open(sealed, _layout.row);
    } catch (const std::exception &) {
        throw std::runtime_error(std::string("the stored ") + _layout.what +
                                 " does not open: another program changed it, or it was sealed under another key "
                                 "of this device");
    }
}

void SealedTextStore::save(const std::string &text)
{
    const std::vector<uint8_t> sealed = _box.seal(std::string_view(text), _layout.row);
    std::lock_guard lock(_mutex);
    storage::SqliteStatement upsert(_db->handle(),
                                    std::string("INSERT INTO ") + _layout.table +
                                        " (name, sealed) VALUES (?1, ?2) "
                                        "ON CONFLICT(name) DO UPDATE SET sealed = excluded.sealed");
    upsert.bind(1, _layout.row).bind(2, std::span<const uint8_t>(sealed)).run();
    _db->checkpoint();
}

void SealedTextStore::wipe()
{
    std::lock_guard lock(_mutex);
    _db->exec(std::string("DELETE FROM ") + _layout.table);
    _db->checkpoint();
}

} // namespace zelvik::vault
