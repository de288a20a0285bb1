#pragma once

#include "host/HostChannel.h"

#include <QDir>
#include <QFuture>
#include <QMimeData>
#include <QObject>
#include <QPointer>

#include <optional>

class QClipboard;
class QDropEvent;

namespace host {

class MainWindow;

// Serves "quorvane/files": the main window as a drop target for files, dragging remote files
// out as real files (the receiver asks for them and the app writes them into a private folder
// first), the files, or a copied image, on the clipboard, moving an item to the desktop's
// trash, and raising the window.
class FilesBridge final : public QObject {
    Q_OBJECT
public:
    explicit FilesBridge(MainWindow *window, QObject *parent = nullptr);

    void setUp(channels::BinaryMessenger *messenger);

    // The clipboard's files: text/uri-list or a file manager's x-special/gnome-copied-files;
    // a copied image is saved as a PNG in a private folder and its path answered.
    static QStringList pastedFiles(const QMimeData *data, const QDir &temporary);
    // Removes "quorvane-paste-" folders, all of them or those at least `maxAgeSeconds` old.
    static void removePasteFolders(const QDir &temporary, bool all, qint64 maxAgeSeconds = 900);
    // A name safe to offer as a file: no separators, no control or format characters, at most
    // 255 UTF-8 bytes, never empty, "." or "..".
    static QString promiseFileName(const QString &name);

    // The data of a drag-out, asking the app for each file when a receiver wants them.
    QMimeData *dragOutData(const QStringList &names, const QList<bool> &dirs, qint64 id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<MainWindow> _window;
    // The window as the event filter sees it: its events still come while ~QWidget runs, when
    // the object is no MainWindow any more and _window may not be read.
    const QObject *_watched = nullptr;
    std::optional<HostChannel> _channel;
    // The start's sweep of old paste folders, running on a worker.
    QFuture<void> _sweep;
    bool _acceptsDrops = false;
};

} // namespace host
