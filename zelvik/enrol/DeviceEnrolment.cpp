#include "zelvik/enrol/DeviceEnrolment.h"

#include "zelvik/account/AccountLink.h"
#include "zelvik/account/AccountText.h"
#include "zelvik/account/RecoveryOps.h"
#include "zelvik/account/SyncClient.h"
#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultModule.h"

#include "core_api/accountcrypto/DeviceCodes.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <map>
#include <mutex>

namespace zelvik::enrol {

using account::SyncError;
using nlohmann::json;
using qvsync::Bytes;
namespace codes = qvsync::device_codes;

namespace {

SyncError badAnswer() { return SyncError(0, "bad_answer", "The sync server's answer is not understood"); }
SyncError gone() { return SyncError(410, "enrolment_gone", "The request expired. Ask again."); }
SyncError mismatch()
{
    return SyncError(0, "sign_in_mismatch",
                     "The two devices do not hold the same keys: someone between them changed what they sent");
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

std::string base64url(std::span<const uint8_t> bytes)
{
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.find('\0'));
    return out;
}

std::optional<Bytes> fromBase64url(std::string_view text, size_t size)
{
    Bytes out(size);
    size_t length = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        length != size)
        return std::nullopt;
    return out;
}

struct KeyPair {
    Bytes publicKey = Bytes(crypto_box_PUBLICKEYBYTES);
    crypto::SecureBytes secretKey{crypto_box_SECRETKEYBYTES};
    KeyPair() { crypto_box_keypair(publicKey.data(), secretKey.data()); }
};

// The key that tags what an approving device seals over its own and the new device's keys: only
// the two ends of the exchange can make it.
crypto::SecureBytes sharedTagKey(const crypto::SecureBytes &mine, std::span<const uint8_t> theirs)
{
    crypto::SecureBytes shared(crypto_scalarmult_BYTES);
    if (theirs.size() != crypto_box_PUBLICKEYBYTES || crypto_scalarmult(shared.data(), mine.data(), theirs.data()) != 0)
        throw mismatch();
    Bytes digest = qvsync::sha256(shared.bytes());
    crypto::SecureBytes key(digest);
    qvsync::wipe(digest);
    return key;
}

Bytes tagOf(std::span<const uint8_t> key, const std::string &requestId, std::string_view secretKey)
{
    std::string message = "quorvane enrol\n" + requestId + "\n" + std::string(secretKey);
    Bytes tag = qvsync::hmacSha256(key, qvsync::asBytes(message));
    qvsync::wipe(message);
    return tag;
}

// The new device's side of one request.
struct Request {
    std::string server;
    std::string secret;
    KeyPair keys;
    crypto::SecureBytes codeSecret = crypto::SecureBytes::random(32);
    // The offer the current nonce answers, and the nonce; a new offer gets a new nonce, so that no
    // offer is ever made knowing the nonce it will meet.
    std::string offerKey;
    Bytes offerCommitment;
    Bytes nonce;
    bool compared = false; // a code was shown for the current offer
    std::optional<std::string> secretKey;
};

// The approving device's side of one request it reviews.
struct Review {
    std::string server;
    std::string token;
    KeyPair keys;
    Bytes nonce = qvsync::randomBytes(codes::kNonceBytes);
    Bytes newDeviceKey;
    std::optional<std::string> code;
    bool matched = false;
};

struct State {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Request>> requests;
    std::map<std::string, std::shared_ptr<Review>> reviews;
};

State &state()
{
    static State instance;
    return instance;
}

std::shared_ptr<Request> requestOf(const std::string &id)
{
    std::lock_guard lock(state().mutex);
    const auto it = state().requests.find(id);
    if (it == state().requests.end()) throw gone();
    return it->second;
}

void forgetRequest(const std::string &id)
{
    std::lock_guard lock(state().mutex);
    state().requests.erase(id);
}

account::AccountLink signedIn()
{
    auto link = account::AccountLink::load();
    if (!link) throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
    return std::move(*link);
}

std::shared_ptr<Review> reviewOf(const std::string &id)
{
    std::lock_guard lock(state().mutex);
    const auto it = state().reviews.find(id);
    if (it == state().reviews.end())
        throw SyncError(409, "enrolment_state", "This device does not review the request; review it first");
    return it->second;
}

// The open vault's Secret Key, which must still be the account's.
std::string approverSecretKey()
{
    auto vault = vault::VaultModule::shared().openVaultOrNull();
    if (!vault) throw SyncError(0, "vault_locked", "Open the vault to approve a device");
    if (account::openVaultSecretKeyChanged())
        throw SyncError(0, "secret_key_required", "This device does not hold the account's current Secret Key");
    std::string secretKey = vault->secretKey();
    if (secretKey.empty())
        throw SyncError(0, "secret_key_required", "This device does not hold the account's Secret Key");
    return secretKey;
}

// The Secret Key sealed to the new device's key, tagged under `tagKey`.
Bytes sealedFor(std::span<const uint8_t> newDeviceKey, const std::string &requestId, std::span<const uint8_t> tagKey,
                const char *via)
{
    std::string secretKey = approverSecretKey();
    std::string payload = json{{"secret_key", secretKey},
                               {"via", via},
                               {"tag", qvsync::toBase64(tagOf(tagKey, requestId, secretKey))}}
                              .dump();
    qvsync::wipe(secretKey);
    Bytes sealed(crypto_box_SEALBYTES + payload.size());
    const int failed = crypto_box_seal(sealed.data(), reinterpret_cast<const uint8_t *>(payload.data()), payload.size(),
                                       newDeviceKey.data());
    qvsync::wipe(payload);
    if (failed != 0) throw SyncError(0, "error", "The Secret Key could not be sealed to the new device");
    return sealed;
}

// Opens what an approving device sealed to this request and checks its tag: through the six
// digits the tag key is the one shared with the offer the code was shown for; through the device
// code it is the code's secret, which only the screen showed.
std::string openSealed(const std::string &id, Request &request, const std::string &sealedText)
{
    const auto sealed = qvsync::fromBase64(sealedText, 8192);
    if (!sealed || sealed->size() <= crypto_box_SEALBYTES) throw badAnswer();
    crypto::SecureBytes plain(sealed->size() - crypto_box_SEALBYTES);
    if (crypto_box_seal_open(plain.data(), sealed->data(), sealed->size(), request.keys.publicKey.data(),
                             request.keys.secretKey.data()) != 0)
        throw mismatch();
    json payload = json::parse(plain.text(), nullptr, false);
    if (!payload.is_object()) throw mismatch();
    std::string secretKey = textOf(payload, "secret_key");
    const std::string via = textOf(payload, "via");
    const auto tag = qvsync::fromBase64(textOf(payload, "tag"), 32);
    payload.clear();
    std::optional<Bytes> expected;
    if (via == "qr") {
        expected = tagOf(request.codeSecret.bytes(), id, secretKey);
    } else if (via == "code" && request.compared) {
        const auto offerKey = qvsync::fromBase64(request.offerKey, 32);
        if (offerKey) expected = tagOf(sharedTagKey(request.keys.secretKey, *offerKey).bytes(), id, secretKey);
    }
    if (!tag || !expected || !qvsync::equalConstantTime(*tag, *expected)) {
        qvsync::wipe(secretKey);
        throw mismatch();
    }
    return secretKey;
}

} // namespace

