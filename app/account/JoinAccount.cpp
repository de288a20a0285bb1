#include "app/account/JoinAccount.h"

#include "app/sessions/OpenVault.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/ShellRail.h"
#include "app/shell/ShellSeams.h"
#include "data/account/AccountApi.h"
#include "mobile/account/AccountPage.h"
#include "mobile/account/AccountPageHooks.h"
#include "mobile/account/PhoneSignOut.h"
#include "mobile/account/ProfileTab.h"

namespace account {

void joinAccount(app::HostContext)
{
    auto &hooks = mobile::accountpage::accountPageHooks();
    // The page of a start-over elsewhere is the one the rail's account entry opens.
    hooks.showStartedOver = [](QWidget *context, app::OpenVault &vault) {
        if (const auto &open = shell::railHooks().startedOver) open(context, vault);
    };
    // One sign-out flow for the page and the rail's profile menu, ending in the root's sign-out.
    hooks.signOut = [](QWidget *context, app::OpenVault &vault) {
        return mobile::accountpage::phoneSignOut(context, shell::seams().signOut, AccountApi::core(), vault.language());
    };
    shell::railHooks().signOut = [](QWidget *context, app::OpenVault &vault) {
        mobile::accountpage::phoneSignOut(context, shell::seams().signOut, AccountApi::core(), vault.language());
    };
    auto &services = shell::settingsServices();
    // The tablet settings sheet lists the rows of the compact profile tab.
    services.profileList = [](app::OpenVault &vault, const appdata::ProfileRow &shown,
                              std::function<bool(const appdata::ProfileRow &)> show) -> QWidget * {
        return new mobile::accountpage::ProfileTab(vault, shell::settingsLanguage(), std::move(show), shown);
    };
    services.otherPage = [earlier = services.otherPage](app::OpenVault &vault,
                                                        const appdata::ProfileRow &row) -> QWidget * {
        if (row.kind == appdata::ProfileRow::Kind::account)
            return new mobile::accountpage::AccountPage(vault, shell::settingsLanguage());
        return earlier ? earlier(vault, row) : nullptr;
    };
}

} // namespace account
