#pragma once

#include "core_api/wire/records/AppLockRecords.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace channels {
class BinaryMessenger;
}

namespace app {

enum class Biometry { none, faceId, touchId, opticId };
enum class BiometricResult { opened, cancelled, invalidated, lockout, failed, unavailable };

// The biometric key as the keychain answers a read: the key only when opened.
struct BiometricRead {
    std::optional<std::vector<uint8_t>> key;
    BiometricResult result = BiometricResult::failed;
};

// The host's keychain of the biometric key and its window cover.
class BiometricKeychain {
public:
    virtual ~BiometricKeychain() = default;
    virtual QCoro::Task<Biometry> kind() = 0;
    // 32 random bytes, now kept as the keychain item.
    virtual QCoro::Task<std::vector<uint8_t>> create() = 0;
    virtual QCoro::Task<BiometricRead> read(QString reason, QString cancel) = 0;
    virtual QCoro::Task<void> remove() = 0;
    virtual QCoro::Task<void> setPrivacy(bool on) = 0;
    virtual QCoro::Task<void> uncover() = 0;
};

// The keychain over the host's channel "quorvane/applock". Linux has no biometry: the host
// answers "none" and the app takes its no-biometrics paths.
class SystemBiometricKeychain final : public BiometricKeychain {
public:
    // The host's messenger, set once the host is up; without one kind() answers none.
    static void setMessenger(channels::BinaryMessenger *messenger);
    // Keeps the action the host's "systemLocked" event runs, and installs the event handler.
    static void onSystemLocked(std::function<void()> action);

    QCoro::Task<Biometry> kind() override;
    QCoro::Task<std::vector<uint8_t>> create() override;
    QCoro::Task<BiometricRead> read(QString reason, QString cancel) override;
    QCoro::Task<void> remove() override;
    QCoro::Task<void> setPrivacy(bool on) override;
    QCoro::Task<void> uncover() override;
};

// The core's side of the lock for the vault that is not open yet.
class AppLockBackend {
public:
    virtual ~AppLockBackend() = default;
    // None when no app lock is set up (also when no vault file exists).
    virtual QCoro::Task<std::optional<wire::AppLockInfo>> status() = 0;
    virtual QCoro::Task<void> unlockPassword(QString password) = 0;
    virtual QCoro::Task<wire::PinAnswer> unlockPin(QString pin) = 0;
    virtual QCoro::Task<void> unlockBiometric(std::vector<uint8_t> key) = 0;
    virtual QCoro::Task<void> forgetBiometric() = 0;
};

// The backend on the core's applock and vault operations for one vault file.
class ZelvAppLockBackend final : public AppLockBackend {
public:
    using LocalKeyRef = std::function<QCoro::Task<std::vector<uint8_t>>()>;
    ZelvAppLockBackend(QString databasePath, LocalKeyRef localKeyRef);

    QCoro::Task<std::optional<wire::AppLockInfo>> status() override;
    QCoro::Task<void> unlockPassword(QString password) override;
    QCoro::Task<wire::PinAnswer> unlockPin(QString pin) override;
    QCoro::Task<void> unlockBiometric(std::vector<uint8_t> key) override;
    QCoro::Task<void> forgetBiometric() override;

private:
    QString _path;
    LocalKeyRef _localKeyRef;
};

// Sets every byte to zero.
void wipeKey(std::vector<uint8_t> &key);

} // namespace app
