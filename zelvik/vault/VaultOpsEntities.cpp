// Vault entities, device-only values, the vaults this device holds and the watch stream.

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultOpsParts.h"
#include "zelvik/vault/VaultWire.h"

#include "core_api/wire/ops/TeamOps.h"
#include "core_api/wire/ops/VaultOps.h"

#include <sodium.h>

#include <memory>

namespace zelvik::vault::ops {

namespace op = ::wire::ops::vault;
using OptText = std::optional<std::string>;

void implementEntities(Dispatcher &d, VaultModule &vaults)
{
    // A listing's reply runs to megabytes: written on several threads straight from the listing,
    // in the encoding of its declared result.
    declare<op::EntityList>(d);
    d.implement(op::EntityList::id, [&vaults](wire::Reader &args, Reply reply) {
        std::string recordType;
        wire::decode(args, recordType);
        if (!args.ok()) {
            reply.fail(std::string(op::EntityList::name) + ": malformed arguments: " + args.error());
            return;
        }
        VaultWire::Encoded encoded;
        try {
            std::vector<StoredEntity> listed = vaults.entityList(recordType);
            encoded = VaultWire::listingReply(listed);
            for (StoredEntity &entity : listed) crypto::wipe(entity.content);
        } catch (const std::exception &e) {
            reply.fail(e.what());
            return;
        }
        if (!encoded.bytes) {
            reply.panic("reply too large to encode");
            return;
        }
        reply.sendRaw(std::span<const uint8_t>(encoded.bytes.get(), encoded.size));
        sodium_memzero(encoded.bytes.get(), encoded.size); // the entities in the clear
    });
    implementAnswering<op::EntityCreateMany>(
        d, [&vaults](const OptText &vaultId, const std::vector<wire::NewEntity> &entities) {
            // The copies hold the entities in the clear: wiped however the call ends.
            struct Wiped {
                std::vector<NewEntity> list;
                ~Wiped()
                {
                    for (NewEntity &entity : list) crypto::wipe(entity.content);
                }
            } copies{VaultWire::fromWire(entities)};
            return VaultWire::toWire(vaults.entityCreateMany(vaultId, copies.list));
        });
    implementAnswering<op::EntityUpdateMany>(d, [&vaults](const std::vector<wire::EntityChange> &changes) {
        struct Wiped {
            std::vector<EntityChange> list;
            ~Wiped()
            {
                for (EntityChange &change : list) crypto::wipe(change.content);
            }
        } copies{VaultWire::fromWire(changes)};
        return vaults.entityUpdateMany(copies.list);
    });
    implementAnswering<op::EntityDelete>(d, [&vaults](const std::string &id) { vaults.entityDelete(id); });
    implementAnswering<op::EntitiesTaken>(
        d, [&vaults](const std::vector<std::string> &ids) { return vaults.entitiesTaken(ids); });
    implementAnswering<op::DeviceOnlyGet>(d, [&vaults](const std::string &id) { return vaults.deviceOnlyGet(id); });
    implementAnswering<op::DeviceOnlySet>(
        d, [&vaults](const std::string &id, const OptText &value) { vaults.deviceOnlySet(id, value); });

    // Without an account the vaults are those of vault.db: the personal vault, and any the
    // store was given.
    implementAnswering<::wire::ops::team::VaultList>(d, [&vaults] { return VaultWire::toWire(vaults.vaultList()); });

    implement<op::VaultWatch>(d, [&vaults](TypedReply<void> setup, TypedSink<std::string> sink) {
        auto shared = std::make_shared<TypedSink<std::string>>(std::move(sink));
        // A listener whose app side has gone quiet stays until vaultWatchStop, which ends every
        // stream; sending to a closed port is harmless.
        vaults.vaultWatch([shared](const std::string &word) { shared->send(word); }, [shared] { shared->close(); });
        setup.ok();
    });
    implement<op::VaultWatchStop>(d, [&vaults](TypedReply<void> reply) {
        vaults.vaultWatchStop();
        reply.ok();
    });
}

} // namespace zelvik::vault::ops
