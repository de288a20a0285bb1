#include "app/hosts/HostArrange.h"

#include "app/hosts/HostsPageTexts.h"
#include "data/vault/Tags.h"

#include <QFile>

namespace hosts {

using vault::AppData;
using vault::HostGroup;
using vault::ItemGroupBy;
using vault::ItemList;

QStringList Arranged::shownIds() const
{
    QStringList ids;
    for (const auto &g : groups) ids << g->id;
    for (const auto &section : sections)
        for (const auto &h : section.items) ids << h->id;
    return ids;
}

QStringList Arranged::arrivalIds() const
{
    QStringList ids;
    for (const auto &g : groups) ids << QLatin1Char('g') + g->id;
    for (const auto &section : sections)
        for (const auto &h : section.items) ids << QLatin1Char('h') + h->id;
    return ids;
}

int Arranged::hostCount() const
{
    int n = 0;
    for (const auto &section : sections) n += int(section.items.size());
    return n;
}

QHash<QString, int> hostsBelow(const AppData &data)
{
    QHash<QString, int> direct;
    for (const auto &h : data.hosts)
        if (h->groupId) ++direct[*h->groupId];
    QHash<QString, QString> parentOf;
    for (const auto &g : data.groups)
        if (g->parentId) parentOf.insert(g->id, *g->parentId);
    QHash<QString, int> total;
    for (const auto &g : data.groups) total.insert(g->id, 0);
    for (auto it = direct.cbegin(); it != direct.cend(); ++it) {
        // Add the group's own hosts to it and to every ancestor, each once.
        QSet<QString> seen;
        for (QString id = it.key(); total.contains(id) && !seen.contains(id); id = parentOf.value(id)) {
            seen.insert(id);
            total[id] += it.value();
        }
    }
    return total;
}

GroupCounts groupCounts(const AppData &data)
{
    GroupCounts counts;
    counts.hosts = hostsBelow(data);
    for (const auto &g : data.groups)
        if (g->parentId) ++counts.groups[*g->parentId];
    return counts;
}

bool groupMatches(const QString &label, const QString &query)
{
    return query.isEmpty() || label.toLower().contains(query.toLower());
}

void pruneView(const AppData &data, const vault::ListChoice &choice, PageView &view, const QStringList *tags)
{
    if (view.groupId) {
        const auto group = data.group(view.groupId);
        if (!group || !data.inScope(group->vaultId)) view.groupId.reset();
    }
    if (choice.groupBy != ItemGroupBy::group) view.groupId.reset();
    if (view.tagFilter.isEmpty()) return;
    const QStringList own = tags ? QStringList() : vault::Tags::allTags(data);
    const QStringList &all = tags ? *tags : own;
    QStringList kept;
    for (const QString &chosen : view.tagFilter)
        if (all.contains(chosen, Qt::CaseInsensitive)) kept << chosen;
    view.tagFilter = kept;
}

namespace {

int byTime(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (a && b) return *a == *b ? 0 : (*a > *b ? -1 : 1);
    if (a) return -1;
    if (b) return 1;
    return 0;
}

} // namespace

std::vector<HostPtr> sortedHosts(const AppData &data, vault::ItemSort sort)
{
    // The order of VaultView::arrange with the server facts, each host's keys worked out once.
    using vault::ItemSort;
    std::vector<HostPtr> hosts = data.shownHosts();
    struct Keys {
        QString name;
        QString address;
        int environment = 0;
    };
    std::vector<Keys> keys(hosts.size());
    for (size_t i = 0; i < hosts.size(); ++i) {
        const vault::Host &h = *hosts[i];
        keys[i].name = vault::VaultView::naturalSortKey(h.title().toLower());
        if (sort == ItemSort::address) keys[i].address = vault::VaultView::naturalSortKey(h.address.toLower());
        if (sort == ItemSort::environment)
            keys[i].environment = vault::VaultView::environmentRank(data.effectiveEnvironment(h));
    }
    const auto primary = [&](size_t a, size_t b) {
        switch (sort) {
        case ItemSort::nameAsc:
        case ItemSort::nameDesc:
        case ItemSort::type: // hosts have no type: the names decide
            return 0;
        case ItemSort::lastConnected:
            return byTime(hosts[a]->lastConnected, hosts[b]->lastConnected);
        case ItemSort::dateAdded:
            return byTime(hosts[a]->createdAt, hosts[b]->createdAt);
        case ItemSort::environment:
            return keys[a].environment - keys[b].environment;
        case ItemSort::address:
            return keys[a].address.compare(keys[b].address);
        }
        return 0;
    };
    std::vector<size_t> order(hosts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (const int first = primary(a, b); first != 0) return first < 0;
        const int names = keys[a].name.compare(keys[b].name);
        return (sort == ItemSort::nameDesc ? -names : names) < 0;
    });
    std::vector<HostPtr> out;
    out.reserve(hosts.size());
    for (const size_t i : order) out.push_back(std::move(hosts[i]));
    return out;
}

