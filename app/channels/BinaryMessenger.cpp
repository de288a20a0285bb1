#include "app/channels/BinaryMessenger.h"

#include <QMetaObject>
#include <QPointer>

namespace channels {

BinaryMessenger::BinaryMessenger(QObject *parent) : QObject(parent) { }

void BinaryMessenger::setHandler(const QString &channel, Handler handler)
{
    if (handler) _handlers.insert(channel, std::move(handler));
    else _handlers.remove(channel);
}

bool BinaryMessenger::hasHandler(const QString &channel) const { return _handlers.contains(channel); }

void BinaryMessenger::send(const QString &channel, const QByteArray &message, Reply onReply)
{
    // A deep copy: the receiver gets its own bytes.
    const QByteArray copy(message.constData(), message.size());
    QPointer<BinaryMessenger> self(this);
    QPointer<BinaryMessenger> target(_peer ? _peer.data() : this);
    QMetaObject::invokeMethod(
        this,
        [self, target, channel, copy, onReply = std::move(onReply)] {
            if (!self) return;
            auto answered = std::make_shared<bool>(false);
            Reply reply = [self, onReply, answered](const QByteArray &bytes) {
                if (*answered) return;
                *answered = true;
                if (!onReply) return;
                const QByteArray replyCopy(bytes.constData(), bytes.size());
                QMetaObject::invokeMethod(
                    self ? static_cast<QObject *>(self) : nullptr, [onReply, replyCopy] { onReply(replyCopy); },
                    Qt::QueuedConnection);
            };
            if (!target) {
                reply({});
                return;
            }
            auto it = target->_handlers.constFind(channel);
            if (it == target->_handlers.constEnd()) reply({});
            else (*it)(copy, reply);
        },
        Qt::QueuedConnection);
}

void BinaryMessenger::pair(BinaryMessenger &first, BinaryMessenger &second)
{
    first._peer = &second;
    second._peer = &first;
}

} // namespace channels
