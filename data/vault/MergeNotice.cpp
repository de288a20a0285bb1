#include "data/vault/MergeNotice.h"

#include "app/sessions/AppController.h"
#include "data/account/AccountSwitch.h"
#include "data/vault/SyncService.h"

namespace vault {

std::optional<QString> mergeNoticeFor(const app::AppController &controller)
{
    const bool ready = controller.sync().accountStatus().has_value();
    return account::AccountSwitch::takeMergeNotice(controller.language(), ready);
}

} // namespace vault
