#pragma once

#include "core_api/wire/records/AppLockRecords.h"

#include <QDateTime>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace app {

// Decides when the running app is locked. One lock serves the app's vault location; screens,
// the application controller and services listen to changed() and read locked(). It keeps the
// time the user went away and the auto-lock timer, and runs the root's before-lock hook. The
// ways back in (password, PIN, biometrics) and the auto-lock choices join it with the lock
// screen.
class AppLock final : public QObject {
    Q_OBJECT

public:
    explicit AppLock(QObject *parent = nullptr);
    ~AppLock() override;

    bool locked() const { return _locked; }
    // None while no app lock is set up on this device.
    const std::optional<wire::AppLockInfo> &info() const { return _info; }
    bool biometricInvalidated() const { return _biometricInvalidated; }

    // The root's hook run on locking: it puts the vault's secrets away.
    std::function<QCoro::Task<void>()> beforeLock;

    // The root's hooks around unlocking: afterUnlock runs while the app still counts as locked
    // (the vault's secrets come back), onUnlocked after the listeners were told.
    std::function<QCoro::Task<void>()> afterUnlock;
    std::function<void()> onUnlocked;

    // Locks at once; completes when the before-lock hook is done and the core has locked its
    // vault. A failing hook is logged and does not stop the lock.
    QCoro::Task<void> lockNow();
    // The core vault was opened again with its password: runs the after-unlock hook, clears the
    // lock, tells the listeners, then runs onUnlocked. A failing hook is logged and does not keep
    // the app locked.
    QCoro::Task<void> unlocked();
    // The vault was removed from this device or discarded: no timer, no lock, no lock info.
    QCoro::Task<void> vaultGone();

Q_SIGNALS:
    void changed();

private:
    bool _locked = false;
    std::optional<wire::AppLockInfo> _info;
    bool _biometricInvalidated = false;
    // When the app left the front (wall-clock time and the since-boot reading), and the
    // auto-lock timer armed then.
    std::optional<QDateTime> _leftAt;
    std::optional<std::chrono::microseconds> _leftSinceBoot;
    QTimer *_lockTimer;
};

} // namespace app
