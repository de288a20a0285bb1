#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace channels {
class BinaryMessenger;
}

namespace diagnostics {

// One notification of the app in the system's notification centre.
struct AppNotice {
    QString id, title, body;
    // Grouping in the notification centre: a session's host id, "local", or empty.
    QString thread;
    // The session's id as decimal text for session alerts; never sent to the host.
    QString session;
    // "plain", or "alert-answer" for a notice with Yes and No buttons.
    QString category = QStringLiteral("plain");
    bool operator==(const AppNotice &) const = default;
};

// Tells the listeners of `LocalNotify::shown` that the list changed.
class ShownNotices final : public QObject {
    Q_OBJECT
public:
    const std::vector<AppNotice> &value() const { return _value; }
    void set(std::vector<AppNotice> value)
    {
        _value = std::move(value);
        Q_EMIT changed();
    }
Q_SIGNALS:
    void changed();

private:
    std::vector<AppNotice> _value;
};

// The app's notifications, through the host's "com.quorvane/notify" channel: shows, replaces
// and clears them, answers their buttons, and covers their text whenever the app is locked,
// including what an earlier run left readable (the ids and threads of detailed notices are kept
// in the device choices for that). Process-wide; everything runs on the UI thread.
class LocalNotify final {
public:
    static constexpr int kMaxShown = 64;

    // The host's messenger; without one (tests, a host without the channel) nothing is sent.
    static void setMessenger(channels::BinaryMessenger *messenger);

    static QCoro::Task<void> show(AppNotice notice, bool replace = false);
    static QCoro::Task<void> clear(QString id);
    static QCoro::Task<void> clearAll();
    static QCoro::Task<void> ask(QString yes, QString no);
    // The app lock closed: every detailed notification is replaced by its covered form.
    static QCoro::Task<void> coverShown();
    // Covers what an earlier run left detailed.
    static QCoro::Task<void> coverSaved();

    // The covered text, in the app's language (the chosen one, else the system's).
    static QString hiddenText();
    static ShownNotices &shown();
    static bool detailed(const QString &id);
    // Whether the app's current lock is closed: notices are covered then.
    static bool locked();

    // Clicks on the notifications whose ids start with `prefix` (an area's own notices) go to
    // `handler` (id, action), the latest handler of a prefix first; clicks no handler takes are
    // dropped. The token ends that.
    static int handleActions(QString prefix, std::function<void(const QString &id, const QString &action)> handler);
    static void stopHandling(int token);

    // Forgets the process's state (tests).
    static void reset();

private:
    static AppNotice covered(const AppNotice &notice);
    static QHash<QString, QString> detailedMap();
    static void remember();
    static void installHandler();
    // Sends one method; false when no host handles the channel.
    static QCoro::Task<void> send(QString method, QVariantMap arguments, QString failure);
};

} // namespace diagnostics
