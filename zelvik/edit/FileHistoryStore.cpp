#include "zelvik/edit/FileHistoryStore.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/SealedStoreFile.h"

#include "core_api/wire/Codec.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace zelvik::edit {

namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

// Labels that bind a version's two sealed parts to its id, so that parts cannot be swapped
// between versions or between the two columns.
std::string aboutLabel(const std::string &id) { return "about:" + id; }
std::string contentLabel(const std::string &id) { return "content:" + id; }

std::string encodeAbout(const wire::FileVersionItem &item)
{
    wire::Writer writer;
    wire::encode(writer, item);
    if (writer.overflowed()) throw std::runtime_error("the version's description is too large");
    return std::string(reinterpret_cast<const char *>(writer.data()), size_t(writer.size()));
}

[[noreturn]] void failUnopened()
{
    throw std::runtime_error("the file history does not open: another program changed it, or it was sealed under "
                             "another key of this device; clear the file history to start again");
}

} // namespace

struct FileHistoryStore::Row {
    int64_t seq = 0;
    wire::FileVersionItem item;
    uint64_t stored = 0; // sealed bytes of both parts
};

FileHistoryStore::FileHistoryStore(const std::filesystem::path &folder, vault::SealedBox box)
    : _box(std::move(box)),
      _db(vault::openSealedStoreFile(folder, kFileName, "the file history",
                                     {"PRAGMA secure_delete = ON",
                                      "CREATE TABLE IF NOT EXISTS versions (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "id TEXT UNIQUE NOT NULL, about BLOB NOT NULL, content BLOB NOT NULL)"}))
{ }

FileHistoryStore::~FileHistoryStore() = default;

std::vector<FileHistoryStore::Row> FileHistoryStore::rows()
{
    std::vector<Row> out;
    storage::SqliteStatement select(
        _db->handle(), "SELECT seq, id, about, length(about) + length(content) FROM versions ORDER BY seq");
    while (select.step()) {
        Row row;
        row.seq = select.columnInt(0);
        const std::string id = select.columnText(1);
        std::string about;
        try {
            about = _box.open(select.columnBlob(2), aboutLabel(id));
        } catch (const std::exception &) {
            failUnopened();
        }
        wire::Reader reader(reinterpret_cast<const uint8_t *>(about.data()), about.size());
        wire::decode(reader, row.item);
        if (!reader.ok() || reader.remaining() != 0 || row.item.id != id) failUnopened();
        row.stored = uint64_t(select.columnInt(3));
        out.push_back(std::move(row));
    }
    return out;
}

wire::FileVersionItem FileHistoryStore::add(const std::string &serverId, const std::string &serverLabel,
                                            const std::string &path, const std::vector<uint8_t> &content,
                                            int64_t savedAt, const wire::FileHistoryLimits &limits)
{
    wire::FileVersionItem item;
    item.id = crypto::Sodium::hex(crypto::Sodium::randomBytes(16));
    item.field1 = serverId;
    item.serverLabel = serverLabel;
    item.field3 = path;
    item.savedAt = savedAt;
    item.size = content.size();
    const std::vector<uint8_t> about = _box.seal(encodeAbout(item), aboutLabel(item.id));
    const std::vector<uint8_t> sealed = _box.seal(std::span<const uint8_t>(content), contentLabel(item.id));

    std::lock_guard lock(_mutex);
    // A store that does not open is left as it is: nothing is added that pruning could not
    // account for.
    rows();
    {
        storage::SqliteDatabase::Transaction transaction(*_db);
        storage::SqliteStatement insert(_db->handle(), "INSERT INTO versions (id, about, content) VALUES (?1, ?2, ?3)");
        insert.bind(1, item.id)
            .bind(2, std::span<const uint8_t>(about))
            .bind(3, std::span<const uint8_t>(sealed))
            .run();
        transaction.commit();
    }
    prune(savedAt, limits, item.id);
    return item;
}

std::vector<wire::FileVersionItem> FileHistoryStore::list(const std::optional<std::string> &serverId,
                                                          const std::optional<std::string> &path)
{
    std::lock_guard lock(_mutex);
    std::vector<Row> all = rows();
    std::stable_sort(all.begin(), all.end(), [](const Row &a, const Row &b) {
        if (a.item.savedAt != b.item.savedAt) return a.item.savedAt > b.item.savedAt;
        return a.seq > b.seq;
    });
    std::vector<wire::FileVersionItem> out;
    for (auto &row : all) {
        if (serverId && row.item.field1 != *serverId) continue;
        if (path && row.item.field3 != *path) continue;
        out.push_back(std::move(row.item));
    }
    return out;
}

std::vector<uint8_t> FileHistoryStore::read(const std::string &versionId)
{
    std::lock_guard lock(_mutex);
    storage::SqliteStatement select(_db->handle(), "SELECT content FROM versions WHERE id = ?1");
    select.bind(1, versionId);
    if (!select.step()) throw std::runtime_error("this version is no longer kept");
    std::string plain;
    try {
        plain = _box.open(select.columnBlob(0), contentLabel(versionId));
    } catch (const std::exception &) {
        failUnopened();
    }
    return std::vector<uint8_t>(plain.begin(), plain.end());
}

void FileHistoryStore::enforce(int64_t now, const wire::FileHistoryLimits &limits)
{
    std::lock_guard lock(_mutex);
    prune(now, limits, {});
}

void FileHistoryStore::prune(int64_t now, const wire::FileHistoryLimits &limits, const std::string &keep)
{
    std::vector<Row> all = rows(); // throws before anything is deleted when a row does not open
    // Oldest first: by the time kept, then by the order of keeping.
    std::stable_sort(all.begin(), all.end(), [](const Row &a, const Row &b) {
        if (a.item.savedAt != b.item.savedAt) return a.item.savedAt < b.item.savedAt;
        return a.seq < b.seq;
    });
    std::set<int64_t> drop;
    const int64_t oldest = now - int64_t(limits.maxDays) * kDayMs;
    std::map<std::pair<std::string, std::string>, uint64_t> perFile;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (it->item.id == keep) {
            ++perFile[{it->item.field1, it->item.field3}];
            continue;
        }
        if (it->item.savedAt < oldest || ++perFile[{it->item.field1, it->item.field3}] > limits.maxVersions)
            drop.insert(it->seq);
    }
    uint64_t total = 0;
    for (const auto &row : all)
        if (!drop.contains(row.seq)) total += row.stored;
    for (const auto &row : all) {
        if (total <= limits.maxBytes) break;
        if (drop.contains(row.seq) || row.item.id == keep) continue;
        drop.insert(row.seq);
        total -= row.stored;
    }
    if (drop.empty()) return;
    storage::SqliteDatabase::Transaction transaction(*_db);
    storage::SqliteStatement remove(_db->handle(), "DELETE FROM versions WHERE seq = ?1");
    for (const int64_t seq : drop) {
        remove.bind(1, seq).run();
    }
    transaction.commit();
    _db->checkpoint();
}

uint64_t FileHistoryStore::usedBytes()
{
    std::lock_guard lock(_mutex);
    storage::SqliteStatement sum(_db->handle(),
                                 "SELECT coalesce(sum(length(about) + length(content)), 0) FROM versions");
    return sum.step() ? uint64_t(sum.columnInt(0)) : 0;
}

void FileHistoryStore::clear()
{
    std::lock_guard lock(_mutex);
    _db->exec("DELETE FROM versions");
    _db->checkpoint();
}

} // namespace zelvik::edit
