#include "host/FilesBridge.h"

#include "app/channels/MethodChannel.h"
#include "host/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace host {

namespace {

constexpr char kPastePrefix[] = "quorvane-paste-";
constexpr qint64 kMaxPastedPixels = 64'000'000;
// How long a receiver may wait for the app to write a dragged-out file.
constexpr int kPromiseTimeoutMs = 5 * 60 * 1000;

QStringList localPaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile()) return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

// x-special/gnome-copied-files: "copy" or "cut", then one URI a line.
QList<QUrl> gnomeCopiedFiles(const QByteArray &data)
{
    QList<QByteArray> lines = data.split('\n');
    if (lines.isEmpty()) return {};
    lines.removeFirst();
    QList<QUrl> urls;
    for (const QByteArray &line : lines)
        if (!line.trimmed().isEmpty()) urls.append(QUrl::fromEncoded(line.trimmed()));
    return urls;
}

// The clipboard's text must name the files, by name or by path, when there is any: a text
// that says something else is what the user meant to paste.
bool namesMatchText(const QString &text, const QStringList &paths)
{
    if (text.isEmpty()) return true;
    QStringList lines;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts))
        lines.append(line.normalized(QString::NormalizationForm_C));
    QStringList names;
    QStringList full;
    for (const QString &path : paths) {
        names.append(QFileInfo(path).fileName().normalized(QString::NormalizationForm_C));
        full.append(path.normalized(QString::NormalizationForm_C));
    }
    QStringList uris;
    for (const QString &path : paths) uris.append(QUrl::fromLocalFile(path).toString());
    return lines == names || lines == full || lines == uris;
}

// Asks the app for each file of a drag-out when the receiver takes the drop.
class PromisedFiles final : public QMimeData {
public:
    PromisedFiles(HostChannel channel, QStringList names, QList<bool> dirs, qint64 id)
        : _channel(std::move(channel)), _names(std::move(names)), _dirs(std::move(dirs)), _id(id)
    { }

    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString &type) const override { return type == QLatin1String("text/uri-list"); }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        if (type != QLatin1String("text/uri-list")) return {};
        if (!_written) _written = writeAll();
        QByteArray list;
        for (const QString &path : *_written) list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
        return list;
    }

private:
    QStringList writeAll() const
    {
        const QString folder = QDir::temp().filePath(QStringLiteral("quorvane-drag-") +
                                                     QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (!QDir().mkpath(folder)) return {};
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QStringList written;
        for (int i = 0; i < _names.size(); ++i) {
            const QString name = FilesBridge::promiseFileName(_names[i]);
            const QString target = QDir(folder).filePath(name);
            QEventLoop loop;
            bool ok = false;
            bool answered = false;
            _channel.send(QStringLiteral("writePromise"),
                          QVariantMap{{QStringLiteral("id"), _id},
                                      {QStringLiteral("index"), qint64(i)},
                                      {QStringLiteral("target"), target},
                                      {QStringLiteral("name"), name}},
                          [&](std::optional<QVariant> reply) {
                              ok = reply && HostChannel::isBool(*reply) && reply->toBool();
                              answered = true;
                              loop.quit();
                          });
            QTimer::singleShot(kPromiseTimeoutMs, &loop, &QEventLoop::quit);
            if (!answered) loop.exec();
            const bool isDir = i < _dirs.size() && _dirs[i];
            if (ok && (isDir ? QFileInfo(target).isDir() : QFileInfo::exists(target))) written.append(target);
        }
        return written;
    }

    HostChannel _channel;
    QStringList _names;
    QList<bool> _dirs;
    qint64 _id;
    mutable std::optional<QStringList> _written;
};

} // namespace

FilesBridge::FilesBridge(MainWindow *window, QObject *parent) : QObject(parent), _window(window), _watched(window)
{
    if (_window) {
        _window->setAcceptDrops(true);
        _window->installEventFilter(this);
    }
}

void FilesBridge::setUp(channels::BinaryMessenger *messenger)
{
    _channel.emplace(messenger, QStringLiteral("quorvane/files"));
    // What an earlier run left is swept on a worker: the temporary folder may hold thousands of
    // entries, and listing them held back the window's first frame. A paste waits for the sweep
    // before it makes a folder of its own, so the sweep never takes a new one.
    _sweep = QtConcurrent::run([temporary = QDir::tempPath()] { removePasteFolders(QDir(temporary), true); });
    channels::MethodChannel channel(messenger, _channel->name());
    QPointer<FilesBridge> self(this);
    channel.setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
        if (!self) return result.notImplemented();
        const QString &method = call.method;
        if (method == QLatin1String("acceptDrops")) {
            self->_acceptsDrops = HostChannel::isBool(call.arguments) && call.arguments.toBool();
            return result.success();
        }
        if (method == QLatin1String("pasteboardFiles")) {
            self->_sweep.waitForFinished();
            const QMimeData *data = QGuiApplication::clipboard()->mimeData();
            QVariantList paths;
            for (const QString &path : pastedFiles(data, QDir::temp())) paths.append(path);
            return result.success(paths);
        }
        if (method == QLatin1String("trash")) {
            const QString path = HostChannel::isString(call.arguments) ? call.arguments.toString() : QString();
            if (!path.startsWith(QLatin1Char('/')))
                return result.error(QStringLiteral("trash"), QStringLiteral("not a path"));
            if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
                return result.error(QStringLiteral("trash"), QStringLiteral("no such file or folder"));
            QFile item(path);
            if (!item.moveToTrash()) return result.error(QStringLiteral("trash"), item.errorString());
            return result.success();
        }
        if (method == QLatin1String("dragOut")) {
            const QVariantMap map = HostChannel::mapOf(call.arguments);
            const QVariant names = map.value(QStringLiteral("names"));
            const QVariant id = map.value(QStringLiteral("id"));
            if (!self->_window || names.typeId() != QMetaType::QVariantList || !HostChannel::isInteger(id))
                return result.success(false);
            QStringList nameList;
            for (const QVariant &name : names.toList()) {
                if (!HostChannel::isString(name)) return result.success(false);
                nameList.append(name.toString());
            }
            QList<bool> dirs;
            for (const QVariant &dir : map.value(QStringLiteral("dirs")).toList()) {
                if (!HostChannel::isBool(dir)) {
                    dirs.clear();
                    break;
                }
                dirs.append(dir.toBool());
            }
            if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return result.success(false);
            // The drag runs its own loop: start it once this answer is on its way.
            QPointer<MainWindow> window = self->_window;
            QMimeData *data = self->dragOutData(nameList, dirs, id.toLongLong());
            QTimer::singleShot(0, self, [window, data] {
                if (!window) return delete data;
                auto *drag = new QDrag(window);
                drag->setMimeData(data);
                drag->exec(Qt::CopyAction);
            });
            return result.success(true);
        }
        if (method == QLatin1String("front")) {
            if (self->_window) {
                self->_window->show();
                self->_window->raise();
                self->_window->activateWindow();
            }
            return result.success();
        }
        result.notImplemented();
    });
}

