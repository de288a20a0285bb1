#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace files {

// What was copied or cut in any file list of the app: one slot for the whole run, not saved. It
// is valid only while the system clipboard still holds its text (the paths quoted for a shell),
// so copying anything else anywhere ends it.
class FileClipboard final {
public:
    struct Entry {
        std::optional<uint64_t> connection;
        QStringList paths;
        bool cut = false;
        QString text;
    };

    // Replaces the entry and puts its text on the system clipboard.
    static void put(std::optional<uint64_t> connection, const QStringList &paths, bool cut);
    // The entry while the clipboard still holds its text; otherwise it is forgotten.
    static std::optional<Entry> take();
    // Whether an entry is held (without looking at the clipboard): Paste is enabled then.
    static bool holds();
    static void forget();
};

} // namespace files