std::vector<QString> searchTexts(const std::vector<HostPtr> &sorted)
{
    std::vector<QString> texts;
    texts.reserve(sorted.size());
    for (const auto &h : sorted) {
        QString text = h->title().toLower() + QLatin1Char('\n') + h->address.toLower();
        for (const QString &tag : h->tags) text += QLatin1Char('\n') + tag.toLower();
        texts.push_back(std::move(text));
    }
    return texts;
}

Arranged arrangeHosts(const AppData &data, const vault::ListChoice &choice, const PageView &view, bool serversInGroups,
                      const std::vector<HostPtr> *sorted, const QStringList *tags, const std::vector<QString> *texts)
{
    Arranged out;
    const bool searching = view.searching();
    const bool byGroup = choice.groupBy == ItemGroupBy::group;
    const auto shownGroups = data.shownGroups();
    out.emptyScope = shownGroups.empty() && (sorted ? sorted->empty() : data.shownHosts().empty());
    out.tags = tags ? *tags : vault::Tags::allTags(data);

    if (byGroup && view.tagFilter.isEmpty()) {
        QSet<QString> live;
        for (const auto &g : data.groups) live.insert(g->id);
        for (const auto &g : shownGroups) {
            if (!searching) {
                const bool here = view.groupId ? g->parentId == view.groupId
                                               : (!g->parentId || !live.contains(*g->parentId));
                if (!here) continue;
            }
            if (groupMatches(g->label, view.query)) out.groups.push_back(g);
        }
        const bool desc = choice.sort == vault::ItemSort::nameDesc;
        std::vector<std::pair<QString, GroupPtr>> keyed;
        keyed.reserve(out.groups.size());
        for (auto &g : out.groups) keyed.emplace_back(g->label.toLower(), std::move(g));
        std::stable_sort(keyed.begin(), keyed.end(), [desc](const auto &a, const auto &b) {
            const int c = vault::VaultView::naturalCompareLowered(a.first, b.first);
            return desc ? c > 0 : c < 0;
        });
        for (size_t i = 0; i < keyed.size(); ++i) out.groups[i] = std::move(keyed[i].second);
    }

    const QSet<QString> wanted(view.tagFilter.begin(), view.tagFilter.end());
    const QString needle = view.query.trimmed().toLower();
    const auto passes = [&](const vault::Host &h) {
        return (needle.isEmpty() || vault::Tags::hostMatchesText(h, view.query)) &&
            (wanted.isEmpty() || vault::Tags::hasAllTags(h, wanted));
    };
    // The hosts of the current level, by the sort: a group's direct hosts, or with
    // serversInGroups those anywhere below it.
    QSet<QString> below;
    if (byGroup && !searching && view.groupId && serversInGroups) {
        below.insert(*view.groupId);
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto &g : data.groups)
                if (g->parentId && below.contains(*g->parentId) && !below.contains(g->id)) {
                    below.insert(g->id);
                    grew = true;
                }
        }
    }
    QSet<QString> groupIds;
    if (byGroup && !searching && !view.groupId && !serversInGroups)
        for (const auto &g : data.groups) groupIds.insert(g->id);
    const auto atLevel = [&](const vault::Host &h) {
        if (!byGroup || searching) return true;
        if (serversInGroups) return !view.groupId || (h.groupId && below.contains(*h.groupId));
        if (view.groupId) return h.groupId == view.groupId;
        return !h.groupId || !groupIds.contains(*h.groupId);
    };

    std::vector<HostPtr> own;
    if (!sorted) {
        own = sortedHosts(data, choice.sort);
        sorted = &own;
    }
    // The search texts line up with the sorted hosts only when both came from the caller.
    const bool prepared = texts && texts->size() == sorted->size() && own.empty();
    std::vector<HostPtr> hostsShown;
    hostsShown.reserve(sorted->size());
    for (size_t i = 0; i < sorted->size(); ++i) {
        const vault::Host &h = *(*sorted)[i];
        if (!atLevel(h)) continue;
        // A needle has no line break, so it never spans two of the prepared lines.
        const bool text = needle.isEmpty() ||
            (prepared ? (*texts)[i].contains(needle) : vault::Tags::hostMatchesText(h, view.query));
        if (text && (wanted.isEmpty() || vault::Tags::hasAllTags(h, wanted))) hostsShown.push_back((*sorted)[i]);
    }

    const ItemGroupBy grouping = byGroup ? ItemGroupBy::none : choice.groupBy;
    if (grouping == ItemGroupBy::none) {
        if (!hostsShown.empty()) out.sections.push_back(HostSection{std::nullopt, std::move(hostsShown)});
    } else {
        out.sections = vault::VaultView::arrange(std::move(hostsShown), vault::VaultView::serverFacts(data),
                                                 choice.sort, grouping);
    }

    if (data.scopeKey() && searching)
        for (const auto &h : data.hosts)
            if (!data.inScope(h->vaultId) && passes(*h)) ++out.outsideMatches;
    return out;
}

