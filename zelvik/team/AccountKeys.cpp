#include "zelvik/team/AccountKeys.h"

#include "zelvik/account/SyncClient.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/Vault.h"

#include "core_api/accountcrypto/Bytes.h"
#include "core_api/accountcrypto/TeamKeys.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <string_view>

namespace zelvik::account {

namespace {

constexpr const char *kKnownKeyType = "team_verified_key";

} // namespace

SigningKey signingKeyOf(const crypto::SecureBytes &boxSecret)
{
    crypto::Sodium::ensureReady();
    SigningKey out{std::vector<uint8_t>(crypto_sign_PUBLICKEYBYTES), crypto::SecureBytes(crypto_sign_SECRETKEYBYTES)};
    crypto::SecureBytes seed(crypto_sign_SEEDBYTES);
    static constexpr std::string_view label = "quorvane team signing key";
    crypto_generichash(seed.data(), seed.size(), reinterpret_cast<const uint8_t *>(label.data()), label.size(),
                       boxSecret.data(), boxSecret.size());
    crypto_sign_seed_keypair(out.publicKey.data(), out.secretKey.data(), seed.data());
    return out;
}

nlohmann::json identityBody(const crypto::SecureBytes &boxSecret, std::span<const uint8_t> boxPublic,
                            const SigningKey &signing, const std::string &proofKey)
{
    const qvsync::Bytes statement = qvsync::team_keys::identityStatement(boxPublic, signing.publicKey);
    const auto serverKey = qvsync::fromBase64(proofKey);
    const auto proof = serverKey ? qvsync::team_keys::keyProof(boxSecret.bytes(), *serverKey, statement) : std::nullopt;
    if (!proof) throw SyncError(0, "bad_answer", "The sync server's answer is not understood");
    return {{"signing_key", qvsync::toBase64(signing.publicKey)},
            {"signature", qvsync::toBase64(crypto::Sodium::signEd25519(statement, signing.secretKey))},
            {"key_proof", qvsync::toBase64(*proof)}};
}

std::map<std::string, KnownKey> knownKeys(vault::Vault &vault)
{
    std::map<std::string, KnownKey> out;
    for (const auto &e : vault.entityList(kKnownKeyType)) {
        if (e.vaultId != vault.personalVaultId()) continue;
        const auto content = nlohmann::json::parse(e.content, nullptr, false);
        if (!content.is_object() || !content.contains("user") || !content["user"].is_string()) continue;
        KnownKey key;
        key.entityId = e.id;
        key.user = content["user"].get<std::string>();
        key.email = content.value("email", "");
        key.fingerprint = content.value("fingerprint", "");
        // Records of before were all written after a comparison.
        key.verified = content.value("verified", true);
        key.listed = content.value("listed", false);
        out[key.user] = std::move(key);
    }
    return out;
}

void rememberKey(vault::Vault &vault, const KnownKey &key)
{
    const nlohmann::json content = {{"user", key.user},
                                    {"email", key.email},
                                    {"fingerprint", key.fingerprint},
                                    {"verified", key.verified},
                                    {"listed", key.listed}};
    const auto known = knownKeys(vault);
    if (const auto it = known.find(key.user); it != known.end()) {
        const auto refusals = vault.entityUpdateMany({{it->second.entityId, kKnownKeyType, content.dump()}});
        if (!refusals.empty() && refusals[0]) throw SyncError(0, "vault_write_failed", *refusals[0]);
        return;
    }
    const auto created = vault.entityCreateMany(std::nullopt, {{kKnownKeyType, content.dump()}});
    if (created.empty() || !created[0].id)
        throw SyncError(0, "vault_write_failed", created.empty() ? "not written" : created[0].error.value_or(""));
}

void forgetKey(vault::Vault &vault, const std::string &user)
{
    const auto known = knownKeys(vault);
    if (const auto it = known.find(user); it != known.end()) vault.entityDelete(it->second.entityId);
}

} // namespace zelvik::account
