#include "data/enrolment/DeviceTraces.h"

#include "data/AppFolders.h"
#include "data/PrivateFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace enrolment {

namespace {

const QString kTraces = QStringLiteral("traces");

QString nowMs() { return QString::number(QDateTime::currentMSecsSinceEpoch()); }

void log(const QString &line) { qDebug().noquote() << line; }

// Deletes a folder with everything in it (links inside are removed, never followed).
void removeFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return;
    const bool removed = info.isSymLink() ? QFile::remove(path) : QDir(path).removeRecursively();
    if (!removed) log(QStringLiteral("Not removed: ") + path);
}

// The subfolders of a folder, links left out, in name order.
QStringList subfolders(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
}

bool isFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

bool isEmptyFolder(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

void wipeTemporary(const QString &temporary)
{
    if (temporary.isEmpty() || !isFolder(temporary)) return;
    const QDir folder(temporary);
    if (!folder.isReadable()) {
        log(QStringLiteral("Temporary copies not all removed"));
        return;
    }
    for (const QString &name : subfolders(temporary))
        if (DeviceTraces::isTemporaryCopy(name)) removeFolder(folder.filePath(name));
}

} // namespace

DeviceTraces DeviceTraces::system(const QString &root)
{
    QString temporary;
    try {
        temporary = appdata::AppFolders::temporary();
    } catch (const std::exception &error) {
        log(QStringLiteral("No temporary folder: ") + QString::fromUtf8(error.what()));
    }
    return DeviceTraces(root, temporary);
}

const QStringList &DeviceTraces::names()
{
    static const QStringList names{QStringLiteral("history"), QStringLiteral("recordings"),
                                   QStringLiteral("file-history"), QStringLiteral("ask")};
    return names;
}

bool DeviceTraces::isTemporaryCopy(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(quorvane-edit-.*|(open-in|preview|download)-\d+|report[^/\\]{6})$)"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(name).hasMatch();
}

void DeviceTraces::wipe() const
{
    if (_root.isEmpty()) return;
    for (const QString &name : names()) removeFolder(QDir(_root).filePath(name));
    wipeTemporary(_temporary);
}

void DeviceTraces::moveAside(const QString &copyFolder) const
{
    if (_root.isEmpty()) return;
    const QDir root(_root);
    QString target = QDir(copyFolder).filePath(kTraces);
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) target += QLatin1Char('-') + nowMs();
    for (const QString &name : names()) {
        const QString live = root.filePath(name);
        if (!isFolder(live)) continue;
        bool moved = false;
        try {
            appdata::PrivateFiles::dirSync(target);
            moved = QDir().rename(live, QDir(target).filePath(name));
        } catch (const std::exception &) {
            moved = false;
        }
        // Kept here, they would be the next account's.
        if (!moved) removeFolder(live);
    }
    for (const QString &name : names()) {
        try {
            appdata::PrivateFiles::dirSync(root.filePath(name));
        } catch (const std::exception &) {
            // The owner makes it again when it writes.
        }
    }
    wipeTemporary(_temporary);
}

bool DeviceTraces::anyKept() const
{
    if (_root.isEmpty()) return false;
    for (const QString &name : names()) {
        const QString folder = QDir(_root).filePath(name);
        const QFileInfo info(folder);
        if (!info.exists() && !info.isSymLink()) continue;
        if (!info.isDir() || !info.isReadable()) return true;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            if (entry.isSymLink() || !entry.isDir()) return true;
            // A folder that cannot be listed may hold files.
            if (!entry.isReadable() || !entry.isExecutable()) return true;
        }
    }
    return false;
}