wire::EnrolStart enrolStart(const std::string &server, const std::string &email, const std::string &deviceName,
                            const std::optional<std::string> &, bool)
{
    // The password stays on this device: the request only needs the address to reach the
    // account's devices.
    auto request = std::make_shared<Request>();
    request->server = server;
    const json answer = account::SyncClient(server).post(
        "/api/v1/enrol/start",
        {{"email", account::normalizedEmail(email)},
         {"device", {{"name", deviceName.substr(0, 200)}, {"kind", 0}}},
         {"public_key", qvsync::toBase64(request->keys.publicKey)}});
    const std::string id = textOf(answer, "id");
    request->secret = textOf(answer, "secret");
    if (id.empty() || id.find(':') != std::string::npos || request->secret.size() != 64) throw badAnswer();
    {
        std::lock_guard lock(state().mutex);
        state().requests[id] = request;
    }
    wire::EnrolStart out;
    out.requestId = id;
    out.qrText = std::string(kDeviceCodePrefix) + id + ":" + base64url(request->keys.publicKey) + ":" +
        base64url(request->codeSecret.bytes());
    return out;
}

wire::EnrolStep enrolPoll(const std::string &id)
{
    const auto request = requestOf(id);
    wire::EnrolStep step;
    if (request->secretKey) {
        step.state = "approved";
        step.secretKey = request->secretKey;
        return step;
    }
    account::SyncClient client(request->server);
    const json own{{"id", id}, {"secret", request->secret}};
    json answer = client.post("/api/v1/enrol/poll", own);
    const std::string status = textOf(answer, "status");
    if (status == "expired") {
        forgetRequest(id);
        throw gone();
    }
    if (status == "denied") {
        forgetRequest(id);
        step.state = "denied";
        return step;
    }
    if (status == "approved") {
        // Taken once: the server forgets the sealed key with the request.
        const json taken = client.post("/api/v1/enrol/confirm", own);
        request->secretKey = openSealed(id, *request, textOf(taken, "sealed"));
        step.state = "approved";
        step.secretKey = request->secretKey;
        return step;
    }
    step.state = "waiting";
    if (!answer.contains("offer") || !answer["offer"].is_object()) return step;
    const std::string offerKey = textOf(answer["offer"], "public_key");
    const Bytes commitment = bytesOf(answer["offer"], "commitment", 32);
    if (offerKey != request->offerKey || commitment != request->offerCommitment) {
        request->offerKey = offerKey;
        request->offerCommitment = commitment;
        request->nonce = qvsync::randomBytes(codes::kNonceBytes);
        request->compared = false;
    }
    if (!answer.value("nonce_sent", false)) {
        json withNonce = own;
        withNonce["nonce"] = qvsync::toBase64(request->nonce);
        answer = client.post("/api/v1/enrol/poll", withNonce);
        if (textOf(answer, "status") != status) return step;
    }
    if (!answer.contains("nonce")) return step;
    const Bytes approverKey = bytesOf(answer["offer"], "public_key", codes::kKeyBytes);
    const Bytes approverNonce = bytesOf(answer, "nonce", codes::kNonceBytes);
    if (!qvsync::equalConstantTime(codes::commitment(approverKey, approverNonce), request->offerCommitment))
        throw mismatch();
    step.state = "compare";
    step.code = codes::sixDigits(id, request->keys.publicKey, approverKey, approverNonce, request->nonce);
    request->compared = true;
    return step;
}

