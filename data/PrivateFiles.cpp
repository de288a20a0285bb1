#include "data/PrivateFiles.h"

#include "data/AppFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace appdata {

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

bool lstatPath(const QString &path, struct stat &status) { return ::lstat(encoded(path).constData(), &status) == 0; }

void syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileSystemError::FileSystemError(const QString &message, const QString &path)
    : std::runtime_error((message + QStringLiteral(": ") + path).toStdString()), _path(path)
{ }

bool PrivateFiles::chmod(const QString &path, unsigned mode)
{
    return ::chmod(encoded(path).constData(), mode_t(mode)) == 0;
}

QString PrivateFiles::dirSync(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    for (QString at = absolute;;) {
        struct stat status { };
        if (::stat(encoded(at).constData(), &status) == 0) break;
        if (errno != ENOENT) throw FileSystemError(QStringLiteral("folder not tested: ") + systemError(errno), at);
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at) break;
        at = parent;
    }
    // Each missing folder is made owner-only at once, never widened and narrowed afterwards.
    for (const QString &path : missing) {
        if (::mkdir(encoded(path).constData(), kFolderMode) != 0 && errno != EEXIST)
            throw FileSystemError(QStringLiteral("folder not created: ") + systemError(errno), path);
    }
    tighten(absolute);
    return absolute;
}

QCoro::Task<QString> PrivateFiles::dir(QString folder) { co_return dirSync(folder); }

QString PrivateFiles::ownFolderSync(const QString &folder)
{
    const QByteArray path = encoded(folder);
    if (::mkdir(path.constData(), kFolderMode) != 0 && errno != EEXIST)
        throw FileSystemError(QStringLiteral("folder not created: ") + systemError(errno), folder);
    // Opened without following a link, so that what is checked and narrowed is the folder itself.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR)
            throw FileSystemError(QStringLiteral("not a folder of this app's own (a link or a file is in its place)"),
                                  folder);
        throw FileSystemError(QStringLiteral("folder not opened: ") + systemError(error), folder);
    }
    struct stat status { };
    const bool read = ::fstat(fd, &status) == 0;
    const int error = errno;
    const bool own = read && status.st_uid == ::geteuid();
    const bool narrowed = own && ((status.st_mode & 0077) == 0 || ::fchmod(fd, kFolderMode) == 0);
    ::close(fd);
    if (!read) throw FileSystemError(QStringLiteral("folder not tested: ") + systemError(error), folder);
    if (!own) throw FileSystemError(QStringLiteral("the folder is another user's"), folder);
    if (!narrowed) throw FileSystemError(QStringLiteral("permissions not set"), folder);
    return folder;
}

QString PrivateFiles::temporaryPathFor(const QString &file)
{
    const QFileInfo info(file);
    const QString random = QString::number(QRandomGenerator::system()->generate(), 16);
    return info.path() + QLatin1Char('/') + info.fileName() + QLatin1Char('.') + random + QStringLiteral(".new");
}

void PrivateFiles::writeBytesSync(const QString &file, const QByteArray &bytes)
{
    dirSync(QFileInfo(file).path());
    const QString temporary = temporaryPathFor(file);
    const QByteArray temporaryName = encoded(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) throw FileSystemError(QStringLiteral("settings file not created: ") + systemError(errno), temporary);
    const auto fail = [&](const QString &what, int error) {
        ::close(fd);
        ::unlink(temporaryName.constData());
        throw FileSystemError(what + systemError(error), temporary);
    };
    if (::fchmod(fd, kFileMode) != 0) fail(QStringLiteral("permissions not set: "), errno);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(QStringLiteral("settings file not written: "), errno);
        }
        written += n;
    }
    if (::fsync(fd) != 0) fail(QStringLiteral("settings file not flushed: "), errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        throw FileSystemError(QStringLiteral("settings file not closed: ") + systemError(error), temporary);
    }
    if (::rename(temporaryName.constData(), encoded(file).constData()) != 0) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        throw FileSystemError(QStringLiteral("settings file not replaced: ") + systemError(error), file);
    }
    syncFolder(QFileInfo(file).path());
}

QCoro::Task<void> PrivateFiles::writeBytes(QString file, QByteArray bytes)
{
    writeBytesSync(file, bytes);
    co_return;
}

QCoro::Task<void> PrivateFiles::writeString(QString file, QString text)
{
    writeBytesSync(file, text.toUtf8());
    co_return;
}

bool PrivateFiles::tighten(const QString &path)
{
    struct stat status { };
    if (!lstatPath(path, status) || S_ISLNK(status.st_mode)) return false;
    // Another user's file, or a file with other names elsewhere (a hard link), is not the app's
    // to change: its mode is shared with every name.
    if (status.st_uid != ::geteuid() || (!S_ISDIR(status.st_mode) && status.st_nlink > 1)) return false;
    const unsigned mode = status.st_mode & 07777;
    if ((mode & 0077) == 0) return false;
    return chmod(path, S_ISDIR(status.st_mode) ? kFolderMode : (mode & 0700));
}

int PrivateFiles::tightenTree(const QString &path)
{
    struct stat status { };
    if (!lstatPath(path, status)) return 0;
    int count = tighten(path) ? 1 : 0;
    std::error_code error;
    const std::filesystem::path root(encoded(path).toStdString());
    if (!std::filesystem::is_directory(root, error)) return count;
    std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::none, error);
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_symlink(error)) continue;
        if (tighten(QFile::decodeName(QByteArray::fromStdString(it->path().string())))) ++count;
    }
    return count;
}

int PrivateFiles::tightenAll(const QStringList &paths)
{
    int count = 0;
    for (const QString &path : paths) {
        try {
            count += tightenTree(path);
        } catch (const std::exception &) { }
    }
    return count;
}

QCoro::Task<QString> PrivateFiles::temp(QString folder)
{
    const QString parent = dirSync(folder);
    QByteArray pattern = encoded(parent + QStringLiteral("/reportXXXXXX"));
    // mkdtemp makes the folder with mode 0700.
    if (!::mkdtemp(pattern.data()))
        throw FileSystemError(QStringLiteral("folder not created: ") + systemError(errno), parent);
    const QString made = QFile::decodeName(pattern);
    chmod(made, kFolderMode);
    co_return made;
}

QCoro::Task<int> PrivateFiles::tightenAppFolders()
{
    // Each folder on its own: a temporary folder that is not ours must not keep the support
    // folder from being tightened.
    QStringList paths;
    for (const auto &folder : {&AppFolders::applicationSupport, &AppFolders::temporary}) {
        try {
            paths << folder();
        } catch (const std::exception &) { }
    }
    // The future is a named local: GCC 12 destroys a temporary lambda (and the list it captured)
    // twice when it is made inside the co_await expression.
    QFuture<int> work = QtConcurrent::run([paths] { return tightenAll(paths); });
    const int count = co_await work;
    co_return count;
}

} // namespace appdata
