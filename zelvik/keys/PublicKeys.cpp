#include "zelvik/keys/PublicKeys.h"

#include "zelvik/transport/ssh/Base64.h"

#include <libssh/libssh.h>

#include <cstdint>
#include <memory>

namespace zelvik::keys {

namespace {

struct KeyFree {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
struct TextFree {
    void operator()(char *text) const { ssh_string_free_char(text); }
};

// Reads the length-prefixed strings of an SSH key blob (RFC 4251 section 5).
class BlobReader final {
public:
    explicit BlobReader(std::string_view blob) : _b(blob) { }

    std::optional<std::string_view> string()
    {
        if (_b.size() - _at < 4) return std::nullopt;
        const auto byte = [this](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(_b[_at + i])); };
        const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        _at += 4;
        if (_b.size() - _at < length) return std::nullopt;
        std::string_view out = _b.substr(_at, length);
        _at += length;
        return out;
    }

private:
    std::string_view _b;
    size_t _at = 0;
};

// The size in bits of an mpint's magnitude.
int bitsOf(std::string_view mpint)
{
    size_t i = 0;
    while (i < mpint.size() && mpint[i] == 0) ++i;
    if (i == mpint.size()) return 0;
    int top = 0;
    for (auto lead = static_cast<uint8_t>(mpint[i]); lead; lead >>= 1) ++top;
    return static_cast<int>((mpint.size() - i - 1) * 8) + top;
}

} // namespace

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
        if (exponent && modulus && bitsOf(*modulus) > 0) info.rsaBits = bitsOf(*modulus);
    }
    return info;
}

std::optional<std::string> publicKeyFromPrivate(const std::string &privateKey,
                                                const std::optional<std::string> &passphrase)
{
    if (privateKey.find("PRIVATE KEY") == std::string::npos) return std::nullopt;
    ssh_key raw = nullptr;
    const char *secret = passphrase && !passphrase->empty() ? passphrase->c_str() : nullptr;
    if (ssh_pki_import_privkey_base64(privateKey.c_str(), secret, nullptr, nullptr, &raw) != SSH_OK || !raw)
        return std::nullopt;
    std::unique_ptr<ssh_key_struct, KeyFree> key(raw);
    char *b64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key.get(), &b64) != SSH_OK || !b64) return std::nullopt;
    std::unique_ptr<char, TextFree> base64(b64);
    const char *type = ssh_key_type_to_char(ssh_key_type(key.get()));
    if (!type) return std::nullopt;
    return std::string(type) + " " + base64.get();
}

} // namespace zelvik::keys
