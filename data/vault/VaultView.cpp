#include "data/vault/VaultView.h"

#include "data/HostName.h"

#include <QSet>

#include <algorithm>

namespace vault {

int VaultView::naturalCompare(const QString &left, const QString &right)
{
    return naturalCompareLowered(left.toLower(), right.toLower());
}

int VaultView::naturalCompareLowered(QStringView a, QStringView b)
{
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (!isDigit(a[i]) || !isDigit(b[j])) {
            if (a[i] != b[j]) return a[i].unicode() < b[j].unicode() ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        qsizetype ie = i, je = j;
        while (ie < a.size() && isDigit(a[ie])) ++ie;
        while (je < b.size() && isDigit(b[je])) ++je;
        // Leading zeros do not count; a run of zeros keeps one.
        qsizetype si = i, sj = j;
        while (ie - si > 1 && a[si] == QLatin1Char('0')) ++si;
        while (je - sj > 1 && b[sj] == QLatin1Char('0')) ++sj;
        if (ie - si != je - sj) return ie - si < je - sj ? -1 : 1;
        if (const int c = a.sliced(si, ie - si).compare(b.sliced(sj, je - sj)); c != 0) return c < 0 ? -1 : 1;
        i = ie;
        j = je;
    }
    const qsizetype leftA = a.size() - i, leftB = b.size() - j;
    return leftA == leftB ? 0 : (leftA < leftB ? -1 : 1);
}

QString VaultView::naturalSortKey(QStringView a)
{
    // A digit run becomes "0", its length without leading zeros as one code unit, and those
    // digits: against any other character its first unit compares as any digit does, and
    // against another run the length decides before the digits, as naturalCompareLowered has it.
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    QString key;
    key.reserve(a.size() + 8);
    for (qsizetype i = 0; i < a.size();) {
        if (!isDigit(a[i])) {
            key += a[i++];
            continue;
        }
        qsizetype end = i;
        while (end < a.size() && isDigit(a[end])) ++end;
        qsizetype from = i;
        while (end - from > 1 && a[from] == QLatin1Char('0')) ++from;
        key += QLatin1Char('0');
        key += QChar(char16_t(std::min<qsizetype>(end - from, 0xffff)));
        key += a.sliced(from, end - from);
        i = end;
    }
    return key;
}

int VaultView::environmentRank(const std::optional<QString> &environment)
{
    if (environment == QStringLiteral("production")) return 0;
    if (environment == QStringLiteral("staging")) return 1;
    if (environment == QStringLiteral("development")) return 2;
    return 3;
}

ItemFacts<std::shared_ptr<Host>> VaultView::serverFacts(const AppData &data)
{
    using H = std::shared_ptr<Host>;
    ItemFacts<H> facts;
    facts.name = [](const H &h) { return h->title(); };
    facts.lastConnected = [](const H &h) { return h->lastConnected; };
    facts.dateAdded = [](const H &h) { return h->createdAt; };
    facts.environment = [&data](const H &h) { return data.effectiveEnvironment(*h); };
    facts.address = [](const H &h) { return std::optional<QString>(h->address); };
    facts.tags = [](const H &h) { return h->tags; };
    return facts;
}

VaultView::GroupStats VaultView::groupStats(const AppData &data, const HostGroup &group)
{
    QSet<QString> below{group.id};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &g : data.groups) {
            if (g->parentId && below.contains(*g->parentId) && !below.contains(g->id)) {
                below.insert(g->id);
                grew = true;
            }
        }
    }
    GroupStats stats;
    for (const auto &host : data.hosts)
        if (host->groupId && below.contains(*host->groupId)) ++stats.hosts;
    for (const auto &g : data.groups)
        if (g->parentId == group.id) ++stats.groups;
    return stats;
}

QString VaultView::serverAddressLine(const AppData &data, const Host &host, bool user,
                                     const appdata::DevicePrefs &prefs)
{
    if (host.protocol == HostProtocol::serial) return prefs.serialPath(host.id).value_or(host.serial.summary());
    const auto withPort = [&](int port, int plain) {
        if (port == plain) return host.address;
        return appdata::joinHostPort(host.address, port);
    };
    if (host.protocol == HostProtocol::telnet) return withPort(host.telnetPort.value_or(23), 23);
    const QString place = withPort(data.effectivePort(host), 22);
    if (user) {
        if (const auto login = data.effectiveIdentity(host); login && !login->username.isEmpty())
            return login->username + QLatin1Char('@') + place;
    }
    return place;
}

bool VaultView::listedInGroups(const AppData &data, const Host &host, const std::optional<QString> &groupId)
{
    if (!groupId) return true;
    for (const auto &g : data.ancestors(host.groupId))
        if (g->id == *groupId) return true;
    return false;
}

} // namespace vault
