#include "host/NearbyBridge.h"

#include "app/channels/MethodChannel.h"
#include "host/HostChannel.h"
#include "host/HostTimers.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QPointer>

#include <cmath>

namespace host {

namespace {
const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");
const QString kBrowser = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
constexpr int kUnspecified = -1;
constexpr int kResolveTimeoutMs = 3000;
} // namespace

NearbyBridge::NearbyBridge(QDBusConnection systemBus, HostTimers &timers, QObject *parent)
    : QObject(parent), _bus(std::move(systemBus)), _timers(timers)
{
    // Subscribed before any browser exists, so no announcement is missed; each is matched to
    // our browsers by its object path.
    _bus.connect(kAvahi, QString(), kBrowser, QStringLiteral("ItemNew"), this, SLOT(itemNew(QDBusMessage)));
}

void NearbyBridge::setUp(channels::BinaryMessenger *messenger)
{
    QPointer<NearbyBridge> self(this);
    channels::MethodChannel(messenger, QStringLiteral("quorvane/nearby"))
        .setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
            if (!self || call.method != QLatin1String("scan")) return result.notImplemented();
            self->scan(scanSeconds(call.arguments), [result](const QVariantList &entries) { result.success(entries); });
        });
}

double NearbyBridge::scanSeconds(const QVariant &arguments)
{
    const QVariant seconds = HostChannel::mapOf(arguments).value(QStringLiteral("seconds"));
    if (!HostChannel::isNumber(seconds)) return 4.0;
    const double value = seconds.toDouble();
    // Not a number is the shortest scan; an infinite one is the longest, not the shortest.
    if (std::isnan(value)) return 1.0;
    return std::clamp(value, 1.0, 15.0);
}

void NearbyBridge::stopEverything()
{
    for (const QString &path : std::exchange(_browsers, {}))
        _bus.asyncCall(QDBusMessage::createMethodCall(kAvahi, path, kBrowser, QStringLiteral("Free")));
}

void NearbyBridge::scan(double seconds, NearbyScan::Completion done)
{
    stopEverything();
    const quint64 generation = _scan.start(std::move(done));
    browse(QStringLiteral("_ssh._tcp"));
    browse(QStringLiteral("_sftp-ssh._tcp"));
    const auto ms = std::chrono::milliseconds(qRound64(std::clamp(seconds, 1.0, 15.0) * 1000));
    QPointer<NearbyBridge> self(this);
    _timers.after(ms, this, [self, generation] {
        if (!self || self->_scan.generation() != generation) return;
        self->stopEverything();
        self->_scan.finish(generation);
    });
}

void NearbyBridge::browse(const QString &type)
{
    // Prepare, then Start: the browser's path is known before its first announcement.
    auto prepare = QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"),
                                                  QStringLiteral("org.freedesktop.Avahi.Server2"),
                                                  QStringLiteral("ServiceBrowserPrepare"));
    prepare << kUnspecified << kUnspecified << type << QStringLiteral("local") << 0u;
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(prepare), this);
    const quint64 generation = _scan.generation();
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        const QString path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
        if (generation != _scan.generation() || !_scan.pending()) {
            _bus.asyncCall(QDBusMessage::createMethodCall(kAvahi, path, kBrowser, QStringLiteral("Free")));
            return;
        }
        _browsers.append(path);
        _bus.asyncCall(QDBusMessage::createMethodCall(kAvahi, path, kBrowser, QStringLiteral("Start")));
    });
}

void NearbyBridge::itemNew(const QDBusMessage &message)
{
    // ItemNew(interface, protocol, name, type, domain, flags)
    const QVariantList args = message.arguments();
    if (!_browsers.contains(message.path()) || args.size() < 6) return;
    if (!_scan.takeService()) return;
    const QString type = args[3].toString();
    auto resolve = QDBusMessage::createMethodCall(
        kAvahi, QStringLiteral("/"), QStringLiteral("org.freedesktop.Avahi.Server"), QStringLiteral("ResolveService"));
    resolve << args[0] << args[1] << args[2] << type << args[4] << kUnspecified << 0u;
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(resolve, kResolveTimeoutMs), this);
    const quint64 generation = _scan.generation();
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation, type] {
        watcher->deleteLater();
        // (interface, protocol, name, type, domain, host, aprotocol, address, port, txt, flags)
        const QDBusMessage reply = watcher->reply();
        const QVariantList out = reply.arguments();
        if (generation == _scan.generation() && reply.type() == QDBusMessage::ReplyMessage && out.size() >= 9)
            _scan.add(out[2].toString(), out[5].toString(), int(out[8].toUInt()),
                      type.startsWith(QLatin1String("_sftp")));
        Q_EMIT resolutionDone();
    });
}

} // namespace host
