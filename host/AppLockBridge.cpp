#include "host/AppLockBridge.h"

#include "app/channels/MethodChannel.h"
#include "host/AppLockKey.h"
#include "host/OwnerCheck.h"

#include <QCoreApplication>
#include <QPointer>

#include <sodium.h>

namespace host {

namespace {
constexpr int kKeySize = 32;
} // namespace

AppLockBridge::AppLockBridge(OwnerCheck *ownerCheck, QDBusConnection sessionBus, QDBusConnection systemBus,
                             QObject *parent)
    : QObject(parent), _ownerCheck(ownerCheck), _sessionBus(std::move(sessionBus)), _systemBus(std::move(systemBus))
{
    if (sodium_init() < 0) qFatal("libsodium could not start");
}

QString AppLockBridge::scopeFrom(const QString &base, const QByteArray &variable)
{
    if (variable.isEmpty() || variable.size() > 32) return base;
    // Byte by byte: a pattern's "$" would also take a value that ends in a line feed.
    for (const char c : variable)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return base;
    return base + QLatin1Char('.') + QString::fromLatin1(variable);
}

QString AppLockBridge::keychainScope()
{
    static const QString scope = [] {
        // An installed build runs from the system's program folders; anything else is a
        // development or test run and keeps its keys apart.
        const QString dir = QCoreApplication::applicationDirPath();
        const bool installed = dir.startsWith(QLatin1String("/usr/")) || dir.startsWith(QLatin1String("/opt/"));
        return scopeFrom(installed ? QString() : QStringLiteral(".dev"), qgetenv("QUORVANE_KEYCHAIN_SCOPE"));
    }();
    return scope;
}

void AppLockBridge::setUp(channels::BinaryMessenger *messenger)
{
    _channel.emplace(messenger, QStringLiteral("quorvane/applock"));
    channels::MethodChannel channel(messenger, _channel->name());
    QPointer<AppLockBridge> self(this);
    channel.setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
        if (!self) return result.success();
        const QString &method = call.method;
        const AppLockKey key(keychainScope());
        if (method == QLatin1String("biometry")) return result.success(QStringLiteral("none"));
        if (method == QLatin1String("keychainScope")) return result.success(keychainScope());
        if (method == QLatin1String("create")) {
            key.remove();
            QByteArray bytes(kKeySize, '\0');
            randombytes_buf(bytes.data(), size_t(bytes.size()));
            QString error;
            const auto status = key.store(bytes, &error);
            if (status != AppLockKey::Status::Ok) {
                sodium_memzero(bytes.data(), size_t(bytes.size()));
                return result.error(QStringLiteral("keychain"), error);
            }
            // Answered as typed data (the answer is encoded at once); the host's copy is wiped.
            result.success(bytes);
            sodium_memzero(bytes.data(), size_t(bytes.size()));
            return;
        }
        if (method == QLatin1String("read")) {
            const QVariantMap map = HostChannel::mapOf(call.arguments);
            const QString reason = HostChannel::stringOr(map, QStringLiteral("reason"),
                                                         QStringLiteral("unlock Quorvane"));
            // Without biometrics the key is handed out only after the owner's own password.
            self->_ownerCheck->ask(reason, [result, scope = keychainScope()](OwnerCheck::Outcome outcome) {
                if (outcome == OwnerCheck::Outcome::Refused) return result.success(QStringLiteral("cancelled"));
                if (outcome == OwnerCheck::Outcome::Unavailable) return result.success(QStringLiteral("failed"));
                QByteArray bytes;
                switch (AppLockKey(scope).read(bytes)) {
                case AppLockKey::Status::Ok:
                    result.success(bytes);
                    sodium_memzero(bytes.data(), size_t(bytes.size()));
                    return;
                case AppLockKey::Status::NotFound:
                    return result.success(QStringLiteral("invalidated"));
                case AppLockKey::Status::NoKeyring:
                    return result.success(QStringLiteral("failed"));
                }
            });
            return;
        }
        if (method == QLatin1String("delete")) {
            key.remove();
            return result.success();
        }
        // Screen capture cannot be refused per window here; the app learns that no capture is
        // reported.
        if (method == QLatin1String("sensitive")) return result.success(false);
        if (method == QLatin1String("privacy") || method == QLatin1String("uncover")) return result.success();
        if (method == QLatin1String("ownerCheck")) {
            const QVariantMap map = HostChannel::mapOf(call.arguments);
            const QString reason = HostChannel::stringOr(map, QStringLiteral("reason"),
                                                         QStringLiteral("approve the new device"));
            self->_ownerCheck->ask(reason, [result](OwnerCheck::Outcome outcome) {
                switch (outcome) {
                case OwnerCheck::Outcome::Confirmed:
                    return result.success(QStringLiteral("ok"));
                case OwnerCheck::Outcome::Refused:
                    return result.success(QStringLiteral("cancelled"));
                case OwnerCheck::Outcome::Unavailable:
                    return result.success(QStringLiteral("unavailable"));
                }
            });
            return;
        }
        result.notImplemented();
    });
    // Sleep, a locked session and the screen saver coming on all lock the app.
    const QString login1 = QStringLiteral("org.freedesktop.login1");
    _systemBus.connect(login1, QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                       SLOT(sleeping(bool)));
    _systemBus.connect(login1, QString(), QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"),
                       this, SLOT(systemLocked()));
    _sessionBus.connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"),
                        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                        SLOT(screenSaverActive(bool)));
}

void AppLockBridge::systemLocked()
{
    if (_channel) _channel->send(QStringLiteral("systemLocked"));
}

void AppLockBridge::sleeping(bool before)
{
    if (before) systemLocked();
}

void AppLockBridge::screenSaverActive(bool active)
{
    if (active) systemLocked();
}

} // namespace host