QString groupName(const HostGroup &group, const QString &language)
{
    return group.label.isEmpty() ? PageTexts(language).t("newGroup") : group.label;
}

bool opensDirectly(const vault::Host &host)
{
    return !host.address.isEmpty() || host.protocol == vault::HostProtocol::serial;
}

QString localSystemName()
{
    static const QString name = [] {
        QFile release(QStringLiteral("/etc/os-release"));
        QString pretty, plain;
        if (release.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : release.readAll().split('\n')) {
                const int eq = line.indexOf('=');
                if (eq <= 0) continue;
                QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
                if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
                    value = value.mid(1, value.size() - 2);
                // Shown in the list: no control characters, and never a screenful.
                value.removeIf([](QChar c) {
                    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
                });
                if (line.startsWith("PRETTY_NAME=")) pretty = value.left(60);
                else if (line.startsWith("NAME=")) plain = value.left(60);
            }
        }
        return !pretty.isEmpty() ? pretty : !plain.isEmpty() ? plain : QStringLiteral("Linux");
    }();
    return name;
}

bool showsLocal(bool showThisComputer, const PageView &view, const QString &language)
{
    if (!showThisComputer || view.groupId || !view.tagFilter.isEmpty()) return false;
    if (view.query.isEmpty()) return true;
    const PageTexts t(language);
    const QString shell = qEnvironmentVariable("SHELL").section(QLatin1Char('/'), -1);
    const QString needle = view.query.toLower();
    for (const QString &word : {t.t("thisComputer"), t.t("localTerminal"), QStringLiteral("computer"),
                                QStringLiteral("local"), QStringLiteral("localhost"), QStringLiteral("linux"), shell})
        if (!word.isEmpty() && word.toLower().contains(needle)) return true;
    return false;
}

ItemList<vault::Host> hostsInside(const AppData &data, const QStringList &hostIds, const QStringList &groupIds)
{
    ItemList<vault::Host> out;
    QSet<QString> seen;
    const auto add = [&](const HostPtr &h) {
        if (h && !seen.contains(h->id) && !h->address.isEmpty()) {
            seen.insert(h->id);
            out.push_back(h);
        }
    };
    const QSet<QString> picked(hostIds.begin(), hostIds.end());
    for (const auto &h : data.hosts)
        if (picked.contains(h->id)) add(h);
    QSet<QString> walked;
    std::function<void(const QString &)> walk = [&](const QString &groupId) {
        if (walked.contains(groupId)) return;
        walked.insert(groupId);
        for (const auto &h : data.hosts)
            if (h->groupId == groupId) add(h);
        for (const auto &g : data.groups)
            if (g->parentId == groupId) walk(g->id);
    };
    for (const QString &id : groupIds)
        if (data.group(id)) walk(id);
    return out;
}

ItemList<HostGroup> sortedTargets(ItemList<HostGroup> targets, const QString &language)
{
    std::stable_sort(targets.begin(), targets.end(), [&](const GroupPtr &a, const GroupPtr &b) {
        return groupName(*a, language).toLower() < groupName(*b, language).toLower();
    });
    return targets;
}

bool acceptsDrop(const AppData &data, const vault::Host &host, const HostGroup *group)
{
    const std::optional<QString> target = group ? std::optional<QString>(group->id) : std::nullopt;
    if (host.groupId == target) return false;
    if (!group) return true;
    if (host.vaultId == group->vaultId) return data.canWriteIn(group->vaultId);
    return false;
}

ItemList<HostGroup> pathTo(const AppData &data, const std::optional<QString> &groupId)
{
    auto chain = data.ancestors(groupId);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

} // namespace hosts
