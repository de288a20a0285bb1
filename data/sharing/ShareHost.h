#pragma once

#include "terminal/view/ShareCursors.h"

#include "core_api/EventStream.h"
#include "core_api/Refusal.h"
#include "core_api/wire/records/ProtectRecords.h"
#include "core_api/wire/records/ShareRecords.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace terminal {
class PointerThrottle;
class TerminalSession;
} // namespace terminal

namespace sharing {

// A guest's command line that waits for the host's yes.
struct GuestCommand {
    QString name;
    QString line;
    std::optional<QString> risk;
    // The prompt line was not known: `line` is the cursor row as the guest's program shows it.
    bool unknownPrompt = false;
};

// Tells screens when any share starts or ends, so that marks, bars and menus rebuild.
class ShareChanges final : public QObject {
    Q_OBJECT

public:
    static ShareChanges &instance();
    int value() const { return _value; }
    void bump();

Q_SIGNALS:
    void changed(int value);

private:
    int _value = 0;
};

// The host's side of one shared terminal session: starts and stops the share with the core,
// keeps what the core reports (invitation, guests, relay state, pointers), passes the host's
// decisions on, and gates guest keystrokes: only the guest holding control types, and with
// command confirmation on (or a risky line on a production server) a command line's Return
// waits for the host. One per session id; the share follows the session, not its pane.
class ShareHost final : public QObject {
    Q_OBJECT

public:
    using OnCommand = std::function<QCoro::Task<bool>(GuestCommand command)>;
    using OnGuest = std::function<void(const wire::ShareGuest &guest, bool knocking)>;
    // The share's core operations that return a new guest list.
    enum class GuestAction { admit, turnAway, grant, remove, decline };

    static constexpr int settleIntervalMs = 60;
    static constexpr int settleTries = 20;

    ShareHost(terminal::TerminalSession *session, QString name, bool production);
    ~ShareHost() override;
    ShareHost(const ShareHost &) = delete;
    ShareHost &operator=(const ShareHost &) = delete;

    // The registry entry of the session, live or not.
    static std::shared_ptr<ShareHost> of(const terminal::TerminalSession *session);
    static std::shared_ptr<ShareHost> ofId(uint64_t sessionId);
    // Starts sharing (or answers the share that is live); completes once the share started,
    // failed or its stream ended.
    static QCoro::Task<std::shared_ptr<ShareHost>> start(terminal::TerminalSession *session, QString name,
                                                         bool production);
    static QCoro::Task<void> stopAll(QString reason = QStringLiteral("stopped"));
    // The core's start of a share (share.shareHostStart unless a test puts a stream of its own).
    using StartStream = std::function<core::EventStream<wire::ShareHostEvent>(const ShareHost &host)>;
    static void setStartStream(StartStream start);
    // Every live share, in registry order.
    static std::vector<std::shared_ptr<ShareHost>> liveShares();

    QCoro::Task<void> stop(QString reason = QStringLiteral("stopped"));

    void admit(const QString &guestId) { act(GuestAction::admit, guestId); }
    void turnAway(const QString &guestId) { act(GuestAction::turnAway, guestId); }
    void grant(const QString &guestId) { act(GuestAction::grant, guestId); }
    void remove(const QString &guestId) { act(GuestAction::remove, guestId); }
    void decline(const QString &guestId) { act(GuestAction::decline, guestId); }
    void takeBack();
    QCoro::Task<QString> newLink();

    void setConfirmCommands(bool value);
    void setHidden(bool value);
    void setGuestsCopy(bool value);
    void pointAt(std::optional<int> row, std::optional<int> col);

    // One event of the core's stream (also what tests feed).
    void handle(const wire::ShareHostEvent &event);

    terminal::TerminalSession *session() const;
    uint64_t sessionId() const { return _sessionId; }
    const QString &name() const { return _name; }
    bool production() const { return _production; }
    bool confirmCommands() const { return _confirmCommands; }
    bool hidden() const { return _hidden; }
    bool guestsCopy() const { return _guestsCopy; }
    const std::optional<QString> &link() const { return _link; }
    const QString &code() const { return _code; }
    int maxGuests() const { return _maxGuests; }
    bool online() const { return _online; }
    bool live() const { return _live; }
    const std::optional<QString> &stopReason() const { return _stopReason; }
    const std::optional<core::Failure> &error() const { return _error; }
    // Set when a refused line could not be erased and control was taken back from its guest.
    const std::optional<QString> &lineKeptBy() const { return _lineKeptBy; }
    const std::vector<wire::ShareGuest> &guests() const { return _guests; }
    const std::vector<wire::ShareMark> &marks() const { return _marks; }

    std::vector<wire::ShareGuest> inside() const;
    std::vector<wire::ShareGuest> knocking() const;
    std::vector<wire::ShareGuest> asking() const;
    std::optional<wire::ShareGuest> typing() const;
    int watchingNow() const;
    std::vector<terminal::ShareCursor> cursors() const;

    OnCommand onCommand;
    OnGuest onGuest;

Q_SIGNALS:
    void changed();
    // The start is over: the share started, failed, or its stream ended.
    void startSettled();

private:
    enum class Key { send, skip, refused };

    void act(GuestAction action, const QString &guestId);
    void apply(const std::function<std::vector<wire::ShareGuest>()> &call);
    void setGuests(std::vector<wire::ShareGuest> list);
    void pushSettings();
    void sessionChanged();
    void finish(const QString &reason);
    void write(const QByteArray &bytes);
    bool holdsControl(const QString &guestId) const;
    bool movesOnly(const QByteArray &bytes, qsizetype at);
    QCoro::Task<void> drain();
    QCoro::Task<Key> mayRunLine(QString guestId, char stop, bool inPaste);
    QCoro::Task<bool> lineErased(QString guestId);
    // The line at the prompt once two reads 60 ms apart agree; none without a known prompt line.
    QCoro::Task<std::optional<wire::InputLine>> settledLine();
    std::optional<wire::InputLine> readLine() const;
    QString cursorRow() const;
    std::optional<QString> riskOf(const QString &text, bool exact) const;
    QString guestName(const QString &guestId) const;
    void notify();
    void settle();

    QPointer<terminal::TerminalSession> _session;
    uint64_t _sessionId = 0;
    QString _name;
    bool _production = false;
    bool _confirmCommands = false;
    bool _hidden = true;
    bool _guestsCopy = false;
    std::optional<QString> _link;
    QString _code;
    int _maxGuests = 1;
    bool _online = false;
    bool _live = true;
    std::optional<QString> _stopReason;
    std::optional<core::Failure> _error;
    std::optional<QString> _lineKeptBy;
    std::vector<wire::ShareGuest> _guests;
    std::vector<wire::ShareMark> _marks;
    terminal::PointerThrottle *_pointer = nullptr;
    std::deque<std::pair<QString, QByteArray>> _queue;
    bool _draining = false;
    bool _recording = false;
    std::set<QString> _prompted;
    bool _inPaste = false;
    bool _started = false;
    std::optional<core::EventStream<wire::ShareHostEvent>> _events;
    QMetaObject::Connection _sessionWatch;
};

} // namespace sharing
