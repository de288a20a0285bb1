#pragma once

#include "core_api/accountcrypto/Bytes.h"

#include <cstdint>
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

} // namespace qvsync::team_keys
