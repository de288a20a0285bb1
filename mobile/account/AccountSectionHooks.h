#pragma once

#include "data/enrolment/ApproveReview.h"

#include <functional>

class QString;
class QWidget;

namespace app {
class OpenVault;
}

namespace mobile::accountpage {

// What the account's sections take from other areas, set by their joins.
struct AccountSectionHooks {
    // "Secure my account": the page that runs it (the account page's row and the activity's
    // "Wasn't you?"), and what the last run left pending (0 nothing, 1 a run that did not finish,
    // 2 shared vaults still waiting for their new key), the row's second line.
    std::function<void(QWidget *context, app::OpenVault &)> secureAccount;
    std::function<int()> securePending;
    // The recovery kit page that makes a new kit, pushed from the "Recovery kit" row; none leaves
    // the row out.
    std::function<QWidget *(app::OpenVault &, const QString &language)> recoveryKitPage;
    // The owner's check over a widget (turning sign-in with another device off asks it).
    std::function<enrolment::OwnerAsk(QWidget *over)> ownerAsk;
};

AccountSectionHooks &accountSectionHooks();

} // namespace mobile::accountpage
