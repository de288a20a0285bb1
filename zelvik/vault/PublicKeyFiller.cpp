#include "zelvik/vault/PublicKeyFiller.h"

#include "core_api/wire/WipedDump.h"

#include "zelvik/keys/PublicKeys.h"
#include "zelvik/vault/SecretFields.h"
#include "zelvik/vault/Vault.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <mutex>

namespace zelvik::vault {

namespace {

constexpr const char *kRecordType = "ssh_key";
constexpr size_t kNone = std::string_view::npos;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipBlanks(std::string_view s, size_t i)
{
    while (i < s.size() && isBlank(s[i])) ++i;
    return i;
}

// `s[i]` opens a JSON text; gives the index after its closing quote, or kNone. A quote is the
// closing one when an even number of backslashes stands before it.
size_t skipText(std::string_view s, size_t i)
{
    const size_t open = i++;
    for (;;) {
        const void *found = i < s.size() ? std::memchr(s.data() + i, '"', s.size() - i) : nullptr;
        if (!found) return kNone;
        const size_t quote = size_t(static_cast<const char *>(found) - s.data());
        size_t backslashes = 0;
        while (quote - backslashes - 1 > open && s[quote - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return quote + 1;
        i = quote + 1;
    }
}

// `s[i]` starts a JSON value; gives the index just after it, or kNone.
size_t skipValue(std::string_view s, size_t i)
{
    if (s[i] == '"') return skipText(s, i);
    if (s[i] == '{' || s[i] == '[') {
        size_t depth = 0;
        while (i < s.size()) {
            i = s.find_first_of("\"{}[]", i);
            if (i == kNone) return kNone;
            if (s[i] == '"') {
                i = skipText(s, i);
                if (i == kNone) return kNone;
                continue;
            }
            if (s[i] == '{' || s[i] == '[') ++depth;
            else if (--depth == 0) return i + 1;
            ++i;
        }
        return kNone;
    }
    const size_t end = s.find_first_of(",}] \t\n\r", i);
    return end == kNone ? s.size() : end;
}

} // namespace

bool PublicKeyFiller::hasPublicKey(std::string_view s)
{
    size_t i = skipBlanks(s, 0);
    if (i >= s.size() || s[i] != '{') return false;
    // The parser keeps the last of keys given twice, so the last "public_key" decides.
    bool present = false;
    for (i = skipBlanks(s, i + 1);; i = skipBlanks(s, i + 1)) {
        if (i >= s.size() || s[i] != '"') return false;
        const size_t keyEnd = skipText(s, i);
        if (keyEnd == kNone) return false;
        const std::string_view key = s.substr(i + 1, keyEnd - i - 2);
        // A key written with escapes might spell "public_key": the parser decides.
        if (key.find('\\') != kNone) return false;
        i = skipBlanks(s, keyEnd);
        if (i >= s.size() || s[i] != ':') return false;
        i = skipBlanks(s, i + 1);
        if (i >= s.size()) return false;
        const size_t valueEnd = skipValue(s, i);
        if (valueEnd == kNone) return false;
        if (key == "public_key") present = s[i] == '"' && valueEnd - i > 2;
        i = skipBlanks(s, valueEnd);
        if (i >= s.size()) return false;
        if (s[i] == '}') return present && skipBlanks(s, i + 1) == s.size();
        if (s[i] != ',') return false;
    }
}

uint32_t PublicKeyFiller::fill(Vault &vault)
{
    // Two fillings at once would derive and write the same keys twice, and both count them.
    static std::mutex oneAtATime;
    std::lock_guard lock(oneAtATime);
    // Every load asks; nearly always every key has its public key. The vault opens only keys it
    // has not seen complete, and `hasPublicKey` reads those without parsing them.
    std::vector<Vault::KeyToFill> keys = vault.keysToFill(&PublicKeyFiller::hasPublicKey);
    std::vector<EntityChange> changes;
    // Remembered in one write: keys that cannot be filled are asked about at every load.
    std::vector<const Vault::KeyToFill *> settled;
    for (const Vault::KeyToFill &key : keys) {
        Vault::Json content = Vault::Json::parse(key.content.text(), nullptr, false);
        const auto present = content.is_object() ? content.find("public_key") : content.end();
        if (!content.is_object() ||
            (present != content.end() && present->is_string() && !present->get_ref<const std::string &>().empty())) {
            SecretFields::wipeTexts(content);
            settled.push_back(&key);
            continue;
        }
        // What the listing gives: references in place of the secrets (wiped), which the update
        // resolves again.
        SecretFields::referTo(content, key.id, kRecordType);
        const auto privateKey = vault.revealField(key.id, "private_key");
        if (!privateKey || privateKey->empty()) {
            settled.push_back(&key);
            continue;
        }
        // libssh takes NUL-terminated texts: copies that are wiped right after.
        std::string text(privateKey->text());
        std::optional<std::string> passphrase;
        if (const auto stored = vault.revealField(key.id, "passphrase")) passphrase = std::string(stored->text());
        const auto line = keys::publicKeyFromPrivate(text, passphrase);
        crypto::wipe(text);
        if (passphrase) crypto::wipe(*passphrase);
        if (!line) {
            settled.push_back(&key);
            continue;
        }
        content["public_key"] = *line;
        changes.push_back({key.id, kRecordType, wire::wipedDump(content)});
    }
    vault.keysSettled(settled);
    if (changes.empty()) return 0;
    uint32_t filled = 0;
    for (const auto &refusal : vault.entityUpdateMany(changes)) filled += refusal ? 0 : 1;
    return filled;
}

} // namespace zelvik::vault
