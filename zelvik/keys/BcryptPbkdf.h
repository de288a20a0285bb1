#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zelvik::keys {

// bcrypt-pbkdf, the key derivation OpenSSH uses for passphrase-protected keys in its own format:
// PBKDF2's structure with SHA-512 and a bcrypt-based hash, its output bytes spread across the
// blocks so that every byte needs all rounds (OpenBSD bcrypt_pbkdf(3)). Fills `out`; false for an
// empty salt, zero rounds or an output longer than 1,024 bytes.
bool bcryptPbkdf(std::string_view passphrase, std::span<const uint8_t> salt, unsigned rounds, std::span<uint8_t> out);

} // namespace zelvik::keys