std::optional<QString> DeviceTraces::holdAside(const QString &copyFolder) const
{
    QStringList found;
    for (const QString &name : subfolders(copyFolder))
        if (name.startsWith(kTraces)) found << name;
    if (found.isEmpty() || _root.isEmpty()) return std::nullopt;
    const QString holding = QDir(_root).filePath(QStringLiteral("merging-") + nowMs());
    try {
        appdata::PrivateFiles::dirSync(holding);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    for (int i = 0; i < found.size(); ++i)
        if (!QDir().rename(QDir(copyFolder).filePath(found[i]), QDir(holding).filePath(QString::number(i))))
            return std::nullopt;
    return holding;
}

void DeviceTraces::mergeIn(const QString &holding) const
{
    const QDir root(_root);
    const auto mergeAll = [&]() -> bool {
        for (const QString &held : subfolders(holding)) {
            const QDir heldFolder(QDir(holding).filePath(held));
            for (const QString &name : names()) {
                const QString source = heldFolder.filePath(name);
                if (!isFolder(source)) continue;
                const QString live = root.filePath(name);
                try {
                    appdata::PrivateFiles::dirSync(live);
                } catch (const std::exception &) {
                    return false;
                }
                const QStringList entries = QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                                   QDir::Hidden | QDir::System);
                for (const QString &entry : entries) {
                    const QString destination = QDir(live).filePath(entry);
                    const QFileInfo there(destination);
                    // Live content is never replaced; the held entry goes with the holding folder.
                    if (there.exists() || there.isSymLink()) continue;
                    if (!QFile::rename(QDir(source).filePath(entry), destination)) return false;
                }
            }
        }
        return true;
    };
    if (!mergeAll()) log(QStringLiteral("Traces of the merged vault not all kept"));
    removeFolder(holding);
}

void DeviceTraces::putBack(const QString &holding, const QString &copyFolder)
{
    const QStringList held = subfolders(holding);
    for (int i = 0; i < held.size(); ++i) {
        const QString target =
            QDir(copyFolder).filePath(i == 0 ? kTraces : kTraces + QLatin1Char('-') + QString::number(i));
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) continue;
        if (!QDir().rename(QDir(holding).filePath(held[i]), target)) {
            log(QStringLiteral("Traces of the vault set aside not put back"));
            return;
        }
    }
    removeFolder(holding);
}

QStringList DeviceTraces::asideHolding(const QString &databasePath)
{
    QStringList copies;
    const QString aside = databasePath + QStringLiteral(".aside");
    if (!isFolder(aside)) return copies;
    const QString vaultName = QFileInfo(databasePath).fileName();
    for (const QString &entry : subfolders(aside)) {
        const QString copy = QDir(aside).filePath(entry);
        if (QFileInfo(QDir(copy).filePath(vaultName)).isFile()) copies << copy;
    }
    return copies;
}

void DeviceTraces::takeBack(const QString &databasePath)
{
    const QString aside = databasePath + QStringLiteral(".aside");
    if (!isFolder(aside)) return;
    const QString vaultName = QFileInfo(databasePath).fileName();
    QStringList candidates;
    for (const QString &entry : subfolders(aside)) {
        const QDir copy(QDir(aside).filePath(entry));
        const QFileInfo vault(copy.filePath(vaultName));
        if (vault.exists() || vault.isSymLink()) continue;
        if (!isFolder(copy.filePath(kTraces))) continue;
        candidates << copy.path();
    }
    if (candidates.size() != 1) return;
    const QString copy = candidates.front();
    const QString traces = QDir(copy).filePath(kTraces);
    const QDir home = QFileInfo(databasePath).absoluteDir();
    for (const QString &name : names()) {
        const QString source = QDir(traces).filePath(name);
        if (!isFolder(source)) continue;
        const QString destination = home.filePath(name);
        const QFileInfo there(destination);
        if (there.exists() || there.isSymLink()) {
            if (there.isSymLink() || !there.isDir() || !isEmptyFolder(destination)) continue;
            if (!QDir(destination).removeRecursively()) {
                log(QStringLiteral("Traces of the vault set aside not brought back"));
                return;
            }
        }
        if (!QDir().rename(source, destination)) {
            log(QStringLiteral("Traces of the vault set aside not brought back"));
            return;
        }
    }
    if (isEmptyFolder(traces)) QDir().rmdir(traces);
    if (isEmptyFolder(copy)) QDir().rmdir(copy);
}

} // namespace enrolment
