#pragma once

#include "data/vault/AppData.h"
#include "data/vault/ListChoices.h"
#include "data/vault/VaultView.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hosts {

using HostPtr = std::shared_ptr<vault::Host>;
using GroupPtr = std::shared_ptr<vault::HostGroup>;
using HostSection = vault::ItemSection<HostPtr>;

// What the page shows at one moment: the search text as typed, the chosen tags and the group
// whose contents are shown.
struct PageView {
    QString query;
    QStringList tagFilter;
    std::optional<QString> groupId;
    bool searching() const { return !query.isEmpty() || !tagFilter.isEmpty(); }
};

// The hosts page's arrangement of the vault scope.
struct Arranged {
    vault::ItemList<vault::HostGroup> groups;
    std::vector<HostSection> sections;
    // Every tag of the hosts in scope (one per spelling ignoring case).
    QStringList tags;
    // Hosts outside the scope that pass the host filter.
    int outsideMatches = 0;
    bool emptyScope = false;
    // Group ids followed by host ids, in display order.
    QStringList shownIds() const;
    // "g"+id for each group, then "h"+id for each host, for the arrival animation.
    QStringList arrivalIds() const;
    int hostCount() const;
};

// The page's state that follows from the data: drops chosen tags no host carries any more and a
// shown group that is gone, outside the scope or not wanted by the grouping.
// `tags` is Tags::allTags of the same data, or null to work it out here.
void pruneView(const vault::AppData &data, const vault::ListChoice &choice, PageView &view,
               const QStringList *tags = nullptr);

// The hosts in scope sorted by the choice's sort; the arrangement filters this order, so a
// page keeps it between keystrokes and sorts again only when the data or the sort change.
std::vector<HostPtr> sortedHosts(const vault::AppData &data, vault::ItemSort sort);

// What the text search looks in, one entry per host of `sorted`: the lower-cased title, address
// and tags on lines of their own, so that a keystroke compares without lower-casing each host.
std::vector<QString> searchTexts(const std::vector<HostPtr> &sorted);

// `sorted` is sortedHosts() of the same data and sort, `texts` its searchTexts() and `tags`
// Tags::allTags of the data; null to work them out here.
Arranged arrangeHosts(const vault::AppData &data, const vault::ListChoice &choice, const PageView &view,
                      bool serversInGroups, const std::vector<HostPtr> *sorted = nullptr,
                      const QStringList *tags = nullptr, const std::vector<QString> *texts = nullptr);

// The number of hosts in each group and all groups below it, by group id: what a group row
// counts, worked out for every group in one pass. A parent loop counts each group once.
QHash<QString, int> hostsBelow(const vault::AppData &data);

// What a group tile counts, by group id, for every group at once: the hosts in the group and all
// groups below it (hostsBelow), and the groups directly inside it.
struct GroupCounts {
    QHash<QString, int> hosts;
    QHash<QString, int> groups;
};
GroupCounts groupCounts(const vault::AppData &data);

// A group's label as typed text matches: spaces typed around the query must occur in it.
bool groupMatches(const QString &label, const QString &query);

// The name a group goes by: its label, or "New group".
QString groupName(const vault::HostGroup &group, const QString &language);

// Whether a host is opened by a double click or Return: it has an address or is serial.
bool opensDirectly(const vault::Host &host);

// The local terminal entry's name ("This computer") and whether the entry shows.
bool showsLocal(bool showThisComputer, const PageView &view, const QString &language);
// The local system's name from os-release ("Debian GNU/Linux 12"), else "Linux".
QString localSystemName();

// The hosts inside the given hosts and groups: the hosts in vault-data order, then for each
// group its own hosts and then its sub-groups depth first, each host once, less the hosts
// without an address. A parent loop in stored data is walked once.
vault::ItemList<vault::Host> hostsInside(const vault::AppData &data, const QStringList &hostIds,
                                         const QStringList &groupIds);

// The groups a picked set may move to, sorted by display name in lower case.
vault::ItemList<vault::HostGroup> sortedTargets(vault::ItemList<vault::HostGroup> targets, const QString &language);

// A host may be dropped on a group (none: the top level).
bool acceptsDrop(const vault::AppData &data, const vault::Host &host, const vault::HostGroup *group);

// The groups from the top-most ancestor down to the group; a parent loop ends the walk.
vault::ItemList<vault::HostGroup> pathTo(const vault::AppData &data, const std::optional<QString> &groupId);

// The private drag type of hosts dragged onto groups: the host ids, one per line.
inline constexpr const char *hostDragMime = "application/x-quorvane-host-ids";

// Above this many sessions, opening several hosts asks first; they open this many at a time.
inline constexpr int manySessions = 16;
inline constexpr int openBatch = 4;

} // namespace hosts
