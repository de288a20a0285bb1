#pragma once

// What the "Add servers to the Team vault" chooser lists and hands on: the top-level groups and
// the servers outside any group of the personal vault (what sits inside a group goes with its
// group), and the selection of what was ticked for the move-or-copy form.

#include "data/vault/VaultTransfer.h"

#include <QSet>

#include <memory>
#include <vector>

namespace teams {

struct PersonalServers {
    std::vector<std::shared_ptr<vault::HostGroup>> groups;
    std::vector<std::shared_ptr<vault::Host>> hosts;
    bool empty() const { return groups.empty() && hosts.empty(); }
};
PersonalServers personalServers(const vault::AppData &data);
// The ticked hosts and groups; no logins, keys or commands of their own.
vault::TransferSelection serversSelection(const QSet<QString> &hostIds, const QSet<QString> &groupIds,
                                          const PersonalServers &listed);

} // namespace teams
