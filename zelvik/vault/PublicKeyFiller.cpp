#include "zelvik/vault/PublicKeyFiller.h"

#include "zelvik/keys/PublicKeys.h"
#include "zelvik/vault/ChunkRunner.h"
#include "zelvik/vault/Vault.h"

#include <nlohmann/json.hpp>

namespace zelvik::vault {

namespace {

constexpr const char *kRecordType = "ssh_key";

} // namespace

uint32_t PublicKeyFiller::fill(Vault &vault)
{
    const std::vector<StoredEntity> entities = vault.entityList(kRecordType);
    // Every load asks; nearly always every key has its public key, and parsing the keys to see
    // that is the whole cost, so it runs on several threads.
    std::vector<Vault::Json> lacking(entities.size());
    ChunkRunner::run(entities.size(), 256, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            Vault::Json content = Vault::Json::parse(entities[i].content, nullptr, false);
            if (!content.is_object()) continue;
            const auto present = content.find("public_key");
            if (present == content.end() || !present->is_string() || present->get_ref<const std::string &>().empty())
                lacking[i] = std::move(content);
        }
    });
    std::vector<EntityChange> changes;
    for (size_t i = 0; i < entities.size(); ++i) {
        if (lacking[i].is_null()) continue;
        const StoredEntity &entity = entities[i];
        Vault::Json &content = lacking[i];
        const auto privateKey = vault.revealField(entity.id, "private_key");
        if (!privateKey || privateKey->empty()) continue;
        // libssh takes NUL-terminated texts: copies that are wiped right after.
        std::string key(privateKey->text());
        std::optional<std::string> passphrase;
        if (const auto stored = vault.revealField(entity.id, "passphrase")) passphrase = std::string(stored->text());
        const auto line = keys::publicKeyFromPrivate(key, passphrase);
        crypto::wipe(key);
        if (passphrase) crypto::wipe(*passphrase);
        if (!line) continue;
        content["public_key"] = *line;
        changes.push_back({entity.id, kRecordType, content.dump()});
    }
    if (changes.empty()) return 0;
    uint32_t filled = 0;
    for (const auto &refusal : vault.entityUpdateMany(changes)) filled += refusal ? 0 : 1;
    return filled;
}

} // namespace zelvik::vault
