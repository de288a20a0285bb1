#pragma once

#include "zelvik/crypto/SecureBytes.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace zelvik::vault {
class Vault;
}

namespace zelvik::account {

// The account's Ed25519 signing key, which follows from its X25519 private key, so that every
// device of the account signs with the same key without another secret to carry.
struct SigningKey {
    std::vector<uint8_t> publicKey;
    crypto::SecureBytes secretKey;
};
SigningKey signingKeyOf(const crypto::SecureBytes &boxSecret);
// What registers the account's signing key with the server: the key, its signature over the
// account's X25519 key, and the proof of the X25519 private key against the server's
// `proof_key` (base64, as the team overview names it), without which the server takes no key.
nlohmann::json identityBody(const crypto::SecureBytes &boxSecret, std::span<const uint8_t> boxPublic,
                            const SigningKey &signing, const std::string &proofKey);

// Other people's keys as this user remembers them: one sealed record of the personal vault per
// account (every device of the user has them; the server can neither read nor forge them). A
// key the user compared with its owner is `verified`; one taken on first sight from a copy
// received is not. `listed` marks the people this user sent copies to.
struct KnownKey {
    std::string entityId;
    std::string user;
    std::string email;
    std::string fingerprint;
    bool verified = true;
    bool listed = false;
};
// By account id.
std::map<std::string, KnownKey> knownKeys(vault::Vault &vault);
// Writes `key` over the record of its account, or as a new record.
void rememberKey(vault::Vault &vault, const KnownKey &key);
void forgetKey(vault::Vault &vault, const std::string &user);

} // namespace zelvik::account
