#pragma once

// The command history of this device: one text (the app's JSON list of entries), kept in an
// SQLite file ("commands.db") in the folder the app names, sealed under the store's own key
// (derived from this device's local key) and bound to its row, so that it can be neither read nor
// changed unnoticed. Saving replaces the text; wiping deletes it with SQLite's secure delete, so
// that the erased history lingers neither in the file nor in its log.
// A text that does not open (written by another program, or under another local key) is never
// replaced behind the app's back: load() fails with a message and the row stays as it is until
// the app saves again or wipes.
// Thread-safe: the operations may arrive from several worker threads.

#include "zelvik/vault/SealedBox.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zelvik::storage {
class SqliteDatabase;
}

namespace zelvik::history {

class CommandHistoryStore final {
public:
    static constexpr const char *kStoreName = "command-history";
    static constexpr const char *kFileName = "commands.db";

    // Opens the store in `folder`, creating the folder and the file when missing. Throws with a
    // message when the folder or file cannot be used.
    CommandHistoryStore(const std::filesystem::path &folder, vault::SealedBox box);
    ~CommandHistoryStore();
    CommandHistoryStore(const CommandHistoryStore &) = delete;
    CommandHistoryStore &operator=(const CommandHistoryStore &) = delete;

    // The text last saved; none when nothing is stored. Throws when the stored text does not open.
    std::optional<std::string> load();
    void save(const std::string &text);
    void wipe();

private:
    std::mutex _mutex;
    vault::SealedBox _box;
    std::unique_ptr<storage::SqliteDatabase> _db;
};

} // namespace zelvik::history
