#include "app/vaults/MergeNotice.h"

#include "app/sessions/OpenVault.h"
#include "data/account/AccountSwitch.h"
#include "data/vault/SyncService.h"

namespace app {

std::optional<QString> mergeNoticeFor(const OpenVault &vault)
{
    const bool ready = vault.sync().accountStatus().has_value();
    return account::AccountSwitch::takeMergeNotice(vault.language(), ready);
}

} // namespace app
