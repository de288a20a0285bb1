#include "app/files/page/LocalFiles.h"

#include "app/files/page/PageTexts.h"
#include "app/kit/KitTexts.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <sys/stat.h>

namespace files {

namespace {

const QSet<QString> &ownAppExtensions()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *e :
             {"png",  "jpg",      "jpeg",    "gif", "bmp",   "tif",     "tiff", "webp", "heic", "heif", "avif",
              "ico",  "icns",     "psd",     "raw", "cr2",   "nef",     "dng",  "mp3",  "m4a",  "aac",  "wav",
              "aif",  "aiff",     "flac",    "ogg", "oga",   "opus",    "mid",  "midi", "mp4",  "m4v",  "mov",
              "avi",  "mkv",      "webm",    "mpg", "mpeg",  "wmv",     "flv",  "3gp",  "srt",  "vtt",  "pdf",
              "docx", "xlsx",     "pptx",    "rtf", "pages", "numbers", "epub", "zip",  "tar",  "gz",   "tgz",
              "bz2",  "tbz",      "tbz2",    "xz",  "txz",   "zst",     "7z",   "rar",  "txt",  "text", "log",
              "md",   "markdown", "csv",     "tsv", "json",  "yaml",    "yml",  "toml", "ini",  "conf", "cfg",
              "sql",  "sqlite",   "sqlite3", "db",  "pcap",  "pcapng",  "har",  "ttf",  "otf",  "woff", "woff2"})
            s.insert(QString::fromLatin1(e));
        return s;
    }();
    return set;
}

QString trimmedName(QString name)
{
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace())) name.chop(1);
    return name;
}

void clearOne(const QString &path)
{
    struct stat st { };
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        ::chmod(native.constData(), st.st_mode & 07777 & ~mode_t(S_IXUSR | S_IXGRP | S_IXOTH | S_ISUID | S_ISGID));
}

// The sweeps begun and not yet seen done, on the main thread.
QList<QFuture<void>> &runningSweeps()
{
    static QList<QFuture<void>> sweeps;
    return sweeps;
}

void sweepEditCopies(const QString &basePath)
{
    const QDir base(basePath);
    if (!base.exists()) return;
    const auto entries = base.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().startsWith(QLatin1String(kEditPrefix)) || entry.isSymLink()) continue;
        if (!QDir(entry.filePath()).removeRecursively()) {
            qDebug() << "Old copies not removed";
            return;
        }
    }
}

} // namespace

OpenLocalFile &openLocalFile()
{
    static OpenLocalFile open = [](QString path, bool asText) { return systemOpen(std::move(path), asText); };
    return open;
}

std::optional<QString> openRefusal(const QString &path, const QString &language)
{
    const PageTexts t(language);
    const QFileInfo info(path);
    const QString name = trimmedName(info.fileName());
    if (name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        return t.t("launcherRefused", {{QStringLiteral("name"), info.fileName()}});
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    if (type.inherits(QStringLiteral("application/x-desktop")))
        return t.t("launcherRefused", {{QStringLiteral("name"), info.fileName()}});
    return std::nullopt;
}

QCoro::Task<void> systemOpen(QString path, bool asText)
{
    Q_UNUSED(asText);
    if (auto refusal = openRefusal(path, kit::textLanguageOf(nullptr))) throw OpenRefused(refusal->toStdString());
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw OpenRefused(PageTexts(kit::textLanguageOf(nullptr)).t("noApp").toStdString());
    co_return;
}

bool opensAsCode(const QString &name)
{
    const QString cut = trimmedName(name);
    const int dot = cut.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : cut.mid(dot + 1).toLower();
    return !ownAppExtensions().contains(extension);
}

QString editBase()
{
    // The user's own folder, never the shared temporary one: there another user's copies, which
    // cannot be removed, ended the sweep before this user's own.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/edit");
    if (QDir().mkpath(base)) QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return base;
}

QCoro::Task<void> removeOldEditCopies()
{
    const QFuture<void> done = QtConcurrent::run(sweepEditCopies, editBase());
    runningSweeps().removeIf([](const QFuture<void> &sweep) { return sweep.isFinished(); });
    runningSweeps().append(done);
    co_await done;
}

QCoro::Task<void> oldEditCopiesRemoved()
{
    auto &sweeps = runningSweeps();
    for (;;) {
        sweeps.removeIf([](const QFuture<void> &sweep) { return sweep.isFinished(); });
        if (sweeps.isEmpty()) co_return;
        const QFuture<void> next = sweeps.first();
        co_await next;
    }
}

void clearExecuteBits(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) return;
    if (!info.isDir()) return clearOne(path);
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) clearOne(it.next());
}

} // namespace files
