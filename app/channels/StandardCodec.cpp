#include "app/channels/StandardCodec.h"

#include <QVariantList>
#include <QVariantMap>

#include <cstring>

namespace channels {

namespace {
enum Tag : uint8_t {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    LargeInt = 5,
    Float64 = 6,
    String = 7,
    Uint8List = 8,
    Int32List = 9,
    Int64List = 10,
    Float64List = 11,
    List = 12,
    Map = 13,
    Float32List = 14,
};

class Out {
public:
    QByteArray bytes;
    void u8(uint8_t v) { bytes.append(char(v)); }
    template<class T> void raw(T v) { bytes.append(reinterpret_cast<const char *>(&v), sizeof v); }
    void size(qsizetype n)
    {
        if (n < 254) u8(uint8_t(n));
        else if (n <= 0xFFFF) {
            u8(254);
            raw(uint16_t(n));
        } else {
            u8(255);
            raw(uint32_t(n));
        }
    }
    void align(int to)
    {
        while (bytes.size() % to) u8(0);
    }
};

class In {
public:
    explicit In(const QByteArray &b) : _b(b) { }
    bool ok = true;
    bool atEnd() const { return _pos == _b.size(); }
    uint8_t u8()
    {
        if (_pos + 1 > _b.size()) {
            ok = false;
            return 0;
        }
        return uint8_t(_b[_pos++]);
    }
    template<class T> T raw()
    {
        T v{};
        if (_pos + qsizetype(sizeof v) > _b.size()) {
            ok = false;
            return v;
        }
        std::memcpy(&v, _b.constData() + _pos, sizeof v);
        _pos += sizeof v;
        return v;
    }
    qsizetype size()
    {
        const uint8_t b = u8();
        qsizetype n = b < 254 ? b : b == 254 ? raw<uint16_t>() : qsizetype(raw<uint32_t>());
        if (n > _b.size() - _pos) {
            ok = false;
            return 0;
        } // every item takes at least a byte
        return n;
    }
    QByteArray take(qsizetype n)
    {
        if (n < 0 || _pos + n > _b.size()) {
            ok = false;
            return {};
        }
        QByteArray out = _b.mid(_pos, n);
        _pos += n;
        return out;
    }
    void align(int to)
    {
        while (ok && _pos % to) {
            if (_pos >= _b.size()) {
                ok = false;
                return;
            }
            ++_pos;
        }
    }

private:
    const QByteArray &_b;
    qsizetype _pos = 0;
};

void write(Out &o, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        o.u8(Null);
        return;
    case QMetaType::Bool:
        o.u8(v.toBool() ? True : False);
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
        o.u8(Int32);
        o.raw(int32_t(v.toInt()));
        return;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qint64 n = v.toLongLong();
        if (n >= INT32_MIN && n <= INT32_MAX) {
            o.u8(Int32);
            o.raw(int32_t(n));
        } else {
            o.u8(Int64);
            o.raw(int64_t(n));
        }
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        o.u8(Float64);
        o.align(8);
        o.raw(v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        o.u8(Uint8List);
        o.size(b.size());
        o.bytes.append(b);
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = v.toList();
        o.u8(List);
        o.size(list.size());
        for (const auto &item : list) write(o, item);
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        o.u8(Map);
        o.size(map.size());
        for (auto it = map.begin(); it != map.end(); ++it) {
            write(o, it.key());
            write(o, it.value());
        }
        return;
    }
    default: {
        const QByteArray utf8 = v.toString().toUtf8();
        o.u8(String);
        o.size(utf8.size());
        o.bytes.append(utf8);
        return;
    }
    }
}

QVariant read(In &in, int depth)
{
    if (depth > 64) {
        in.ok = false;
        return {};
    }
    const uint8_t tag = in.u8();
    switch (tag) {
    case Null:
        return QVariant::fromValue(nullptr);
    case True:
        return true;
    case False:
        return false;
    case Int32:
        return QVariant(int(in.raw<int32_t>()));
    case Int64:
        return QVariant(qlonglong(in.raw<int64_t>()));
    case LargeInt:
    case String: {
        const QByteArray b = in.take(in.size());
        return tag == String ? QVariant(QString::fromUtf8(b)) : QVariant(QString::fromLatin1(b));
    }
    case Float64:
        in.align(8);
        return in.raw<double>();
    case Uint8List:
        return in.take(in.size());
    case Int32List:
    case Int64List:
    case Float32List:
    case Float64List: {
        const qsizetype n = in.size();
        const int width = tag == Int32List || tag == Float32List ? 4 : 8;
        in.align(width);
        QVariantList list;
        for (qsizetype i = 0; i < n && in.ok; ++i) {
            if (tag == Int32List) list.append(int(in.raw<int32_t>()));
            else if (tag == Int64List) list.append(qlonglong(in.raw<int64_t>()));
            else if (tag == Float32List) list.append(double(in.raw<float>()));
            else list.append(in.raw<double>());
        }
        return list;
    }
    case List: {
        const qsizetype n = in.size();
        QVariantList list;
        for (qsizetype i = 0; i < n && in.ok; ++i) list.append(read(in, depth + 1));
        return list;
    }
    case Map: {
        const qsizetype n = in.size();
        QVariantMap map;
        for (qsizetype i = 0; i < n && in.ok; ++i) {
            const QVariant key = read(in, depth + 1);
            if (key.typeId() != QMetaType::QString) {
                in.ok = false;
                break;
            }
            map.insert(key.toString(), read(in, depth + 1));
        }
        return map;
    }
    default:
        in.ok = false;
        return {};
    }
}
} // namespace

QByteArray StandardCodec::encode(const QVariant &value)
{
    Out o;
    write(o, value);
    return o.bytes;
}

std::optional<QVariant> StandardCodec::decode(const QByteArray &bytes)
{
    In in(bytes);
    QVariant v = read(in, 0);
    if (!in.ok || !in.atEnd()) return std::nullopt;
    return v;
}

QByteArray StandardMethodCodec::encodeCall(const MethodCall &call)
{
    Out o;
    write(o, call.method);
    write(o, call.arguments);
    return o.bytes;
}

std::optional<MethodCall> StandardMethodCodec::decodeCall(const QByteArray &bytes)
{
    In in(bytes);
    const QVariant method = read(in, 0);
    const QVariant args = read(in, 0);
    if (!in.ok || !in.atEnd() || method.typeId() != QMetaType::QString) return std::nullopt;
    return MethodCall{method.toString(), args};
}

QByteArray StandardMethodCodec::encodeSuccess(const QVariant &result)
{
    Out o;
    o.u8(0);
    write(o, result);
    return o.bytes;
}

QByteArray StandardMethodCodec::encodeError(const QString &code, const QString &message, const QVariant &details)
{
    Out o;
    o.u8(1);
    write(o, code);
    write(o, message.isNull() ? QVariant() : QVariant(message));
    write(o, details);
    return o.bytes;
}

std::optional<StandardMethodCodec::Envelope> StandardMethodCodec::decodeEnvelope(const QByteArray &bytes)
{
    In in(bytes);
    Envelope e;
    const uint8_t flag = in.u8();
    if (flag == 0) {
        e.success = true;
        e.result = read(in, 0);
    } else if (flag == 1) {
        e.code = read(in, 0).toString();
        const QVariant message = read(in, 0);
        e.message = message.typeId() == QMetaType::QString ? message.toString() : QString();
        e.details = read(in, 0);
    } else {
        return std::nullopt;
    }
    if (!in.ok || !in.atEnd()) return std::nullopt;
    return e;
}

} // namespace channels
