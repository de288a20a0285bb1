#include "zelvik/enrol/DeviceSignIn.h"

#include "zelvik/account/AccountLink.h"
#include "zelvik/account/AccountOps.h"
#include "zelvik/account/AccountText.h"
#include "zelvik/account/RecoveryOps.h"
#include "zelvik/account/SyncClient.h"
#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/enrol/QrCode.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultFolder.h"
#include "zelvik/vault/VaultModule.h"

#include "core_api/accountcrypto/DeviceCodes.h"
#include "core_api/accountcrypto/Srp.h"
#include "core_api/accountcrypto/TeamKeys.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

namespace zelvik::enrol {

using account::SyncError;
using nlohmann::json;
using qvsync::Bytes;
namespace codes = qvsync::device_codes;

namespace {

constexpr size_t kGrantBytes = 32;

SyncError badAnswer() { return SyncError(0, "bad_answer", "The sync server's answer is not understood"); }
SyncError gone() { return SyncError(410, "enrolment_gone", "The code expired or was already used."); }
SyncError mismatch()
{
    return SyncError(0, "sign_in_mismatch", "This request does not match its code: nothing was sent");
}

std::string textOf(const json &object, const char *name)
{
    if (!object.is_object() || !object.contains(name) || !object[name].is_string()) throw badAnswer();
    return object[name].get<std::string>();
}

Bytes bytesOf(const json &object, const char *name, size_t size)
{
    auto bytes = qvsync::fromBase64(textOf(object, name), size);
    if (!bytes || bytes->size() != size) throw badAnswer();
    return std::move(*bytes);
}

std::optional<std::string> optionalTextOf(const json &object, const char *name)
{
    if (!object.contains(name) || !object[name].is_string()) return std::nullopt;
    return account::cleanServerText(object[name].get<std::string>());
}

// Ids go into request paths.
bool isPlainId(const std::string &id)
{
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

// What the approving device sealed: all the new device needs to open the account's vault here.
struct Handover {
    std::string email;
    crypto::SecureBytes secretKey;
    crypto::SecureBytes vaultKey;
    std::string vaultId;
    crypto::SecureBytes grant;
    // The account's keyset as the approving device read it (salt, derivation, sealed keyset):
    // what the first password unlock here is checked against. None from an older approver.
    std::optional<std::string> keyset;
};

// The new device's side of one attempt.
struct Attempt {
    std::string server;
    std::string secret;
    Bytes publicKey = Bytes(crypto_box_PUBLICKEYBYTES);
    crypto::SecureBytes privateKey{crypto_box_SECRETKEYBYTES};
    Bytes binding = qvsync::randomBytes(codes::kBindingBytes);
    std::string code;
    std::string qrNonce;
    std::optional<Handover> handover;
    Attempt() { crypto_box_keypair(publicKey.data(), privateKey.data()); }
};

// The approving device's side of one attempt it answered.
struct Answered {
    std::string server;
    std::string token;
    Bytes newDeviceKey;
    // The server's key that the approval proves the account's private key against.
    Bytes proofKey;
};

struct State {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Attempt>> attempts;
    std::map<std::string, std::shared_ptr<Answered>> answered;
};

State &state()
{
    static State instance;
    return instance;
}

std::shared_ptr<Attempt> attemptOf(const std::string &id)
{
    std::lock_guard lock(state().mutex);
    const auto it = state().attempts.find(id);
    if (it == state().attempts.end()) throw gone();
    return it->second;
}

std::shared_ptr<Attempt> takeAttempt(const std::string &id)
{
    std::lock_guard lock(state().mutex);
    const auto it = state().attempts.find(id);
    if (it == state().attempts.end()) return nullptr;
    auto attempt = it->second;
    state().attempts.erase(it);
    return attempt;
}

account::AccountLink signedIn()
{
    auto link = account::AccountLink::load();
    if (!link) throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
    return std::move(*link);
}

wire::QrMatrix qrOf(const Attempt &attempt)
{
    return qrMatrix(kSignInCodePrefix + attempt.code + ":" + attempt.qrNonce);
}

// The account's keyset as the server keeps it (sealed under the password and the Secret Key, so
// it says nothing to the new device without them), with the derivation that opens it: the
// challenge of a password change gives both and is left to expire.
json accountKeyset(const account::AccountLink &link)
{
    const qvsync::srp::Ephemeral ephemeral = qvsync::srp::clientEphemeral();
    const json start = account::SyncClient(link.server)
                           .post("/api/v1/password/start", {{"a", qvsync::toBase64(ephemeral.publicValue)}},
                                 link.token);
    if (!start.contains("kdf") || !start["kdf"].is_object()) throw badAnswer();
    return {{"salt", textOf(start, "salt")}, {"kdf", start["kdf"]}, {"sealed_keyset", textOf(start, "sealed_keyset")}};
}

Handover openHandover(const Attempt &attempt, const std::string &sealedText)
{
    const auto sealed = qvsync::fromBase64(sealedText, 96 << 10);
    if (!sealed || sealed->size() <= crypto_box_SEALBYTES) throw badAnswer();
    crypto::SecureBytes plain(sealed->size() - crypto_box_SEALBYTES);
    if (crypto_box_seal_open(plain.data(), sealed->data(), sealed->size(), attempt.publicKey.data(),
                             attempt.privateKey.data()) != 0)
        throw mismatch();
    json payload = json::parse(plain.text(), nullptr, false);
    struct Clear {
        json &j;
        ~Clear() { j.clear(); }
    } clear{payload};
    if (!payload.is_object()) throw mismatch();
    Handover out;
    out.email = account::normalizedEmail(textOf(payload, "email"));
    std::string secretKey = textOf(payload, "secret_key");
    out.secretKey = crypto::SecureBytes::fromText(secretKey);
    qvsync::wipe(secretKey);
    Bytes vaultKey = bytesOf(payload, "vault_key", 32);
    out.vaultKey = crypto::SecureBytes(vaultKey);
    qvsync::wipe(vaultKey);
    out.vaultId = textOf(payload, "vault_id");
    Bytes grant = bytesOf(payload, "grant", kGrantBytes);
    out.grant = crypto::SecureBytes(grant);
    qvsync::wipe(grant);
    if (out.email.empty() || !isPlainId(out.vaultId)) throw mismatch();
    if (payload.contains("keyset")) {
        const json &keyset = payload["keyset"];
        if (!keyset.is_object() || !keyset.contains("salt") || !keyset.contains("kdf") ||
            !keyset.contains("sealed_keyset"))
            throw mismatch();
        out.keyset =
            json{{"salt", keyset["salt"]}, {"kdf", keyset["kdf"]}, {"sealed_keyset", keyset["sealed_keyset"]}}.dump();
    }
    return out;
}

void endAttempt(const std::string &id, const char *path)
{
    const auto attempt = takeAttempt(id);
    if (!attempt) return;
    try {
        account::SyncClient(attempt->server).post(path, {{"id", id}, {"secret", attempt->secret}});
    } catch (const std::exception &) {
        // The attempt expires on the server by itself.
    }
}

} // namespace

wire::SignInScreen signInStart(const std::string &server, const std::string &deviceToken, const std::string &deviceName)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->server = server;
    const json answer = account::SyncClient(server).post(
        "/api/v1/device-sign-in/start",
        {{"device", {{"token", deviceToken}, {"name", deviceName.substr(0, 200)}, {"kind", 0}}},
         {"public_key", qvsync::toBase64(attempt->publicKey)},
         {"binding", qvsync::toBase64(attempt->binding)}});
    const std::string id = textOf(answer, "id");
    attempt->secret = textOf(answer, "secret");
    attempt->qrNonce = textOf(answer, "qr_nonce");
    if (!isPlainId(id) || attempt->secret.size() != 64 || attempt->qrNonce.find(':') != std::string::npos)
        throw badAnswer();
    attempt->code = codes::signInCode(attempt->publicKey, attempt->binding);
    wire::SignInScreen out;
    out.sessionId = id;
    out.qr = qrOf(*attempt);
    out.code = attempt->code;
    out.field3 = static_cast<uint64_t>(std::max<int64_t>(0, answer.value("expires_at", int64_t(0))));
    std::lock_guard lock(state().mutex);
    state().attempts[id] = std::move(attempt);
    return out;
}

wire::SignInStep signInPoll(const std::string &id)
{
    const auto attempt = attemptOf(id);
    wire::SignInStep step;
    if (attempt->handover) {
        step.state = "confirm";
        step.account = attempt->handover->email;
        return step;
    }
    const json answer = account::SyncClient(attempt->server)
                            .post("/api/v1/device-sign-in/poll", {{"id", id}, {"secret", attempt->secret}});
    const std::string status = textOf(answer, "status");
    step.field3 = static_cast<uint64_t>(std::max<int64_t>(0, answer.value("expires_at", int64_t(0))));
    if (status == "expired" || status == "denied") {
        takeAttempt(id);
        step.state = status;
        return step;
    }
    if (status == "approved") {
        attempt->handover = openHandover(*attempt, textOf(answer, "sealed"));
        // The address the person confirms is the one the approving device sealed, not the relay's.
        step.state = "confirm";
        step.account = attempt->handover->email;
        return step;
    }
    step.state = status == "answered" ? "answered" : "showing";
    if (answer.contains("qr_nonce") && answer["qr_nonce"].is_string()) {
        const std::string nonce = answer["qr_nonce"].get<std::string>();
        if (nonce != attempt->qrNonce && nonce.find(':') == std::string::npos) {
            attempt->qrNonce = nonce;
            step.qr = qrOf(*attempt);
        }
    }
    return step;
}

void signInCancel(const std::string &id) { endAttempt(id, "/api/v1/device-sign-in/cancel"); }

void signInRejectAccount(const std::string &id) { endAttempt(id, "/api/v1/device-sign-in/reject"); }

void signInConfirmAccount(const std::string &id, const std::string &vaultPath, const std::vector<uint8_t> &localKeyRef)
{
    const auto attempt = attemptOf(id);
    if (!attempt->handover) throw SyncError(409, "enrolment_state", "No device approved this sign-in yet");
    const Handover &handover = *attempt->handover;
    auto &vaults = vault::VaultModule::shared();
    const std::filesystem::path checked = vault::VaultFolder::shared().vaultPath(vaultPath);
    std::error_code ec;
    // Checked before the grant is spent: the grant is good for one try.
    if (std::filesystem::exists(checked, ec))
        throw SyncError(0, "vault_exists", "Another vault is on this device; set it aside before signing in");
    const json answer =
        account::SyncClient(attempt->server)
            .post("/api/v1/device-sign-in/confirm",
                  {{"id", id}, {"secret", attempt->secret}, {"grant", qvsync::toBase64(handover.grant.bytes())}});
    takeAttempt(id);
    const json &session = answer.contains("session") ? answer["session"] : json();
    account::AccountLink link{attempt->server,
                              handover.email,
                              textOf(answer, "account_id"),
                              textOf(answer, "device_id"),
                              handover.vaultId,
                              textOf(session, "token"),
                              session.value("expires_at", int64_t(0)),
                              account::wipeKeyForVault(handover.vaultKey.bytes(), handover.vaultId),
                              false};
    bool personal = false;
    if (answer.contains("vaults") && answer["vaults"].is_array())
        for (const auto &v : answer["vaults"])
            if (v.is_object() && v.value("kind", "") == "personal" && v.value("id", "") == handover.vaultId)
                personal = true;
    const auto leave = [&] {
        try {
            account::SyncClient(link.server).post("/api/v1/signout", json::object(), link.token);
        } catch (const std::exception &) { }
    };
    if (!personal) {
        leave();
        throw mismatch();
    }
    try {
        vaults.vaultCreateSignedInByDevice(checked.string(), localKeyRef, handover.email,
                                           std::string(handover.secretKey.text()), handover.vaultKey.clone(),
                                           handover.vaultId, handover.keyset);
        link.save();
    } catch (...) {
        leave();
        throw;
    }
}

wire::SignInRequestItem signInAnswer(const std::string &typed)
{
    std::string text = account::trimmed(typed);
    std::optional<std::string> qrNonce;
    if (text.rfind(kSignInCodePrefix, 0) == 0) {
        const std::string rest = text.substr(std::string_view(kSignInCodePrefix).size());
        const auto colon = rest.rfind(':');
        if (colon == std::string::npos) throw SyncError(400, "sign_in_code_invalid", "This is not a sign-in code");
        text = rest.substr(0, colon);
        qrNonce = rest.substr(colon + 1);
    }
    const std::string code = codes::canonicalSignInCode(text);
    if (code.empty()) throw SyncError(400, "sign_in_code_invalid", "This is not a sign-in code");
    // Refused before the attempt is answered when this device could not hand the keys over.
    const auto vault = vault::VaultModule::shared().openVaultOrNull();
    if (!vault) throw SyncError(0, "vault_locked", "Open the vault to approve a device");
    if (account::openVaultSecretKeyChanged() || vault->secretKey().empty())
        throw SyncError(0, "secret_key_required", "This device does not hold the account's current Secret Key");
    const account::AccountLink link = signedIn();
    json body{{"code", code}};
    if (qrNonce) body["qr_nonce"] = *qrNonce;
    const json answer = account::SyncClient(link.server).post("/api/v1/device-sign-in/answer", body, link.token);
    const std::string id = textOf(answer, "id");
    if (!isPlainId(id)) throw badAnswer();
    const Bytes key = bytesOf(answer, "public_key", crypto_box_PUBLICKEYBYTES);
    const Bytes binding = bytesOf(answer, "binding", codes::kBindingBytes);
    // The server's word is not enough: the key must be the one the typed code was made from, or
    // the server (or a relay) swapped it.
    if (codes::canonicalSignInCode(codes::signInCode(key, binding)) != code) {
        try {
            account::SyncClient(link.server).post("/api/v1/device-sign-in/" + id + "/deny", json::object(), link.token);
        } catch (const std::exception &) { }
        throw mismatch();
    }
    {
        std::lock_guard lock(state().mutex);
        state().answered[id] = std::make_shared<Answered>(
            Answered{link.server, link.token, key, bytesOf(answer, "proof_key", 32)});
    }
    wire::SignInRequestItem item;
    item.id = id;
    item.deviceName = account::cleanServerText(textOf(answer, "device_name"));
    item.platform = 0;
    item.createdAt = answer.value("created_at", int64_t(0));
    item.city = optionalTextOf(answer, "city");
    item.country = optionalTextOf(answer, "country");
    item.far = answer.value("far", false);
    return item;
}

void signInApprove(const std::string &id)
{
    std::shared_ptr<Answered> answered;
    {
        std::lock_guard lock(state().mutex);
        const auto it = state().answered.find(id);
        if (it == state().answered.end())
            throw SyncError(409, "enrolment_state", "This device did not answer that sign-in; type its code first");
        answered = it->second;
    }
    const auto vault = vault::VaultModule::shared().openVaultOrNull();
    if (!vault) throw SyncError(0, "vault_locked", "Open the vault to approve a device");
    if (account::openVaultSecretKeyChanged())
        throw SyncError(0, "secret_key_required", "This device does not hold the account's current Secret Key");
    const account::AccountLink link = signedIn();
    std::string secretKey = vault->secretKey();
    if (secretKey.empty()) throw SyncError(0, "secret_key_required", "This device does not hold the Secret Key");
    const crypto::SecureBytes vaultKey = vault->masterKeyCopy();
    const crypto::SecureBytes grant = crypto::SecureBytes::random(kGrantBytes);
    std::string payload = json{
        {"email", link.email},
        {"secret_key", secretKey},
        {"vault_key", qvsync::toBase64(vaultKey.bytes())},
        {"vault_id", vault->personalVaultId()},
        {"grant", qvsync::toBase64(grant.bytes())},
        {"keyset",
         accountKeyset(link)}}.dump();
    qvsync::wipe(secretKey);
    Bytes sealed(crypto_box_SEALBYTES + payload.size());
    const int failed = crypto_box_seal(sealed.data(), reinterpret_cast<const uint8_t *>(payload.data()), payload.size(),
                                       answered->newDeviceKey.data());
    qvsync::wipe(payload);
    if (failed != 0) throw SyncError(0, "error", "The account's keys could not be sealed to the new device");
    // The server mints the new device a session only for a holder of the account's key.
    const Bytes grantHash = qvsync::sha256(grant.bytes());
    const auto accountKey = vault->accountPrivateKey();
    if (!accountKey || accountKey->size() != crypto_box_SECRETKEYBYTES)
        throw SyncError(0, "team_keys_missing", "Sign in to the account again on this device to approve a device");
    const auto proof = qvsync::team_keys::keyProof(accountKey->bytes(), answered->proofKey,
                                                   qvsync::team_keys::approvalStatement(link.accountId, id, grantHash));
    if (!proof) throw badAnswer();
    account::SyncClient(answered->server)
        .post("/api/v1/device-sign-in/" + id + "/approve",
              {{"sealed", qvsync::toBase64(sealed)},
               {"grant_hash", qvsync::toBase64(grantHash)},
               {"key_proof", qvsync::toBase64(*proof)}},
              answered->token);
    std::lock_guard lock(state().mutex);
    state().answered.erase(id);
}

void signInDeny(const std::string &id)
{
    {
        std::lock_guard lock(state().mutex);
        state().answered.erase(id);
    }
    if (!isPlainId(id)) return;
    const account::AccountLink link = signedIn();
    account::SyncClient(link.server).post("/api/v1/device-sign-in/" + id + "/deny", json::object(), link.token);
}

bool deviceSignInEnabled()
{
    const account::AccountLink link = signedIn();
    return account::SyncClient(link.server).get("/api/v1/account/device-sign-in", link.token).value("enabled", false);
}

bool deviceSignInSet(bool enabled, const std::optional<std::string> &password)
{
    const account::AccountLink link = signedIn();
    json answer;
    if (enabled) {
        // Turning it on opens the account to devices without its password: a fresh proof, as a
        // copied session token alone must not do it.
        if (!password || password->empty())
            throw SyncError(0, "wrong_password", "The vault password is needed to turn this on");
        try {
            answer = account::postWithFreshProof("/api/v1/account/device-sign-in", *password, {{"enabled", true}});
        } catch (const SyncError &e) {
            const std::string text = e.what();
            if (text.find("|wrong_vault_password|") != std::string::npos)
                throw SyncError(0, "wrong_password", "The password does not open this vault");
            throw;
        }
    } else {
        answer =
            account::SyncClient(link.server).post("/api/v1/account/device-sign-in", {{"enabled", false}}, link.token);
    }
    return answer.value("enabled", false);
}

} // namespace zelvik::enrol
