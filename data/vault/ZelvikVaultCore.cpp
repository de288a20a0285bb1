#include "data/vault/ZelvikVaultCore.h"

#include "core_api/modules/Secrets.h"
#include "core_api/modules/Team.h"
#include "core_api/modules/Tools.h"
#include "core_api/modules/Vault.h"
#include "core_api/modules/VaultListing.h"
#include "core_api/wire/Wipe.h"
#include "data/vault/Drafts.h"
#include "data/vault/SecretRefs.h"

namespace vault {

void ZelvikVaultCore::installSecretSnapshot()
{
    Drafts::setSecretSnapshot([](const std::optional<QString> &text) -> std::optional<QString> {
        if (!SecretRefs::isSecretRef(text)) return text;
        try {
            return QString::fromStdString(core::secrets::secretSnapshot(text->toStdString()));
        } catch (const std::exception &) {
            return text;
        }
    });
}

ZelvikVaultCore::ZelvikVaultCore() { installSecretSnapshot(); }

QCoro::Task<uint32_t> ZelvikVaultCore::fillPublicKeys() { co_return co_await core::vault::vaultFillPublicKeys(); }

QCoro::Task<std::vector<wire::VaultItem>> ZelvikVaultCore::vaultList() { co_return co_await core::team::vaultList(); }

QCoro::Task<std::vector<wire::StoredEntity>> ZelvikVaultCore::entityList(std::string recordType)
{
    // Initialised from the co_await, not assigned: g++ 12 mishandles the temporary of an assignment.
    wire::ListedEntities listed = co_await core::vault::entityListDecodedInParallel(recordType);
    co_return std::move(listed.items);
}

QCoro::Task<std::vector<wire::CreatedEntity>> ZelvikVaultCore::entityCreateMany(std::optional<std::string> vaultId,
                                                                                std::vector<wire::NewEntity> entities)
{
    // The contents are the entities in the clear: this copy is wiped whatever the answer.
    std::vector<wire::CreatedEntity> created;
    try {
        created = co_await core::vault::entityCreateMany(vaultId, entities);
    } catch (...) {
        wire::wipe(entities);
        throw;
    }
    wire::wipe(entities);
    co_return created;
}

QCoro::Task<std::vector<std::optional<std::string>>>
ZelvikVaultCore::entityUpdateMany(std::vector<wire::EntityChange> changes)
{
    std::vector<std::optional<std::string>> results;
    try {
        results = co_await core::vault::entityUpdateMany(changes);
    } catch (...) {
        wire::wipe(changes);
        throw;
    }
    wire::wipe(changes);
    co_return results;
}

QCoro::Task<void> ZelvikVaultCore::entityDelete(std::string entityId) { co_await core::vault::entityDelete(entityId); }

QCoro::Task<std::vector<uint8_t>> ZelvikVaultCore::entitiesTaken(std::vector<std::string> entityIds)
{
    auto asking = core::vault::entitiesTaken(entityIds);
    auto states = co_await std::move(asking);
    co_return states;
}

QCoro::Task<std::optional<std::string>> ZelvikVaultCore::deviceOnlyGet(std::string entityId)
{
    co_return co_await core::vault::deviceOnlyGet(entityId);
}

QCoro::Task<void> ZelvikVaultCore::deviceOnlySet(std::string entityId, std::optional<std::string> value)
{
    co_await core::vault::deviceOnlySet(entityId, value);
}

std::optional<std::string> ZelvikVaultCore::secretReference(const std::string &entityId, const std::string &field)
{
    try {
        return core::secrets::secretReference(entityId, field);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<std::string> ZelvikVaultCore::publicFromPrivate(const std::string &privateKey,
                                                              const std::optional<std::string> &passphrase)
{
    try {
        return core::tools::keyPublicFromPrivate(privateKey, passphrase);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace vault
