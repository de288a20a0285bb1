#pragma once

#include "core_api/accountcrypto/Bytes.h"

#include <optional>
#include <string_view>

// SRP-6a (RFC 5054 for the group and padding; RFC 2945 for the proofs) over the 2048-bit group
// of RFC 5054 appendix A with SHA-256. Public values travel padded to the group's size.
namespace qvsync::srp {

constexpr size_t kNumberSize = 256;

struct Ephemeral {
    Bytes secret;      // a or b; 32 random bytes
    Bytes publicValue; // A or B, padded to kNumberSize
};

// The session both sides arrive at when they share the password-derived secret.
struct Session {
    Bytes key;         // K = H(PAD(S))
    Bytes clientProof; // M1 = H(H(N) xor H(g) | H(I) | s | PAD(A) | PAD(B) | K)
    Bytes serverProof; // M2 = H(PAD(A) | M1 | K)
};

Bytes verifier(std::span<const uint8_t> x); // v = g^x mod N, padded
Bytes groupPrime();                         // N
// False unless the value is kNumberSize bytes and not 0 modulo N (RFC 5054 section 2.5.4).
bool validPublic(std::span<const uint8_t> value);

Ephemeral clientEphemeral();
Ephemeral serverEphemeral(std::span<const uint8_t> verifier);
// B from a stored b, so that any server process can finish a sign-in another one began.
Bytes serverPublic(std::span<const uint8_t> verifier, std::span<const uint8_t> secret);

// Absent when the peer's public value is invalid or u is 0: the exchange must be refused.
std::optional<Session> clientSession(std::string_view identity, std::span<const uint8_t> salt,
                                     std::span<const uint8_t> x, const Ephemeral &client,
                                     std::span<const uint8_t> serverB);
std::optional<Session> serverSession(std::string_view identity, std::span<const uint8_t> salt,
                                     std::span<const uint8_t> verifier, std::span<const uint8_t> clientA,
                                     const Ephemeral &server);

} // namespace qvsync::srp
