#pragma once

#include <functional>

class QWidget;

namespace app {
class OpenVault;
}

namespace mobile::accountpage {

// What the account's devices and activity sections take from other areas, set by their joins.
struct AccountSectionHooks {
    // "Secure my account" of the activity's "Wasn't you?".
    std::function<void(QWidget *context, app::OpenVault &)> secureAccount;
};

AccountSectionHooks &accountSectionHooks();

} // namespace mobile::accountpage
