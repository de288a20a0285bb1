#include "app/files/page/PromiseKeep.h"

#include "data/files/FolderPaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include <cstdio>
#include <sys/stat.h>

namespace files {

namespace {

QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return QStringLiteral("/");
    return path.left(slash);
}

bool existsNoFollow(const QString &path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void removeAny(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        if (!QDir(path).removeRecursively()) throw std::runtime_error("folder not removed");
    } else if (existsNoFollow(path) && !QFile::remove(path)) {
        throw std::runtime_error("file not removed");
    }
}

} // namespace

bool isUsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
        !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

std::optional<QString> onlyEntryOf(const QString &folder)
{
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                       QDir::NoDotAndDotDot);
    if (entries.size() != 1) return std::nullopt;
    return QDir(folder).filePath(entries.first());
}

QCoro::Task<bool> keepPromiseAt(QString target, QString itemName, FetchInto fetch, QString name, AskInFolder ask)
{
    const QString folder = folderOf(target);
    std::optional<QString> temporary;
    try {
        if (!isUsableName(itemName) || !isUsableName(name)) throw std::invalid_argument("unusable name");
        const QString asked = files::joinPath(folder, name);
        QString destination = target;
        const QString targetName = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
        if (targetName != name && existsNoFollow(asked)) {
            switch (co_await ask(folder)) {
            case 1:
                destination = asked;
                break;
            case 2:
                break;
            default:
                co_return true;
            }
        }
        QTemporaryDir made(files::joinPath(folder, QLatin1String(kDropPrefix) + QStringLiteral("XXXXXX")));
        if (!made.isValid()) throw std::runtime_error("no temporary folder");
        made.setAutoRemove(false);
        temporary = made.path();
        if (!co_await fetch(*temporary)) {
            QDir(*temporary).removeRecursively();
            co_return false;
        }
        // The fetched item, found on disk rather than named after the server's text.
        const std::optional<QString> fetched = onlyEntryOf(*temporary);
        const QFileInfo info(fetched.value_or(QString()));
        if (!fetched || (!info.isFile() && !info.isDir())) {
            QDir(*temporary).removeRecursively();
            co_return false;
        }
        if (destination != target) removeAny(destination);
        if (std::rename(QFile::encodeName(*fetched).constData(), QFile::encodeName(destination).constData()) != 0)
            throw std::system_error(errno, std::generic_category());
        QDir(*temporary).removeRecursively();
        co_return true;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Dragged file not kept: ") + QString::fromLatin1(typeid(error).name());
        if (temporary) QDir(*temporary).removeRecursively();
        co_return false;
    }
}

} // namespace files
