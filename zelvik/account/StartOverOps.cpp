// Starting an account over against quorvane-sync, and restoring the vault of before: the mailed
// code, the check of it, the new credentials and empty personal vault made on this device, and,
// on a device that still holds the vault of before, what the server tells of the start-over and
// the restore.

#include "zelvik/account/StartOverOps.h"
#include "zelvik/account/AccountText.h"

#include "zelvik/Implement.h"
#include "zelvik/account/AccountLink.h"
#include "zelvik/account/SignOnOps.h"
#include "zelvik/account/SyncClient.h"
#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/AsideVaults.h"
#include "zelvik/vault/KitCodes.h"

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Srp.h"
#include "core_api/wire/ops/VaultOps.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <cctype>

namespace zelvik::account {

namespace op = ::wire::ops::vault;
using nlohmann::json;
using qvsync::Bytes;

namespace {

SyncError badAnswer() { return SyncError(0, "bad_answer", "The sync server's answer is not understood"); }

int64_t integerField(const json &object, const char *name)
{
    if (!object.is_object() || !object.contains(name) || !object[name].is_number_integer()) throw badAnswer();
    return object[name].get<int64_t>();
}

// The address and the codes of a start-over request; the authenticator code only when typed.
json provedAddress(const std::string &email, const std::string &code, const std::optional<std::string> &totp)
{
    json body = {{"email", normalizedEmail(email)}, {"code", trimmed(code)}};
    if (totp && !withoutBlanks(*totp).empty()) body["totp"] = withoutBlanks(*totp);
    return body;
}

std::string newVaultId()
{
    auto b = crypto::Sodium::randomBytes(16);
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40); // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80); // RFC 4122 variant
    const std::string hex = crypto::Sodium::hex(b);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
        hex.substr(20);
}

std::optional<::wire::RecentDevice> check(const std::string &server, const std::string &email, const std::string &code,
                                          const std::optional<std::string> &totp)
{
    const json answer = SyncClient(server).post("/api/v1/startover/check", provedAddress(email, code, totp));
    const auto device = answer.find("recent_device");
    if (device == answer.end() || device->is_null()) return std::nullopt;
    if (!device->is_object() || !device->contains("name") || !(*device)["name"].is_string()) throw badAnswer();
    return ::wire::RecentDevice{cleanServerText((*device)["name"].get<std::string>()),
                                integerField(*device, "last_seen")};
}

// Makes the account's new credentials as a sign-up does (the verifier of the password joined
// with a new Secret Key, a new key pair whose private key is sealed under a key only both secrets
// give, and a new personal vault's key sealed to the public key) and sends them with the codes.
// The server can open none of them. The new Secret Key is the answer; the vault itself is made
// on this device by the sign-in that follows.
std::string startOver(const std::string &server, const std::string &email, const std::string &code,
                      const std::optional<std::string> &totp, const std::string &confirm, const std::string &password)
{
    if (password.empty()) throw SyncError(0, "password_required", "Choose a password for the new vault");
    SyncClient client(server);
    const qvsync::KdfParams cost = leastCost(client);
    const std::string address = normalizedEmail(email);
    const std::string secretKey = vault::KitCodes::newSecretKey();
    std::string canonical = vault::KitCodes::normalizeSecretKey(secretKey);
    const Bytes salt = qvsync::randomBytes(qvsync::AuthKdf::kSaltSize);
    const qvsync::TwoSecretKeys keys = qvsync::AuthKdf::derive(password, canonical, address, salt, cost);
    qvsync::wipe(canonical);

    crypto::Sodium::ensureReady();
    Bytes publicKey(crypto_box_PUBLICKEYBYTES);
    crypto::SecureBytes privateKey(crypto_box_SECRETKEYBYTES);
    crypto_box_keypair(publicKey.data(), privateKey.data());
    const Bytes sealedKeyset = crypto::Sodium::seal(privateKey.bytes(),
                                                    crypto::Sodium::asBytes("quorvane account keyset|" + address),
                                                    crypto::SecureBytes(keys.keysetKey));
    crypto::SecureBytes vaultKey(crypto::Sodium::kKeySize);
    randombytes_buf(vaultKey.data(), vaultKey.size());
    Bytes wrappedKey(crypto_box_SEALBYTES + vaultKey.size());
    crypto_box_seal(wrappedKey.data(), vaultKey.data(), vaultKey.size(), publicKey.data());

    json body = provedAddress(email, code, totp);
    body["confirm"] = normalizedEmail(confirm);
    body["auth"] = {{"salt", qvsync::toBase64(salt)},
                    {"verifier", qvsync::toBase64(qvsync::srp::verifier(keys.srpX))},
                    {"kdf", {{"alg", "argon2id13"}, {"ops", cost.ops}, {"mem", cost.memBytes}}}};
    body["keys"] = {{"public_key", qvsync::toBase64(publicKey)}, {"sealed_keyset", qvsync::toBase64(sealedKeyset)}};
    body["vault"] = {{"id", newVaultId()}, {"wrapped_key", qvsync::toBase64(wrappedKey)}};
    client.post("/api/v1/startover/finish", body);
    return secretKey;
}

AccountLink linkOrRefuse()
{
    auto link = AccountLink::load();
    if (!link) throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
    return std::move(*link);
}

std::optional<::wire::StartedOverInfo> startedOverInfo()
{
    const AccountLink link = linkOrRefuse();
    const json answer = SyncClient(link.server).get("/api/v1/startover", link.token);
    const auto info = answer.find("start_over");
    if (info == answer.end()) throw badAnswer();
    if (info->is_null()) return std::nullopt;
    if (!info->contains("restorable") || !(*info)["restorable"].is_boolean()) throw badAnswer();
    return ::wire::StartedOverInfo{integerField(*info, "started_at"), integerField(*info, "restore_until"),
                                   (*info)["restorable"].get<bool>()};
}

// The vault here is the one of before, with its link; once the server put it back, the same
// session syncs it again.
void restoreStartedOver()
{
    const AccountLink link = linkOrRefuse();
    SyncClient(link.server).post("/api/v1/startover/restore", json::object(), link.token);
}

} // namespace

