#include "mobile/hosts/ServersLayout.h"

#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/Tags.h"
#include "data/vault/VaultView.h"
#include "mobile/hosts/ServersTexts.h"

#include <QRegularExpression>

#include <algorithm>

namespace mobile::hosts {

using vault::AppData;
using vault::Host;
using vault::HostGroup;
using vault::ItemGroupBy;
using vault::ItemList;

bool ServersFilter::filtering() const { return !query.trimmed().isEmpty() || !tags.isEmpty(); }

bool ServersLayout::matches(const AppData &data, const Host &host, const ServersFilter &filter)
{
    if (!vault::Tags::hasAllTags(host, filter.tags)) return false;
    const QString q = filter.query.trimmed().toLower();
    if (q.isEmpty()) return true;
    const auto has = [&](const QString &text) { return text.toLower().contains(q); };
    if (has(host.title()) || has(host.address)) return true;
    if (const auto login = data.effectiveIdentity(host); login && has(login->username)) return true;
    if (const auto group = data.group(host.groupId); group && has(group->label)) return true;
    return std::any_of(host.tags.begin(), host.tags.end(), has);
}

namespace {

QString sectionTitle(ItemGroupBy groupBy, const std::optional<QString> &key, const ServersTexts &texts)
{
    if (groupBy == ItemGroupBy::environment) {
        if (!key) return texts.t("noEnvironment");
        return ServersLayout::environmentName(vault::parseEnvironment(key), texts);
    }
    if (groupBy == ItemGroupBy::tag) return key ? *key : texts.t("noTag");
    return texts.t("servers");
}

} // namespace

ServersParts ServersLayout::parts(const AppData &data, const vault::ListChoice &choice, const ServersFilter &filter,
                                  const ServersTexts &texts)
{
    ServersParts out;
    const auto addGroups = [&](ItemList<HostGroup> list) {
        if (list.empty()) return;
        const bool reverse = choice.sort == vault::ItemSort::nameDesc;
        std::stable_sort(list.begin(), list.end(), [&](const auto &a, const auto &b) {
            const int c = vault::VaultView::naturalCompare(a->label, b->label);
            return reverse ? c > 0 : c < 0;
        });
        out.groups = std::move(list);
    };
    const auto under = [&](const std::optional<QString> &id) {
        if (!filter.groupId) return true;
        for (const auto &g : data.ancestors(id))
            if (g->id == *filter.groupId) return true;
        return false;
    };
    ItemList<Host> hosts;
    const bool byGroup = choice.groupBy == ItemGroupBy::group;
    if (filter.filtering()) {
        const QString q = filter.query.trimmed().toLower();
        if (filter.tags.isEmpty() && byGroup) {
            ItemList<HostGroup> groups;
            for (const auto &g : data.shownGroups())
                if (g->id != filter.groupId && under(g->id) && g->label.toLower().contains(q)) groups.push_back(g);
            addGroups(std::move(groups));
        }
        for (const auto &h : data.shownHosts())
            if (under(h->groupId) && matches(data, *h, filter)) hosts.push_back(h);
    } else if (byGroup) {
        ItemList<HostGroup> groups;
        for (const auto &g : data.shownGroups()) {
            const bool orphan = g->parentId && !data.group(g->parentId);
            if (g->parentId == filter.groupId || (!filter.groupId && orphan)) groups.push_back(g);
        }
        addGroups(std::move(groups));
        for (const auto &h : data.shownHosts()) {
            bool listed;
            if (filter.serversInGroups) listed = vault::VaultView::listedInGroups(data, *h, filter.groupId);
            else if (filter.groupId) listed = h->groupId == filter.groupId;
            else listed = !data.group(h->groupId);
            if (listed) hosts.push_back(h);
        }
    } else {
        hosts = data.shownHosts();
    }
    const ItemGroupBy groupBy = byGroup ? ItemGroupBy::none : choice.groupBy;
    const auto sections = vault::VaultView::arrange(hosts, vault::VaultView::serverFacts(data), choice.sort, groupBy);
    for (const auto &section : sections) {
        if (section.items.empty()) continue;
        out.sections.push_back(
            ServerSection{sectionTitle(groupBy, section.key, texts), section.key.value_or(QString()), section.items});
    }
    return out;
}

int ServersLayout::elsewhere(const AppData &data, const ServersFilter &filter)
{
    if (!data.scopeKey() || !filter.filtering() || filter.groupId) return 0;
    int n = 0;
    for (const auto &h : data.hosts)
        if (!data.inScope(h->vaultId) && matches(data, *h, filter)) ++n;
    return n;
}

std::optional<QuickTarget> ServersLayout::parseQuick(const QString &text)
{
    // A user without "@" or blanks, then the host: a name or IPv4 address without ":" or "@", or
    // an IPv6 address in brackets (with an optional zone); "-p" and the port may follow.
    static const QRegularExpression line(QStringLiteral(
        "^(?:ssh\\s+)?(?:([^@\\s]+)@)?(?:\\[([0-9A-Fa-f:.]+(?:%[^\\]\\s@]+)?)\\]|([^\\s:@\\[\\]]+))(?:\\s+-p\\s+(\\d+))?$"));
    const QRegularExpressionMatch m = line.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    QuickTarget target;
    target.user = m.captured(1);
    target.host = m.capturedLength(2) ? m.captured(2) : m.captured(3);
    if (m.capturedLength(2) && !target.host.contains(QLatin1Char(':'))) return std::nullopt;
    if (m.capturedLength(4)) {
        bool ok = false;
        const int port = m.captured(4).toInt(&ok);
        if (!ok || port < 1 || port > 65535) return std::nullopt;
        target.port = port;
    }
    return target;
}

std::optional<QString> ServersLayout::quickCandidate(const QString &query, bool partsEmpty)
{
    const QString q = query.trimmed();
    if (q.isEmpty()) return std::nullopt;
    const auto target = parseQuick(q);
    if (!target) return std::nullopt;
    if (q.startsWith(QStringLiteral("ssh ")) || q.contains(QLatin1Char('@')) || partsEmpty) return target->host;
    return std::nullopt;
}

bool ServersLayout::connectable(const Host &host)
{
    return !host.address.isEmpty() || host.protocol == vault::HostProtocol::serial;
}

ItemList<Host> ServersLayout::hostsUnder(const AppData &data, const HostGroup &group)
{
    QSet<QString> ids{group.id};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &g : data.groups)
            if (g->parentId && ids.contains(*g->parentId) && !ids.contains(g->id)) {
                ids.insert(g->id);
                grew = true;
            }
    }
    ItemList<Host> out;
    for (const auto &h : data.hosts)
        if (h->groupId && ids.contains(*h->groupId) && connectable(*h)) out.push_back(h);
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        return vault::VaultView::naturalCompare(a->title(), b->title()) < 0;
    });
    return out;
}

