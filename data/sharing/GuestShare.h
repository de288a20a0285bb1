#pragma once

#include "terminal/view/ShareCursors.h"

#include "core_api/EventStream.h"
#include "core_api/Refusal.h"
#include "core_api/wire/records/ShareRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace terminal {
class PointerThrottle;
class TerminalSession;
} // namespace terminal

namespace sharing {

enum class GuestStage { joining, waiting, inside, ended };

// The guest's side of one join: starts it with the core, follows its stages (joining, waiting to
// be let in, inside, ended), keeps what the core reports (host, check code, who types, options,
// pointers, the host's terminal size, a command waiting for the host) and passes on the guest's
// requests. It owns the guest's session, which shows the shared screen, and disposes it.
class GuestShare final : public QObject {
    Q_OBJECT

public:
    using OnNotice = std::function<void(const QString &kind, const QString &name)>;

    GuestShare(QString entry, QString name, terminal::TerminalSession *session, QString server,
               QObject *parent = nullptr);
    ~GuestShare() override;
    GuestShare(const GuestShare &) = delete;
    GuestShare &operator=(const GuestShare &) = delete;

    // Starts the join; returns once it started, without waiting for any event.
    void join();
    // Leaves the share (a failure of the core reaches the caller, the stage then stays).
    QCoro::Task<void> leave();
    // What the screens do when the guest's page closes: leave, and dispose even when leaving failed.
    QCoro::Task<void> leaveAndDispose();
    void dispose();
    void requestControl();
    void releaseControl();
    void pointAt(std::optional<int> row, std::optional<int> col);

    // One event of the core's stream (also what tests feed).
    void handle(const wire::ShareGuestEvent &event);

    terminal::TerminalSession *session() const;
    const QString &entry() const { return _entry; }
    const QString &name() const { return _name; }
    const QString &server() const { return _server; }
    GuestStage stage() const { return _stage; }
    const std::optional<QString> &code() const { return _code; }
    const std::optional<wire::ShareGuestState> &state() const { return _state; }
    bool hostOnline() const { return _hostOnline; }
    const std::optional<QString> &pending() const { return _pending; }
    const std::optional<QString> &rejected() const { return _rejected; }
    const std::optional<QString> &endReason() const { return _endReason; }
    const std::optional<core::Failure> &error() const { return _error; }
    int cols() const { return _cols; }
    int rows() const { return _rows; }
    const std::vector<wire::ShareMark> &marks() const { return _marks; }
    bool disposed() const { return _disposed; }
    // The join came by code, not link: only the check code shows that nobody sits in between.
    bool byCode() const;

    QString hostName() const;
    std::vector<terminal::ShareCursor> cursors() const;

    OnNotice onNotice;

Q_SIGNALS:
    void changed();

private:
    void setState(const wire::ShareGuestState &state);
    void end(const QString &reason);
    void setHold(bool hold);

    QPointer<terminal::TerminalSession> _session;
    uint64_t _sessionId = 0;
    QString _entry;
    QString _name;
    QString _server;
    GuestStage _stage = GuestStage::joining;
    QString _waitingHost;
    std::optional<QString> _code;
    std::optional<wire::ShareGuestState> _state;
    bool _hostOnline = true;
    std::optional<QString> _pending;
    std::optional<QString> _rejected;
    std::optional<QString> _endReason;
    std::optional<core::Failure> _error;
    int _cols = 80;
    int _rows = 24;
    std::vector<wire::ShareMark> _marks;
    terminal::PointerThrottle *_pointer = nullptr;
    bool _releasing = false;
    bool _disposed = false;
    std::optional<core::EventStream<wire::ShareGuestEvent>> _events;
};

// The app's quick test of an invitation: a link of our site, an app link, or an 8-character code.
bool looksLikeShareEntry(const QString &text);
// The code of a core failure: the second of at least three "|"-separated fields, else "".
QString shareErrorCode(const core::Failure &failure);
// The end reason of a refused join.
QString joinRefusal(const QString &code);
// What the core takes the text for (share.shareEntryKind): empty when it is no share entry.
QString entryKind(const QString &text);
// The clipboard's text when the core takes it as a share entry, else "".
QString shareEntryFromClipboard();

} // namespace sharing
