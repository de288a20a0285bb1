#include "app/connections/service/NearbyDevice.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"

#include <QPointer>

#include <algorithm>

namespace connections {

namespace {

QPointer<channels::BinaryMessenger> &messenger()
{
    static QPointer<channels::BinaryMessenger> held;
    return held;
}

bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// The first `limit` code points, so a surrogate pair is never split.
QString firstCodePoints(const QString &text, int limit)
{
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (points == limit) return text.left(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++points;
    }
    return text;
}

QString channelName() { return QStringLiteral("quorvane/nearby"); }
QString scanMethod() { return QStringLiteral("scan"); }
QVariant scanArguments() { return QVariantMap{{QStringLiteral("seconds"), Nearby::kScanSeconds}}; }

} // namespace

QString withoutHidden(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const auto points = text.toUcs4();
    for (const char32_t u : points) {
        const auto category = QChar::category(u);
        if (category == QChar::Other_Control) {
            out += QLatin1Char(' ');
            continue;
        }
        // Format characters (bidi controls, zero-width joiners, the BOM) and unassigned or
        // private code points show nothing or mislead.
        if (category == QChar::Other_Format || category == QChar::Other_NotAssigned ||
            category == QChar::Other_PrivateUse || category == QChar::Other_Surrogate)
            continue;
        out += QString::fromUcs4(&u, 1);
    }
    return out.trimmed();
}

std::optional<NearbyDevice> NearbyDevice::fromMap(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = value.toMap();
    const QVariant name = map.value(QStringLiteral("name"));
    const QVariant host = map.value(QStringLiteral("host"));
    const QVariant port = map.value(QStringLiteral("port"));
    if (name.typeId() != QMetaType::QString || host.typeId() != QMetaType::QString || !isInteger(port))
        return std::nullopt;
    const qint64 number = port.toLongLong();
    if (host.toString().isEmpty() || number < 1 || number > 65535) return std::nullopt;
    NearbyDevice device;
    device.name = firstCodePoints(withoutHidden(name.toString()), kMaxText);
    device.host = firstCodePoints(withoutHidden(host.toString()), kMaxText);
    device.port = int(number);
    const QVariant types = map.value(QStringLiteral("types"));
    if (types.typeId() == QMetaType::QVariantList || types.typeId() == QMetaType::QStringList)
        for (const QVariant &type : types.toList())
            if (type.typeId() == QMetaType::QString) device.types << type.toString();
    return device;
}

void Nearby::setMessenger(channels::BinaryMessenger *held) { messenger() = held; }

std::vector<NearbyDevice> Nearby::devicesOf(const QVariant &answer)
{
    std::vector<NearbyDevice> devices;
    if (answer.typeId() == QMetaType::QVariantList)
        for (const QVariant &element : answer.toList())
            if (auto device = NearbyDevice::fromMap(element)) devices.push_back(std::move(*device));
    std::stable_sort(devices.begin(), devices.end(),
                     [](const NearbyDevice &a, const NearbyDevice &b) { return a.name.toLower() < b.name.toLower(); });
    return devices;
}

Nearby::Scanner &Nearby::scanner()
{
    static Scanner held = [] { return Nearby::scan(); };
    return held;
}

QCoro::Task<std::vector<NearbyDevice>> Nearby::scan()
{
    QVariant answer;
    try {
        // Literal strings are built outside the coroutine frame: g++ 12 cannot keep
        // QStringLiteral's static data in one.
        const channels::MethodChannel channel(messenger(), channelName());
        answer = co_await channel.invokeMethod(scanMethod(), scanArguments());
    } catch (const channels::MissingPluginException &) {
        answer = QVariant(); // a host without the method: nothing nearby
    } catch (const channels::PlatformException &) {
        answer = QVariant(); // the platform could not browse: nothing nearby
    }
    std::vector<NearbyDevice> devices = devicesOf(answer);
    co_return devices;
}

} // namespace connections
