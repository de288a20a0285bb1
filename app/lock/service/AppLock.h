#pragma once

#include "app/lock/service/AppLockBackend.h"
#include "core_api/wire/records/AppLockRecords.h"
#include "data/DevicePrefs.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace app {

enum class PinResult { opened, wrong, wait, wiped };

struct PinOutcome {
    PinResult result = PinResult::wrong;
    int triesLeft = 0;
    std::chrono::seconds wait{0};
};

// The wall clock and the clock that keeps counting while the machine sleeps; both replaceable.
struct AppLockClocks {
    std::function<QDateTime()> wall;
    std::function<std::chrono::microseconds()> sinceBoot;
    static AppLockClocks system();
};

// Decides when the running app is locked and opens it again. One lock serves the app's vault
// location; screens, the application controller and services listen to changed() and read
// locked(). The vault password always opens it; the PIN (and biometrics where a device has
// them) are quick ways in that the core checks, counting wrong PINs. It keeps the time the user
// went away and the auto-lock timer, and runs the root's hooks that put the vault's secrets away
// on locking and bring them back on unlocking.
// One reading of the lock state against its time limit: settled once by the answer or the limit.
class LockStateReading final : public QObject {
    Q_OBJECT
public:
    bool done = false;
    bool timedOut = false;
    std::optional<wire::AppLockInfo> info;
    QString error;
    void settle()
    {
        if (done) return;
        done = true;
        Q_EMIT settled();
    }
Q_SIGNALS:
    void settled();
};

class AppLock final : public QObject {
    Q_OBJECT

public:
    explicit AppLock(QObject *parent = nullptr);
    AppLock(std::unique_ptr<AppLockBackend> backend, std::unique_ptr<BiometricKeychain> keychain,
            AppLockClocks clocks = AppLockClocks::system(), QObject *parent = nullptr);
    ~AppLock() override;

    // The lock of the open vault (also while its lock screen shows), set by the root.
    static AppLock *current();
    static void setCurrent(AppLock *lock);
    static std::vector<appdata::AutoLock> choices();
    static QString methodName(Biometry biometry);

    bool locked() const { return _locked; }
    // None while no app lock is set up on this device.
    const std::optional<wire::AppLockInfo> &info() const { return _info; }
    Biometry biometry() const { return _biometry; }
    bool biometricInvalidated() const { return _biometricInvalidated; }
    bool enabled() const { return _info.has_value(); }
    bool hasBiometric() const { return _info && _info->biometricOn && _biometry != Biometry::none; }
    appdata::AutoLock autoLock() const;
    bool coverOnLeave() const { return enabled() && autoLock() == appdata::AutoLock::immediately; }
    bool lockDue() const;

    // The root's hooks: beforeLock puts the vault's secrets away; afterUnlock (the restore) brings
    // them back while the app still counts as locked; onUnlocked runs after the listeners were told.
    std::function<QCoro::Task<void>()> beforeLock;
    std::function<QCoro::Task<void>()> afterUnlock;
    std::function<void()> onUnlocked;

    // Set-up.
    QCoro::Task<void> load();
    QCoro::Task<void> refresh();
    QCoro::Task<void> enable(bool biometric, std::optional<QString> pin);
    QCoro::Task<void> disable();
    QCoro::Task<void> setPin(std::optional<QString> pin);
    QCoro::Task<void> setBiometric(bool on);
    // Follows the app's state, the host's system locks and the device settings (once).
    void watch();
    bool watching() const { return _watching; }
    // The vault was removed from this device or discarded: no timer, no lock, no lock info.
    QCoro::Task<void> vaultGone();

    // Locking and unlocking.
    QCoro::Task<void> lockNow();
    // Throws the core's error when the password does not open the vault; the app stays locked.
    QCoro::Task<void> unlockWithPassword(QString password);
    QCoro::Task<PinOutcome> unlockWithPin(QString pin);
    QCoro::Task<BiometricResult> unlockWithBiometrics(QString reason, QString cancel);
    // The core's vault was opened again (by any way in): brings the app back.
    QCoro::Task<void> unlocked();
    // After any opening with the vault password (also from the lock screen).
    QCoro::Task<void> afterPassword();

    // Host events and the app's state.
    void systemLocked();
    bool answerActive();
    void wentAway();
    void cameBack();
    void stateChanged(Qt::ApplicationState state);

    // Runs a system prompt so that the inactivity it causes does not count as leaving the app.
    static QCoro::Task<QVariant> whileSystemAsks(std::function<QCoro::Task<QVariant>()> ask);
    static int promptsInProgress();
    // How long `load` waits for the lock state (15 s; tests shorten it).
    static void setLoadLimit(std::chrono::milliseconds limit);

Q_SIGNALS:
    void changed();

private:
    static void promptStarted();
    static void promptEnded();
    QCoro::Task<void> opened();
    QCoro::Task<std::optional<wire::AppLockInfo>> statusOrKeep();
    QCoro::Task<void> settle();
    QCoro::Task<void> newBiometricKey();
    void sendPrivacy(bool on);
    void prefsChanged();
    std::optional<std::chrono::seconds> delay() const;
    bool elapsedReaches(std::chrono::seconds delay) const;

    std::shared_ptr<AppLockBackend> _backend;
    std::unique_ptr<BiometricKeychain> _keychain;
    AppLockClocks _clocks;
    bool _locked = false;
    std::optional<wire::AppLockInfo> _info;
    Biometry _biometry = Biometry::none;
    bool _biometricInvalidated = false;
    // When the app left the front (wall-clock time and the since-boot reading), and the
    // auto-lock timer armed then.
    std::optional<QDateTime> _leftAt;
    std::optional<std::chrono::microseconds> _leftSinceBoot;
    QTimer *_lockTimer;
    bool _watching = false;
    std::optional<bool> _privacySent;
};

} // namespace app
