#pragma once

#include "zelvik/transport/SecretText.h"

#include <optional>
#include <string>
#include <string_view>

namespace zelvik::keys {

struct OpenSshKeyFile;

// The private section of OpenSSH's key file in the clear, decrypted with the passphrase when it is
// encrypted (aes256-ctr under bcrypt-pbkdf, as ssh-keygen writes it); none when it cannot be.
std::optional<std::string> openSshPlainSection(const OpenSshKeyFile &file, std::optional<std::string_view> passphrase);

// An RSA key in OpenSSH's own format (as ssh-keygen writes it), decrypted with its passphrase
// and written again as an unencrypted PKCS#8 PEM text, only into memory: libssh 0.10 opens such
// a key but cannot hand it back to OpenSSL, which reads the PEM. None for another key type, a
// wrong passphrase or a file that does not hold one RSA key.
std::optional<transport::SecretText> openSshRsaAsPem(std::string_view text, std::optional<std::string_view> passphrase);

} // namespace zelvik::keys
