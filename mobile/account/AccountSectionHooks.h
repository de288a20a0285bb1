#pragma once

#include "app/kit/ExtensionPoint.h"
#include "data/enrolment/ApproveReview.h"

class QString;
class QWidget;

namespace app {
class OpenVault;
}

namespace mobile::accountpage {

// "Secure my account", of the secure account's join: the page that runs it (the account page's
// row and the activity's "Wasn't you?") and what the last run left pending. While none is there
// neither offers it.
class SecureAccount {
public:
    virtual ~SecureAccount() = default;
    virtual void open(QWidget *context, app::OpenVault &vault) = 0;
    // 0 nothing, 1 a run that did not finish, 2 shared vaults still waiting for their new key: the
    // row's second line.
    virtual int pending() = 0;
};
kit::ExtensionPoint<SecureAccount> &secureAccount();

// The recovery kit page that makes a new kit, pushed from the "Recovery kit" row, of the secure
// account's join; while none is there the row is left out.
class RecoveryKits {
public:
    virtual ~RecoveryKits() = default;
    virtual QWidget *page(app::OpenVault &vault, const QString &language) = 0;
};
kit::ExtensionPoint<RecoveryKits> &recoveryKits();

// The owner's check over a widget, of the enrolment's join (turning sign-in with another device
// off asks it); while none is there the switch asks none.
class OwnerChecks {
public:
    virtual ~OwnerChecks() = default;
    virtual enrolment::OwnerAsk over(QWidget *over) = 0;
};
kit::ExtensionPoint<OwnerChecks> &ownerChecks();

} // namespace mobile::accountpage
