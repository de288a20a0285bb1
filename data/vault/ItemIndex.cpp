#include "data/vault/ItemIndex.h"

#include <QSet>

namespace vault {

namespace {

template<class T> void indexFirsts(QHash<QString, const T *> &map, const ItemList<T> &list)
{
    map.reserve(map.size() + qsizetype(list.size()));
    for (const auto &item : list)
        if (!map.contains(item->id)) map.insert(item->id, item.get());
}

const std::vector<const Host *> noHosts;
const std::vector<const HostGroup *> noGroups;

} // namespace

ItemIndex::ItemIndex(const AppData &data)
{
    indexFirsts(_hosts, data.hosts);
    indexFirsts(_groups, data.groups);
    indexFirsts(_identities, data.identities);
    indexFirsts(_identities, data.unsavedLogins);
    indexFirsts(_keys, data.keys);
    indexFirsts(_snippets, data.snippets);
    for (const auto &host : data.hosts)
        if (host->groupId) _hostsByGroup[*host->groupId].push_back(host.get());
    for (const auto &group : data.groups)
        if (group->parentId) _groupsByParent[*group->parentId].push_back(group.get());
}

const std::vector<const Host *> &ItemIndex::hostsIn(const QString &groupId) const
{
    const auto it = _hostsByGroup.constFind(groupId);
    return it == _hostsByGroup.cend() ? noHosts : *it;
}

const std::vector<const HostGroup *> &ItemIndex::groupsIn(const QString &parentId) const
{
    const auto it = _groupsByParent.constFind(parentId);
    return it == _groupsByParent.cend() ? noGroups : *it;
}

std::vector<const HostGroup *> ItemIndex::ancestors(const std::optional<QString> &groupId) const
{
    std::vector<const HostGroup *> out;
    QSet<QString> seen;
    for (const HostGroup *current = group(groupId); current && !seen.contains(current->id);
         current = group(current->parentId)) {
        seen.insert(current->id);
        out.push_back(current);
    }
    return out;
}

} // namespace vault
