#include "host/HostStore.h"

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
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/host.ini");
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (QFile::exists(path)) QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return settings;
}

} // namespace host
