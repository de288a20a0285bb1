#pragma once

#include "zelvik/transport/ssh/KeyRounds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::keys {

// OpenSSH's own private key file ("openssh-key-v1", OpenSSH's PROTOCOL.key): a PEM-style armour
// around a header naming the cipher and key derivation, the public key blob in the clear and the
// private section, encrypted when a passphrase was given.
struct OpenSshKeyFile {
    std::string cipher;       // "none" or a cipher such as "aes256-ctr"
    std::string kdf;          // "none" or "bcrypt"
    std::string salt;         // bcrypt's salt
    uint32_t rounds = 0;      // bcrypt's rounds
    std::string publicBlob;   // the key's public blob (RFC 4253 section 6.6)
    std::string privateBlock; // the private section as stored

    bool encrypted() const { return cipher != "none"; }
    // More derivation rounds than any key this core opens (the bound every reader of keys keeps).
    bool tooManyRounds() const { return encrypted() && rounds > ssh::kMaxKeyRounds; }

    // The file in `text` (other lines around the armour are ignored); none when there is no such
    // armour or its contents are not one file of one key.
    static std::optional<OpenSshKeyFile> read(std::string_view text);
};

// A key's parts as OpenSSH's private section holds them: its public blob, and the fields after
// the key type (for Ed25519 the public and the 64-byte secret key, for ECDSA the curve, point and
// scalar, for RSA n, e, d, iqmp, p and q), already encoded.
struct PrivateKeyParts {
    std::string type;
    std::string publicBlob;
    std::string privateFields;
};

// The armoured file as ssh-keygen writes it: no passphrase gives cipher and kdf "none", a
// passphrase aes256-ctr under bcrypt-pbkdf with a random 16-byte salt and 16 rounds. Throws
// std::runtime_error when the derivation or cipher fails.
std::string writeOpenSshKey(const PrivateKeyParts &parts, const std::optional<std::string> &passphrase,
                            std::string_view comment);

} // namespace zelvik::keys
