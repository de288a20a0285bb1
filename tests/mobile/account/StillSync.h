#pragma once

// A sync core of the test's own that answers at once and changes nothing, and the open vault of a
// model and sync service for screens under test.
#include "app/sessions/OpenVault.h"
#include "core_api/Refusal.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "tests/app/sessions/StandInVault.h"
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
        if (logoutFails) throw core::Refusal(0, "network", "no route");
        co_return;
    }
};

using FakeVault = qv::test::StandInVault;

} // namespace account_fakes
