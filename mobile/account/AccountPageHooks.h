#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace app {
class OpenVault;
}

namespace mobile::accountpage {

// What the account page takes from other areas, set by their joins. A slot left unset leaves its
// part out of the page (a row, a section), except where a slot says otherwise.
struct AccountPageHooks {
    // The in-app account flow that makes an account (true) or signs in to one (false) with the
    // vault open; the no-account view's two actions.
    std::function<void(QWidget *context, app::OpenVault &, bool create)> openAccountFlow;
    // The sign-out flow: its questions, the sign-out and what it tells; true once signed out.
    std::function<QCoro::Task<bool>(QWidget *context, app::OpenVault &)> signOut;
    // The page of a start-over on another device, from the Status row while that state lasts.
    std::function<void(QWidget *context, app::OpenVault &)> showStartedOver;
    // The devices section of the signed-in view.
    std::function<QWidget *(app::OpenVault &, const QString &language)> devicesSection;
    // The recent-activity section, given the change-password action it offers.
    std::function<QWidget *(app::OpenVault &, const QString &language, std::function<void()> changePassword)>
        activitySection;
    // The account's vaults page (pushed) and the vaults left on this device: how many, and the
    // tidy page, which completes once it has closed.
    std::function<QWidget *(app::OpenVault &, const QString &language)> vaultsPage;
    std::function<QCoro::Task<int>()> leftVaultCount;
    std::function<QCoro::Task<void>(QWidget *context, app::OpenVault &)> openTidy;
};

AccountPageHooks &accountPageHooks();

} // namespace mobile::accountpage
