#pragma once

#include "zelvik/vault/VaultRecords.h"

#include "core_api/wire/records/ConflictsRecords.h"
#include "core_api/wire/records/TeamRecords.h"
#include "core_api/wire/records/VaultRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zelvik::vault {

// Copies between the records of the wire and those of the vault store, field by field.
class VaultWire final {
public:
    static std::vector<wire::StoredEntity> toWire(const std::vector<StoredEntity> &entities);
    // A listing is handed over whole: its texts are moved, not copied.
    static std::vector<wire::StoredEntity> toWire(std::vector<StoredEntity> &&entities);
    static std::vector<wire::CreatedEntity> toWire(const std::vector<CreatedEntity> &created);
    static std::vector<wire::VaultItem> toWire(const std::vector<VaultItem> &vaults);
    static std::vector<wire::ConflictItem> toWire(const std::vector<ConflictItem> &conflicts);
    static std::vector<wire::ConflictPairItem> toWire(const std::vector<ConflictPairItem> &pairs);
    static std::vector<wire::DuplicateItem> toWire(const std::vector<DuplicateItem> &duplicates);
    // A listing's whole success reply, as the wire encodes a list of wire::StoredEntity after the
    // success byte, written on several threads: each entity's place is known from the sizes
    // before. Null when the reply would pass the wire's 2 GiB.
    struct Encoded {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
    };
    static Encoded listingReply(const std::vector<StoredEntity> &entities);
    static wire::NewKit toWire(const NewKit &kit);
    static wire::LocalRecovery toWire(const LocalRecovery &recovery);

    static std::vector<NewEntity> fromWire(const std::vector<wire::NewEntity> &entities);
    static std::vector<EntityChange> fromWire(const std::vector<wire::EntityChange> &changes);

private:
    static wire::ConflictSide toWire(const ConflictSide &side);
};

} // namespace zelvik::vault
