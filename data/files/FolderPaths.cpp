#include "data/files/FolderPaths.h"

namespace files {

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return QStringLiteral("/");
    QString parent = path.left(slash);
    if (parent.size() == 2 && parent.at(1) == QLatin1Char(':') && parent.at(0).isLetter()) parent += QLatin1Char('/');
    return parent;
}

QString lastPathPart(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

} // namespace files
