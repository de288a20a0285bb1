#pragma once

#include "data/vault/AppData.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace vault {

// Moving hosts and groups under another group.
class HostMoves final {
public:
    // The groups of a vault that a selection of groups may move into: not the moved groups nor
    // anything below them.
    static ItemList<HostGroup> moveTargets(const AppData &data, const std::optional<QString> &vaultId,
                                           const QStringList &groupIds = {});
    // Moves hosts and groups under a group (none: the top level); gives how many changed.
    static int moveToGroup(AppData &data, const QStringList &hostIds, const std::optional<QString> &groupId,
                           const QStringList &groupIds = {});
};

} // namespace vault
