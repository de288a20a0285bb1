#include "app/shell/VaultLocation.h"

#include "core_api/modules/Vault.h"
#include "data/AppFolders.h"
#include "data/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace shell {

const QStringList &DeviceTraces::names()
{
    static const QStringList names{QStringLiteral("history"), QStringLiteral("recordings"),
                                   QStringLiteral("file-history"), QStringLiteral("ask")};
    return names;
}

QStringList DeviceTraces::kept() const
{
    QStringList found;
    if (_folder.isEmpty()) return found;
    const QDir folder(_folder);
    for (const QString &name : names())
        if (QFileInfo(folder.filePath(name)).isDir()) found << folder.filePath(name);
    return found;
}

void DeviceTraces::moveInto(const QString &destination) const
{
    const QStringList folders = kept();
    if (folders.isEmpty()) return;
    if (!QDir().mkpath(destination))
        throw std::runtime_error(QStringLiteral("could not make %1").arg(destination).toStdString());
    appdata::PrivateFiles::tighten(destination);
    for (const QString &path : folders) {
        const QString target = QDir(destination).filePath(QFileInfo(path).fileName());
        if (!QDir().rename(path, target))
            throw std::runtime_error(QStringLiteral("could not move %1 to %2").arg(path, target).toStdString());
    }
}

QStringList DeviceTraces::remove() const
{
    QStringList left;
    for (const QString &path : kept())
        if (!QDir(path).removeRecursively()) left << path;
    return left;
}

void DeviceTraces::takeBack(const QString &databasePath)
{
    const QDir aside(databasePath + QStringLiteral(".aside"));
    if (!aside.exists()) return;
    const QString vaultName = QFileInfo(databasePath).fileName();
    QStringList holders;
    for (const QString &entry : aside.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir copy(aside.filePath(entry));
        if (QFileInfo::exists(copy.filePath(vaultName))) continue;
        if (!DeviceTraces(copy.filePath(QStringLiteral("traces"))).anyKept()) continue;
        holders << copy.filePath(QStringLiteral("traces"));
    }
    if (holders.size() != 1) return;
    const QString home = QFileInfo(databasePath).absolutePath();
    for (const QString &path : DeviceTraces(holders.front()).kept()) {
        const QString target = QDir(home).filePath(QFileInfo(path).fileName());
        if (QFileInfo::exists(target)) continue;
        QDir().rename(path, target);
    }
}

bool VaultLocation::exists() const
{
    const QFileInfo file(databasePath);
    return file.exists() || file.isSymLink();
}

VaultLocation VaultLocation::in(const QString &folder)
{
    VaultLocation location;
    location.databasePath = QDir(folder).filePath(QStringLiteral("vault.db"));
    location.localKeyRef = [] { return core::vault::keychainLocalKeyRef(); };
    location.traces = DeviceTraces(folder);
    return location;
}

VaultLocation VaultLocation::system()
{
    // Throws when the platform names no such folder.
    const QString folder = appdata::AppFolders::applicationSupport();
    // Made owner-only; throws when it cannot be made.
    appdata::PrivateFiles::dirSync(folder);
    return in(folder);
}

} // namespace shell
