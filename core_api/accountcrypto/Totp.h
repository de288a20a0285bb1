#pragma once

#include "core_api/accountcrypto/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Time-based one-time codes of authenticator apps: TOTP (RFC 6238) over HOTP (RFC 4226) with
// HMAC-SHA1, 30-second steps and six digits, the form every authenticator app reads; secrets
// travel in base32 (RFC 4648 section 6, without padding).
namespace qvsync::totp {

constexpr size_t kSecretSize = 20;
constexpr int64_t kStepMs = 30'000;

std::string toBase32(std::span<const uint8_t> bytes);
// The six-digit code of the step (milliseconds since the epoch divided by kStepMs).
std::string code(std::span<const uint8_t> secret, int64_t step);
// The step whose code `typed` is, one step either side of `nowMs` allowed for clocks apart;
// absent when it is none of them or is not six digits.
std::optional<int64_t> matchingStep(std::span<const uint8_t> secret, std::string_view typed, int64_t nowMs);

} // namespace qvsync::totp
