#pragma once

#include "app/kit/ThemeFollow.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace terminal {
class TerminalSession;
}
namespace wire {
struct ShareGuest;
}

namespace sharing {

class GuestRows;
class ShareHost;

// A filled dot of 8 by 8 in a colour: a share's state beside its words.
class ShareDot final : public QWidget {
public:
    explicit ShareDot(kit::ColourRole colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    kit::ColourRole _colour;
};
struct GuestCommand;

// The share dialog's content: the invitation, the guests with their buttons, the three options,
// and the ended text once the share is over. Rebuilds whenever the share changes.
class ShareManager final : public QWidget {
    Q_OBJECT

public:
    ShareManager(std::shared_ptr<ShareHost> host, QString language, QWidget *parent = nullptr);
    const std::shared_ptr<ShareHost> &host() const { return _host; }
    // Brings the dialog to the share as it is now.
    void refresh();

private:
    void rebuildFrame();
    QWidget *hostRow();
    QWidget *guestRow(const wire::ShareGuest &guest);

    std::shared_ptr<ShareHost> _host;
    QString _language;
    QVBoxLayout *_column = nullptr;
    GuestRows *_guests = nullptr;
    QWidget *_guestRows = nullptr;
};

// The question of a knocking guest, with the check code shown at once; it closes itself once
// the guest was let in or turned away elsewhere, gave up, or the share ended.
class KnockQuestion final : public QWidget {
    Q_OBJECT

public:
    KnockQuestion(std::shared_ptr<ShareHost> host, QString guestId, QString language, QWidget *parent = nullptr);

private:
    void check();

    std::shared_ptr<ShareHost> _host;
    QString _guestId;
    bool _closed = false;
};

QCoro::Task<void> showShareDialog(QWidget *context, std::shared_ptr<ShareHost> host);
QCoro::Task<void> showShareNotice(QWidget *context, QString message);
QCoro::Task<void> showKnock(QWidget *context, std::shared_ptr<ShareHost> host, QString guestId);
// Installs the share's questions; `front` names the window they open in (none: not asked).
void attachShareDialogs(ShareHost &host, std::function<QWidget *()> front);
// Starts sharing the session (or shows the dialog of the share that runs) and shows the dialog.
QCoro::Task<void> shareSession(QWidget *context, terminal::TerminalSession *session, QString hostName, bool hasHost,
                               bool linked, std::function<QWidget *()> front);

} // namespace sharing
