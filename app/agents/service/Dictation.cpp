#include "app/agents/service/Dictation.h"

#include "app/channels/MethodChannel.h"

#include <QPointer>
#include <QVariantMap>

namespace agents {

namespace {

const QString &channelName()
{
    static const QString name = QStringLiteral("com.quorvane/dictation");
    return name;
}

} // namespace

channels::BinaryMessenger *&Dictation::messenger()
{
    static channels::BinaryMessenger *messenger = nullptr;
    return messenger;
}

QString Dictation::localeFor(const QString &language)
{
    if (language == QLatin1String("it")) return QStringLiteral("it-IT");
    if (language == QLatin1String("fr")) return QStringLiteral("fr-FR");
    if (language == QLatin1String("es")) return QStringLiteral("es-ES");
    return QStringLiteral("en-US");
}

QCoro::Task<bool> Dictation::available(QString locale)
{
    if (!messenger()) co_return false;
    try {
        const channels::MethodChannel channel(messenger(), channelName());
        const QString method = QStringLiteral("available");
        const QVariantMap arguments{{QStringLiteral("locale"), locale}};
        const QVariant answer = co_await channel.invokeMethod(method, arguments);
        co_return answer.toBool();
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<bool> Dictation::start(QString locale, OnText onText)
{
    if (!messenger() || _listening) co_return false;
    _onText = std::move(onText);
    _denied = false;
    QPointer<Dictation> self(this);
    const channels::MethodChannel channel(messenger(), channelName());
    channel.setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
        result.success();
        if (!self) return;
        const QVariantMap map = call.arguments.toMap();
        if (call.method == QLatin1String("error")) {
            self->_denied = map.value(QStringLiteral("code")).toString() == QLatin1String("permission");
            return;
        }
        if (call.method != QLatin1String("text")) return;
        const bool final = map.value(QStringLiteral("final")).toBool();
        if (final) self->_listening = false;
        if (self->_onText) self->_onText(map.value(QStringLiteral("text")).toString(), final);
    });
    bool started = false;
    try {
        const QString method = QStringLiteral("start");
        const QVariantMap arguments{{QStringLiteral("locale"), locale}};
        const QVariant answer = co_await channel.invokeMethod(method, arguments);
        started = answer.toBool();
    } catch (const std::exception &) {
        started = false;
    }
    if (self) self->_listening = started;
    co_return started;
}

QCoro::Task<void> Dictation::stop()
{
    if (!messenger() || !_listening) co_return;
    try {
        const channels::MethodChannel channel(messenger(), channelName());
        const QString method = QStringLiteral("stop");
        co_await channel.invokeMethod(method);
    } catch (const std::exception &) { }
}

} // namespace agents
