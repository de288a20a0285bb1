#pragma once

#include "data/vault/VaultCore.h"

namespace vault {

// The vault operations of the loaded core library (core_api bindings).
class ZelvikVaultCore final : public VaultCore {
public:
    // Lets drafts snapshot secret references through the core (undo values that stay valid).
    static void installSecretSnapshot();
    // Installs the snapshot: drafts and copies into other vaults made over this core take theirs.
    ZelvikVaultCore();

    QCoro::Task<uint32_t> fillPublicKeys() override;
    QCoro::Task<std::vector<wire::VaultItem>> vaultList() override;
    QCoro::Task<std::vector<wire::StoredEntity>> entityList(std::string recordType) override;
    QCoro::Task<std::vector<wire::CreatedEntity>> entityCreateMany(std::optional<std::string> vaultId,
                                                                   std::vector<wire::NewEntity> entities) override;
    QCoro::Task<std::vector<std::optional<std::string>>>
    entityUpdateMany(std::vector<wire::EntityChange> changes) override;
    QCoro::Task<void> entityDelete(std::string entityId) override;
    QCoro::Task<std::vector<uint8_t>> entitiesTaken(std::vector<std::string> entityIds) override;
    QCoro::Task<std::optional<std::string>> deviceOnlyGet(std::string entityId) override;
    QCoro::Task<void> deviceOnlySet(std::string entityId, std::optional<std::string> value) override;
    std::optional<std::string> secretReference(const std::string &entityId, const std::string &field) override;
    std::optional<std::string> publicFromPrivate(const std::string &privateKey,
                                                 const std::optional<std::string> &passphrase) override;
};

} // namespace vault
