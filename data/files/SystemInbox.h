#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace files::system_inbox {

// A download into the documents folder must not land in, or be mistaken for, the system's own
// "Inbox" folder there. Entries named like it are fetched into a hidden staging folder first and
// then placed under free names.

// A failure to make the staging folder or to move an entry out of it.
class StagingError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// When any name, trimmed and lower-cased, is "inbox" and the target is the documents folder
// (both compared without a trailing "/"): a new owner-only folder ".quorvane-download-…" inside
// the target. Otherwise none. Throws StagingError when the folder cannot be made.
std::optional<QString> stageIfInbox(const QString &target, const QStringList &names, const QString &documents);

// Moves every entry of the staging folder into the target under a free name (an existing entry
// is never replaced), then deletes the staging folder (errors ignored). In the documents folder an
// entry named like the system's inbox becomes "Inbox 2", "Inbox 3", … (present names compared in
// lower case); a taken name becomes "base 2.ext", "base 3.ext", …. True when any entry got another
// name. Files the transfer left unfinished are dropped first. On a failure the staging folder is
// deleted and StagingError thrown.
bool placeStaged(const QString &staging, const QString &target, const QString &documents);

// "name 2.txt" for "name.txt" and 2; folders and names without an extension get the number at the
// end. A file's extension is its name from the last "." when that is not the first character.
QString numberedName(const QString &name, int number, bool isFolder);

} // namespace files::system_inbox
