#include "zelvik/vault/PublicKeyFiller.h"

#include "zelvik/vault/Vault.h"

#include <libssh/libssh.h>

#include <memory>

namespace zelvik::vault {

namespace {

struct KeyFree {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
struct TextFree {
    void operator()(char *text) const { ssh_string_free_char(text); }
};

constexpr const char *kRecordType = "ssh_key";

} // namespace

std::optional<std::string> PublicKeyFiller::publicKeyOf(const std::string &privateKey,
                                                        const std::optional<std::string> &passphrase)
{
    ssh_key raw = nullptr;
    if (ssh_pki_import_privkey_base64(privateKey.c_str(),
                                      passphrase && !passphrase->empty() ? passphrase->c_str() : nullptr, nullptr,
                                      nullptr, &raw) != SSH_OK ||
        !raw)
        return std::nullopt;
    std::unique_ptr<ssh_key_struct, KeyFree> key(raw);
    char *b64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key.get(), &b64) != SSH_OK || !b64) return std::nullopt;
    std::unique_ptr<char, TextFree> base64(b64);
    const char *type = ssh_key_type_to_char(ssh_key_type(key.get()));
    if (!type) return std::nullopt;
    return std::string(type) + " " + base64.get();
}

uint32_t PublicKeyFiller::fill(Vault &vault)
{
    std::vector<EntityChange> changes;
    for (const StoredEntity &entity : vault.entityList(kRecordType)) {
        Vault::Json content = Vault::Json::parse(entity.content, nullptr, false);
        if (!content.is_object()) continue;
        const auto present = content.find("public_key");
        if (present != content.end() && present->is_string() && !present->get_ref<const std::string &>().empty())
            continue;
        const auto privateKey = vault.revealField(entity.id, "private_key");
        if (!privateKey || privateKey->empty()) continue;
        // libssh takes NUL-terminated texts: copies that are wiped right after.
        std::string key(privateKey->text());
        std::optional<std::string> passphrase;
        if (const auto stored = vault.revealField(entity.id, "passphrase")) passphrase = std::string(stored->text());
        const auto line = publicKeyOf(key, passphrase);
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
