#pragma once

// Keeps recordings from running on unattended: every session the recording service records is
// watched; after 300 s without input the user is asked whether it should go on (a dialog in the
// front window and, with the app off screen, a notification "recording-idle:<session>"), and at
// 600 s without input, the question unanswered, the recording stops with the reason idle.
// "Continue" starts the count again from the answer; input settles the question. Times come from
// the session clock, so tests move them by hand.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace app {
class SessionClock;
}
namespace terminal {
class TerminalSession;
}

namespace recordings {

class RecordingService;

// True while a question is pending; an open question dialog closes itself when it turns false.
class AskedFlag final : public QObject {
    Q_OBJECT

public:
    bool value() const { return _value; }
    void set(bool value)
    {
        if (value == _value) return;
        _value = value;
        Q_EMIT changed(value);
    }

Q_SIGNALS:
    void changed(bool value);

private:
    bool _value = false;
};

class RecordingIdleWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr int64_t kIdleMs = 300'000;
    static constexpr int64_t kStopMs = 600'000;

    struct Hooks {
        // Whether the app is on screen.
        std::function<bool()> onScreen;
        // The window to ask in (the detached window in front, else the main one); none for none.
        std::function<QWidget *()> window;
        // The app's language, of the notification and of the question.
        std::function<QString()> language;
    };

    // The session clock in force (the controller's, which tests replace).
    using Clock = std::function<app::SessionClock &()>;
    RecordingIdleWatch(RecordingService &service, Clock clock, Hooks hooks, QObject *parent = nullptr);
    ~RecordingIdleWatch() override;

    static QString noticeId(const terminal::TerminalSession &session);

    void keepGoing(terminal::TerminalSession *session);
    QCoro::Task<void> stopNow(terminal::TerminalSession *session);
    // The app came back on screen.
    void back();

    // For tests and the dialog: whether the session's question is pending.
    bool asked(const terminal::TerminalSession *session) const;
    bool watching(const terminal::TerminalSession *session) const;

private:
    struct Watch {
        QPointer<terminal::TerminalSession> session;
        QString title;
        int64_t since = 0;
        std::optional<int64_t> askedAt;
        int timer = 0;
        QMetaObject::Connection onInput;
        std::unique_ptr<AskedFlag> asked;
    };
    void sync();
    void typed(terminal::TerminalSession *session);
    void arm(Watch &watch);
    void tick(terminal::TerminalSession *session);
    void ask(Watch &watch, int64_t askedAt);
    void settle(Watch &watch);
    QCoro::Task<void> popup(QPointer<terminal::TerminalSession> session, QWidget *context);
    QCoro::Task<void> stopIdle(QPointer<terminal::TerminalSession> session);
    Watch *find(const terminal::TerminalSession *session);

    QPointer<RecordingService> _service;
    Clock _clock;
    Hooks _hooks;
    std::map<terminal::TerminalSession *, Watch> _watches;
};

// The question dialog: true for Continue (or Enter), false for Stop, none when it closed because
// the question was settled elsewhere.
QCoro::Task<std::optional<bool>> askRecordingIdle(QWidget *context, AskedFlag *asked, QString title, QString language);

} // namespace recordings