QString ServersLayout::groupName(const HostGroup &group, const ServersTexts &texts)
{
    return group.label.isEmpty() ? texts.t("newGroup") : group.label;
}

vault::Environment ServersLayout::groupEnvironment(const AppData &data, const std::optional<QString> &groupId)
{
    for (const auto &g : data.ancestors(groupId))
        if (g->environment) return vault::parseEnvironment(g->environment);
    return vault::Environment::none;
}

vault::Environment ServersLayout::hostEnvironment(const AppData &data, const Host &host)
{
    return vault::parseEnvironment(data.effectiveEnvironment(host));
}

QString ServersLayout::environmentName(vault::Environment environment, const ServersTexts &texts)
{
    switch (environment) {
    case vault::Environment::production:
        return texts.t("envProduction");
    case vault::Environment::staging:
        return texts.t("envStaging");
    case vault::Environment::development:
        return texts.t("envDevelopment");
    case vault::Environment::none:
        break;
    }
    return texts.t("envNone");
}

std::shared_ptr<HostGroup> ServersLayout::shownGroup(const AppData &data, const Host &host, const ServersFilter &filter,
                                                     const vault::ListChoice &choice)
{
    if (!filter.serversInGroups || filter.filtering() || choice.groupBy != ItemGroupBy::group) return nullptr;
    if (host.groupId == filter.groupId) return nullptr;
    return data.group(host.groupId);
}

QString ServersLayout::ago(const std::optional<QDateTime> &when, const QDateTime &now, const ServersTexts &texts)
{
    if (!when) return texts.t("never");
    const qint64 seconds = std::max<qint64>(0, when->secsTo(now));
    if (seconds < 60) return texts.t("justNow");
    if (seconds < 3600) return texts.count("minutesAgo", seconds / 60);
    if (seconds < 86400) return texts.count("hoursAgo", seconds / 3600);
    return texts.count("daysAgo", seconds / 86400);
}

std::optional<QString> ServersLayout::vaultBadge(const AppData &data, const std::optional<QString> &vaultId,
                                                 const ServersTexts &texts)
{
    return teams::vaultBadge(teams::TeamTexts(texts.language()), data, vaultId);
}

QString ServersLayout::cardLine(const AppData &data, const Host &host, const ServersTexts &texts)
{
    const QString address = vault::VaultView::serverAddressLine(data, host);
    if (const auto badge = vaultBadge(data, host.vaultId, texts)) return *badge + QStringLiteral(" · ") + address;
    return address;
}

} // namespace mobile::hosts
