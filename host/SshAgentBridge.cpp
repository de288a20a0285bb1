#include "host/SshAgentBridge.h"

#include "app/channels/MethodChannel.h"
#include "host/HostChannel.h"
#include "host/LinksBridge.h"
#include "host/LoginItem.h"
#include "host/OwnerCheck.h"

#include <QCoreApplication>
#include <QPointer>

namespace host {

SshAgentBridge::SshAgentBridge(OwnerCheck *ownerCheck, QObject *parent) : QObject(parent), _ownerCheck(ownerCheck) { }

void SshAgentBridge::setUp(channels::BinaryMessenger *messenger)
{
    QPointer<SshAgentBridge> self(this);
    channels::MethodChannel(messenger, QStringLiteral("quorvane/ssh_agent"))
        .setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
            const QString &method = call.method;
            const QVariantMap map = HostChannel::mapOf(call.arguments);
            if (method == QLatin1String("confirm")) {
                if (!self) return result.success(false);
                const QString reason = HostChannel::stringOr(map, QStringLiteral("reason"),
                                                             QStringLiteral("use an SSH key"));
                // Only a confirmed check is a yes: a refusal, a cancelled prompt or no way to ask
                // all keep the key unused.
                self->_ownerCheck->ask(reason, [result](OwnerCheck::Outcome outcome) {
                    result.success(outcome == OwnerCheck::Outcome::Confirmed);
                });
                return;
            }
            if (method == QLatin1String("hasTouchId")) return result.success(false);
            if (method == QLatin1String("loginItem")) return result.success(LoginItem::status());
            if (method == QLatin1String("setLoginItem")) {
                const QVariant on = map.value(QStringLiteral("on"));
                const bool turnOn = HostChannel::isBool(on) && on.toBool();
                if (turnOn) {
                    if (const auto message = LinksBridge::notInstalledMessage())
                        return result.error(QStringLiteral("notInstalled"), *message);
                }
                QString error;
                if (!LoginItem::set(turnOn, LoginItem::programToStart(QCoreApplication::applicationFilePath()), &error))
                    return result.error(QStringLiteral("loginItem"), error);
                return result.success(LoginItem::status());
            }
            result.notImplemented();
        });
}

} // namespace host
