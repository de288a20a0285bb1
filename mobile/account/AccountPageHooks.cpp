#include "mobile/account/AccountPageHooks.h"

namespace mobile::accountpage {

namespace {
kit::ExtensionPoint<AccountFlows> accountFlowsPoint("mobile::accountpage::accountFlows");
kit::ExtensionPoint<AccountSections> accountSectionsPoint("mobile::accountpage::accountSections");
kit::ExtensionPoint<AccountVaults> accountVaultsPoint("mobile::accountpage::accountVaults");
} // namespace

kit::ExtensionPoint<AccountFlows> &accountFlows() { return accountFlowsPoint; }
kit::ExtensionPoint<AccountSections> &accountSections() { return accountSectionsPoint; }
kit::ExtensionPoint<AccountVaults> &accountVaults() { return accountVaultsPoint; }

} // namespace mobile::accountpage
