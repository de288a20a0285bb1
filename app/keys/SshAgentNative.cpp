#include "app/keys/SshAgentNative.h"

#include "app/channels/MethodChannel.h"

#include <QPointer>
#include <QVariantMap>

namespace keys {

namespace {

const QString kAgentChannel = QStringLiteral("quorvane/ssh_agent");

channels::BinaryMessenger *&messenger()
{
    static channels::BinaryMessenger *m = nullptr;
    return m;
}

} // namespace

void SshAgentNative::setMessenger(channels::BinaryMessenger *m) { messenger() = m; }

QCoro::Task<bool> SshAgentNative::confirm(QString reason)
{
    if (!messenger()) co_return false;
    channels::MethodChannel channel(messenger(), kAgentChannel);
    QVariantMap arguments;
    arguments[QStringLiteral("reason")] = reason;
    try {
        auto asked = channel.invokeMethod(QStringLiteral("confirm"), arguments);
        const QVariant answer = co_await std::move(asked);
        co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
    } catch (const channels::MissingPluginException &) {
        co_return false;
    }
}

QCoro::Task<bool> SshAgentNative::hasTouchId()
{
    if (!messenger()) co_return false;
    channels::MethodChannel channel(messenger(), kAgentChannel);
    try {
        auto asked = channel.invokeMethod(QStringLiteral("hasTouchId"));
        const QVariant answer = co_await std::move(asked);
        co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
    } catch (const channels::MissingPluginException &) {
        co_return false;
    }
}

QCoro::Task<QString> SshAgentNative::loginItem()
{
    const QString unsupported = QStringLiteral("unsupported");
    if (!messenger()) co_return unsupported;
    channels::MethodChannel channel(messenger(), kAgentChannel);
    try {
        auto asked = channel.invokeMethod(QStringLiteral("loginItem"));
        const QVariant answer = co_await std::move(asked);
        co_return answer.isValid() && !answer.isNull() ? answer.toString() : unsupported;
    } catch (const channels::MissingPluginException &) {
        co_return unsupported;
    }
}

QCoro::Task<QString> SshAgentNative::setLoginItem(bool on)
{
    if (!messenger()) throw channels::MissingPluginException("quorvane/ssh_agent has no handler");
    channels::MethodChannel channel(messenger(), kAgentChannel);
    QVariantMap arguments;
    arguments[QStringLiteral("on")] = on;
    auto asked = channel.invokeMethod(QStringLiteral("setLoginItem"), arguments);
    const QVariant answer = co_await std::move(asked);
    co_return answer.isValid() && !answer.isNull() ? answer.toString() : QStringLiteral("unsupported");
}

} // namespace keys
