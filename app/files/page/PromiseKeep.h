#pragma once

// Writing one item promised to the desktop: fetched into a hidden folder beside the target, then
// moved into place, after a question when another item of the asked name is already there.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace files {

// A name of a folder entry that a server gave is usable as a local name: not empty, not "." or
// "..", no "/" and no NUL.
bool isUsableName(const QString &name);

// Puts the item into the given local folder; true when it is there.
using FetchInto = std::function<QCoro::Task<bool>(QString folder)>;
// The name-conflict answer for the folder: 0 skip, 1 replace, 2 keep both, 3 stop.
using AskInFolder = std::function<QCoro::Task<int>(QString folder)>;

inline constexpr char kDropPrefix[] = ".quorvane-drop-";

// Writes one promised item so that it ends up at `target` (or at the asked name beside it, when
// replacing); `itemName` is the remote item's name, `name` the name the receiver asked for.
// True when written, and also when skipped or stopped; false when it could not be written.
QCoro::Task<bool> keepPromiseAt(QString target, QString itemName, FetchInto fetch, QString name, AskInFolder ask);

// The one entry a fetch made in a new, otherwise empty folder: the local path comes from the file
// system, never from a name the server sent. None when there is not exactly one entry.
std::optional<QString> onlyEntryOf(const QString &folder);

} // namespace files
