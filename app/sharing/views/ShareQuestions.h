#pragma once

// The host's questions of a share that both shells ask in the kit's dialogs: a guest asking for
// control, a guest's command line, and closing sessions that guests watch.

#include "data/sharing/ShareHost.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace terminal {
class TerminalSession;
}

namespace sharing {

// Asks whether the guest may type; asked once at a time per guest, and the answer is dropped
// when the guest stopped asking meanwhile.
QCoro::Task<void> askControlPopup(QWidget *context, std::shared_ptr<ShareHost> host, QString guestId);
// A shell's question before a line goes to the terminal: the title, the line itself, the warnings
// under it and the confirming button's text; true only on confirm.
using AskBeforeInput = std::function<QCoro::Task<bool>(QWidget *context, const QString &title, const QString &input,
                                                       const QStringList &warnings, const QString &confirmLabel)>;
// Asks the host about a guest's command line in the shell's question (the kit's dialog when none
// is given); a dismissed question is a no.
QCoro::Task<bool> askGuestCommand(QWidget *context, GuestCommand command, AskBeforeInput ask = {});
// The share's hook for a guest's command: asked over the shell's front widget, a no without one.
ShareHost::OnCommand guestCommandQuestion(std::function<QWidget *()> front, AskBeforeInput ask = {});
// True when the sessions may close: asked only when guests are watching one of them.
QCoro::Task<bool> mayCloseShared(QWidget *context, std::vector<terminal::TerminalSession *> sessions);

} // namespace sharing
