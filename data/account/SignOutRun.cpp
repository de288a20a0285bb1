#include "data/account/SignOutRun.h"

namespace account {

QCoro::Task<bool> runSignOut(SignOutSteps steps)
{
    for (int pass = 1; pass <= kSignOutPasses; ++pass) {
        const int64_t count = co_await steps.countPending();
        bool go = false;
        if (count < 1) {
            go = co_await steps.confirm();
            if (!go) co_return false;
        } else {
            const std::optional<SignOutPending> answer = co_await steps.askPending(count);
            if (!answer) co_return false;
            if (*answer == SignOutPending::signOutAnyway) {
                go = co_await steps.confirmLoss(count);
                if (!go) co_return false;
            } else {
                const bool synced = co_await steps.syncBefore();
                if (!synced && steps.syncFailed) steps.syncFailed();
                continue;
            }
        }
        co_await steps.signOut();
        co_return true;
    }
    co_return false;
}

} // namespace account
