#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvik::keys {

struct GeneratedKey {
    std::string privateKey; // OpenSSH's own format, encrypted when a passphrase was given
    std::string publicKey;  // "type base64 comment"
};

// A failure of generation, with the text shown to the user.
class KeyGenerationError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A new key pair of a kind "ed25519", "ecdsa256", "ecdsa384", "ecdsa521", "rsa2048", "rsa3072" or
// "rsa4096", made by libssh and written in OpenSSH's own format as ssh-keygen writes it (libssh
// 0.10 writes RSA and ECDSA keys only as PEM). The comment is the label with control characters
// removed. Throws KeyGenerationError.
GeneratedKey generateKey(std::string_view kind, const std::optional<std::string> &passphrase, std::string_view label);

} // namespace zelvik::keys
