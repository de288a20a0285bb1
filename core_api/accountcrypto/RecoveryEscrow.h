#pragma once

#include "core_api/accountcrypto/Bytes.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Account recovery with the recovery kit, for both sides. The server keeps the account's private
// key sealed under a key that only the kit's recovery code gives (160 random bits, so no guessing
// at it from a copy of the database), together with the public half of a signing key that the
// same code gives: the server checks a recovery with that public key and can neither open the
// escrow nor sign.
//
// Escrow bytes: "QVE1" | auth public key (Ed25519, 32) | salt (16) | Secret Key check (32) |
// the private key sealed with XSalsa20-Poly1305 (nonce 24 | tag and text).
namespace qvsync::recovery {

constexpr size_t kAuthKeySize = 32;
constexpr size_t kSaltSize = 16;
constexpr size_t kKeyCheckSize = 32;
constexpr size_t kSignatureSize = 64;
constexpr size_t kHeaderSize = 4 + kAuthKeySize + kSaltSize + kKeyCheckSize;

struct Escrow {
    Bytes authKey;
    Bytes salt;
    Bytes keyCheck; // of the Secret Key in force when the escrow was made
    Bytes sealed;
};

// Absent when the bytes are not an escrow of this layout.
std::optional<Escrow> parse(std::span<const uint8_t> bytes);
Bytes serialize(const Escrow &escrow);

// What the canonical recovery code gives, with the escrow's salt.
struct CodeKeys {
    Bytes sealKey;  // 32 bytes
    Bytes authSeed; // 32 bytes, the Ed25519 seed
    ~CodeKeys();
};
CodeKeys codeKeys(std::string_view recoveryCode, std::span<const uint8_t> salt);

// A new escrow of `secret` (the account's private key) under the code, carrying `keyCheck`.
Bytes makeEscrow(std::string_view recoveryCode, std::span<const uint8_t> secret, std::span<const uint8_t> keyCheck);
// The sealed secret, or none when the code does not open the escrow.
std::optional<Bytes> openEscrow(const Escrow &escrow, std::string_view recoveryCode);

// A one-way check value of the canonical Secret Key for the account's address: devices compare
// theirs with it to learn that the account's Secret Key changed, and check a key given to them.
Bytes secretKeyCheck(std::string_view secretKey, std::string_view email);

// The digest of the credentials a recovery installs; the recovery proof signs it, so that the
// proof is worth nothing for other credentials.
Bytes credentialsDigest(std::span<const uint8_t> salt, std::span<const uint8_t> verifier, uint64_t ops, uint64_t mem,
                        std::span<const uint8_t> sealedKeyset, std::span<const uint8_t> escrow);
// The signed text: the challenge (used once), the address and the credentials' digest.
std::string proofMessage(std::string_view challenge, std::string_view email, std::span<const uint8_t> digest);

Bytes sign(std::span<const uint8_t> authSeed, std::string_view message);
bool verify(std::span<const uint8_t> authKey, std::string_view message, std::span<const uint8_t> signature);

} // namespace qvsync::recovery
