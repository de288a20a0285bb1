#pragma once

// Paths as the file lists join and split them: "/" paths of a server or of this computer.

#include <QString>

namespace files {

// The folder and the name joined by one "/" (none added when the folder ends with one).
QString joinPath(const QString &folder, const QString &name);
// The parent folder: "/" for a top-level entry and for "/" itself, else the text before the last
// "/"; a drive form "X:" becomes "X:/".
QString parentFolder(const QString &path);
// The text after the last "/".
QString lastPathPart(const QString &path);

} // namespace files
