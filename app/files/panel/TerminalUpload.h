#pragma once

// Local files put into a terminal on an SSH server: dragged onto a pane, pasted, or shared into
// the app. Copies go through the transfer queue into the upload folder under new shell-safe names,
// and their quoted paths are then typed at the prompt with a trailing space and no Return.

#include "app/files/page/RemoteDrag.h"
#include "app/kit/ExtensionPoint.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace app {
class TerminalPane;
}
namespace channels {
class BinaryMessenger;
struct MethodCall;
} // namespace channels

namespace files {

enum class UploadOutcome { sent, refused, notSsh, notConnected, failed };

// The terminal pane a file drag from the desktop is over now (only panes of SSH hosts), or none.
class UploadHover final : public QObject {
    Q_OBJECT

public:
    const app::TerminalPane *pane() const { return _pane.lock().get(); }
    void set(const app::TerminalPane *pane);

Q_SIGNALS:
    void changed();

private:
    std::weak_ptr<const app::TerminalPane> _pane;
};

class TerminalUpload final {
public:
    // The main entry: copies the files to the pane's server and types their paths. `askFirst`
    // asks on every server, not only on production ones.
    static QCoro::Task<UploadOutcome> send(DropServices services, app::TerminalPane &pane, QStringList paths,
                                           bool askFirst = false);
    // Pasted files: those in secret folders are refused with a notice; the rest are sent after a
    // confirmation.
    static QCoro::Task<UploadOutcome> sendPasted(DropServices services, app::TerminalPane &pane, QStringList paths);
    // The files on the clipboard, asked of the host; empty when there are none or the host cannot
    // tell.
    static QCoro::Task<QStringList> clipboardFiles();
    // A file-drag report of the host while a terminal tab is in front.
    static QCoro::Task<void> fromFinder(DropServices services, channels::MethodCall call);
    // Copies each path into the staging folder under its name: files owner-only (0600), folders
    // recursively (0700), links and other entries inside folders left out. Throws on a failure.
    static QCoro::Task<QStringList> stageCopies(QString staging, QStringList paths, QStringList names);

    static UploadHover &dropHover();
    // Where the clipboard's files are asked ("quorvane/files").
    static void setMessenger(channels::BinaryMessenger *messenger);
};

// Shows an upload's short notice at the foot of the front window (the files join fills it with
// the host's window); unfilled, nothing shows.
class UploadNotice {
public:
    virtual ~UploadNotice() = default;
    virtual void show(const QString &text) = 0;
};
kit::ExtensionPoint<UploadNotice> &uploadNotice();

// Joins uploads into the app: the paste hook of every SSH terminal, the desktop's file drags
// while a terminal tab is in front, the drop hint of the panes.
void installTerminalUploads();

} // namespace files
