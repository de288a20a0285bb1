#pragma once

#include "app/channels/StandardCodec.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

namespace channels {

class BinaryMessenger;

// The code of the PlatformException a call fails with when the messenger goes away first.
inline constexpr char kChannelClosed[] = "channel-closed";

// An error answer of the other side: a code, an optional message and optional details.
class PlatformException final : public std::runtime_error {
public:
    PlatformException(QString code, QString message, QVariant details = {});
    const QString &code() const { return _code; }
    const QString &message() const { return _message; }
    const QVariant &details() const { return _details; }

private:
    QString _code;
    QString _message;
    QVariant _details;
};

// Nobody on the other side handles the channel or the method.
class MissingPluginException final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer to one method call, given exactly once.
class MethodResult final {
public:
    explicit MethodResult(std::function<void(const QByteArray &)> reply) : _reply(std::move(reply)) { }
    void success(const QVariant &result = {}) const;
    void error(const QString &code, const QString &message = {}, const QVariant &details = {}) const;
    void notImplemented() const;

private:
    std::function<void(const QByteArray &)> _reply;
};

// A named channel with the standard method-call encoding.
class MethodChannel final {
public:
    using Handler = std::function<void(const MethodCall &call, MethodResult result)>;

    MethodChannel(BinaryMessenger *messenger, QString name);

    const QString &name() const { return _name; }
    void setMethodCallHandler(Handler handler) const;
    // Throws PlatformException for an error answer, MissingPluginException when unhandled, and
    // PlatformException with the code "channel-closed" when the messenger is gone before the
    // answer comes.
    QCoro::Task<QVariant> invokeMethod(const QString &method, const QVariant &arguments = {}) const;

private:
    QPointer<BinaryMessenger> _messenger;
    QString _name;
};

} // namespace channels
