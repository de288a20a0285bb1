#pragma once

// The keys an SSH agent signs with and the agent protocol's wire pieces (draft-miller-ssh-agent),
// shared by the agent forwarded to a server and the app's own agent: reading a stored key,
// signing with it (Ed25519 with libsodium; RSA with SHA-2 only, RFC 8332, and ECDSA, RFC 5656,
// through OpenSSL) and telling what a signed blob is for.

#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/keys/SecurityKeyFile.h"
#include "zelvik/transport/SecretText.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_pkey_st;

namespace zelvik::ssh {

// Message numbers (draft-miller-ssh-agent section 6.1) and sign flags (section 5.3).
namespace agent_msg {
inline constexpr uint8_t kFailure = 5;
inline constexpr uint8_t kSuccess = 6;
inline constexpr uint8_t kRequestIdentities = 11;
inline constexpr uint8_t kIdentitiesAnswer = 12;
inline constexpr uint8_t kSignRequest = 13;
inline constexpr uint8_t kSignResponse = 14;
inline constexpr uint8_t kExtension = 27;
// A request larger than this is no agent request of a real client.
inline constexpr uint32_t kMaxMessage = 256 * 1024;
inline constexpr uint32_t kRsaSha2_256 = 2;
inline constexpr uint32_t kRsaSha2_512 = 4;
} // namespace agent_msg

// One key an agent offers.
struct AgentKey {
    std::string label;
    std::string blob;                  // public key blob (RFC 4253 section 6.6)
    std::string type;                  // the blob's key type, e.g. "ssh-ed25519"
    crypto::SecureBytes secret;        // Ed25519: libsodium's 64-byte secret key
    std::shared_ptr<evp_pkey_st> pkey; // RSA and ECDSA: OpenSSL's key
    // A security key: its credential on the authenticator, which signs (the app's agent asks it).
    std::optional<keys::SecurityKeyParts> securityKey;
};

// Opens a stored private key (OpenSSH's format, PEM or PKCS#8, with its passphrase when
// encrypted; a security key's file of OpenSSH's format too); none when it cannot be read, its passphrase is wrong or absent, it asks for more
// derivation rounds than we run, or its type is not one an agent here signs with.
std::optional<AgentKey> readAgentKey(const std::string &label, const transport::SecretText &privateKey,
                                     const std::optional<transport::SecretText> &passphrase);

// The SSH_AGENT_SIGN_RESPONSE message with the key's signature of the data, or SSH_AGENT_FAILURE
// (an RSA key asked for SHA-1 signatures, a security key, whose authenticator signs, or the
// signature failed).
std::string agentSignature(const AgentKey &key, std::string_view data, uint32_t flags);

// Whether `signature` (an SSH signature blob: algorithm, then the signature) is the host key's
// signature of `data`: Ed25519, RSA with SHA-2 (RFC 8332) or ECDSA on the NIST curves (RFC 5656).
// An SHA-1 RSA signature, another key type or a malformed blob: false.
bool verifyHostSignature(std::string_view hostKey, std::string_view signature, std::string_view data);

// What a signature is for, in a line: a sign-in (RFC 4252 section 7) or an SSHSIG signature.
std::string describeSignedData(std::string_view data);

// Wire strings and numbers (RFC 4251 section 5).
void putAgentU32(std::string &out, uint32_t v);
void putAgentString(std::string &out, std::string_view s);
uint32_t getU32(std::string_view in, size_t at);
bool getString(std::string_view in, size_t &at, std::string_view &out);

} // namespace zelvik::ssh
