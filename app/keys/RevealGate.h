#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace app {
class AppLock;
}

namespace keys {

// Whether a stored private key may be shown or copied now. With an app lock set up, the owner
// proves it is them through the lock's own check (password, PIN or biometrics, whichever the lock
// offers), whether or not biometrics are on; without one the answer is yes at once.
class RevealGate final {
public:
    using Check = std::function<QCoro::Task<bool>(QWidget *context)>;

    // The app lock's check, given by the lock's area; without it a set lock refuses.
    static Check &lockCheck();
    // Whether an app lock is set up: the lock has its information (tests give their own).
    static std::function<bool(const app::AppLock *)> &lockIsSet();
    static QCoro::Task<bool> mayReveal(QWidget *context, const app::AppLock *lock);
};

} // namespace keys
