#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace appdata {

// A file-system failure of the private-files operations, with the path concerned.
class FileSystemError final : public std::runtime_error {
public:
    FileSystemError(const QString &message, const QString &path);
    const QString &path() const { return _path; }

private:
    QString _path;
};

// The one place that creates the app's own folders and files so that no other user can read
// them: folders owner-only (0700) from the moment they exist, settings files written atomically
// and owner-only (0600), and a sweep that takes group and other bits off what is already there.
class PrivateFiles final {
public:
    static constexpr unsigned kFolderMode = 0700;
    static constexpr unsigned kFileMode = 0600;

    static bool chmod(const QString &path, unsigned mode);
    // Creates the folder and its missing parents owner-only, and tightens the folder itself.
    static QString dirSync(const QString &folder);
    static QCoro::Task<QString> dir(QString folder);
    // One folder of the app's own in a folder that exists: made with mkdir, owner-only, or taken
    // when it is already there as this user's folder (and then made owner-only). A link in its
    // place, another user's folder or no folder at all is refused with a FileSystemError; the
    // folder around it is never changed (it may be the system's shared temporary folder).
    static QString ownFolderSync(const QString &folder);

    // The settings writer: a sibling ".<name>.<random hex>.new" is created exclusively with mode
    // 0600, written, flushed to storage and renamed over the target. A reader sees the old file
    // or the whole new one. A failure removes the temporary file and is thrown.
    static void writeBytesSync(const QString &file, const QByteArray &bytes);
    static QCoro::Task<void> writeBytes(QString file, QByteArray bytes);
    static QCoro::Task<void> writeString(QString file, QString text);
    // The temporary path the writer uses for a target (exposed for tests).
    static QString temporaryPathFor(const QString &file);

    static bool tighten(const QString &path);
    static int tightenTree(const QString &path);
    static int tightenAll(const QStringList &paths);
    // A new owner-only folder named "report…" inside the folder.
    static QCoro::Task<QString> temp(QString folder);
    // The start-up sweep of the application-support and temporary folders, on a worker thread;
    // any failure gives 0.
    static QCoro::Task<int> tightenAppFolders();
};

} // namespace appdata
