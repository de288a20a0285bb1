#include "app/files/page/EditedFile.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace files {

QString EditedFile::name() const { return localFile.mid(localFile.lastIndexOf(QLatin1Char('/')) + 1); }

QString EditedFile::remoteFolder() const
{
    const int slash = remotePath.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : remotePath.left(slash);
}

void EditedFile::markSeen()
{
    const QFileInfo info(localFile);
    seenModified = info.exists() ? info.lastModified() : QDateTime();
    seenSize = info.exists() ? info.size() : -1;
    changed = false;
}

bool EditedFile::look() const
{
    const QFileInfo info(localFile);
    if (!info.exists()) return false;
    return info.lastModified() != seenModified || info.size() != seenSize;
}

void EditedFile::remove() const
{
    if (folder.isEmpty() || !QDir(folder).removeRecursively()) qDebug() << "Copy not removed";
}

bool EditedFile::sameOnServer(std::optional<uint64_t> size, std::optional<int64_t> modified) const
{
    return size && *size == remoteSize && modified == remoteModified;
}

} // namespace files
