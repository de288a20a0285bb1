#pragma once

#include "app/kit/ExtensionPoint.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace app {
class OpenVault;
}

namespace mobile::accountpage {

// The account's flows, of the account area's join: making an account or signing in to one with
// the vault open, signing out, and a start-over on another device. While none is there the page
// and the profile tab offer none of them.
class AccountFlows {
public:
    virtual ~AccountFlows() = default;
    // The in-app account flow that makes an account (true) or signs in to one (false); the
    // no-account view's two actions.
    virtual void open(QWidget *context, app::OpenVault &vault, bool create) = 0;
    // The sign-out flow: its questions, the sign-out and what it tells; true once signed out.
    virtual QCoro::Task<bool> signOut(QWidget *context, app::OpenVault &vault) = 0;
    // The page of a start-over on another device, from the Status row while that state lasts.
    virtual void showStartedOver(QWidget *context, app::OpenVault &vault) = 0;
};
kit::ExtensionPoint<AccountFlows> &accountFlows();

// The signed-in view's devices and recent activity, of the account sections' join; while none is
// there the page shows neither.
class AccountSections {
public:
    virtual ~AccountSections() = default;
    virtual QWidget *devices(app::OpenVault &vault, const QString &language) = 0;
    // The recent-activity section, given the change-password action it offers.
    virtual QWidget *activity(app::OpenVault &vault, const QString &language, std::function<void()> changePassword) = 0;
};
kit::ExtensionPoint<AccountSections> &accountSections();

// The account's vaults page and the vaults left on this device, of the device vaults' join; while
// none is there the page has no vaults section.
class AccountVaults {
public:
    virtual ~AccountVaults() = default;
    // The account's vaults page, pushed.
    virtual QWidget *page(app::OpenVault &vault, const QString &language) = 0;
    // How many vaults were left on this device, and the tidy page, which completes once closed.
    virtual QCoro::Task<int> leftCount() = 0;
    virtual QCoro::Task<void> openTidy(QWidget *context, app::OpenVault &vault) = 0;
};
kit::ExtensionPoint<AccountVaults> &accountVaults();

} // namespace mobile::accountpage
