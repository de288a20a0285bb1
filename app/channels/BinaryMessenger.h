#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace channels {

// Carries messages between the app library and the host by channel name. Each message is a
// byte array copied on the way, so neither side keeps references into the other; replies come
// back on the main thread's event loop, never inside the send call. A lone messenger delivers to
// its own handlers; two paired messengers (the host's and the app's end) deliver each to the
// other's, so both sides can register handlers under one channel name and call each other.
class BinaryMessenger final : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const QByteArray &reply)>;
    // A handler must answer exactly once; an empty reply means "not implemented".
    using Handler = std::function<void(const QByteArray &message, Reply reply)>;

    explicit BinaryMessenger(QObject *parent = nullptr);

    void setHandler(const QString &channel, Handler handler);
    bool hasHandler(const QString &channel) const;
    // `onReply` gets an empty array when nobody handles the channel.
    void send(const QString &channel, const QByteArray &message, Reply onReply = {});

    // Joins two ends: what one sends reaches the other's handlers.
    static void pair(BinaryMessenger &first, BinaryMessenger &second);

private:
    QHash<QString, Handler> _handlers;
    QPointer<BinaryMessenger> _peer;
};

} // namespace channels
