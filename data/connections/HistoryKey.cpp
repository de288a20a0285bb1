#include "data/connections/HistoryKey.h"

#include "core_api/wire/HostPort.h"

namespace appdata {

QString historyKeyOf(const QString &user, const QString &address, int port)
{
    const QString name = user.trimmed();
    return (name.isEmpty() ? QString() : name + QLatin1Char('@')) + address.trimmed() + QLatin1Char(':') +
        QString::number(port);
}

HistoryTarget readHistoryKey(const QString &key)
{
    HistoryTarget target;
    const qsizetype at = key.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) target.user = key.left(at);
    const QString rest = key.mid(at + 1);
    target.address = rest;
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) return target;
    const auto port = wire::portNumber(rest.mid(colon + 1).toStdString());
    if (!port) return target;
    QString head = rest.left(colon);
    const bool bracketed = head.startsWith(QLatin1Char('[')) && head.endsWith(QLatin1Char(']'));
    if (bracketed) head = head.mid(1, head.size() - 2);
    // A bare IPv6 address keeps its own colons: "fe80::1" is no host "fe80:" at port 1.
    if (head.contains(QLatin1Char(':')) ? !wire::isIpv6Address(head.toStdString()) : bracketed || head.isEmpty())
        return target;
    target.address = head;
    target.port = int(*port);
    return target;
}

} // namespace appdata
