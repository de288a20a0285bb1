#pragma once

// A sync core of the test's own that answers at once and changes nothing, and the open vault of a
// model and sync service for screens under test.
#include "app/sessions/OpenVault.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "tests/support/StubSyncCore.h"

#include <stdexcept>

namespace account_fakes {

class StillCore final : public testing_support::StubSyncCore {
public:
    StillCore() { linked = false; }
    std::string email;
    QCoro::Task<wire::AccountStatus> accountStatus() override
    {
        wire::AccountStatus status;
        status.email = email;
        co_return status;
    }
    int logouts = 0;
    bool logoutFails = false;
    QCoro::Task<void> logout() override
    {
        ++logouts;
        if (logoutFails) throw std::runtime_error("0|network|no route");
        co_return;
    }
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
