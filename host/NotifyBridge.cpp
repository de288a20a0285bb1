#include "host/NotifyBridge.h"

#include "app/channels/MethodChannel.h"
#include "host/HostStore.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QPointer>
#include <QSettings>

namespace host {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kKept = QStringLiteral("notifications/shown");
constexpr int kCallTimeoutMs = 5000;

QDBusMessage notifications(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}
} // namespace

NotifyBridge::NotifyBridge(QDBusConnection sessionBus, QObject *parent) : QObject(parent), _bus(std::move(sessionBus))
{
    _bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    _bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
    const QVariantMap kept = HostStore::settings()->value(kKept).toMap();
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (const uint number = it.value().toUInt()) _earlier.insert(it.key(), number);
}

void NotifyBridge::keep() const
{
    QVariantMap kept;
    for (auto it = _earlier.begin(); it != _earlier.end(); ++it) kept.insert(it.key(), it.value());
    for (auto it = _shown.begin(); it != _shown.end(); ++it) kept.insert(it.key(), it.value());
    const auto settings = HostStore::settings();
    if (kept.isEmpty()) settings->remove(kKept);
    else settings->setValue(kKept, kept);
}

void NotifyBridge::setUp(channels::BinaryMessenger *messenger)
{
    _channel.emplace(messenger, QStringLiteral("com.quorvane/notify"));
    QPointer<NotifyBridge> self(this);
    channels::MethodChannel(messenger, _channel->name())
        .setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
            if (!self) return result.success();
            const QVariantMap map = HostChannel::mapOf(call.arguments);
            if (call.method == QLatin1String("ask")) return self->ask(map, result);
            if (call.method == QLatin1String("show")) {
                self->show(map);
                return result.success();
            }
            if (call.method == QLatin1String("clear")) {
                self->clear(map);
                return result.success();
            }
            result.notImplemented();
        });
}

void NotifyBridge::ask(const QVariantMap &arguments, channels::MethodResult result)
{
    _yes = HostChannel::stringOr(arguments, QStringLiteral("yes"), QStringLiteral("Yes"));
    _no = HostChannel::stringOr(arguments, QStringLiteral("no"), QStringLiteral("No"));
    // Desktop notifications need no permission: they can be shown when a server answers.
    auto *watcher = new QDBusPendingCallWatcher(
        _bus.asyncCall(notifications(QStringLiteral("GetServerInformation")), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, result] {
        watcher->deleteLater();
        result.success(watcher->reply().type() == QDBusMessage::ReplyMessage);
    });
}

bool NotifyBridge::screenLocked() const
{
    const QString saver = QStringLiteral("org.freedesktop.ScreenSaver");
    auto call = QDBusMessage::createMethodCall(saver, QStringLiteral("/org/freedesktop/ScreenSaver"), saver,
                                               QStringLiteral("GetActive"));
    const QDBusReply<bool> reply = _bus.call(call, QDBus::Block, 1000);
    return reply.isValid() && reply.value();
}

void NotifyBridge::show(const QVariantMap &arguments)
{
    const QVariant idValue = arguments.value(QStringLiteral("id"));
    if (!HostChannel::isString(idValue)) return;
    const QString id = idValue.toString();
    const bool replace = arguments.value(QStringLiteral("replace")).typeId() == QMetaType::Bool &&
        arguments.value(QStringLiteral("replace")).toBool();
    // What an earlier run showed under this id is replaced, not left beside the new one.
    if (!_shown.contains(id) && _earlier.contains(id)) _shown.insert(id, _earlier.take(id));
    const auto shown = _shown.constFind(id);
    // A replacement never brings back what the user already dismissed.
    if (replace && shown == _shown.constEnd()) return;
    QString title = HostChannel::stringOr(arguments, QStringLiteral("title"), {});
    QString body = HostChannel::stringOr(arguments, QStringLiteral("body"), {});
    if (screenLocked()) {
        title = QStringLiteral("Quorvane");
        body = HostChannel::stringOr(arguments, QStringLiteral("hidden"), {});
    }
    QStringList actions{QStringLiteral("default"), QString()};
    if (HostChannel::stringOr(arguments, QStringLiteral("category"), QStringLiteral("plain")) ==
        QLatin1String("alert-answer"))
        actions << QStringLiteral("yes") << _yes << QStringLiteral("no") << _no;
    QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("quorvane")}};
    if (replace) {
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(0)));
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    auto call = notifications(QStringLiteral("Notify"));
    call << QStringLiteral("Quorvane") << (shown == _shown.constEnd() ? 0u : *shown) << QString() << title << body
         << actions << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            _shown.insert(id, reply.arguments().constFirst().toUInt());
            keep();
        }
    });
}

void NotifyBridge::clear(const QVariantMap &arguments)
{
    const QVariant id = arguments.value(QStringLiteral("id"));
    if (!HostChannel::isString(id)) return;
    if (!_shown.contains(id.toString()) && _earlier.contains(id.toString()))
        _shown.insert(id.toString(), _earlier.take(id.toString()));
    const auto shown = _shown.constFind(id.toString());
    if (shown == _shown.constEnd()) return;
    auto call = notifications(QStringLiteral("CloseNotification"));
    call << *shown;
    _shown.remove(id.toString());
    keep();
    _bus.asyncCall(call, kCallTimeoutMs);
}

QString NotifyBridge::idOf(uint notification) const
{
    for (auto it = _shown.constBegin(); it != _shown.constEnd(); ++it)
        if (it.value() == notification) return it.key();
    return {};
}

void NotifyBridge::actionInvoked(uint notification, const QString &action)
{
    const QString id = idOf(notification);
    // Other programs' notifications are not ours to answer.
    if (id.isEmpty() || !_channel) return;
    _channel->send(
        QStringLiteral("action"),
        QVariantMap{{QStringLiteral("id"), id},
                    {QStringLiteral("action"), action == QLatin1String("default") ? QStringLiteral("open") : action}});
}

void NotifyBridge::notificationClosed(uint notification, uint)
{
    const QString id = idOf(notification);
    if (id.isEmpty()) return;
    _shown.remove(id);
    keep();
}

} // namespace host
