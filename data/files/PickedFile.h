#pragma once

#include <QString>

#include <stdexcept>

namespace files {

// A local text file the user picked for an import: its name and its contents.
struct PickedFile {
    QString name;
    QString text;
};

// A picked file that cannot be taken: "too large", not UTF-8, or unreadable.
class PickedFileError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr qint64 kPickLimit = 4 * 1024 * 1024;

// Reads the whole file as UTF-8 text; a file of exactly `limit` bytes is read, a longer one
// fails with "too large".
PickedFile readPickedFile(const QString &path, qint64 limit = kPickLimit);

} // namespace files
