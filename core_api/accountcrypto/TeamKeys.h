#pragma once

#include "core_api/accountcrypto/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What binds the keys of a team's members together, computed alike by the core and the server.
// An account has an X25519 key (vault keys are sealed to it) and an Ed25519 key (grants are signed
// with it); people compare the fingerprint of both before they share anything, so a server that
// hands out keys of its own is found out by the comparison, not trusted.
namespace qvsync::team_keys {

inline constexpr size_t kBoxKeyBytes = 32;
inline constexpr size_t kSigningKeyBytes = 32;
inline constexpr size_t kSignatureBytes = 64;

// The first 128 bits of SHA-256 over a label and both public keys, as 8 groups of 4 upper-case
// hexadecimal digits separated by spaces.
std::string fingerprint(std::span<const uint8_t> boxKey, std::span<const uint8_t> signingKey);
// A fingerprint as a person typed or read it: without white space, upper case.
std::string canonicalFingerprint(std::string_view text);

// What the signing key signs when it is registered: that it goes with this X25519 key.
Bytes identityStatement(std::span<const uint8_t> boxKey, std::span<const uint8_t> signingKey);

// What a grant's signature covers: the vault, the member and their key, the key version and the
// wrapped key itself, so that neither can be swapped or replayed for another vault or version.
Bytes grantStatement(std::string_view vaultId, std::string_view memberId, std::span<const uint8_t> memberBoxKey,
                     int64_t keyVersion, std::span<const uint8_t> wrappedKey);

bool verify(std::span<const uint8_t> signature, std::span<const uint8_t> message, std::span<const uint8_t> signingKey);

// Proves to the server that a request comes from a holder of the account's X25519 private key,
// which a copied session token does not give: HMAC-SHA256 over `statement` under SHA-256 of the
// label and the X25519 agreement of one side's secret with the other's public key (the device's
// account key with the server's proof key, or the other way round). None for a key of low order.
std::optional<Bytes> keyProof(std::span<const uint8_t> ownSecret, std::span<const uint8_t> peerPublic,
                              std::span<const uint8_t> statement);
// What a device signed in from another is approved with:
// L("quorvane device sign-in approval") | L(account id) | L(attempt id) | L(grant hash).
Bytes approvalStatement(std::string_view accountId, std::string_view attemptId, std::span<const uint8_t> grantHash);

} // namespace qvsync::team_keys
