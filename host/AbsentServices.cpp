#include "host/AbsentServices.h"

#include "app/channels/MethodChannel.h"
#include "host/HostChannel.h"

#include <QByteArray>

namespace host {

void setUpDeviceKeys(channels::BinaryMessenger *messenger)
{
    channels::MethodChannel(messenger, QStringLiteral("quorvane/device_keys"))
        .setMethodCallHandler([](const channels::MethodCall &call, channels::MethodResult result) {
            const QString &method = call.method;
            const QVariantMap map = HostChannel::mapOf(call.arguments);
            if (method == QLatin1String("available")) return result.success(false);
            if (method == QLatin1String("create"))
                return result.error(QStringLiteral("unavailable"), QStringLiteral("This device has no Secure Enclave"));
            if (method == QLatin1String("sign")) {
                if (!HostChannel::isString(map.value(QStringLiteral("tag"))) ||
                    map.value(QStringLiteral("data")).typeId() != QMetaType::QByteArray)
                    return result.error(QStringLiteral("bad_args"));
                return result.error(QStringLiteral("missing"), QStringLiteral("This device does not hold the key"));
            }
            if (method == QLatin1String("delete")) return result.success();
            if (method == QLatin1String("tags")) return result.success(QVariantList{});
            result.notImplemented();
        });
}

void setUpPush(channels::BinaryMessenger *messenger)
{
    channels::MethodChannel(messenger, QStringLiteral("quorvane/push"))
        .setMethodCallHandler([](const channels::MethodCall &call, channels::MethodResult result) {
            const QString &method = call.method;
            if (method == QLatin1String("status")) return result.success(QStringLiteral("denied"));
            if (method == QLatin1String("request")) return result.success(false);
            // No registration can succeed, so no token will ever come.
            if (method == QLatin1String("register") || method == QLatin1String("listen")) return result.success();
            result.notImplemented();
        });
}

} // namespace host
