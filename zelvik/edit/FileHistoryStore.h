#pragma once

// The earlier versions of edited files that this device keeps: an SQLite file ("versions.db") in
// the folder the app names, one row per version. Everything about a version (server, path, time,
// size) and its content are sealed under the store's own key (derived from this device's local
// key) and bound to the version's id, so the file tells nothing but how many versions there are
// and roughly how large they are. Deleted versions are overwritten (secure delete).
// A row that does not open (written by another program, or under another local key) is never
// removed behind the app's back: listing and pruning fail with a message and leave every row as
// it is, until the user clears the history.
// Thread-safe: the operations may arrive from several worker threads.

#include "zelvik/vault/SealedBox.h"

#include "core_api/wire/records/EditRecords.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelvik::storage {
class SqliteDatabase;
}

namespace zelvik::edit {

class FileHistoryStore final {
public:
    static constexpr const char *kStoreName = "file-history";
    static constexpr const char *kFileName = "versions.db";

    // Opens the store in `folder`, creating the folder and the file when missing. Throws with a
    // message when the folder or file cannot be used.
    FileHistoryStore(const std::filesystem::path &folder, vault::SealedBox box);
    ~FileHistoryStore();
    FileHistoryStore(const FileHistoryStore &) = delete;
    FileHistoryStore &operator=(const FileHistoryStore &) = delete;

    // Keeps `content` as a version of `path` on the server `serverId`, then applies the limits
    // at `savedAt` (the new version itself always stays).
    wire::FileVersionItem add(const std::string &serverId, const std::string &serverLabel, const std::string &path,
                              const std::vector<uint8_t> &content, int64_t savedAt,
                              const wire::FileHistoryLimits &limits);
    // Newest first (by the time kept, then by the order of keeping); an absent filter matches all.
    std::vector<wire::FileVersionItem> list(const std::optional<std::string> &serverId,
                                            const std::optional<std::string> &path);
    // Throws when there is no such version.
    std::vector<uint8_t> read(const std::string &versionId);
    // Drops versions older than `maxDays` before `now`, the oldest of a file beyond
    // `maxVersions`, then the oldest of all while the store holds more than `maxBytes`.
    void enforce(int64_t now, const wire::FileHistoryLimits &limits);
    // Bytes the kept versions take in the store (sealed contents and descriptions).
    uint64_t usedBytes();
    void clear();

private:
    struct Row;
    std::vector<Row> rows();
    void prune(int64_t now, const wire::FileHistoryLimits &limits, const std::string &keep);

    std::mutex _mutex;
    vault::SealedBox _box;
    std::unique_ptr<storage::SqliteDatabase> _db;
};

} // namespace zelvik::edit
