#pragma once

// A sync core of the test's own: linked as told, each sync counted and failing with the next
// scripted error ("" succeeds), everything else answered at once with nothing. Fakes override
// what their tests look at.

#include "data/vault/SyncCore.h"
#include "tests/support/CoreFailures.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

class StubSyncCore : public vault::SyncCore {
public:
    bool linked = true;
    int syncs = 0;
    std::vector<std::string> failures; // one per sync; "" succeeds
    core::EventStream<std::string> stream;

    bool isLinked() override { return linked; }
    QCoro::Task<wire::AccountStatus> accountStatus() override { co_return wire::AccountStatus{}; }
    QCoro::Task<wire::SyncSummary> sync() override
    {
        ++syncs;
        throwNextFailure();
        co_return wire::SyncSummary{};
    }
    QCoro::Task<size_t> conflictCount() override { co_return size_t(0); }
    QCoro::Task<std::vector<wire::VaultItem>> vaultList() override { co_return std::vector<wire::VaultItem>{}; }
    core::EventStream<std::string> watch() override { return stream; }
    void watchStop() override { }
    QCoro::Task<std::vector<wire::EnrolRequestItem>> enrolRequests() override
    {
        co_return std::vector<wire::EnrolRequestItem>{};
    }
    QCoro::Task<void> logout() override { co_return; }
    void forgetSignIn(bool) override { }
    void leaveDeleted() override { }
    bool deletedNotice(bool) override { return false; }
    bool signedOutByServer() override { return false; }
    bool wipeRefused() override { return false; }
    std::optional<std::string> serverUrl() override { return std::nullopt; }
    QCoro::Task<void> leaveServer(std::string) override { co_return; }
    QCoro::Task<void> signInAgain(std::string, std::string, std::optional<std::string>, std::optional<std::string>,
                                  std::string, std::string) override
    {
        co_return;
    }
    QCoro::Task<void> deleteAccount(std::string) override { co_return; }
    QCoro::Task<std::string> webLink(std::string) override { co_return std::string(); }
    std::optional<vault::SecretKeyNotice> secretKeyNotice() override { return std::nullopt; }

protected:
    // Takes the next scripted failure, thrown as the core throws its errors.
    void throwNextFailure()
    {
        if (failures.empty()) return;
        const std::string failure = failures.front();
        failures.erase(failures.begin());
        if (!failure.empty()) throwReply(failure);
    }
};

} // namespace testing_support
