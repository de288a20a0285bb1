#pragma once

#include "data/vault/AppData.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace vault {

// What the user picked to move or copy into another vault.
struct TransferSelection {
    QStringList hostIds, groupIds, identityIds, keyIds, snippetIds;
};

// What goes, in the order new items are made; stillUsedIds are items that something staying in
// the source uses, so a move copies them instead.
struct TransferPlan {
    QStringList hostIds, groupIds, identityIds, keyIds, snippetIds, portRuleIds, stillUsedIds;
    // Some planned item carries a password, a private key or a root password.
    bool secretsIn(const AppData &data) const;
};

// Moving and copying items between vaults: everything an item refers to comes along, ids are
// fresh in the target and references are relinked; what stays behind keeps working. The store's
// next write creates the new entities and, for a move, deletes the old ones only once the new
// ones exist and, in a team vault, once the server took them; an original whose copy the server
// will not take from here comes back, the copy listed among the refused items.
class VaultTransfer final {
public:
    static TransferPlan planTransfer(const AppData &data, const TransferSelection &selection, bool move);
    static std::vector<VaultRef> readOnlySources(const AppData &data, const TransferSelection &selection);
    static void applyTransfer(AppData &data, const TransferSelection &selection, const std::optional<QString> &target,
                              bool move);
};

} // namespace vault
