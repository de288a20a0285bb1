#include "zelvik/vault/SecretChecks.h"

#include "zelvik/crypto/Sha1.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/SecretReference.h"
#include "zelvik/vault/SecretsModule.h"

#include <sodium.h>

#include <algorithm>
#include <limits>

namespace zelvik::vault {

namespace {

constexpr size_t kPrefixDigits = 5;
constexpr size_t kTagBytes = 16;
constexpr std::string_view kProbeData = "zelvik-breach-probe-1";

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

// The C locale's white space and upper case, without a library call per character: a range
// answer has a thousand lines.
bool rangeBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char rangeUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && rangeBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && rangeBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
        std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return rangeUpper(x) == rangeUpper(y); });
}

// How often the range answer lists the suffix (35 upper-case hex digits).
uint32_t countInRange(std::string_view suffix, std::string_view body)
{
    while (!body.empty()) {
        const size_t end = body.find('\n');
        const std::string_view raw = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        // Most lines differ at their first digit.
        const size_t first = raw.find_first_not_of(" \t\n\v\f\r");
        if (first == std::string_view::npos || suffix.empty() || rangeUpper(raw[first]) != rangeUpper(suffix.front()))
            continue;
        const std::string_view line = trimmed(raw);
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

} // namespace

SecretChecks::SecretChecks(const SecretsModule &secrets)
    : _secrets(secrets), _tagKey(crypto::SecureBytes::random(crypto::Sodium::kKeySize)),
      _probeKey(crypto::SecureBytes::random(crypto::Sodium::kKeySize))
{ }

std::optional<crypto::SecureBytes> SecretChecks::secretOf(const std::string &value) const
{
    if (!SecretReference::isReference(value)) return crypto::SecureBytes::fromText(value);
    return _secrets.reveal(value);
}

std::optional<std::string> SecretChecks::tag(const std::string &value) const
{
    const auto secret = secretOf(value);
    if (!secret || secret->empty()) return std::nullopt;
    const crypto::SecureBytes hash = crypto::Sodium::keyedHash(_tagKey, secret->bytes());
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
    // Hashed where the secret lies: a check opens many entries, and a copy of each in guarded
    // memory cost more than the rest of its work.
    std::optional<std::string> digest;
    const auto hash = [&digest](std::string_view secret) {
        if (characterCount(secret) >= kMinCheckedCharacters) digest = upperHex(crypto::Sha1::of(secret));
    };
    if (SecretReference::isReference(value)) _secrets.use(value, hash);
    else hash(value);
    return digest;
}

std::optional<std::string> SecretChecks::breachPrefix(const std::string &value) const
{
    auto digest = checkedDigest(value);
    if (!digest) return std::nullopt;
    std::string prefix = digest->substr(0, kPrefixDigits);
    crypto::wipe(*digest);
    return prefix;
}

uint32_t SecretChecks::breachCount(const std::string &value, std::string_view body) const
{
    auto digest = checkedDigest(value);
    if (!digest) return 0;
    const uint32_t count = countInRange(std::string_view(*digest).substr(kPrefixDigits), body);
    crypto::wipe(*digest);
    return count;
}

std::optional<SecretChecks::Probe> SecretChecks::breachProbe(const std::string &value) const
{
    auto digest = checkedDigest(value);
    if (!digest) return std::nullopt;
    Probe probe{digest->substr(0, kPrefixDigits),
                crypto::Sodium::seal(crypto::Sodium::asBytes(std::string_view(*digest).substr(kPrefixDigits)),
                                     crypto::Sodium::asBytes(kProbeData), _probeKey)};
    crypto::wipe(*digest);
    return probe;
}

uint32_t SecretChecks::breachProbeCount(std::span<const uint8_t> sealed, std::string_view body) const
{
    std::string suffix;
    if (!crypto::Sodium::open(sealed, crypto::Sodium::asBytes(kProbeData), _probeKey, suffix)) return 0;
    const uint32_t count = suffix.size() == 40 - kPrefixDigits ? countInRange(suffix, body) : 0;
    crypto::wipe(suffix);
    return count;
}

} // namespace zelvik::vault
