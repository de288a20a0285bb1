#include "host/HostChannel.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/StandardCodec.h"

namespace host {

HostChannel::HostChannel(channels::BinaryMessenger *messenger, QString name)
    : _messenger(messenger), _name(std::move(name))
{ }

void HostChannel::send(const QString &method, const QVariant &arguments, Answer answer) const
{
    if (!_messenger) {
        if (answer) answer(std::nullopt);
        return;
    }
    using channels::StandardMethodCodec;
    _messenger->send(_name, StandardMethodCodec::encodeCall({method, arguments}),
                     [answer = std::move(answer)](const QByteArray &reply) {
                         if (!answer) return;
                         if (reply.isEmpty()) return answer(std::nullopt);
                         const auto envelope = StandardMethodCodec::decodeEnvelope(reply);
                         if (!envelope || !envelope->success) return answer(std::nullopt);
                         answer(envelope->result);
                     });
}

QVariantMap HostChannel::mapOf(const QVariant &arguments)
{
    return arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap{};
}

QString HostChannel::stringOr(const QVariantMap &map, const QString &key, const QString &fallback)
{
    const QVariant value = map.value(key);
    return isString(value) ? value.toString() : fallback;
}

bool HostChannel::isBool(const QVariant &value) { return value.typeId() == QMetaType::Bool; }

bool HostChannel::isInteger(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Int || type == QMetaType::LongLong;
}

bool HostChannel::isNumber(const QVariant &value) { return isInteger(value) || value.typeId() == QMetaType::Double; }

bool HostChannel::isString(const QVariant &value) { return value.typeId() == QMetaType::QString; }

} // namespace host