QMimeData *FilesBridge::dragOutData(const QStringList &names, const QList<bool> &dirs, qint64 id)
{
    return new PromisedFiles(*_channel, names, dirs, id);
}

bool FilesBridge::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _watched || _window.isNull()) return false;
    const auto type = event->type();
    if (type == QEvent::DragLeave) {
        if (_channel) _channel->send(QStringLiteral("dragExited"));
        return false;
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto *drop = static_cast<QDropEvent *>(event);
    // A drag that started inside the app never lands on its own window.
    if (!_acceptsDrops || drop->source() || !drop->mimeData()->hasUrls()) {
        drop->ignore();
        return true;
    }
    const QPointF at = drop->position();
    if (type == QEvent::Drop) {
        const QStringList paths = localPaths(drop->mimeData()->urls());
        if (paths.isEmpty()) {
            drop->ignore();
            return true;
        }
        QVariantList list;
        for (const QString &path : paths) list.append(path);
        if (_channel)
            _channel->send(QStringLiteral("dropped"),
                           QVariantMap{{QStringLiteral("x"), at.x()},
                                       {QStringLiteral("y"), at.y()},
                                       {QStringLiteral("paths"), list}});
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    if (_channel)
        _channel->send(type == QEvent::DragEnter ? QStringLiteral("dragEntered") : QStringLiteral("dragMoved"),
                       QVariantMap{{QStringLiteral("x"), at.x()}, {QStringLiteral("y"), at.y()}});
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    return true;
}

QStringList FilesBridge::pastedFiles(const QMimeData *data, const QDir &temporary)
{
    if (!data) return {};
    QList<QUrl> urls = data->hasUrls() ? data->urls() : QList<QUrl>{};
    if (urls.isEmpty() && data->hasFormat(QStringLiteral("x-special/gnome-copied-files")))
        urls = gnomeCopiedFiles(data->data(QStringLiteral("x-special/gnome-copied-files")));
    if (!urls.isEmpty()) {
        const QStringList paths = localPaths(urls);
        if (paths.isEmpty() || !namesMatchText(data->hasText() ? data->text() : QString(), paths)) return {};
        return paths;
    }
    if (data->hasText()) return {};
    if (!data->hasImage()) return {};
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull() || qint64(image.width()) * image.height() > kMaxPastedPixels) return {};
    removePasteFolders(temporary, false);
    const QString folder = temporary.filePath(QLatin1String(kPastePrefix) +
                                              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    if (!QDir().mkpath(folder)) return {};
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString file = QDir(folder).filePath(QStringLiteral("pasted-image.png"));
    if (!image.save(file, "PNG")) return {};
    return {file};
}

void FilesBridge::removePasteFolders(const QDir &temporary, bool all, qint64 maxAgeSeconds)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto entries = temporary.entryInfoList({QLatin1String(kPastePrefix) + QLatin1Char('*')},
                                                 QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!all && entry.lastModified().secsTo(now) < maxAgeSeconds) continue;
        if (entry.isDir() && !entry.isSymLink()) QDir(entry.filePath()).removeRecursively();
        else QFile::remove(entry.filePath());
    }
}

QString FilesBridge::promiseFileName(const QString &name)
{
    QString result;
    for (const char32_t scalar : name.toUcs4()) {
        if (scalar == U'/' || scalar == U':') {
            result += QLatin1Char('_');
            continue;
        }
        if (scalar != 0x200D) {
            const auto category = QChar::category(scalar);
            if (category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
                category == QChar::Other_Control || category == QChar::Other_Format)
                continue;
        }
        result += QString::fromUcs4(&scalar, 1);
    }
    while (result.toUtf8().size() > 255) {
        // Drop a whole character: a surrogate pair, and any combining marks before it.
        int cut = result.size() - 1;
        if (cut > 0 && result.at(cut).isLowSurrogate()) --cut;
        while (cut > 0 && result.at(cut).isMark()) --cut;
        result.truncate(cut);
    }
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        return QStringLiteral("file");
    return result;
}

} // namespace host
