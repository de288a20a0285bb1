#include "zelvik/protect/AlgorithmJudge.h"

#include "zelvik/protect/KexInit.h"
#include "zelvik/protect/ServerAuditText.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace zelvik::protect {
namespace {

// Pseudo-algorithm a server lists among its key exchanges when it supports strict key exchange,
// OpenSSH's countermeasure to Terrapin (PROTOCOL, "kex-strict-s-v00@openssh.com").
constexpr std::string_view strictKexServer = "kex-strict-s-v00@openssh.com";

using Match = bool (*)(std::string_view name);

struct Rule {
    Match match;
    Severity severity;
    const char *reason;
};

bool startsWith(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view name, std::string_view suffix)
{
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// "sha1" as a whole part of the name, not the start of "sha1x" or a longer number.
bool usesSha1(std::string_view name)
{
    for (size_t at = name.find("sha1"); at != std::string_view::npos; at = name.find("sha1", at + 1)) {
        const bool startOk = at == 0 || name[at - 1] == '-' || name[at - 1] == '@' || name[at - 1] == '.';
        const size_t end = at + 4;
        const bool endOk = end == name.size() || name[end] == '-' || name[end] == '@' || name[end] == '.';
        if (startOk && endOk) return true;
    }
    return false;
}

bool contains(std::string_view name, std::string_view part) { return name.find(part) != std::string_view::npos; }

// The base name of a MAC without its Encrypt-then-MAC suffix (hmac-sha1-etm@openssh.com).
std::string_view macBase(std::string_view name)
{
    if (endsWith(name, "-etm@openssh.com")) return name.substr(0, name.size() - 16);
    return name;
}

// RFC 9142 (section 4) for the key exchanges; GSS-API key exchanges (RFC 4462, RFC 8732) name
// their group and hash in the same way.
constexpr std::array kexRules = {
    Rule{[](std::string_view n) { return contains(n, "group1-sha1"); }, Severity::serious, "why.logjam"},
    Rule{[](std::string_view n) { return startsWith(n, "rsa1024-sha1"); }, Severity::serious, "why.rsa1024-sha1"},
    Rule{[](std::string_view n) { return contains(n, "group14-sha1"); }, Severity::review, "why.group14-sha1"},
    Rule{[](std::string_view n) { return usesSha1(n); }, Severity::review, "why.kex-sha1"},
};

constexpr std::array hostKeyRules = {
    Rule{[](std::string_view n) { return startsWith(n, "ssh-dss") || contains(n, "-dss"); }, Severity::serious,
         "why.dsa"},
    // RFC 8332 section 3: "ssh-rsa" signs with SHA-1; rsa-sha2-256 and rsa-sha2-512 use the same key.
    Rule{[](std::string_view n) {
             return n == "ssh-rsa" || startsWith(n, "ssh-rsa-cert-") || n == "x509v3-ssh-rsa" || n == "x509v3-sign-rsa";
         },
         Severity::review, "why.ssh-rsa"},
};

constexpr std::array cipherRules = {
    Rule{[](std::string_view n) { return n == "none"; }, Severity::serious, "why.no-encryption"},
    Rule{[](std::string_view n) { return startsWith(n, "arcfour") || startsWith(n, "rc4"); }, Severity::serious,
         "why.rc4"},
    Rule{[](std::string_view n) { return startsWith(n, "3des"); }, Severity::serious, "why.3des"},
    Rule{[](std::string_view n) { return startsWith(n, "blowfish"); }, Severity::serious, "why.blowfish"},
    Rule{[](std::string_view n) { return startsWith(n, "cast128"); }, Severity::serious, "why.cast"},
    Rule{[](std::string_view n) { return startsWith(n, "rijndael"); }, Severity::review, "why.rijndael"},
    Rule{[](std::string_view n) { return endsWith(n, "-cbc") || contains(n, "-cbc@"); }, Severity::review, "why.cbc"},
};

constexpr std::array macRules = {
    Rule{[](std::string_view n) { return n == "none"; }, Severity::serious, "why.no-integrity"},
    Rule{[](std::string_view n) { return contains(n, "md5"); }, Severity::serious, "why.md5"},
    Rule{[](std::string_view n) { return contains(n, "ripemd"); }, Severity::review, "why.ripemd"},
    Rule{[](std::string_view n) { return macBase(n) == "hmac-sha1-96"; }, Severity::review, "why.mac-sha1-96"},
    Rule{[](std::string_view n) { return usesSha1(macBase(n)); }, Severity::review, "why.mac-sha1"},
    Rule{[](std::string_view n) { return startsWith(n, "umac-64"); }, Severity::review, "why.umac-64"},
};

template<size_t N> void judgeNames(const std::vector<std::string> &names, const std::array<Rule, N> &rules,
                                   std::string_view kind, const char *titleKey, std::vector<wire::AuditItem> &items)
{
    for (const std::string &name : names) {
        for (const Rule &rule : rules) {
            if (!rule.match(name)) continue;
            items.push_back(auditItem(std::string(kind) + ":" + name, rule.severity, titleKey, {rule.reason}, name));
            break;
        }
    }
}

bool isCbc(std::string_view cipher) { return endsWith(cipher, "-cbc") || contains(cipher, "-cbc@"); }

bool isPostQuantum(std::string_view kex)
{
    // Hybrids of a post-quantum KEM with a classical exchange: sntrup761x25519-sha512 (OpenSSH
    // 8.5 onwards) and the ML-KEM hybrids (mlkem768x25519-sha256 from OpenSSH 9.9, and the
    // NIST curve variants of draft-ietf-sshm-mlkem-hybrid-kex).
    return startsWith(kex, "sntrup") || startsWith(kex, "mlkem");
}

// Terrapin (CVE-2023-48795) truncates the start of the secure channel by sequence number
// manipulation. It needs ChaCha20-Poly1305 or a CBC cipher with an Encrypt-then-MAC MAC, and
// fails against servers that enforce strict key exchange.
std::optional<std::string> terrapinAlgorithm(const KexInit &offer)
{
    const auto &kex = offer.kexAlgorithms;
    if (std::find(kex.begin(), kex.end(), strictKexServer) != kex.end()) return std::nullopt;
    const std::vector<std::string> ciphers = offer.ciphers();
    for (const std::string &cipher : ciphers) {
        if (cipher == "chacha20-poly1305@openssh.com") return cipher;
    }
    const std::vector<std::string> macs = offer.macs();
    const bool anyCbc = std::any_of(ciphers.begin(), ciphers.end(), [](const std::string &c) { return isCbc(c); });
    if (!anyCbc) return std::nullopt;
    for (const std::string &mac : macs) {
        if (endsWith(mac, "-etm@openssh.com")) return mac;
    }
    return std::nullopt;
}

} // namespace

std::vector<wire::AuditItem> judgeAlgorithms(const KexInit &offer)
{
    std::vector<wire::AuditItem> items;
    judgeNames(offer.kexAlgorithms, kexRules, "kex", "weak.kex", items);
    judgeNames(offer.serverHostKeyAlgorithms, hostKeyRules, "hostkey", "weak.hostkey", items);
    judgeNames(offer.ciphers(), cipherRules, "cipher", "weak.cipher", items);
    judgeNames(offer.macs(), macRules, "mac", "weak.mac", items);
    if (const auto algorithm = terrapinAlgorithm(offer)) {
        items.push_back(
            auditItem("protocol.terrapin", Severity::review, "protocol.terrapin", {"protocol.terrapin"}, *algorithm));
    }
    if (std::none_of(offer.kexAlgorithms.begin(), offer.kexAlgorithms.end(),
                     [](const std::string &kex) { return isPostQuantum(kex); })) {
        items.push_back(
            auditItem("kex.no-post-quantum", Severity::information, "kex.no-post-quantum", {"kex.no-post-quantum"}));
    }
    return items;
}

bool offersRsaHostKey(const KexInit &offer)
{
    const auto &types = offer.serverHostKeyAlgorithms;
    return std::any_of(types.begin(), types.end(), [](const std::string &type) {
        return type == "rsa-sha2-512" || type == "rsa-sha2-256" || type == "ssh-rsa";
    });
}

std::optional<wire::AuditItem> judgeRsaHostKey(int bits)
{
    if (bits < 2048) {
        return auditItem("hostkey.rsa-size", Severity::serious, "hostkey.rsa-under-2048", {"hostkey.rsa-under-2048"},
                         std::to_string(bits));
    }
    if (bits < 3072) {
        return auditItem("hostkey.rsa-size", Severity::review, "hostkey.rsa-under-3072", {"hostkey.rsa-under-3072"},
                         std::to_string(bits));
    }
    return std::nullopt;
}

} // namespace zelvik::protect