std::string enrolConfirm(const std::string &id)
{
    const auto request = requestOf(id);
    if (!request->secretKey) {
        const json taken = account::SyncClient(request->server)
                               .post("/api/v1/enrol/confirm", {{"id", id}, {"secret", request->secret}});
        request->secretKey = openSealed(id, *request, textOf(taken, "sealed"));
    }
    return *request->secretKey;
}

void enrolCancel(const std::string &id)
{
    std::shared_ptr<Request> request;
    {
        std::lock_guard lock(state().mutex);
        const auto it = state().requests.find(id);
        if (it == state().requests.end()) return;
        request = it->second;
        state().requests.erase(it);
    }
    try {
        account::SyncClient(request->server).post("/api/v1/enrol/cancel", {{"id", id}, {"secret", request->secret}});
    } catch (const std::exception &) {
        // The request expires on the server by itself.
    }
}

std::vector<wire::EnrolRequestItem> enrolRequests()
{
    const account::AccountLink link = signedIn();
    const json answer = account::SyncClient(link.server).get("/api/v1/enrol/requests", link.token);
    if (!answer.contains("requests") || !answer["requests"].is_array()) throw badAnswer();
    std::vector<wire::EnrolRequestItem> out;
    for (const json &r : answer["requests"]) {
        wire::EnrolRequestItem item;
        item.id = textOf(r, "id");
        item.deviceName = account::cleanServerText(textOf(r, "device_name"));
        item.requestedAt = r.value("created_at", int64_t(0));
        if (r.contains("city") && r["city"].is_string())
            item.city = account::cleanServerText(r["city"].get<std::string>());
        if (r.contains("country") && r["country"].is_string())
            item.country = account::cleanServerText(r["country"].get<std::string>());
        item.far = r.value("far", false);
        out.push_back(std::move(item));
    }
    return out;
}

void enrolOffer(const std::string &id)
{
    // Refused before anything is offered when this device could not hand the key over.
    std::string secretKey = approverSecretKey();
    qvsync::wipe(secretKey);
    const account::AccountLink link = signedIn();
    auto review = std::make_shared<Review>();
    review->server = link.server;
    review->token = link.token;
    const json answer = account::SyncClient(link.server)
                            .post("/api/v1/enrol/requests/" + id + "/offer",
                                  {{"public_key", qvsync::toBase64(review->keys.publicKey)},
                                   {"commitment",
                                    qvsync::toBase64(codes::commitment(review->keys.publicKey, review->nonce))}},
                                  link.token);
    review->newDeviceKey = bytesOf(answer, "public_key", codes::kKeyBytes);
    std::lock_guard lock(state().mutex);
    state().reviews[id] = review;
}

