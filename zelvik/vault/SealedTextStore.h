#pragma once

// One text of this device (an app's JSON), kept in an SQLite file in the folder the app names,
// sealed under the store's own key and bound to its row, so that it can be neither read nor
// changed unnoticed. Saving replaces the text in one transaction, so a crash leaves the old text
// or the new one; wiping deletes it with SQLite's secure delete, so that it lingers neither in the
// file nor in its log. A text that does not open (written by another program, or under another
// local key) is never replaced behind the app's back: load() fails with a message and the row
// stays as it is until the app saves again or wipes.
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

namespace zelvik::vault {

class SealedTextStore {
public:
    // Where one store keeps its text: `table` in `fileName`, the row (and the label its sealed
    // text is bound to) `row`; `what` names the store in messages ("command history").
    struct Layout {
        const char *fileName;
        const char *table;
        const char *row;
        const char *what;
    };

    // Opens the store in `folder`, creating the folder and the file when missing. Throws with a
    // message when the folder or file cannot be used.
    SealedTextStore(const std::filesystem::path &folder, const Layout &layout, SealedBox box);
    ~SealedTextStore();
    SealedTextStore(const SealedTextStore &) = delete;
    SealedTextStore &operator=(const SealedTextStore &) = delete;

    // The text last saved; none when nothing is stored. Throws when the stored text does not open.
    std::optional<std::string> load();
    void save(const std::string &text);
    void wipe();

private:
    const Layout _layout;
    std::mutex _mutex;
    SealedBox _box;
    std::unique_ptr<storage::SqliteDatabase> _db;
};

} // namespace zelvik::vault
