#include "data/HostName.h"

#include "core_api/wire/HostPort.h"

#include <QRegularExpression>

namespace appdata {

bool isHostName(const QString &name)
{
    static const QRegularExpression rule(QStringLiteral("^[\\p{L}\\p{N}_][\\p{L}\\p{N}_.-]*$"));
    return name.size() <= 253 && rule.match(name).hasMatch();
}

bool isLinkHostName(const QString &name)
{
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.-]{0,252}$"));
    return rule.match(name).hasMatch();
}

std::optional<TypedHostPort> splitHostPort(const QString &text)
{
    const auto split = wire::splitHostPort(text.toStdString());
    if (!split) return std::nullopt;
    TypedHostPort out{QString::fromStdString(split->host), std::nullopt, split->bracketed};
    if (split->port) out.port = int(*split->port);
    if (!out.host.contains(QLatin1Char(':')) && !isHostName(out.host)) return std::nullopt;
    return out;
}

QString joinHostPort(const QString &host, int port)
{
    return QString::fromStdString(wire::joinHostPort(host.toStdString(), uint16_t(port)));
}

} // namespace appdata
