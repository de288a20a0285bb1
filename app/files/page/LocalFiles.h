#pragma once

// Files of this computer that the file browser shares: opening one in a desktop app, which
// files open as text, the temporary base of the local copies of remote files and their clean-up.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace files {

// A local file that is not opened, with the text to show.
class OpenRefused final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens a local file in the app the desktop assigns to its type. Every caller goes through this
// one replaceable function (tests put their own in); `systemOpen` at start.
using OpenLocalFile = std::function<QCoro::Task<void>(QString path, bool asText)>;
OpenLocalFile &openLocalFile();

// Opens by type through the desktop (the file's URL, never run as a program). A launcher entry
// (".desktop") is refused, since the desktop would run what it names; so is a file the desktop
// cannot open. Linux has no "open as text" switch: the type decides the app, `asText` only says
// what the caller wanted. Throws OpenRefused with a text in `language`.
QCoro::Task<void> systemOpen(QString path, bool asText);
// Why the file must not be opened by type, or none.
std::optional<QString> openRefusal(const QString &path, const QString &language);

// Whether a file of that name opens as text: anything but the kinds that have apps of their own.
bool opensAsCode(const QString &name);

// The folder that holds the "quorvane-edit-" copies: the user's own, in the app's cache folder,
// owner-only; made when missing.
QString editBase();
inline constexpr char kEditPrefix[] = "quorvane-edit-";
// Deletes every folder of the base whose name begins with "quorvane-edit-"; never fails. The
// base may hold thousands of entries, so the sweep runs on a worker; the task settles once done.
QCoro::Task<void> removeOldEditCopies();
// Settles once every sweep begun so far is done. A new copy's folder is made only after it, so a
// sweep still running never takes it.
QCoro::Task<void> oldEditCopiesRemoved();
// Takes every execute bit off a file, or off every file of a tree (links left alone), so that a
// copy fetched from a server can never be started as a program.
void clearExecuteBits(const QString &path);

} // namespace files
