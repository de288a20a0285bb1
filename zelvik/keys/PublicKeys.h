#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::keys {

// What an OpenSSH public key line says about its key.
struct PublicKeyInfo {
    std::string type;           // the algorithm name the key blob carries
    std::optional<int> rsaBits; // the modulus size of an RSA key (plain or certificate)
};

// Reads "type base64 [comment]" (RFC 4253 section 6.6 key blobs, and OpenSSH's certificate
// blobs whose key fields follow a nonce). None when the line is not one; a blob whose name
// differs from the line's type counts as not one.
std::optional<PublicKeyInfo> readPublicKeyLine(std::string_view line);

// The key blob of a public key line, when the line is one (as readPublicKeyLine judges).
std::optional<std::string> publicBlobOf(std::string_view line);

// The key size ssh-keygen -l reports: the modulus of RSA, the prime of DSA, the curve of ECDSA,
// 256 for Ed25519; certificates as their key. None for other lines.
std::optional<uint32_t> publicKeyBits(std::string_view line);

// Whether OpenSSH knows the algorithm of a public key line ("ssh-ed25519", certificates and
// security keys included).
bool isKnownKeyType(std::string_view type);

// The OpenSSH public key line ("type base64") of a private key in any form libssh reads
// (OpenSSH, PEM, PKCS#8), or none when it does not read with this passphrase.
std::optional<std::string> publicKeyFromPrivate(const std::string &privateKey,
                                                const std::optional<std::string> &passphrase);

} // namespace zelvik::keys
