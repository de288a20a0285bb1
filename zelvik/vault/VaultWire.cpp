#include "zelvik/vault/VaultWire.h"

#include "zelvik/vault/ChunkRunner.h"

#include "core_api/wire/Reply.h"

#include <cstring>
#include <limits>

namespace zelvik::vault {

std::vector<wire::StoredEntity> VaultWire::toWire(const std::vector<StoredEntity> &entities)
{
    std::vector<wire::StoredEntity> out;
    out.reserve(entities.size());
    for (const auto &e : entities) out.push_back({e.id, e.vaultId, e.content});
    return out;
}

std::vector<wire::StoredEntity> VaultWire::toWire(std::vector<StoredEntity> &&entities)
{
    std::vector<wire::StoredEntity> out;
    out.reserve(entities.size());
    for (auto &e : entities) out.push_back({std::move(e.id), std::move(e.vaultId), std::move(e.content)});
    return out;
}

std::vector<wire::CreatedEntity> VaultWire::toWire(const std::vector<CreatedEntity> &created)
{
    std::vector<wire::CreatedEntity> out;
    out.reserve(created.size());
    for (const auto &c : created) out.push_back({c.id, c.error});
    return out;
}

std::vector<wire::VaultItem> VaultWire::toWire(const std::vector<VaultItem> &vaults)
{
    std::vector<wire::VaultItem> out;
    out.reserve(vaults.size());
    for (const auto &v : vaults) out.push_back({v.id, v.kind, v.name, v.role, v.count, v.teamId, v.pending});
    return out;
}

std::vector<wire::ConflictItem> VaultWire::toWire(const std::vector<ConflictItem> &conflicts)
{
    std::vector<wire::ConflictItem> out;
    out.reserve(conflicts.size());
    for (const auto &c : conflicts) out.push_back({c.id, c.recordType, c.vaultId, c.deletedHere, c.deletedThere});
    return out;
}

wire::ConflictSide VaultWire::toWire(const ConflictSide &side)
{
    return {side.entityId, side.json, side.deleted, side.deviceName, side.thisDevice, side.changedAt};
}

std::vector<wire::ConflictPairItem> VaultWire::toWire(const std::vector<ConflictPairItem> &pairs)
{
    std::vector<wire::ConflictPairItem> out;
    out.reserve(pairs.size());
    for (const auto &p : pairs) out.push_back({p.id, p.subject, toWire(p.mine), toWire(p.other), p.held, p.reserved});
    return out;
}

std::vector<wire::DuplicateItem> VaultWire::toWire(const std::vector<DuplicateItem> &duplicates)
{
    std::vector<wire::DuplicateItem> out;
    out.reserve(duplicates.size());
    for (const auto &d : duplicates)
        out.push_back({d.firstId, d.secondId, d.address, d.username, d.port, d.firstJson, d.secondJson});
    return out;
}

VaultWire::Encoded VaultWire::listingReply(const std::vector<StoredEntity> &entities)
{
    constexpr size_t kLength = 4; // each text's u32 length
    std::vector<size_t> at(entities.size());
    size_t size = 1 + kLength;
    for (size_t i = 0; i < entities.size(); ++i) {
        at[i] = size;
        const StoredEntity &e = entities[i];
        size += 3 * kLength + e.id.size() + e.vaultId.size() + e.content.size();
    }
    if (size > size_t(std::numeric_limits<int32_t>::max())) return {};
    // Not zeroed: every byte is written below, its pages first touched by the threads that fill them.
    Encoded out{std::make_unique_for_overwrite<uint8_t[]>(size), size};
    const auto putLength = [](uint8_t *to, size_t n) {
        const uint32_t length = uint32_t(n);
        std::memcpy(to, &length, kLength); // little-endian, as the whole wire
    };
    out.bytes[0] = uint8_t(wire::ReplyAction::Success);
    putLength(out.bytes.get() + 1, entities.size());
    constexpr size_t kPerThread = 1000;
    ChunkRunner::run(entities.size(), kPerThread, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            uint8_t *to = out.bytes.get() + at[i];
            for (const std::string *text : {&entities[i].id, &entities[i].vaultId, &entities[i].content}) {
                putLength(to, text->size());
                std::memcpy(to + kLength, text->data(), text->size());
                to += kLength + text->size();
            }
        }
    });
    return out;
}

wire::NewKit VaultWire::toWire(const NewKit &kit) { return {kit.recoveryCode, kit.secretKey}; }

wire::LocalRecovery VaultWire::toWire(const LocalRecovery &recovery)
{
    return {recovery.nothingLost, recovery.repairedAt};
}

std::vector<NewEntity> VaultWire::fromWire(const std::vector<wire::NewEntity> &entities)
{
    std::vector<NewEntity> out;
    out.reserve(entities.size());
    for (const auto &e : entities) out.push_back({e.recordType, e.content});
    return out;
}

std::vector<EntityChange> VaultWire::fromWire(const std::vector<wire::EntityChange> &changes)
{
    std::vector<EntityChange> out;
    out.reserve(changes.size());
    for (const auto &c : changes) out.push_back({c.id, c.recordType, c.content});
    return out;
}

} // namespace zelvik::vault
