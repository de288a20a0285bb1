#include "zelvik/protect/KeyAudit.h"

#include "zelvik/keys/PublicKeys.h"

#include <map>
#include <set>
#include <string>

namespace zelvik::protect {

namespace {

constexpr uint8_t kNote = 0;
constexpr uint8_t kWarning = 1;
constexpr uint8_t kSerious = 2;

wire::KeyAuditItem item(const std::string &keyId, std::string code, std::optional<int64_t> count, uint8_t level,
                        std::string text, std::string detail)
{
    if (count) {
        if (const size_t at = text.find("{n}"); at != std::string::npos) text.replace(at, 3, std::to_string(*count));
    }
    return wire::KeyAuditItem{keyId, std::move(code), count, level, std::move(text), std::move(detail)};
}

// The key itself: algorithm and blob, without the comment.
std::string keyMaterial(const std::string &line)
{
    std::string out;
    int words = 0;
    bool inWord = false;
    for (char c : line) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (!blank && !inWord && ++words > 2) break;
        inWord = !blank;
        if (!blank) out.push_back(c);
        else if (!out.empty() && out.back() != ' ') out.push_back(' ');
    }
    return out;
}

} // namespace

std::vector<std::string_view> KeyAudit::codes()
{
    return {"key.type-unknown",   "key.dsa",        "key.rsa-size-unknown", "key.rsa-under-2048",
            "key.rsa-under-3072", "key.many-hosts", "key.age-unknown"};
}

std::vector<wire::KeyAuditItem> KeyAudit::audit(const std::vector<wire::KeyInput> &keys, int64_t)
{
    // The hosts that use each key material, across vault keys that hold the same key.
    std::map<std::string, std::set<std::string>> hostsByKey;
    for (const wire::KeyInput &k : keys) {
        auto &hosts = hostsByKey[keyMaterial(k.publicKey)];
        hosts.insert(k.hostLabels.begin(), k.hostLabels.end());
    }
    std::vector<wire::KeyAuditItem> out;
    for (const wire::KeyInput &k : keys) {
        const std::optional<keys::PublicKeyInfo> info = keys::readPublicKeyLine(k.publicKey);
        if (!info || !keys::isKnownKeyType(info->type)) {
            out.push_back(item(k.id, "key.type-unknown", std::nullopt, kWarning, "Unknown key type",
                               "The public key is not a key type OpenSSH knows, so it cannot be checked."));
        } else if (info->type.rfind("ssh-dss", 0) == 0) {
            out.push_back(item(k.id, "key.dsa", std::nullopt, kSerious, "DSA key",
                               "DSA keys are limited to 1024 bits, and OpenSSH no longer accepts them by default."));
        } else if (info->type.rfind("ssh-rsa", 0) == 0) {
            if (!info->rsaBits)
                out.push_back(item(k.id, "key.rsa-size-unknown", std::nullopt, kWarning, "RSA key of unknown size",
                                   "The key's modulus could not be read."));
            else if (*info->rsaBits < 2048)
                out.push_back(item(k.id, "key.rsa-under-2048", *info->rsaBits, kSerious, "RSA key of {n} bits",
                                   "RSA keys under 2048 bits are too short; replace it with an Ed25519 key."));
            else if (*info->rsaBits < 3072)
                out.push_back(item(k.id, "key.rsa-under-3072", *info->rsaBits, kWarning, "RSA key of {n} bits",
                                   "2048 bits gives about 112 bits of strength; 3072 bits or Ed25519 is "
                                   "recommended today."));
        }
        const size_t hosts = hostsByKey[keyMaterial(k.publicKey)].size();
        if (hosts >= kManyHosts)
            out.push_back(item(k.id, "key.many-hosts", static_cast<int64_t>(hosts), kNote, "Same key on {n} hosts",
                               "Whoever holds this key reaches every one of these hosts."));
        out.push_back(item(k.id, "key.age-unknown", std::nullopt, kNote, "Age not known",
                           "A public key line carries no creation date."));
    }
    return out;
}

} // namespace zelvik::protect
