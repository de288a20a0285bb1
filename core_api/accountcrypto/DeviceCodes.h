#pragma once

#include "core_api/accountcrypto/Bytes.h"

#include <string>
#include <string_view>

// The codes that bind a new device's key to the device that approves it, computed apart on both
// devices (and by the server, which counts the tries) from what each holds. The approving device
// commits to its key and nonce before the new device sends its nonce, and reveals its nonce only
// after: neither side, nor a relay between them, can choose a value that makes the codes agree.
namespace qvsync::device_codes {

inline constexpr size_t kKeyBytes = 32;   // X25519 public keys
inline constexpr size_t kNonceBytes = 32; // each side's nonce

// SHA-256 over the approving device's key and nonce.
Bytes commitment(std::span<const uint8_t> approverKey, std::span<const uint8_t> approverNonce);

// The six digits both devices show or type: from the request's id, both keys and both nonces.
std::string sixDigits(std::string_view requestId, std::span<const uint8_t> newDeviceKey,
                      std::span<const uint8_t> approverKey, std::span<const uint8_t> approverNonce,
                      std::span<const uint8_t> newDeviceNonce);

// A typed code with its blanks (spaces, tabs, hyphens) taken out: "000 000" is "000000".
std::string withoutBlanks(std::string_view typed);

// Signing in from another device: the code the new device shows, typed on the other one. It is
// 80 bits of SHA-256 over the new device's key and a random binding it sends with it, in four
// groups of four Crockford base-32 characters ("7KQ2-..."), so that no one can find another key
// that gives the same code. The server finds the attempt by a hash of the code.
inline constexpr size_t kBindingBytes = 16;
std::string signInCode(std::span<const uint8_t> newDeviceKey, std::span<const uint8_t> binding);
// The code as typed, in its canonical form (upper case, no blanks or hyphens, O read as 0 and I
// or L as 1), or empty when it cannot be one.
std::string canonicalSignInCode(std::string_view typed);
Bytes signInLookup(std::string_view canonicalCode);

} // namespace qvsync::device_codes
