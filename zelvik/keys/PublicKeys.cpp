#include "zelvik/keys/PublicKeys.h"

#include "zelvik/keys/LibsshHandles.h"
#include "zelvik/keys/OpenSshKeyFile.h"
#include "zelvik/keys/SshBlob.h"
#include "zelvik/transport/ssh/Base64.h"

#include <libssh/libssh.h>

#include <cstdint>
#include <memory>

namespace zelvik::keys {

namespace { } // namespace

bool isKnownKeyType(std::string_view type)
{
    constexpr std::string_view kCert = "-cert-v01@openssh.com";
    std::string_view base = type;
    if (base.size() > kCert.size() && base.substr(base.size() - kCert.size()) == kCert)
        base.remove_suffix(kCert.size());
    for (std::string_view known : {"ssh-ed25519", "ssh-ed448", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384",
                                   "ecdsa-sha2-nistp521", "ssh-rsa", "ssh-dss", "sk-ssh-ed25519@openssh.com",
                                   "sk-ecdsa-sha2-nistp256@openssh.com", "sk-ssh-ed25519", "sk-ecdsa-sha2-nistp256"})
        if (base == known) return true;
    return false;
}

std::optional<PublicKeyInfo> readPublicKeyLine(std::string_view line)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t at = 0;
    while (at < line.size() && blank(line[at])) ++at;
    size_t end = at;
    while (end < line.size() && !blank(line[end])) ++end;
    const std::string_view type = line.substr(at, end - at);
    at = end;
    while (at < line.size() && blank(line[at])) ++at;
    end = at;
    while (end < line.size() && !blank(line[end])) ++end;
    if (type.empty() || end == at) return std::nullopt;
    const std::optional<std::string> blob = ssh::Base64::decode(line.substr(at, end - at));
    if (!blob) return std::nullopt;
    BlobReader r(*blob);
    const std::optional<std::string_view> name = r.string();
    if (!name || *name != type) return std::nullopt;
    PublicKeyInfo info{std::string(type), std::nullopt};
    const bool rsa = type == "ssh-rsa";
    const bool rsaCert = type == "ssh-rsa-cert-v01@openssh.com";
    if (rsa || rsaCert) {
        if (rsaCert && !r.string()) return info; // the certificate's nonce
        const auto exponent = r.string();
        const auto modulus = r.string();
        if (exponent && modulus && bitsOfMpint(*modulus) > 0) info.rsaBits = bitsOfMpint(*modulus);
    }
    return info;
}

std::optional<std::string> publicKeyFromPrivate(const std::string &privateKey,
                                                const std::optional<std::string> &passphrase)
{
    if (privateKey.find("PRIVATE KEY") == std::string::npos) return std::nullopt;
    // libssh would run every round the file asks for.
    if (ssh::asksTooManyRounds(privateKey)) return std::nullopt;
    ssh_key raw = nullptr;
    // Never absent: without a passphrase OpenSSL would ask for one on the terminal.
    const char *secret = passphrase ? passphrase->c_str() : "";
    if (ssh_pki_import_privkey_base64(privateKey.c_str(), secret, nullptr, nullptr, &raw) != SSH_OK || !raw)
        return std::nullopt;
    SshKey key(raw);
    char *b64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key.get(), &b64) != SSH_OK || !b64) return std::nullopt;
    SshText base64(b64);
    const char *type = ssh_key_type_to_char(ssh_key_type(key.get()));
    if (!type) return std::nullopt;
    return std::string(type) + " " + base64.get();
}

std::optional<std::string> publicBlobOf(std::string_view line)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t at = 0;
    while (at < line.size() && blank(line[at])) ++at;
    size_t end = at;
    while (end < line.size() && !blank(line[end])) ++end;
    const std::string_view type = line.substr(at, end - at);
    at = end;
    while (at < line.size() && blank(line[at])) ++at;
    end = at;
    while (end < line.size() && !blank(line[end])) ++end;
    if (type.empty() || end == at) return std::nullopt;
    std::optional<std::string> blob = ssh::Base64::decode(line.substr(at, end - at));
    if (!blob) return std::nullopt;
    BlobReader r(*blob);
    const std::optional<std::string_view> name = r.string();
    if (!name || *name != type) return std::nullopt;
    return blob;
}

std::optional<uint32_t> publicKeyBits(std::string_view line)
{
    const std::optional<std::string> blob = publicBlobOf(line);
    if (!blob) return std::nullopt;
    BlobReader r(*blob);
    std::string_view type = *r.string();
    constexpr std::string_view kCert = "-cert-v01@openssh.com";
    if (type.size() > kCert.size() && type.substr(type.size() - kCert.size()) == kCert) {
        type.remove_suffix(kCert.size());
        if (!r.string()) return std::nullopt; // a certificate's key fields follow its nonce
    }
    if (type == "ssh-ed25519" || type == "sk-ssh-ed25519@openssh.com")
        return r.string() ? std::optional<uint32_t>(256) : std::nullopt;
    if (type == "ssh-rsa") {
        const auto exponent = r.string();
        const auto modulus = r.string();
        if (!exponent || !modulus || bitsOfMpint(*modulus) == 0) return std::nullopt;
        return static_cast<uint32_t>(bitsOfMpint(*modulus));
    }
    if (type == "ssh-dss") {
        const auto prime = r.string();
        if (!prime || bitsOfMpint(*prime) == 0) return std::nullopt;
        return static_cast<uint32_t>(bitsOfMpint(*prime));
    }
    if (type.starts_with("ecdsa-sha2-nistp") || type == "sk-ecdsa-sha2-nistp256@openssh.com") {
        const auto curve = r.string();
        if (!curve) return std::nullopt;
        for (const auto &[name, bits] :
             {std::pair<std::string_view, uint32_t>{"nistp256", 256}, {"nistp384", 384}, {"nistp521", 521}})
            if (*curve == name && (type == "sk-ecdsa-sha2-nistp256@openssh.com" || type.substr(11) == name))
                return bits;
    }
    return std::nullopt;
}

} // namespace zelvik::keys
