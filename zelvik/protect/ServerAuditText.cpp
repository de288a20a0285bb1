#include "zelvik/protect/ServerAuditText.h"

#include <utf8proc.h>

#include <array>
#include <utility>

namespace zelvik::protect {
namespace {

using Entry = std::pair<std::string_view, std::string_view>;

constexpr std::array titles = {
    Entry{"weak.kex", "Weak key exchange offered: {v}"},
    Entry{"weak.hostkey", "Weak host key type offered: {v}"},
    Entry{"weak.cipher", "Weak cipher offered: {v}"},
    Entry{"weak.mac", "Weak MAC offered: {v}"},
    Entry{"protocol.ssh1", "SSH protocol 1 is accepted"},
    Entry{"kex.no-post-quantum", "No post-quantum key exchange offered"},
    Entry{"hostkey.rsa-under-2048", "Short RSA host key: {v} bits"},
    Entry{"hostkey.rsa-under-3072", "RSA host key of {v} bits"},
    Entry{"protocol.terrapin", "Open to the Terrapin attack"},
    Entry{"openssh.advisory", "Version in a range with an advisory: {v}"},
};

constexpr std::array texts = {
    Entry{"protocol.ssh1", "The server says it speaks protocol 1, which has known cryptographic flaws."},
    Entry{"kex.no-post-quantum",
          "Traffic recorded today could be decrypted later by a large quantum computer. OpenSSH 9.0 and later offer "
          "post-quantum key exchange by default."},
    Entry{"hostkey.rsa-under-2048", "RSA host keys under 2048 bits are too short."},
    Entry{"hostkey.rsa-under-3072",
          "2048 bits gives about 112 bits of strength. 3072 bits or more, or Ed25519, is recommended today."},
    Entry{"protocol.terrapin",
          "The server offers ChaCha20-Poly1305 or CBC with Encrypt-then-MAC, and does not advertise strict key "
          "exchange. Someone on the network path could delete messages at the start of the encrypted connection. "
          "Fixed by OpenSSH 9.6 or later on both ends."},
    Entry{"advisory.cve-2024-6387",
          "regreSSHion (CVE-2024-6387): a race condition in sshd that may allow remote code execution as root on "
          "some systems. The OpenSSH page lists 8.5p1 to 9.7p1."},
    Entry{"advisory.cve-2025-26466",
          "CVE-2025-26466: memory and CPU can be exhausted before authentication. The OpenSSH page lists 9.5p1 to "
          "9.9p1."},
    Entry{"openssh.packaged",
          "The banner names a distribution package, and distributions often backport the fix without changing this "
          "number. Check the package changelog."},
    Entry{"openssh.version-only",
          "Based on the version number alone, which can be misleading if the build carries a backported fix."},
    Entry{"why.logjam", "A 1024-bit group that is open to the Logjam attack, with SHA-1. RFC 9142 advises against it."},
    Entry{"why.rsa1024-sha1", "A 1024-bit RSA exchange with SHA-1. RFC 9142 forbids it."},
    Entry{"why.kex-sha1", "A key exchange using SHA-1. RFC 9142 advises against it."},
    Entry{"why.group14-sha1",
          "A key exchange using SHA-1. RFC 9142 still allows it, and recommends group14-sha256 instead."},
    Entry{"why.dsa", "DSA keys are limited to 1024 bits, and a weak random number generator can reveal the key."},
    Entry{"why.ssh-rsa",
          "Signatures with this algorithm use SHA-1. The same RSA key can sign with rsa-sha2-256 or rsa-sha2-512."},
    Entry{"why.no-encryption", "No encryption at all."},
    Entry{"why.rc4", "RC4 is broken."},
    Entry{"why.3des", "3DES is deprecated and uses a 64-bit block, in CBC mode."},
    Entry{"why.blowfish", "Blowfish is deprecated and uses a 64-bit block, in CBC mode."},
    Entry{"why.cast", "CAST is deprecated and uses a 64-bit block, in CBC mode."},
    Entry{"why.rijndael", "A non-standard name for Rijndael, in CBC mode."},
    Entry{"why.cbc", "CBC is a weak cipher mode. CTR or GCM modes do not share its problems."},
    Entry{"why.no-integrity", "No integrity protection at all."},
    Entry{"why.md5", "Uses MD5, which is broken as a hash."},
    Entry{"why.ripemd", "RIPEMD is deprecated."},
    Entry{"why.mac-sha1", "Uses SHA-1. SHA-2 based MACs are available everywhere."},
    Entry{"why.mac-sha1-96", "Uses SHA-1 with a shortened tag. SHA-2 based MACs are available everywhere."},
    Entry{"why.umac-64", "A small 64-bit tag."},
};

template<size_t N> std::string_view lookUp(const std::array<Entry, N> &table, std::string_view key)
{
    for (const auto &[k, text] : table) {
        if (k == key) return text;
    }
    return {};
}

// Unicode's explicit directional formatting characters (UAX #9, section 2), which can make
// text appear in another order than it is stored.
bool isBidiControl(utf8proc_int32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isControl(utf8proc_int32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

std::string displayText(std::string_view serverText)
{
    std::string out;
    out.reserve(serverText.size());
    auto *p = reinterpret_cast<const utf8proc_uint8_t *>(serverText.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(serverText.size());
    while (left > 0) {
        utf8proc_int32_t c = 0;
        utf8proc_ssize_t used = utf8proc_iterate(p, left, &c);
        if (used < 0) {
            c = 0xFFFD; // one replacement character per byte that does not start valid UTF-8
            used = 1;
        }
        p += used;
        left -= used;
        if (isControl(c) || isBidiControl(c)) continue;
        utf8proc_uint8_t encoded[4];
        const utf8proc_ssize_t length = utf8proc_encode_char(c, encoded);
        out.append(reinterpret_cast<const char *>(encoded), static_cast<size_t>(length));
    }
    return out;
}

wire::AuditItem auditItem(std::string id, Severity severity, std::string titleKey, std::vector<std::string> textKeys,
                          std::string value)
{
    wire::AuditItem item;
    item.id = std::move(id);
    item.severity = static_cast<uint8_t>(severity);
    std::string title(englishTitle(titleKey));
    if (const auto at = title.find("{v}"); at != std::string::npos) title.replace(at, 3, value);
    item.title = std::move(title);
    for (const std::string &key : textKeys) {
        if (!item.explanation.empty()) item.explanation += ' ';
        item.explanation += englishText(key);
    }
    item.titleKey = std::move(titleKey);
    item.textKeys = std::move(textKeys);
    item.value = std::move(value);
    return item;
}

std::string_view englishTitle(std::string_view titleKey) { return lookUp(titles, titleKey); }

std::string_view englishText(std::string_view textKey) { return lookUp(texts, textKey); }

std::vector<std::string_view> titleKeys()
{
    std::vector<std::string_view> out;
    for (const auto &[key, text] : titles) out.push_back(key);
    return out;
}

std::vector<std::string_view> textKeys()
{
    std::vector<std::string_view> out;
    for (const auto &[key, text] : texts) out.push_back(key);
    return out;
}

} // namespace zelvik::protect
