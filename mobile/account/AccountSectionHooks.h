#pragma once

#include <functional>

class QWidget;

namespace app {
class OpenVault;
}

namespace mobile::accountpage {

// What the account's devices and activity sections take from other areas, set by their joins.
struct AccountSectionHooks {
    // "Secure my account": the page that runs it (the account page's row and the activity's
    // "Wasn't you?"), and what the last run left pending (0 nothing, 1 a run that did not finish,
    // 2 shared vaults still waiting for their new key), the row's second line.
    std::function<void(QWidget *context, app::OpenVault &)> secureAccount;
    std::function<int()> securePending;
};

AccountSectionHooks &accountSectionHooks();

} // namespace mobile::accountpage
