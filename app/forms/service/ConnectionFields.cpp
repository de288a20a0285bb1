#include "app/forms/service/ConnectionFields.h"

#include "app/forms/service/EditTexts.h"
#include "core_api/modules/Serial.h"
#include "l10n/gen/Texts.h"

namespace forms {

namespace {

bool coreSerialAvailable()
{
    try {
        return core::serial::serialSupported();
    } catch (...) {
        return false;
    }
}

QCoro::Task<std::vector<ConnectionFields::SerialPort>> coreSerialPorts()
{
    // A failure of the core call reaches the caller, which then lists no ports.
    const auto items = co_await core::serial::serialPorts();
    std::vector<ConnectionFields::SerialPort> ports;
    ports.reserve(items.size());
    for (const auto &item : items)
        ports.emplace_back(QString::fromStdString(item.path), QString::fromStdString(item.description));
    co_return ports;
}

} // namespace

std::vector<int> ConnectionFields::coreBaudRates()
{
    try {
        const auto rates = core::serial::serialBaudRates();
        return std::vector<int>(rates.begin(), rates.end());
    } catch (const std::exception &) {
        return {};
    }
}

QString ConnectionFields::kexName(const l10n::P4 &texts, const std::optional<QString> &stored)
{
    if (stored == QLatin1String("require")) return texts.kexRequire();
    if (stored == QLatin1String("classic")) return texts.kexClassic();
    return texts.kexPrefer();
}

QString ConnectionFields::proxyKindName(const QString &language, vault::ProxyKind kind)
{
    switch (kind) {
    case vault::ProxyKind::http:
        return QStringLiteral("HTTP CONNECT");
    case vault::ProxyKind::socks5:
        return QStringLiteral("SOCKS5");
    case vault::ProxyKind::none:
        break;
    }
    return EditTexts(language).t("directConnection");
}

QString ConnectionFields::onOff(const QString &language, std::optional<bool> value)
{
    return EditTexts(language).t(value.value_or(false) ? "on" : "off");
}

QString ConnectionFields::followLabel(const QString &language, std::optional<bool> inherited, bool fallback)
{
    if (!inherited) return onOff(language, fallback);
    return EditTexts(language).fromGroup(onOff(language, inherited));
}

QString ConnectionFields::moshPredictName(const QString &language, const std::optional<QString> &value)
{
    const EditTexts t(language);
    if (value == QLatin1String("always")) return t.t("moshAlways");
    if (value == QLatin1String("never")) return t.t("moshNever");
    return t.t("moshAdaptive");
}

std::optional<int> ConnectionFields::portFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Digits only: at most five significant ones, so the value cannot overflow.
    int value = 0;
    int significant = 0;
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
        if (value == 0 && c == QLatin1Char('0')) continue;
        if (++significant > 5) return 0;
        value = value * 10 + (c.unicode() - '0');
    }
    return value >= 1 && value <= 65535 ? value : 0;
}

bool ConnectionFields::validPortText(const QString &text) { return portFromText(text).value_or(1) != 0; }

ConnectionFields::SerialAvailable &ConnectionFields::serialAvailable()
{
    static SerialAvailable operation;
    if (!operation) operation = &coreSerialAvailable;
    return operation;
}

ConnectionFields::ListSerialPorts &ConnectionFields::listSerialPorts()
{
    static ListSerialPorts operation;
    if (!operation) operation = &coreSerialPorts;
    return operation;
}

void ConnectionFields::resetSerialOperations()
{
    serialAvailable() = &coreSerialAvailable;
    listSerialPorts() = &coreSerialPorts;
}

} // namespace forms
