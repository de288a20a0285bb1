#pragma once

#include "app/sessions/Uses.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace app {

class AppLock;
class OpenVault;
class VaultEnding;

// The caller's own operation that ends the vault on this device (sign out, switch account,
// remove the vault).
using LeaveStep = std::function<QCoro::Task<void>()>;

// Winds everything of the open vault down before the caller's step runs, each step awaited
// before the next: sync stops, the app-lock offer is reset, writes are paused (what waits is
// written first), sessions and services end, the SSH agent is cleared and its choices reset,
// held logins, sudo passwords and the core's secrets are released, and the model's secrets are
// set aside. Then `step` runs, and the app lock is told that the vault is gone whether or not
// the step succeeded; a failure of the step reaches the caller after that. Failures of the
// winding-down steps that may fail are logged or ignored and do not stop the others. The caller
// keeps the open vault's controller and the lock alive until this completes.
QCoro::Task<void> leaveVault(Uses<OpenVault, VaultEnding> vault, AppLock &lock, LeaveStep step);

} // namespace app
