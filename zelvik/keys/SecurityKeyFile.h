#pragma once

// SSH keys whose secret stays on a FIDO authenticator (OpenSSH's PROTOCOL.u2f): the public blob of
// "sk-ssh-ed25519@openssh.com" and "sk-ecdsa-sha2-nistp256@openssh.com" keys, and the private
// key file, which holds only the credential's handle on the authenticator, its application and
// its flags, in OpenSSH's own format.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::keys {

inline constexpr std::string_view kSkEd25519 = "sk-ssh-ed25519@openssh.com";
inline constexpr std::string_view kSkEcdsa = "sk-ecdsa-sha2-nistp256@openssh.com";

// Flags a security key is made and signs with (PROTOCOL.u2f).
inline constexpr uint8_t kSkUserPresence = 0x01;
inline constexpr uint8_t kSkUserVerification = 0x04;
inline constexpr uint8_t kSkResident = 0x20;

struct SecurityKeyParts {
    bool ed25519 = true;
    std::string publicKey;   // Ed25519: 32 bytes; ECDSA P-256: the uncompressed point (65 bytes)
    std::string application; // "ssh:" and what follows
    uint8_t flags = kSkUserPresence;
    std::string keyHandle; // the credential's id on the authenticator

    std::string_view type() const { return ed25519 ? kSkEd25519 : kSkEcdsa; }
};

// The key's public blob (RFC 4253 section 6.6 form).
std::string securityKeyBlob(const SecurityKeyParts &key);
// The private key file, unencrypted (it holds no secret of the key, only its handle).
std::string securityKeyFileText(const SecurityKeyParts &key, std::string_view comment);
// The key of a private key file in OpenSSH's format (with its passphrase when encrypted); none
// for another key type, a wrong passphrase or a malformed file.
std::optional<SecurityKeyParts> readSecurityKeyFile(std::string_view text, std::optional<std::string_view> passphrase);
// The parts of a public blob of either sk type (without the handle and flags); none otherwise.
std::optional<SecurityKeyParts> readSecurityKeyBlob(std::string_view blob);

} // namespace zelvik::keys
