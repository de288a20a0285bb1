// Vault: taking the items of another vault file of this device into this one.

#include "zelvik/vault/Vault.h"

#include "core_api/wire/WipedDump.h"
#include "zelvik/vault/VaultJson.h"

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/VaultError.h"

namespace zelvik::vault {

std::vector<Vault::PlainEntity> Vault::personalEntities()
{
    const auto lock = lockLive();
    std::vector<std::string> types;
    {
        storage::SqliteStatement st(_db->handle(),
                                    "SELECT DISTINCT record_type FROM entities WHERE deleted = 0 AND vault_id = ?1");
        st.bind(1, _personalVaultId);
        while (st.step()) types.push_back(st.columnText(0));
    }
    std::vector<PlainEntity> out;
    for (const std::string &type : types) {
        for (auto &entity : loadTypeLocked(type)) {
            if (entity.row.vaultId != _personalVaultId) continue;
            out.push_back({entity.row.id, type, std::move(entity.content), deviceOnlyLocked(entity.row.id)});
        }
    }
    return out;
}

Vault::MergeCount Vault::mergeIntoPersonal(const std::vector<PlainEntity> &entities)
{
    MergeCount count;
    {
        const auto lock = lockLive();
        storage::SqliteDatabase::Transaction transaction(*_db);
        for (const PlainEntity &entity : entities) {
            if (findRowLocked(entity.id, nullptr)) {
                ++count.skipped;
                continue;
            }
            EntityRow row = newRow(_personalVaultId, entity.recordType);
            row.id = entity.id;
            std::string content = preparedContentLocked(_personalVaultId, entity.recordType,
                                                        wire::wipedDump(entity.content));
            insertLocked(row, content);
            crypto::wipe(content);
            if (entity.deviceOnly) writeDeviceOnlyLocked(entity.id, *entity.deviceOnly);
            ++count.merged;
        }
        transaction.commit();
    }
    if (count.merged) notifyChanged();
    return count;
}

} // namespace zelvik::vault
