#pragma once

// A remote file opened in a desktop app: its private local copy, what the copy looked like when
// last taken as unchanged, and what the server's file looked like when it was fetched, so that a
// change is sent back only over the file that was opened.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace files {

struct EditedFile {
    QString remotePath;
    QString localFile;
    QString folder;
    QDateTime seenModified;
    qint64 seenSize = -1;
    bool changed = false;
    // The server's file as listed before it was fetched, or after the last upload.
    uint64_t remoteSize = 0;
    std::optional<int64_t> remoteModified;

    // The copy's name, which is the remote file's name.
    QString name() const;
    QString remoteFolder() const;
    // Takes the copy's present time and size as the unchanged state.
    void markSeen();
    // True when the copy exists and its time or size differs from what was seen.
    bool look() const;
    // Deletes the copy's folder; a failure is only logged ("Copy not removed").
    void remove() const;
    // Whether the server's file, as listed now, is still the one that was fetched.
    bool sameOnServer(std::optional<uint64_t> size, std::optional<int64_t> modified) const;
};

} // namespace files
