#pragma once

#include "app/channels/MethodChannel.h"
#include "host/HostChannel.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <optional>

namespace host {

// Serves "com.quorvane/notify" through freedesktop notifications
// (org.freedesktop.Notifications): yes/no buttons for sessions that wait for an answer,
// replacing a notification in place while it is still shown, closing it, and the user's
// clicks back as "action" events. While the screen is locked a notification never shows its
// real title and body: only "Quorvane" and the app's neutral text, whatever the caller sent.
// The server's numbers of shown notifications outlive the run, so that the next one can replace
// what this one left readable.
class NotifyBridge final : public QObject {
    Q_OBJECT
public:
    explicit NotifyBridge(QDBusConnection sessionBus, QObject *parent = nullptr);

    void setUp(channels::BinaryMessenger *messenger);

private Q_SLOTS:
    void actionInvoked(uint notification, const QString &action);
    void notificationClosed(uint notification, uint reason);

private:
    void ask(const QVariantMap &arguments, channels::MethodResult result);
    void show(const QVariantMap &arguments);
    void clear(const QVariantMap &arguments);
    bool screenLocked() const;
    QString idOf(uint notification) const;

    QDBusConnection _bus;
    std::optional<HostChannel> _channel;
    QString _yes = QStringLiteral("Yes");
    QString _no = QStringLiteral("No");
    void keep() const;

    // Shown notifications by the app's id; an entry goes when the server closes it.
    QHash<QString, uint> _shown;
    // What the last run showed (kept in the host's settings), so that the app can cover it.
    QHash<QString, uint> _earlier;
};

} // namespace host
