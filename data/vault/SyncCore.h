#pragma once

#include "core_api/EventStream.h"
#include "core_api/wire/records/EnrolRecords.h"
#include "core_api/wire/records/TeamRecords.h"
#include "core_api/wire/records/VaultRecords.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <vector>

namespace vault {

enum class SecretKeyNotice { missing, changed };

// The core library's account and sync operations that the sync service uses, as the typed
// bindings give them. ZelvikSyncCore calls the loaded core; tests put a fake in its place.
class SyncCore {
public:
    virtual ~SyncCore() = default;

    virtual bool isLinked() = 0;
    virtual QCoro::Task<wire::AccountStatus> accountStatus() = 0;
    virtual QCoro::Task<wire::SyncSummary> sync() = 0;
    virtual QCoro::Task<size_t> conflictCount() = 0;
    virtual QCoro::Task<std::vector<wire::VaultItem>> vaultList() = 0;
    virtual core::EventStream<std::string> watch() = 0;
    virtual void watchStop() = 0;
    virtual QCoro::Task<std::vector<wire::EnrolRequestItem>> enrolRequests() = 0;
    virtual QCoro::Task<void> logout() = 0;
    virtual void forgetSignIn(bool restored) = 0;
    virtual void leaveDeleted() = 0;
    virtual bool deletedNotice(bool consume) = 0;
    virtual bool signedOutByServer() = 0;
    virtual bool wipeRefused() = 0;
    virtual std::optional<std::string> serverUrl() = 0;
    virtual QCoro::Task<void> leaveServer(std::string server) = 0;
    virtual QCoro::Task<void> signInAgain(std::string server, std::string password, std::optional<std::string> code,
                                          std::optional<std::string> secretKey, std::string deviceToken,
                                          std::string deviceName) = 0;
    virtual QCoro::Task<void> deleteAccount(std::string password) = 0;
    virtual QCoro::Task<std::string> webLink(std::string path) = 0;
    // Whether this device lacks the Secret Key of the open vault, or the account's changed.
    virtual std::optional<SecretKeyNotice> secretKeyNotice() = 0;
};

} // namespace vault
