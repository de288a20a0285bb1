// Not compiled: history keys read and written by hand.
#include "data/connections/ConnectionHistory.h"

QString userOf(const appdata::ConnectionEntry &entry)
{
    // fault:
    const int at = entry.hostKey.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? QString() : entry.hostKey.left(at);
}

bool readable(const appdata::ConnectionEntry &entry)
{
    // fault:
    static const QRegularExpression pattern(QStringLiteral("^(?:([^@]+)@)?(.+):(\\d+)$"));
    // fault:
    return pattern.match(entry.hostKey).hasMatch();
}

QString keyOf(const QString &user, const QString &address, int port)
{
    // fault:
    return user + QLatin1Char('@') + address + QLatin1Char(':') + QString::number(port);
}

// Fine: keys compared whole, the one reader.
bool same(const appdata::ConnectionEntry &entry, const QString &splitKey) { return splitKey == entry.hostKey; }
QString address(const appdata::ConnectionEntry &entry) { return appdata::readHistoryKey(entry.hostKey).address; }
