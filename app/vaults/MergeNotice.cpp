#include "app/vaults/MergeNotice.h"

#include "app/sessions/AppController.h"
#include "data/account/AccountSwitch.h"
#include "data/vault/SyncService.h"

namespace app {

std::optional<QString> mergeNoticeFor(const AppController &controller)
{
    const bool ready = controller.sync().accountStatus().has_value();
    return account::AccountSwitch::takeMergeNotice(controller.language(), ready);
}

} // namespace app
