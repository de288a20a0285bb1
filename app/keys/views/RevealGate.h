#pragma once

#include "app/kit/ExtensionPoint.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace app {
class AppLock;
}

namespace keys {

// The owner's check that guards showing or copying a stored private key and allowing a use of the
// SSH agent (the enrolment area's): the app lock's password, PIN or biometrics, or the vault
// password where no system agent answers. Asks over the context, else the active window; completes
// with whether the owner confirmed.
class OwnerConfirmation {
public:
    virtual ~OwnerConfirmation() = default;
    virtual QCoro::Task<bool> confirm(QWidget *context, QString reason) = 0;
};
kit::ExtensionPoint<OwnerConfirmation> &ownerConfirmation();

// Whether a stored private key may be shown or copied now. With an app lock set up, the owner
// proves it is them through the lock's own check (password, PIN or biometrics, whichever the lock
// offers), whether or not biometrics are on; without one the answer is yes at once.
class RevealGate final {
public:
    // Whether an app lock is set up: the lock has its information (tests give their own).
    static std::function<bool(const app::AppLock *)> &lockIsSet();
    // Asks through ownerConfirmation() while a lock is set; while the point is unfilled a set lock refuses.
    static QCoro::Task<bool> mayReveal(QWidget *context, const app::AppLock *lock);
};

} // namespace keys
