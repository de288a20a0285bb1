#include "zelvik/securitykey/SecurityKeys.h"

#include "zelvik/keys/SshBlob.h"
#include "zelvik/transport/ssh/Base64.h"

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>

namespace zelvik::securitykey {

namespace {

wire::SecurityKeyOutcome skFailed(const Failure &failure)
{
    return wire::SecurityKeyOutcomeFailed{failure.code, failure.message};
}

bool validApplication(std::string_view application)
{
    return application.starts_with("ssh:") &&
        std::none_of(application.begin(), application.end(), [](char c) { return std::isspace(uint8_t(c)); });
}

std::string skFingerprint(std::string_view blob)
{
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char *>(blob.data()), blob.size());
    std::string text = ssh::Base64::encode(std::string_view(reinterpret_cast<const char *>(hash), sizeof hash));
    while (!text.empty() && text.back() == '=') text.pop_back();
    return "SHA256:" + text;
}

// An authenticator's DER P-256 signature as SSH carries it: mpint r, mpint s.
std::optional<std::string> skEcdsaPair(const std::string &der)
{
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    ECDSA_SIG *sig = d2i_ECDSA_SIG(nullptr, &p, long(der.size()));
    if (sig == nullptr) return std::nullopt;
    const BIGNUM *r = nullptr;
    const BIGNUM *s = nullptr;
    ECDSA_SIG_get0(sig, &r, &s);
    keys::BlobWriter pair;
    for (const BIGNUM *n : {r, s}) {
        std::string bytes(size_t(BN_num_bytes(n)), '\0');
        BN_bn2bin(n, reinterpret_cast<unsigned char *>(bytes.data()));
        pair.mpint(bytes);
    }
    ECDSA_SIG_free(sig);
    return pair.bytes();
}

} // namespace

wire::SecurityKeyOutcome createSecurityKey(const std::string &label, const std::string &application,
                                           const std::string &algorithm, bool verify, bool resident,
                                           const std::optional<std::string> &pin)
{
    if (!validApplication(application))
        return wire::SecurityKeyOutcomeFailed{"invalid_application",
                                              "The application must start with ssh: and hold no spaces."};
    MakeRequest request;
    request.application = application;
    if (algorithm == "auto") request.algorithm = Algorithm::automatic;
    else if (algorithm == "ed25519") request.algorithm = Algorithm::ed25519;
    else if (algorithm == "ecdsa") request.algorithm = Algorithm::ecdsa;
    else return wire::SecurityKeyOutcomeFailed{"unsupported_algorithm", "Unknown key type: " + algorithm};
    request.verify = verify;
    request.resident = resident;
    request.userName = label;
    request.pin = pin;
    const std::variant<Made, Failure> made = authenticator()->make(request);
    if (const auto *failure = std::get_if<Failure>(&made)) return skFailed(*failure);
    const Made &credential = std::get<Made>(made);
    keys::SecurityKeyParts key;
    key.ed25519 = credential.ed25519;
    key.publicKey = credential.publicKey;
    key.application = application;
    key.keyHandle = credential.keyHandle;
    key.flags = keys::kSkUserPresence | (verify ? keys::kSkUserVerification : 0) | (resident ? keys::kSkResident : 0);
    const std::string blob = keys::securityKeyBlob(key);
    wire::SecurityKeyOutcomeCreated created;
    created.privateKey = keys::securityKeyFileText(key, label);
    created.publicKey = std::string(key.type()) + " " + ssh::Base64::encode(blob) + (label.empty() ? "" : " " + label);
    created.fingerprint = skFingerprint(blob);
    created.ed25519 = key.ed25519;
    return created;
}

std::variant<std::string, Failure> securityKeySignature(const keys::SecurityKeyParts &key, std::string_view data,
                                                        const std::optional<std::string> &pin)
{
    SignRequest request;
    request.application = key.application;
    request.keyHandle = key.keyHandle;
    request.presence = (key.flags & keys::kSkUserPresence) != 0;
    request.verify = (key.flags & keys::kSkUserVerification) != 0;
    request.pin = pin;
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char *>(data.data()), data.size());
    request.clientDataHash.assign(reinterpret_cast<const char *>(hash), sizeof hash);
    const std::variant<Signed, Failure> answer = authenticator()->sign(request);
    if (const auto *failure = std::get_if<Failure>(&answer)) return *failure;
    const Signed &made = std::get<Signed>(answer);
    std::optional<std::string> signature;
    if (key.ed25519 && made.signature.size() == crypto_sign_BYTES) signature = made.signature;
    else if (!key.ed25519) signature = skEcdsaPair(made.signature);
    if (!signature) return Failure{"fido", "The security key's signature has the wrong form."};
    keys::BlobWriter out;
    out.string(key.type());
    out.string(*signature);
    out.bytes().push_back(char(made.flags));
    out.u32(made.counter);
    return out.bytes();
}

} // namespace zelvik::securitykey
