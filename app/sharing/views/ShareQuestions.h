#pragma once

// The host's questions of a share that both shells ask in the kit's dialogs: a guest asking for
// control, a guest's command line, and closing sessions that guests watch.

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace terminal {
class TerminalSession;
}

namespace sharing {

class ShareHost;
struct GuestCommand;

// Asks whether the guest may type; asked once at a time per guest, and the answer is dropped
// when the guest stopped asking meanwhile.
QCoro::Task<void> askControlPopup(QWidget *context, std::shared_ptr<ShareHost> host, QString guestId);
// Asks the host about a guest's command line; a dismissed question is a no.
QCoro::Task<bool> askGuestCommand(QWidget *context, GuestCommand command);
// True when the sessions may close: asked only when guests are watching one of them.
QCoro::Task<bool> mayCloseShared(QWidget *context, std::vector<terminal::TerminalSession *> sessions);

} // namespace sharing
