#include "data/teams/AddServers.h"

namespace teams {

PersonalServers personalServers(const vault::AppData &data)
{
    PersonalServers out;
    for (const auto &group : data.groups)
        if (!group->vaultId && !group->parentId) out.groups.push_back(group);
    for (const auto &host : data.hosts)
        if (!host->vaultId && !host->groupId) out.hosts.push_back(host);
    return out;
}

vault::TransferSelection serversSelection(const QSet<QString> &hostIds, const QSet<QString> &groupIds,
                                          const PersonalServers &listed)
{
    // In the order the chooser lists them, so the form shows them as they were seen.
    vault::TransferSelection selection;
    for (const auto &group : listed.groups)
        if (groupIds.contains(group->id)) selection.groupIds.append(group->id);
    for (const auto &host : listed.hosts)
        if (hostIds.contains(host->id)) selection.hostIds.append(host->id);
    return selection;
}

} // namespace teams
