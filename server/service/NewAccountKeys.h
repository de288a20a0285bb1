#pragma once

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Bytes.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace qvsync {

// The credentials and personal vault a device sends when an account is made anew (sign-up, a
// sign-up through single sign-on, a start-over), read and checked whole before anything is stored.
struct NewAccountKeys {
    KdfParams params;
    Bytes salt;
    Bytes verifier;
    Bytes publicKey;
    Bytes sealedKeyset;
    std::optional<Bytes> escrow;
    std::string vaultId;
    Bytes wrappedVaultKey;
};

// Reads the body's "auth", "keys" and "vault" objects; a derivation cheaper than the server takes
// is refused as weak_password, anything else out of shape as malformed_request.
NewAccountKeys readNewAccountKeys(const nlohmann::json &body, bool testMode);

} // namespace qvsync
