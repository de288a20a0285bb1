// Sync conflicts and duplicate servers. A vault that has never synced has no conflicts; the
// duplicates are found, merged and dismissed in the vault itself.

#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultOpsParts.h"
#include "zelvik/vault/VaultWire.h"

#include "core_api/wire/ops/ConflictsOps.h"
#include "core_api/wire/ops/VaultOps.h"

namespace zelvik::vault::ops {

namespace op = ::wire::ops::conflicts;

void implementConflicts(Dispatcher &d, VaultModule &vaults)
{
    implementAnswering<::wire::ops::vault::ConflictsList>(
        d, [&vaults] { return VaultWire::toWire(vaults.conflictsList()); });
    implementAnswering<op::ConflictPairs>(d, [&vaults] { return VaultWire::toWire(vaults.conflictPairs()); });
    implementAnswering<op::ConflictResolve>(
        d, [&vaults](const std::string &id, const std::string &choice) { vaults.conflictResolve(id, choice); });
    implementAnswering<op::DuplicatesList>(d, [&vaults] { return VaultWire::toWire(vaults.duplicatesList()); });
    implementAnswering<op::DuplicatesMerge>(
        d, [&vaults](const std::string &first, const std::string &second) { vaults.duplicatesMerge(first, second); });
    implementAnswering<op::DuplicatesDismiss>(
        d, [&vaults](const std::string &first, const std::string &second) { vaults.duplicatesDismiss(first, second); });
}

} // namespace zelvik::vault::ops
