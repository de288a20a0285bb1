#pragma once

// The assistant's answer cache on this device: one text (the app's JSON of cached answers), kept
// in an SQLite file ("ask.db") in the folder the app names, sealed under the store's own key
// (derived from this device's local key, store "ask") and bound to its row, so that it can be
// neither read nor changed unnoticed. Saving replaces the text in one transaction, so a crash
// leaves the old text or the new one; wiping deletes it with SQLite's secure delete.
// A text that does not open fails load() with a message and stays as it is until the app saves
// again or wipes. Thread-safe: the operations may arrive from several worker threads.

#include "zelvik/vault/SealedBox.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zelvik::storage {
class SqliteDatabase;
}

namespace zelvik::assist {

class AskCacheStore final {
public:
    static constexpr const char *kStoreName = "ask";
    static constexpr const char *kFileName = "ask.db";

    // Opens the store in `folder`, creating the folder and the file when missing. Throws with a
    // message when the folder or file cannot be used.
    AskCacheStore(const std::filesystem::path &folder, vault::SealedBox box);
    ~AskCacheStore();
    AskCacheStore(const AskCacheStore &) = delete;
    AskCacheStore &operator=(const AskCacheStore &) = delete;

    // The text last saved; none when nothing is stored. Throws when the stored text does not open.
    std::optional<std::string> load();
    void save(const std::string &text);
    void wipe();

private:
    std::mutex _mutex;
    vault::SealedBox _box;
    std::unique_ptr<storage::SqliteDatabase> _db;
};

} // namespace zelvik::assist
