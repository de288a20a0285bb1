#include "data/files/SystemInbox.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace files::system_inbox {

namespace {

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

bool isInboxName(const QString &name) { return name.trimmed().toLower() == QLatin1String("inbox"); }

// Moves without ever replacing what is there: false when the target name is taken.
bool moveNoReplace(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST || errno == ENOTEMPTY) return false;
    throw StagingError(QStringLiteral("%1: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
}

} // namespace

QString numberedName(const QString &name, int number, bool isFolder)
{
    const qsizetype dot = isFolder ? -1 : name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return QStringLiteral("%1 %2").arg(name).arg(number);
    return QStringLiteral("%1 %2%3").arg(name.left(dot)).arg(number).arg(name.mid(dot));
}

std::optional<QString> stageIfInbox(const QString &target, const QStringList &names, const QString &documents)
{
    if (withoutTrailingSlash(target) != withoutTrailingSlash(documents)) return std::nullopt;
    if (std::none_of(names.begin(), names.end(), isInboxName)) return std::nullopt;
    QTemporaryDir staging(QDir(target).filePath(QStringLiteral(".quorvane-download-XXXXXX")));
    if (!staging.isValid())
        throw StagingError(QStringLiteral("%1: %2").arg(target, staging.errorString()).toStdString());
    staging.setAutoRemove(false);
    return staging.path();
}

namespace {
// A file the transfer had not finished writing (the core names them ".quorvane-<id>-<n>.part")
// never lands among the user's documents.
void dropUnfinished(const QString &folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                             QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (entry.isDir() && !entry.isSymLink()) dropUnfinished(entry.absoluteFilePath());
        else if (name.startsWith(QLatin1String(".quorvane-")) && name.endsWith(QLatin1String(".part")))
            QFile::remove(entry.absoluteFilePath());
    }
}
} // namespace

bool placeStaged(const QString &staging, const QString &target, const QString &documents)
{
    dropUnfinished(staging);
    const bool inDocuments = withoutTrailingSlash(target) == withoutTrailingSlash(documents);
    bool renamed = false;
    try {
        const QFileInfoList entries = QDir(staging).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                  QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            const bool folder = entry.isDir() && !entry.isSymLink();
            QString name = entry.fileName();
            if (inDocuments && isInboxName(name)) {
                QSet<QString> present;
                for (const QString &n : QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
                    present.insert(n.toLower());
                int number = 2;
                while (present.contains(QStringLiteral("inbox %1").arg(number))) ++number;
                name = QStringLiteral("Inbox %1").arg(number);
                renamed = true;
            }
            const QString base = name;
            for (int number = 2;; ++number) {
                if (moveNoReplace(entry.absoluteFilePath(), QDir(target).filePath(name))) break;
                name = numberedName(base, number, folder);
                renamed = true;
            }
        }
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }
    QDir(staging).removeRecursively();
    return renamed;
}

} // namespace files::system_inbox