void implementStartOverOperations(Dispatcher &d)
{
    // A vault set aside remembers the account it was linked to, so that it is not offered as a
    // vault of no account, and a sign-in to that account finds its Secret Key.
    vault::AsideVaults::setAccountOfCurrent([]() -> std::optional<std::string> {
        auto link = AccountLink::load();
        if (!link) link = AccountLink::loadSignedOut();
        // Signed out here, the vault is still that account's: set aside after the sign-out, it
        // is not offered as a vault of no account when the account is signed in to again.
        if (!link) return previousAccountEmail();
        return link->email;
    });
    // A vault of an account that leaves this device for good takes its session with it.
    vault::AsideVaults::setOnVaultGone([](const std::string &personalVaultId) {
        if (const auto link = AccountLink::takeOfVault(personalVaultId)) {
            try {
                SyncClient(link->server).post("/api/v1/signout", json::object(), link->token);
            } catch (const std::exception &) {
                // The session then ends by itself on the server.
            }
        }
    });
    implement<op::AccountSendStartOverCode>(
        d, [](TypedReply<void> reply, const std::string &server, const std::string &email) {
            answerFrom(reply, [&] {
                SyncClient(server).post("/api/v1/startover/code", {{"email", normalizedEmail(email)}});
            });
        });
    implement<op::AccountStartOverCheck>(d,
                                         [](TypedReply<std::optional<::wire::RecentDevice>> reply,
                                            const std::string &server, const std::string &email,
                                            const std::string &code, const std::optional<std::string> &totp) {
                                             answerFrom(reply, [&] { return check(server, email, code, totp); });
                                         });
    implement<op::AccountStartOver>(
        d,
        [](TypedReply<std::string> reply, const std::string &server, const std::string &email, const std::string &code,
           const std::optional<std::string> &totp, const std::string &confirm, const std::string &password) {
            answerFrom(reply, [&] { return startOver(server, email, code, totp, confirm, password); });
        });
    implement<op::AccountStartedOverInfo>(
        d, [](TypedReply<std::optional<::wire::StartedOverInfo>> reply) { answerFrom(reply, startedOverInfo); });
    implement<op::AccountRestoreStartedOver>(d, [](TypedReply<void> reply) { answerFrom(reply, restoreStartedOver); });
}

} // namespace zelvik::account
