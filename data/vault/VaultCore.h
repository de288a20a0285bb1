#pragma once

#include "core_api/wire/records/TeamRecords.h"
#include "core_api/wire/records/VaultRecords.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <vector>

namespace vault {

// The core library's vault operations that the vault store and sync service use, as the typed
// bindings give them. ZelvikVaultCore calls the loaded core; tests put a fake in its place.
class VaultCore {
public:
    virtual ~VaultCore() = default;

    // Derives the public key of every SSH key stored without one; gives how many it filled.
    virtual QCoro::Task<uint32_t> fillPublicKeys() = 0;
    virtual QCoro::Task<std::vector<wire::VaultItem>> vaultList() = 0;
    virtual QCoro::Task<std::vector<wire::StoredEntity>> entityList(std::string recordType) = 0;
    virtual QCoro::Task<std::vector<wire::CreatedEntity>> entityCreateMany(std::optional<std::string> vaultId,
                                                                           std::vector<wire::NewEntity> entities) = 0;
    virtual QCoro::Task<std::vector<std::optional<std::string>>>
    entityUpdateMany(std::vector<wire::EntityChange> changes) = 0;
    virtual QCoro::Task<void> entityDelete(std::string entityId) = 0;
    // Per entity: 1 when the server took this device's latest change of it, 2 when that change
    // cannot go from here (a view-only vault), 0 while it waits.
    virtual QCoro::Task<std::vector<uint8_t>> entitiesTaken(std::vector<std::string> entityIds) = 0;
    virtual QCoro::Task<std::optional<std::string>> deviceOnlyGet(std::string entityId) = 0;
    virtual QCoro::Task<void> deviceOnlySet(std::string entityId, std::optional<std::string> value) = 0;
    // The reference that stands for a stored secret field; none when the core cannot give one.
    virtual std::optional<std::string> secretReference(const std::string &entityId, const std::string &field) = 0;
    // The public key line of a private key; none when it cannot be derived.
    virtual std::optional<std::string> publicFromPrivate(const std::string &privateKey,
                                                         const std::optional<std::string> &passphrase) = 0;
};

} // namespace vault
