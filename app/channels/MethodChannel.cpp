#include "app/channels/MethodChannel.h"

#include "app/channels/BinaryMessenger.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>

namespace channels {

PlatformException::PlatformException(QString code, QString message, QVariant details)
    : std::runtime_error(("PlatformException(" + code + ", " + message + ")").toStdString()), _code(std::move(code)),
      _message(std::move(message)), _details(std::move(details))
{ }

void MethodResult::success(const QVariant &result) const { _reply(StandardMethodCodec::encodeSuccess(result)); }
void MethodResult::error(const QString &code, const QString &message, const QVariant &details) const
{
    _reply(StandardMethodCodec::encodeError(code, message, details));
}
void MethodResult::notImplemented() const { _reply({}); }

MethodChannel::MethodChannel(BinaryMessenger *messenger, QString name) : _messenger(messenger), _name(std::move(name))
{ }

void MethodChannel::setMethodCallHandler(Handler handler) const
{
    if (!_messenger) return;
    if (!handler) {
        _messenger->setHandler(_name, {});
        return;
    }
    _messenger->setHandler(
        _name, [handler = std::move(handler)](const QByteArray &message, BinaryMessenger::Reply reply) {
            const auto call = StandardMethodCodec::decodeCall(message);
            if (!call) {
                reply(StandardMethodCodec::encodeError("bad-message", "the method call could not be decoded", {}));
                return;
            }
            handler(*call, MethodResult(std::move(reply)));
        });
}

namespace {
struct ReplyState {
    QByteArray bytes;
    bool arrived = false;
    bool messengerGone = false;
    std::coroutine_handle<> waiter;
    QMetaObject::Connection watch;

    void finish(const QByteArray &reply, bool gone)
    {
        if (arrived) return;
        bytes = reply;
        messengerGone = gone;
        arrived = true;
        QObject::disconnect(watch);
        if (auto handle = std::exchange(waiter, {})) handle.resume();
    }
};
struct ReplyAwaiter {
    std::shared_ptr<ReplyState> state;
    bool await_ready() const noexcept { return state->arrived; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    QByteArray await_resume() { return state->bytes; }
};
} // namespace

QCoro::Task<QVariant> MethodChannel::invokeMethod(const QString &method, const QVariant &arguments) const
{
    // Copies: the caller's arguments may be gone once the call has suspended.
    const QString channel = _name;
    const QString methodName = method;
    auto closed = [channel, methodName] {
        return PlatformException(QString::fromLatin1(kChannelClosed),
                                 "the messenger of channel " + channel + " went away before method " + methodName +
                                     " was answered");
    };
    const QPointer<BinaryMessenger> messenger = _messenger;
    if (!messenger) throw closed();
    auto state = std::make_shared<ReplyState>();
    // A messenger destroyed first drops the call and its reply: fail the call on the next turn of
    // the event loop (not inside the messenger's destructor) instead of waiting for ever.
    state->watch = QObject::connect(messenger, &QObject::destroyed, [state] {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [state] { state->finish({}, true); }, Qt::QueuedConnection);
        else state->finish({}, true);
    });
    messenger->send(_name, StandardMethodCodec::encodeCall({method, arguments}),
                    [state](const QByteArray &reply) { state->finish(reply, false); });
    // A named awaiter: g++ 12 may destroy a temporary one twice across the suspension.
    ReplyAwaiter awaiter{state};
    const QByteArray reply = co_await awaiter;
    if (state->messengerGone) throw closed();
    if (reply.isEmpty())
        throw MissingPluginException(("no handler for method " + methodName + " on channel " + channel).toStdString());
    const auto envelope = StandardMethodCodec::decodeEnvelope(reply);
    if (!envelope) throw PlatformException("bad-reply", "the reply could not be decoded");
    if (!envelope->success) throw PlatformException(envelope->code, envelope->message, envelope->details);
    {
        auto kept = envelope->result;
        co_return kept;
    }
}

} // namespace channels
