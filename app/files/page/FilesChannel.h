#pragma once

// The app's one handler of the host's "quorvane/files" channel. It lives as long as the desktop
// shell, from its start, because the desktop's drops onto terminals need it before the SFTP page
// is first shown; the page, built when first shown, takes the drags over its panes.

#include "app/channels/StandardCodec.h"
#include "app/files/page/RemoteDrag.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <qcoro/qcorotask.h>

namespace channels {
class BinaryMessenger;
}

namespace files {

class SftpPage;

// One call of the host on the files channel, with its answer: refused while the app is locked;
// "writePromise" goes to the promised files of drags out; the desktop's drags go to the terminal
// while a terminal tab is in front, to the page's panes while the page is in front, nowhere else.
QCoro::Task<QVariant> answerFilesCall(DropServices services, QPointer<SftpPage> page, channels::MethodCall call);

class FilesChannel final : public QObject {
    Q_OBJECT

public:
    // Serves the channel of `messenger` (none: answers calls handed to it, as in tests), tells the
    // host that drops are taken, and removes the copies that files opened in desktop apps left.
    FilesChannel(DropServices services, channels::BinaryMessenger *messenger, QObject *parent = nullptr);
    // Stops serving the channel and tells the host that drops are no longer taken.
    ~FilesChannel() override;

    // The live handler serving the open vault's shell, if any.
    static FilesChannel *of(const app::ToolConnections &connections);

    // The SFTP page once it is built; it goes by itself when the page goes.
    void setPage(SftpPage *page);
    SftpPage *page() const;

    QCoro::Task<QVariant> handleCall(channels::MethodCall call);

private:
    DropServices _services;
    QPointer<channels::BinaryMessenger> _messenger;
    QPointer<SftpPage> _page;
};

} // namespace files
