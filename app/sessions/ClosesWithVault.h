#pragma once

#include <qcoro/qcorotask.h>

namespace app {

// A store of another area that lives as long as the open vault and must be closed when the vault
// is left (the assistant's answer cache): a direct child of the vault's controller that implements
// this is closed by endEverything() after the controller's own histories, before its alerts.
class ClosesWithVault {
public:
    // Saves what is pending and stops writing. Failures stay inside: the vault is left anyway.
    virtual QCoro::Task<void> closeWithVault() = 0;

protected:
    ClosesWithVault() = default;
    ~ClosesWithVault() = default;
    ClosesWithVault(const ClosesWithVault &) = delete;
    ClosesWithVault &operator=(const ClosesWithVault &) = delete;
};

} // namespace app
