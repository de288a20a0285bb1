#include "data/vault/RefusedItem.h"

#include <QRegularExpression>

namespace vault {

RefusedItem RefusedItem::fromEntry(const QString &key, const QString &type, const QString &errorText)
{
    RefusedItem item{key, type, reasonOf(errorText), std::nullopt, std::nullopt};
    const int colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        item.itemId = key;
        return item;
    }
    const QString prefix = key.left(colon);
    const QString rest = key.mid(colon + 1);
    static const QStringList ownerPrefixes{"ssh", "proxy", "proxyid", "telnet", "chain"};
    if (ownerPrefixes.contains(prefix)) {
        item.itemId = rest;
    } else if (prefix == QLatin1String("taghost")) {
        const int next = rest.indexOf(QLatin1Char(':'));
        item.itemId = next < 0 ? rest : rest.left(next);
    }
    if (prefix == QLatin1String("tag") || prefix == QLatin1String("pkg")) {
        // A vault id in UUID form and its colon may stand before the name.
        static const QRegularExpression vaultPrefix(QStringLiteral("^[0-9a-fA-F-]{36}:"));
        const QRegularExpressionMatch match = vaultPrefix.match(rest);
        item.name = match.hasMatch() ? rest.mid(match.capturedLength()) : rest;
    }
    return item;
}

RefusalReason RefusedItem::reasonOf(const QString &errorText)
{
    const QString text = errorText.toLower();
    if (text.contains(QLatin1String("invalid reference")) || text.contains(QLatin1String("not found")))
        return RefusalReason::link;
    if (text.contains(QLatin1String("u16")) || text.contains(QLatin1String("port"))) return RefusalReason::port;
    return RefusalReason::other;
}

} // namespace vault
