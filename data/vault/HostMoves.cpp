#include "data/vault/HostMoves.h"

#include <QSet>

namespace vault {

ItemList<HostGroup> HostMoves::moveTargets(const AppData &data, const std::optional<QString> &vaultId,
                                           const QStringList &groupIds)
{
    QSet<QString> excluded(groupIds.begin(), groupIds.end());
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &group : data.groups) {
            if (group->parentId && excluded.contains(*group->parentId) && !excluded.contains(group->id)) {
                excluded.insert(group->id);
                grew = true;
            }
        }
    }
    ItemList<HostGroup> targets;
    for (const auto &group : data.groups)
        if (group->vaultId == vaultId && !excluded.contains(group->id)) targets.push_back(group);
    return targets;
}

int HostMoves::moveToGroup(AppData &data, const QStringList &hostIds, const std::optional<QString> &groupId,
                           const QStringList &groupIds)
{
    std::shared_ptr<HostGroup> target;
    QSet<QString> allowed;
    if (groupId) {
        target = data.group(groupId);
        if (!target) return 0;
        for (const auto &group : moveTargets(data, target->vaultId, groupIds)) allowed.insert(group->id);
    }
    int count = 0;
    for (const QString &id : hostIds) {
        const auto host = data.host(id);
        if (!host || (target && host->vaultId != target->vaultId)) continue;
        if (host->groupId != groupId) {
            host->groupId = groupId;
            ++count;
        }
    }
    for (const QString &id : groupIds) {
        const auto group = data.group(id);
        if (!group || group->parentId == groupId) continue;
        if (target && (group->vaultId != target->vaultId || !allowed.contains(target->id))) continue;
        group->parentId = groupId;
        ++count;
    }
    if (count > 0) data.changed();
    return count;
}

} // namespace vault
