#include "zelvik/knownhosts/KnownHostsFile.h"

#include "zelvik/crypto/Sha1.h"
#include "zelvik/keys/PublicKeys.h"
#include "zelvik/protect/ServerAuditText.h"
#include "zelvik/transport/ssh/Base64.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace zelvik::knownhosts {

namespace {

constexpr std::string_view kHashMagic = "|1|";
constexpr size_t kSha1Size = 20;
constexpr size_t kSha1Block = 64;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && blank(line[at])) ++at;
        size_t end = at;
        while (end < line.size() && !blank(line[end])) ++end;
        if (end > at) fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (true) {
        const size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return parts;
        at = next + 1;
    }
}

// RFC 2104 over SHA-1, as ssh(1) hashes known host names (HashKnownHosts).
std::array<uint8_t, kSha1Size> hmacSha1(std::string_view key, std::string_view message)
{
    std::string block(kSha1Block, '\0');
    if (key.size() > kSha1Block) {
        const auto digest = crypto::Sha1::of(key);
        std::copy(digest.begin(), digest.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    std::string inner(block), outer(block);
    for (char &c : inner) c = char(c ^ 0x36);
    for (char &c : outer) c = char(c ^ 0x5c);
    inner.append(message);
    const auto innerDigest = crypto::Sha1::of(inner);
    outer.append(reinterpret_cast<const char *>(innerDigest.data()), innerDigest.size());
    return crypto::Sha1::of(outer);
}

struct HashedName {
    std::string salt;
    std::string hash;
};

std::optional<HashedName> readHashed(std::string_view name)
{
    if (name.substr(0, kHashMagic.size()) != kHashMagic) return std::nullopt;
    const std::string_view rest = name.substr(kHashMagic.size());
    const size_t bar = rest.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    auto salt = ssh::Base64::decode(rest.substr(0, bar));
    auto hash = ssh::Base64::decode(rest.substr(bar + 1));
    if (!salt || !hash || salt->size() != kSha1Size || hash->size() != kSha1Size) return std::nullopt;
    return HashedName{std::move(*salt), std::move(*hash)};
}

// A host becomes a known host's shown name: it must be UTF-8 without controls (C0, DEL, C1) or
// bidi formatting characters, which could hide or reorder what is shown around it.
bool hiddenCodePoint(char32_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
        (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

bool fitToShow(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t n = 0;
        char32_t c = 0;
        if (b < 0x80) {
            n = 1;
            c = b;
        } else if (b >= 0xc2 && b <= 0xdf) {
            n = 2;
            c = b & 0x1f;
        } else if (b >= 0xe0 && b <= 0xef) {
            n = 3;
            c = b & 0x0f;
        } else if (b >= 0xf0 && b <= 0xf4) {
            n = 4;
            c = b & 0x07;
        } else {
            return false;
        }
        if (i + n > text.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xc0) != 0x80) return false;
            c = (c << 6) | (t & 0x3f);
        }
        const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
        if (overlong || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff) || hiddenCodePoint(c)) return false;
        i += n;
    }
    return true;
}

bool plainHostText(std::string_view host)
{
    if (host.empty() || !fitToShow(host)) return false;
    return std::none_of(host.begin(), host.end(), [](char c) { return c == '[' || c == ']' || c == '/' || c == '\\'; });
}

std::optional<uint16_t> portOf(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return std::nullopt;
    return uint16_t(value);
}

// "name" or "[name]:port"; none for text that is neither.
std::optional<HostPort> readPlainName(std::string_view name)
{
    if (name.front() != '[') {
        if (!plainHostText(name) || (name.find(':') != std::string_view::npos && name.find(':') == name.rfind(':')))
            return std::nullopt; // one colon: host:port is not how the file writes a port
        return HostPort{std::string(name), 22};
    }
    const size_t close = name.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view host = name.substr(1, close - 1);
    const auto port = portOf(name.substr(close + 2));
    if (!plainHostText(host) || !port) return std::nullopt;
    return HostPort{std::string(host), *port};
}

// A name for an error text: the file's control characters are not passed on.
// A piece of the file quoted in a message the app shows: no control or bidi character, valid UTF-8.
std::string printable(std::string_view text) { return protect::displayText(text); }

[[noreturn]] void bad(size_t number, const std::string &why)
{
    throw KnownHostsError("line " + std::to_string(number) + ": " + why);
}

} // namespace

std::string HostPort::written() const { return port == 22 ? host : "[" + host + "]:" + std::to_string(port); }

bool hashedNameMatches(std::string_view hashed, std::string_view written)
{
    const auto name = readHashed(hashed);
    if (!name) return false;
    const auto digest = hmacSha1(name->salt, written);
    return sodium_memcmp(digest.data(), name->hash.data(), kSha1Size) == 0;
}

