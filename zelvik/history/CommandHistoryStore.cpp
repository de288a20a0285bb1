#include "zelvik/history/CommandHistoryStore.h"

#include "zelvik/storage/PrivatePaths.h"
#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"

#include <stdexcept>

namespace zelvik::history {

namespace {

// The one row; also the label the sealed text is bound to.
constexpr const char *kRow = "commands";

void checkFolder(const std::filesystem::path &folder)
{
    if (!folder.is_absolute()) throw std::invalid_argument("the command history needs an absolute folder path");
    for (const auto &part : folder) {
        if (part == "..") throw std::invalid_argument("the command history's path may not hold \"..\"");
    }
}

} // namespace

CommandHistoryStore::CommandHistoryStore(const std::filesystem::path &folder, vault::SealedBox box)
    : _box(std::move(box))
{
    checkFolder(folder);
    storage::PrivatePaths::ensureFolder(folder);
    const std::filesystem::path file = folder / kFileName;
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    try {
        _db = std::make_unique<storage::SqliteDatabase>(
            file, exists ? storage::SqliteDatabase::Mode::OpenExisting : storage::SqliteDatabase::Mode::CreateNew);
        // Deleted and replaced pages are overwritten with zeros, so a wiped history is gone.
        _db->exec("PRAGMA secure_delete = ON");
        _db->exec("CREATE TABLE IF NOT EXISTS history (name TEXT PRIMARY KEY NOT NULL, sealed BLOB NOT NULL)");
    } catch (const std::exception &e) {
        throw std::runtime_error("the command history at " + file.string() + " cannot be used: " + e.what());
    }
}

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
