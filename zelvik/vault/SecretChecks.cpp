#include "zelvik/vault/SecretChecks.h"

#include "zelvik/crypto/Sha1.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/SecretReference.h"
#include "zelvik/vault/SecretsModule.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace zelvik::vault {

namespace {

constexpr size_t kPrefixDigits = 5;
constexpr size_t kTagBytes = 16;

size_t characterCount(std::string_view text)
{
    // UTF-8: every byte but a continuation byte starts a character.
    return size_t(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string upperHex(const crypto::Sha1::Digest &digest)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(digest.size() * 2);
    for (const uint8_t b : digest) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

} // namespace

SecretChecks::SecretChecks(const SecretsModule &secrets)
    : _secrets(secrets), _tagKey(crypto::SecureBytes::random(crypto::Sodium::kKeySize))
{ }

std::optional<std::string> SecretChecks::secretOf(const std::string &value) const
{
    if (!SecretReference::isReference(value)) return value;
    return _secrets.secretReveal(value);
}

std::optional<std::string> SecretChecks::tag(const std::string &value) const
{
    const auto secret = secretOf(value);
    if (!secret || secret->empty()) return std::nullopt;
    const crypto::SecureBytes hash = crypto::Sodium::keyedHash(_tagKey, crypto::Sodium::asBytes(*secret));
    return "qvtag:" + crypto::Sodium::hex(hash.bytes().first(std::min(kTagBytes, hash.size())));
}

bool SecretChecks::matches(const std::string &first, const std::string &second) const
{
    const auto a = secretOf(first);
    const auto b = secretOf(second);
    if (!a || !b || a->size() != b->size()) return false;
    return a->empty() || sodium_memcmp(a->data(), b->data(), a->size()) == 0;
}

std::optional<std::string> SecretChecks::checkedDigest(const std::string &value) const
{
    const auto secret = secretOf(value);
    if (!secret || characterCount(*secret) < kMinCheckedCharacters) return std::nullopt;
    return upperHex(crypto::Sha1::of(*secret));
}

std::optional<std::string> SecretChecks::breachPrefix(const std::string &value) const
{
    const auto digest = checkedDigest(value);
    if (!digest) return std::nullopt;
    return digest->substr(0, kPrefixDigits);
}

uint32_t SecretChecks::breachCount(const std::string &value, std::string_view body) const
{
    const auto digest = checkedDigest(value);
    if (!digest) return 0;
    const std::string_view suffix = std::string_view(*digest).substr(kPrefixDigits);
    while (!body.empty()) {
        const size_t end = body.find('\n');
        const std::string_view line = trimmed(body.substr(0, end));
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !equalIgnoringCase(trimmed(line.substr(0, colon)), suffix)) continue;
        uint64_t count = 0;
        for (const char c : trimmed(line.substr(colon + 1))) {
            if (c < '0' || c > '9') break;
            count = std::min<uint64_t>(count * 10 + uint64_t(c - '0'), std::numeric_limits<uint32_t>::max());
        }
        return uint32_t(count);
    }
    return 0;
}

} // namespace zelvik::vault