std::string hashName(std::string_view written, std::string_view salt)
{
    const auto digest = hmacSha1(salt, written);
    return std::string(kHashMagic) + ssh::Base64::encode(salt) + "|" +
        ssh::Base64::encode(std::string_view(reinterpret_cast<const char *>(digest.data()), digest.size()));
}

std::string fingerprintOf(std::string_view blob)
{
    std::array<uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char *>(blob.data()), blob.size());
    std::string text = ssh::Base64::encode(
        std::string_view(reinterpret_cast<const char *>(digest.data()), digest.size()));
    while (!text.empty() && text.back() == '=') text.pop_back();
    return "SHA256:" + text;
}

KnownHostsRead readKnownHosts(std::string_view text, const std::vector<HostPort> &candidates)
{
    KnownHostsRead read;
    size_t number = 0;
    for (std::string_view line : split(text, '\n')) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string_view> fields = fieldsOf(line);
        if (fields.empty() || fields.front().front() == '#') continue;
        if (fields.front().front() == '@') {
            // A revoked key must never become trusted, and a certificate authority's key vouches
            // for other keys rather than being one host's key: neither is imported.
            if (fields.front() == "@revoked" || fields.front() == "@cert-authority") {
                ++read.markedLines;
                continue;
            }
            bad(number, "unknown marker " + printable(fields.front()));
        }
        if (fields.size() < 3) bad(number, "expected host names, a key type and a key");
        const std::string_view names = fields[0], type = fields[1], key = fields[2];
        if (!keys::isKnownKeyType(type)) bad(number, "unknown key type " + printable(type));
        const std::optional<std::string> blob = ssh::Base64::decode(key);
        const std::string openssh = std::string(type) + " " + std::string(key);
        if (!blob || !keys::readPublicKeyLine(openssh))
            bad(number, "the key is not a valid " + printable(type) + " key");
        const std::string fingerprint = fingerprintOf(*blob);

        std::vector<HostPort> hosts;
        for (std::string_view name : split(names, ',')) {
            if (name.empty()) bad(number, "an empty host name");
            if (name.front() == '!' || name.find_first_of("*?") != std::string_view::npos) continue; // patterns
            if (name.front() == '|') {
                if (!readHashed(name)) bad(number, "a hashed host name that does not read");
                const auto match = std::find_if(candidates.begin(), candidates.end(), [&](const HostPort &candidate) {
                    return hashedNameMatches(name, candidate.written());
                });
                if (match == candidates.end()) ++read.unresolvedNames;
                else hosts.push_back(*match);
                continue;
            }
            const auto host = readPlainName(name);
            if (!host) bad(number, "the host name " + printable(name) + " does not read");
            hosts.push_back(*host);
        }
        ++read.keyLines;
        for (const HostPort &host : hosts) {
            KnownHostEntry entry{host.host, host.port, std::string(type), fingerprint, openssh};
            if (std::find(read.entries.begin(), read.entries.end(), entry) == read.entries.end())
                read.entries.push_back(std::move(entry));
        }
    }
    return read;
}

std::vector<HostPort> configuredHosts(std::string_view config)
{
    struct Block {
        std::vector<std::string> names;
        std::optional<uint16_t> port;
    };
    std::vector<Block> blocks(1);
    for (std::string_view line : split(config, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string_view> fields = fieldsOf(line);
        if (fields.empty() || fields.front().front() == '#') continue;
        std::string keyword(fields.front());
        std::string_view value = fields.size() > 1 ? fields[1] : std::string_view();
        if (const size_t eq = keyword.find('='); eq != std::string::npos) {
            value = fields.front().substr(eq + 1);
            keyword.resize(eq);
        }
        std::transform(keyword.begin(), keyword.end(), keyword.begin(), [](char c) { return char(std::tolower(c)); });
        if (keyword == "host" || keyword == "match") {
            blocks.emplace_back();
            if (keyword == "host")
                for (size_t i = 1; i < fields.size(); ++i)
                    if (plainHostText(fields[i]) && fields[i].find_first_of("*?!") == std::string_view::npos)
                        blocks.back().names.emplace_back(fields[i]);
        } else if (keyword == "hostname" && plainHostText(value) && value.find('%') == std::string_view::npos) {
            blocks.back().names.emplace_back(value);
        } else if (keyword == "port") {
            blocks.back().port = portOf(value);
        }
    }
    std::vector<HostPort> hosts;
    for (const Block &block : blocks)
        for (const std::string &name : block.names) {
            HostPort host{name, block.port.value_or(22)};
            if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
            // A name is also tried on the default port, as a command line may give no port.
            HostPort plain{name, 22};
            if (std::find(hosts.begin(), hosts.end(), plain) == hosts.end()) hosts.push_back(plain);
        }
    return hosts;
}

} // namespace zelvik::knownhosts
