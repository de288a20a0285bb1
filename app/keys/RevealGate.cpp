#include "app/keys/RevealGate.h"

#include "app/kit/Toast.h"
#include "app/lock/service/AppLock.h"
#include "data/keys/KeyTexts.h"

#include <QPointer>
#include <QWidget>

namespace keys {

RevealGate::Check &RevealGate::lockCheck()
{
    static Check check;
    return check;
}

std::function<bool(const app::AppLock *)> &RevealGate::lockIsSet()
{
    static std::function<bool(const app::AppLock *)> test = [](const app::AppLock *lock) {
        return lock && lock->info().has_value();
    };
    return test;
}

QCoro::Task<bool> RevealGate::mayReveal(QWidget *context, const app::AppLock *lock)
{
    if (!lockIsSet()(lock)) co_return true;
    QPointer<QWidget> guard(context);
    if (!lockCheck()) {
        // The lock cannot ask here, so the key stays hidden rather than shown unasked.
        if (guard) kit::showToast(guard, KeyTexts(guard->locale().name()).t("revealLocked"));
        co_return false;
    }
    Check check = lockCheck();
    auto asked = check(context);
    const bool ok = co_await std::move(asked);
    co_return ok &&guard;
}

} // namespace keys
