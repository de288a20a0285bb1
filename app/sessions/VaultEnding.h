#pragma once

#include <qcoro/qcorotask.h>

namespace app {

// How the open vault's controller (which implements it) winds its vault down when the vault is
// left: its sessions and services, and the logins it holds while the app is locked. It has no
// signal of its own: closing the tabs reaches the tabs' notifier.
class VaultEnding {
public:
    // Ends every session and service of the vault. May fail.
    virtual QCoro::Task<void> endEverything() = 0;
    // Forgets the held logins and asks the core to release the secrets it kept readable for
    // them; the core's answer is not awaited and its failure is ignored.
    virtual void releaseHeldLogins() = 0;

protected:
    VaultEnding() = default;
    ~VaultEnding() = default;
    VaultEnding(const VaultEnding &) = delete;
    VaultEnding &operator=(const VaultEnding &) = delete;
};

} // namespace app
