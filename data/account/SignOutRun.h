#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace account {

// The answer to "changes not sent yet": sync first, or sign out and lose them.
enum class SignOutPending { syncNow, signOutAnyway };

// The steps of a sign-out that never loses unsent changes without asking: the questions, the
// sign-out itself, the count of changes not sent and one sync, and telling that a sync failed.
struct SignOutSteps {
    std::function<QCoro::Task<std::optional<SignOutPending>>(int64_t count)> askPending;
    std::function<QCoro::Task<bool>()> confirm;
    std::function<QCoro::Task<bool>(int64_t count)> confirmLoss;
    std::function<QCoro::Task<void>()> signOut;
    std::function<QCoro::Task<int64_t>()> countPending;
    // One sync before signing out; false when it did not work.
    std::function<QCoro::Task<bool>()> syncBefore;
    std::function<void()> syncFailed;
};

// At most this many passes (and so syncs) before the run gives up without signing out.
constexpr int kSignOutPasses = 5;

// True once signed out. With changes pending it offers to sync first and counts again after each
// sync; nothing pending asks the plain question. Errors of the steps reach the caller.
QCoro::Task<bool> runSignOut(SignOutSteps steps);

} // namespace account
