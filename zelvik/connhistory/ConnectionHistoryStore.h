#pragma once

// The history of the connections the app opened, in an SQLite file ("connections.db") in the
// folder the app names. Each record is kept whole, in our wire encoding, sealed under the
// store's own key (derived from this device's local key) and bound to its id, so that neither
// its content nor its place can be changed unnoticed; only the id, which is the record's random
// key, is plain. Writing a record replaces the one with its id. A record that does not open (made
// by another program, or under another local key) is left in the file and not listed.
// Thread-safe: the operations may arrive from several worker threads.

#include "zelvik/vault/SealedBox.h"

#include "core_api/wire/records/ConnectionHistoryRecords.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace zelvik::storage {
class SqliteDatabase;
}

namespace zelvik::connhistory {

class ConnectionHistoryStore final {
public:
    static constexpr const char *kStoreName = "connection-history";
    static constexpr const char *kFileName = "connections.db";
    // The newest records kept, as many as the app's list shows: each write drops older ones.
    static constexpr int kMaxRecords = 200;

    // Opens the store in `folder`, creating the folder and the file when missing. Throws with a
    // message when the folder or file cannot be used.
    ConnectionHistoryStore(const std::filesystem::path &folder, vault::SealedBox box);
    ~ConnectionHistoryStore();
    ConnectionHistoryStore(const ConnectionHistoryStore &) = delete;
    ConnectionHistoryStore &operator=(const ConnectionHistoryStore &) = delete;

    std::vector<wire::ConnectionRecord> list();
    // Throws std::invalid_argument for a record the app cannot have made (no id, an unknown kind
    // or outcome). Keeps the newest kMaxRecords records by first write.
    void put(const wire::ConnectionRecord &record);
    void clear();

private:
    std::mutex _mutex;
    vault::SealedBox _box;
    std::unique_ptr<storage::SqliteDatabase> _db;
};

} // namespace zelvik::connhistory
