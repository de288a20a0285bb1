#include "server/service/NewAccountKeys.h"

#include "core_api/accountcrypto/Srp.h"
#include "server/service/Fields.h"
#include "server/service/Recovery.h"
#include "server/service/Refusal.h"

#include <nlohmann/json.hpp>

namespace qvsync {

NewAccountKeys readNewAccountKeys(const nlohmann::json &body, bool testMode)
{
    constexpr size_t kMaxKeysetBytes = 64 * 1024;
    NewAccountKeys k;
    const auto &auth = fields::object(body, "auth");
    const auto &kdf = fields::object(auth, "kdf");
    if (fields::text(kdf, "alg", 32) != "argon2id13") throw fields::malformed("\"alg\" must be argon2id13");
    k.params = {static_cast<uint64_t>(fields::integer(kdf, "ops", 1, KdfParams::kMaxOps)),
                static_cast<uint64_t>(fields::integer(kdf, "mem", 1, KdfParams::kMaxMemBytes))};
    if (!k.params.within(testMode ? KdfParams::light() : KdfParams::standard()))
        throw Refusal(400, "weak_password", "The password derivation is cheaper than this server accepts");
    k.salt = fields::bytes(auth, "salt", AuthKdf::kSaltSize);
    k.verifier = fields::bytes(auth, "verifier", srp::kNumberSize);
    if (!srp::validPublic(k.verifier)) throw fields::malformed("\"verifier\" is not a valid SRP verifier");
    const auto &keys = fields::object(body, "keys");
    k.publicKey = fields::bytes(keys, "public_key", 32);
    k.sealedKeyset = fields::bytes(keys, "sealed_keyset", kMaxKeysetBytes, false);
    k.escrow = Recovery::escrowOf(keys);
    const auto &vault = fields::object(body, "vault");
    k.vaultId = fields::text(vault, "id", 64);
    k.wrappedVaultKey = fields::bytes(vault, "wrapped_key", 1024, false);
    return k;
}

} // namespace qvsync
