#include "mobile/account/AccountSectionHooks.h"

namespace mobile::accountpage {

namespace {
kit::ExtensionPoint<SecureAccount> secureAccountPoint("mobile::accountpage::secureAccount");
kit::ExtensionPoint<RecoveryKits> recoveryKitsPoint("mobile::accountpage::recoveryKits");
kit::ExtensionPoint<OwnerChecks> ownerChecksPoint("mobile::accountpage::ownerChecks");
} // namespace

kit::ExtensionPoint<SecureAccount> &secureAccount() { return secureAccountPoint; }
kit::ExtensionPoint<RecoveryKits> &recoveryKits() { return recoveryKitsPoint; }
kit::ExtensionPoint<OwnerChecks> &ownerChecks() { return ownerChecksPoint; }

} // namespace mobile::accountpage
