#include "host/HostStore.h"

#include "data/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace host {

QString HostStore::supportFolder()
{
    const QString overridden = qEnvironmentVariable("QUORVANE_APP_SUPPORT");
    if (!overridden.isEmpty()) return QDir::cleanPath(overridden);
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

std::unique_ptr<QSettings> HostStore::settings()
{
    const QString folder = supportFolder();
    try {
        // Owner-only like the app's other folders. Failing here leaves the settings unwritten,
        // which QSettings reports to no one either way.
        appdata::PrivateFiles::dirSync(folder);
    } catch (const appdata::FileSystemError &) { }
    const QString path = folder + QStringLiteral("/host.ini");
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

} // namespace host
