#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace channels {
class BinaryMessenger;
}

namespace host {

// Sends host-to-app events on a channel and reads the arguments the app passes. Events go out
// through the host's end of the paired messenger; a reply callback gets the value of a success
// answer and nothing for an error, a not-implemented answer or a missing listener.
class HostChannel final {
public:
    using Answer = std::function<void(std::optional<QVariant> value)>;

    HostChannel(channels::BinaryMessenger *messenger, QString name);

    const QString &name() const { return _name; }
    channels::BinaryMessenger *messenger() const { return _messenger; }
    void send(const QString &method, const QVariant &arguments = {}, Answer answer = {}) const;

    // Arguments that are not a map count as an empty map.
    static QVariantMap mapOf(const QVariant &arguments);
    static QString stringOr(const QVariantMap &map, const QString &key, const QString &fallback);
    static bool isBool(const QVariant &value);
    static bool isInteger(const QVariant &value);
    static bool isNumber(const QVariant &value);
    static bool isString(const QVariant &value);

private:
    channels::BinaryMessenger *_messenger;
    QString _name;
};

} // namespace host
