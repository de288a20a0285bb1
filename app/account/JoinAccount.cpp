#include "app/account/JoinAccount.h"

#include "app/sessions/OpenVault.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/ShellRail.h"
#include "mobile/account/AccountPage.h"
#include "mobile/account/AccountPageHooks.h"

namespace account {

void joinAccount(app::HostContext)
{
    auto &hooks = mobile::accountpage::accountPageHooks();
    // The page of a start-over elsewhere is the one the rail's account entry opens.
    hooks.showStartedOver = [](QWidget *context, app::OpenVault &vault) {
        if (const auto &open = shell::railHooks().startedOver) open(context, vault);
    };
    auto &services = shell::settingsServices();
    services.otherPage = [earlier = services.otherPage](app::OpenVault &vault,
                                                        const appdata::ProfileRow &row) -> QWidget * {
        if (row.kind == appdata::ProfileRow::Kind::account)
            return new mobile::accountpage::AccountPage(vault, shell::settingsLanguage());
        return earlier ? earlier(vault, row) : nullptr;
    };
}

} // namespace account
