#pragma once

#include <cstdint>
#include <string_view>

namespace zelvik::vault {

class Vault;

// SSH keys of the vault that were stored without their public key (imported private keys)
// get it derived from the private key with libssh, so that lists and the agent can show and
// match them.
class PublicKeyFiller final {
public:
    // Fills the empty "public_key" of the vault's SSH keys; gives how many were filled. Keys
    // that do not read (a wrong or missing passphrase) are left as they are.
    static uint32_t fill(Vault &vault);

    // True when the JSON text of a key surely holds a non-empty "public_key" text at its top
    // level. False means "not sure": the key is then parsed in full. It reads only the object's
    // outline, so that the keys every load looks through are not parsed.
    static bool hasPublicKey(std::string_view content);
};

} // namespace zelvik::vault
