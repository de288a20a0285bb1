#pragma once

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/crypto/Sodium.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelvik::vault {
class VaultModule;
}

namespace zelvik::applock {

// What the core tells of a vault's app lock (the wire's AppLockInfo).
struct LockInfo {
    bool pinOn = false;
    bool biometricOn = false;
    uint32_t wrongTries = 0;
    uint64_t waitSeconds = 0;
    bool pinOff = false;
    bool biometricLost = false;
};

struct PinResult {
    std::string status; // "opened", "wrong", "wait" or "wiped"
    uint32_t triesLeft = 0;
    uint64_t waitSeconds = 0;
};

// The app lock of this device's vault. Its state lives in one file beside vault.db, sealed
// under this device's local key and bound to the vault's id: whether the lock is on, the quick
// ways in (the vault's master key wrapped under Argon2id over the PIN joined with a key derived
// from the local key, and under the biometric key joined likewise), the wrong PINs in a row with
// the time of the last, and the notes the lock screen shows. While the lock is on, the copy that
// opens the vault without its password is gone from vault.db, so only the password or a quick
// way in opens it. A wrong PIN is counted before the PIN is checked; waits grow with the count
// and the tenth wrong PIN in a row wipes both quick ways in. The keyring keeps the count of the
// last write beside the local key, so that an earlier copy of the file put back neither resets
// the count nor brings back a way in that was wiped or changed.
class AppLockCore final {
public:
    static constexpr uint32_t kMaxTries = 10;
    static constexpr const char *kFileName = "app-lock.sealed";
    using Clock = std::function<int64_t()>; // wall-clock milliseconds since 1970

    explicit AppLockCore(vault::VaultModule &vaults, Clock clock = {});

    // The module of this process over the shared vault module; installs the check that keeps
    // openings from writing the remembered copy while the lock is on.
    static AppLockCore &shared();

    void setPinCost(crypto::Sodium::PasswordCost cost);
    // The seconds to wait after the given count of wrong PINs in a row.
    static uint64_t waitAfter(uint32_t wrongTries);

    // The open vault.
    std::optional<LockInfo> info();
    void enable(const std::optional<std::vector<uint8_t>> &biometricKey, const std::optional<std::string> &pin);
    void setPin(const std::optional<std::string> &pin);
    void setBiometric(const std::optional<std::vector<uint8_t>> &biometricKey);
    void disable();
    void clearNotes();

    // A locked vault, by its file and the local key reference.
    std::optional<LockInfo> status(const std::string &dbPath, std::span<const uint8_t> localKeyRef);
    PinResult unlockPin(const std::string &dbPath, std::span<const uint8_t> localKeyRef, const std::string &pin,
                        const std::optional<std::string> &secretKey);
    void unlockBiometric(const std::string &dbPath, std::span<const uint8_t> localKeyRef,
                         std::span<const uint8_t> biometricKey, const std::optional<std::string> &secretKey);
    void forgetBiometric(const std::string &dbPath, std::span<const uint8_t> localKeyRef);

    // Whether the lock is on for the vault `vaultUuid` at `dbPath`; a state file that does not
    // open counts as on (an unreadable lock must not become none).
    bool guards(const std::filesystem::path &dbPath, const crypto::SecureBytes &localKey, const std::string &vaultUuid);

    struct State;

private:
    struct Place;
    Place openVaultPlace();
    Place lockedPlace(const std::string &dbPath, std::span<const uint8_t> localKeyRef);
    LockInfo infoOf(const State &state) const;

    vault::VaultModule &_vaults;
    Clock _clock;
    std::mutex _mutex;
    crypto::Sodium::PasswordCost _pinCost = crypto::Sodium::standardCost();
};

} // namespace zelvik::applock
