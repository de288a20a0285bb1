#include "host/HostStore.h"

#include "data/PrivateFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const QByteArray native = QFile::encodeName(path);
    // QSettings writes through a link (its save resolves it), so a link planted in place of the
    // file would have it overwrite the link's target, or create a dangling link's target. The link
    // goes, never its target, and the file is made afresh without following one.
    struct stat info { };
    if (::lstat(native.constData(), &info) == 0 && S_ISLNK(info.st_mode)) ::unlink(native.constData());
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

} // namespace host
