#pragma once

#include "core_api/wire/records/VaultRecords.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace account {

// What the account page and its sheets ask of the core, in one replaceable object: the real
// one calls the loaded core, tests may put their own in its place.
class AccountApi {
public:
    virtual ~AccountApi() = default;

    // The account this device was last signed in to, none when there is none.
    virtual QCoro::Task<std::optional<wire::PreviousAccount>> previousAccount() = 0;
    // The setup key of two-factor authentication about to be turned on.
    virtual QCoro::Task<wire::TotpSetupInfo> totpSetup() = 0;
    virtual QCoro::Task<void> totpChange(QString password, QString code, bool on) = 0;
    virtual QCoro::Task<void> changePassword(QString current, QString replacement) = 0;
    // Keeps the open vault's Secret Key in the keychain (after a sign-in with a new one).
    virtual QCoro::Task<void> keepSecretKey() = 0;
    // Local changes not sent yet (0 on any error) and one sync (false when it failed).
    virtual QCoro::Task<int64_t> pendingChanges() = 0;
    virtual QCoro::Task<bool> syncOnce() = 0;
    // The device is not linked and the core still holds the keys of a deleted account.
    virtual bool keysOfDeletedAccount() { return false; }

    static std::shared_ptr<AccountApi> core();
};

} // namespace account
