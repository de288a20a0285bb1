#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace channels {

// The standard message encoding of named channels: null, booleans, 32- and 64-bit integers,
// doubles, UTF-8 strings, byte arrays, typed number lists, lists and maps, as QVariant values
// (QVariantList, QVariantMap with string keys, QByteArray).
class StandardCodec final {
public:
    static QByteArray encode(const QVariant &value);
    // Returns nothing when the bytes are malformed or hold a shape this side cannot take.
    static std::optional<QVariant> decode(const QByteArray &bytes);
};

// A method call: its name and arguments.
struct MethodCall {
    QString method;
    QVariant arguments;
};

// The method-call envelope over the standard encoding.
class StandardMethodCodec final {
public:
    static QByteArray encodeCall(const MethodCall &call);
    static std::optional<MethodCall> decodeCall(const QByteArray &bytes);
    static QByteArray encodeSuccess(const QVariant &result);
    static QByteArray encodeError(const QString &code, const QString &message, const QVariant &details);

    struct Envelope {
        bool success = false;
        QVariant result;
        QString code;
        QString message;
        QVariant details;
    };
    static std::optional<Envelope> decodeEnvelope(const QByteArray &bytes);
};

} // namespace channels
