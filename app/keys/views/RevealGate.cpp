#include "app/keys/views/RevealGate.h"

#include "app/kit/Toast.h"
#include "app/lock/service/AppLock.h"
#include "data/keys/KeyTexts.h"

#include <QPointer>
#include <QWidget>

namespace keys {

namespace {
kit::ExtensionPoint<OwnerConfirmation> ownerConfirmationPoint("keys::ownerConfirmation");
} // namespace

kit::ExtensionPoint<OwnerConfirmation> &ownerConfirmation() { return ownerConfirmationPoint; }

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
    OwnerConfirmation *check = ownerConfirmation().get();
    if (!check) {
        // The lock cannot ask here, so the key stays hidden rather than shown unasked.
        if (guard) kit::showToast(guard, KeyTexts(guard->locale().name()).t("revealLocked"));
        co_return false;
    }
    const QString language = context ? context->locale().name() : QStringLiteral("en");
    auto asked = check->confirm(context, KeyTexts(language).t("keyRevealReason"));
    const bool ok = co_await std::move(asked);
    co_return ok &&guard;
}

} // namespace keys
