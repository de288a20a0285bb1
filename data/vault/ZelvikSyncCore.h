#pragma once

#include "data/vault/SyncCore.h"

namespace vault {

// The account and sync operations of the loaded core library (core_api bindings).
class ZelvikSyncCore final : public SyncCore {
public:
    bool isLinked() override;
    QCoro::Task<wire::AccountStatus> accountStatus() override;
    QCoro::Task<wire::SyncSummary> sync() override;
    QCoro::Task<size_t> conflictCount() override;
    QCoro::Task<std::vector<wire::VaultItem>> vaultList() override;
    core::EventStream<std::string> watch() override;
    void watchStop() override;
    QCoro::Task<std::vector<wire::EnrolRequestItem>> enrolRequests() override;
    QCoro::Task<void> logout() override;
    void forgetSignIn(bool restored) override;
    void leaveDeleted() override;
    bool deletedNotice(bool consume) override;
    bool signedOutByServer() override;
    bool wipeRefused() override;
    std::optional<std::string> serverUrl() override;
    QCoro::Task<void> leaveServer(std::string server) override;
    QCoro::Task<void> signInAgain(std::string server, std::string password, std::optional<std::string> code,
                                  std::optional<std::string> secretKey, std::string deviceToken,
                                  std::string deviceName) override;
    QCoro::Task<void> deleteAccount(std::string password) override;
    QCoro::Task<std::string> webLink(std::string path) override;
    std::optional<SecretKeyNotice> secretKeyNotice() override;
};

} // namespace vault
