#pragma once

// Paths quoted for a POSIX shell, as the file lists copy them.

#include <QString>
#include <QStringList>

namespace files {

// One path as one shell word; a path beginning with "-" gets "./" in front first.
QString shellPath(const QString &path);
// The paths, each as one word, joined by single spaces.
QString shellPaths(const QStringList &paths);

} // namespace files