bool enrolOfferReady(const std::string &id)
{
    const auto review = reviewOf(id);
    if (review->code) return true;
    const json answer = account::SyncClient(review->server)
                            .post("/api/v1/enrol/requests/" + id + "/ready",
                                  {{"nonce", qvsync::toBase64(review->nonce)}}, review->token);
    if (!answer.value("ready", false)) return false;
    const Bytes newDeviceNonce = bytesOf(answer, "nonce", codes::kNonceBytes);
    review->code = codes::sixDigits(id, review->newDeviceKey, review->keys.publicKey, review->nonce, newDeviceNonce);
    return true;
}

wire::CodeResult enrolOfferCheck(const std::string &id, const std::string &typed)
{
    const auto review = reviewOf(id);
    if (!review->code) throw SyncError(409, "enrolment_state", "The new device has not shown its code yet");
    const std::string code = codes::withoutBlanks(typed);
    if (code.size() != 6 || code.find_first_not_of("0123456789") != std::string::npos)
        throw SyncError(0, "invalid_input", "The code has six digits");
    const json answer = account::SyncClient(review->server)
                            .post("/api/v1/enrol/requests/" + id + "/check", {{"code", code}}, review->token);
    wire::CodeResult result;
    result.result = textOf(answer, "status");
    result.triesLeft = static_cast<uint32_t>(std::max<int64_t>(0, answer.value("tries_left", int64_t(0))));
    if (result.result == "match") {
        // The server's word is not enough: the code must be the one this device computed from
        // the keys it holds, or the server (or a relay) swapped one.
        if (!qvsync::equalConstantTime(qvsync::asBytes(code), qvsync::asBytes(*review->code))) throw mismatch();
        review->matched = true;
    }
    if (result.result == "denied") {
        std::lock_guard lock(state().mutex);
        state().reviews.erase(id);
    }
    return result;
}

void enrolOfferApprove(const std::string &id)
{
    const auto review = reviewOf(id);
    if (!review->matched) throw SyncError(409, "enrolment_state", "The new device's code was not matched");
    const Bytes sealed = sealedFor(review->newDeviceKey, id,
                                   sharedTagKey(review->keys.secretKey, review->newDeviceKey).bytes(), "code");
    account::SyncClient(review->server)
        .post("/api/v1/enrol/requests/" + id + "/approve", {{"sealed", qvsync::toBase64(sealed)}}, review->token);
    std::lock_guard lock(state().mutex);
    state().reviews.erase(id);
}

void enrolDeny(const std::string &id)
{
    {
        std::lock_guard lock(state().mutex);
        state().reviews.erase(id);
    }
    const account::AccountLink link = signedIn();
    account::SyncClient(link.server).post("/api/v1/enrol/requests/" + id + "/deny", json::object(), link.token);
}

std::string enrolApproveQr(const std::string &deviceCode)
{
    const std::string code = account::trimmed(deviceCode);
    const auto notCode = [] { return SyncError(0, "invalid_input", "This is not a Quorvane device code"); };
    if (code.rfind(kDeviceCodePrefix, 0) != 0) throw notCode();
    const std::string rest = code.substr(std::string_view(kDeviceCodePrefix).size());
    const auto first = rest.find(':');
    const auto second = first == std::string::npos ? first : rest.find(':', first + 1);
    if (first == 0 || second == std::string::npos) throw notCode();
    const std::string id = rest.substr(0, first);
    const auto key = fromBase64url(rest.substr(first + 1, second - first - 1), crypto_box_PUBLICKEYBYTES);
    const auto secret = fromBase64url(rest.substr(second + 1), 32);
    if (!key || !secret) throw notCode();
    const crypto::SecureBytes codeSecret(*secret);
    const account::AccountLink link = signedIn();
    const Bytes sealed = sealedFor(*key, id, codeSecret.bytes(), "qr");
    const json answer =
        account::SyncClient(link.server)
            .post("/api/v1/enrol/approve-code",
                  {{"id", id}, {"public_key", qvsync::toBase64(*key)}, {"sealed", qvsync::toBase64(sealed)}},
                  link.token);
    return account::cleanServerText(textOf(answer, "device_name"));
}

} // namespace zelvik::enrol
