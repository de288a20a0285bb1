#pragma once

// A sync core of the test's own that answers at once and changes nothing, and the open vault of a
// model and sync service for screens under test.
#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"

#include <stdexcept>

namespace account_fakes {

class StillCore final : public vault::SyncCore {
public:
    bool linked = false;
    std::string email;
    bool isLinked() override { return linked; }
    QCoro::Task<wire::AccountStatus> accountStatus() override
    {
        wire::AccountStatus status;
        status.email = email;
        co_return status;
    }
    QCoro::Task<wire::SyncSummary> sync() override { co_return wire::SyncSummary{}; }
    QCoro::Task<size_t> conflictCount() override { co_return size_t(0); }
    QCoro::Task<std::vector<wire::VaultItem>> vaultList() override { co_return std::vector<wire::VaultItem>{}; }
    core::EventStream<std::string> watch() override { return stream; }
    void watchStop() override { }
    QCoro::Task<std::vector<wire::EnrolRequestItem>> enrolRequests() override
    {
        co_return std::vector<wire::EnrolRequestItem>{};
    }
    int logouts = 0;
    bool logoutFails = false;
    QCoro::Task<void> logout() override
    {
        ++logouts;
        if (logoutFails) throw std::runtime_error("0|network|no route");
        co_return;
    }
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

class FakeVault final : public app::OpenVault {
public:
    FakeVault(vault::AppData &data, vault::SyncService &sync) : _data(data), _sync(sync) { }
    vault::AppData &data() const override { return _data; }
    vault::SyncService &sync() const override { return _sync; }
    const QString &language() const override { return _language; }
    QObject &lifetime() override { return _lifetime; }
    bool ending() const override { return false; }

private:
    vault::AppData &_data;
    vault::SyncService &_sync;
    QString _language = QStringLiteral("en");
    QObject _lifetime;
};

} // namespace account_fakes
