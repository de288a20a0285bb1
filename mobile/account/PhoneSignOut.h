#pragma once

#include "data/account/AccountApi.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

namespace mobile::accountpage {

// The one sign-out flow of the app (the account page's "Sign out", the rail's profile menu): with
// changes not sent it offers to sync first (five syncs at most), else asks once, then runs the
// root's sign-out and closes the pages above the first. A sign-out the server did not hear is said
// so in a toast; any failure in a message "Sign out". One runs at a time: a second call answers
// false at once. True once signed out. Keys: "sign-out-sync", "sign-out-anyway",
// "sign-out-confirm", "sign-out-loss-confirm".
QCoro::Task<bool> phoneSignOut(QWidget *context, std::function<QCoro::Task<bool>()> signOutHere,
                               std::shared_ptr<::account::AccountApi> api, QString language);

// Whether a sign-out flow runs now.
bool signOutRunning();

} // namespace mobile::accountpage
