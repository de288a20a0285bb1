#pragma once

// A sync core whose every sync reports the vault keys waiting for verification it is given, for
// the tests of the desktop and phone notices.

#include "data/vault/VaultRef.h"
#include "tests/support/StubSyncCore.h"

#include <vector>

namespace keys::testing_keys {

// A core whose every sync reports the list of waiting vault keys it is given.
class WaitingCore final : public testing_support::StubSyncCore {
public:
    std::vector<wire::UnverifiedVaultKey> waiting;

    QCoro::Task<wire::SyncSummary> sync() override
    {
        ++syncs;
        wire::SyncSummary summary;
        summary.unverifiedKeys = waiting;
        co_return summary;
    }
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
