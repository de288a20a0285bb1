#pragma once

// A sync core whose every sync reports the vault keys waiting for verification it is given, for
// the tests of the desktop and phone notices.

#include "data/vault/SyncCore.h"
#include "data/vault/VaultRef.h"

#include <vector>

namespace keys::testing_keys {

// A core whose every sync reports the list of waiting vault keys it is given.
class WaitingCore final : public vault::SyncCore {
public:
    std::vector<wire::UnverifiedVaultKey> waiting;
    int syncs = 0;

    bool isLinked() override { return true; }
    QCoro::Task<wire::AccountStatus> accountStatus() override { co_return wire::AccountStatus{}; }
    QCoro::Task<wire::SyncSummary> sync() override
    {
        ++syncs;
        wire::SyncSummary summary;
        summary.unverifiedKeys = waiting;
        co_return summary;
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

    core::EventStream<std::string> stream;
};

inline vault::VaultRef vaultRef(const char *id, const char *kind, const char *name)
{
    vault::VaultRef ref;
    ref.id = QString::fromLatin1(id);
    ref.kind = QString::fromLatin1(kind);
    ref.name = QString::fromLatin1(name);
    ref.role = QStringLiteral("Member");
    return ref;
}

} // namespace keys::testing_keys
