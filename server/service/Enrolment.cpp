#include "server/service/Enrolment.h"

#include "core_api/accountcrypto/DeviceCodes.h"
#include "server/service/AccountRules.h"
#include "server/service/Fields.h"
#include "server/service/Limits.h"
#include "server/service/Sync.h"

#include <nlohmann/json.hpp>

namespace qvsync {

using nlohmann::json;
using store::Database;
using store::Row;
using store::Value;

namespace {

using namespace account_rules;

constexpr Limit kStartsPerAddress{20, 60 * kMinute};
constexpr Limit kStartsPerEmail{10, 60 * kMinute};
// A request that ended is still told to its device for this long, then it goes.
constexpr int64_t kKeptAfterEndMs = 60 * kMinute;
constexpr size_t kMaxSealedBytes = 4096;

// The columns every read of a request takes, in this order.
constexpr const char *kColumns = "id, status, account_id, device_name, public_key, approver_device, offer_key, "
                                 "offer_commitment, new_nonce, offer_nonce, tries_left, sealed, expires_at, "
                                 "created_at, city, country, device_kind";
enum Column : size_t {
    kId,
    kStatus,
    kAccount,
    kName,
    kPublicKey,
    kApprover,
    kOfferKey,
    kCommitment,
    kNewNonce,
    kOfferNonce,
    kTriesLeft,
    kSealed,
    kExpiresAt,
    kCreatedAt,
    kCity,
    kCountry,
    kKind,
};

Refusal notFound() { return Refusal(404, "enrolment_gone", "The request expired or does not exist"); }
Refusal answered() { return Refusal(409, "enrolment_state", "The request was already answered"); }
Refusal otherReview() { return Refusal(409, "enrolment_state", "Another device reviews this request"); }

std::string hashOf(const std::string &secret) { return toHex(sha256(asBytes(secret))); }

Bytes decoded(const std::string &base64) { return fromBase64(base64).value_or(Bytes{}); }

bool pending(const Row &row)
{
    const std::string &s = row.text(kStatus);
    return s == "waiting" || s == "offered" || s == "matched";
}

void purge(Database &db, int64_t now)
{
    db.execute("DELETE FROM enrol_requests WHERE expires_at <= $1", {now - kKeptAfterEndMs});
}

} // namespace

std::optional<json> Enrolment::route(Database &db, const std::string &method, const std::string &path,
                                     const std::string &body, const Caller &caller)
{
    constexpr std::string_view prefix = "/api/v1/enrol/";
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    const auto post = [&] {
        if (method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        return fields::bodyObject(body);
    };
    if (rest == "start") return start(db, post(), caller);
    if (rest == "poll") return poll(db, post());
    if (rest == "confirm") return confirm(db, post());
    if (rest == "cancel") return cancel(db, post());
    if (rest == "approve-code") return approveCode(db, post(), caller);
    if (rest == "requests") {
        if (method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
        return list(db, caller);
    }
    constexpr std::string_view requests = "requests/";
    if (rest.rfind(requests, 0) != 0) return std::nullopt;
    const std::string tail = rest.substr(requests.size());
    const auto slash = tail.find('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    const std::string id = tail.substr(0, slash);
    const std::string action = tail.substr(slash + 1);
    if (action == "offer") return offer(db, id, post(), caller);
    if (action == "ready") return ready(db, id, post(), caller);
    if (action == "check") return check(db, id, post(), caller);
    if (action == "approve") return approve(db, id, post(), caller);
    if (action == "deny") {
        post();
        return deny(db, id, caller);
    }
    return std::nullopt;
}

json Enrolment::start(Database &db, const json &body, const Caller &caller)
{
    const std::string email = Accounts::normalizeEmail(fields::text(body, "email", 512));
    const json &device = fields::object(body, "device");
    const std::string name = fields::text(device, "name", 200);
    const int64_t kind = fields::integer(device, "kind", 0, 255);
    const Bytes publicKey = fields::bytes(body, "public_key", device_codes::kKeyBytes);
    const std::optional<Places::Place> place = _places ? _places->find(caller.address) : std::nullopt;
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        purge(db, now);
        Limits::refuseIf(Limits::hit(db, "enrol-start-address:" + caller.client(), kStartsPerAddress, now));
        Limits::refuseIf(Limits::hit(db, "enrol-start:" + email, kStartsPerEmail, now));
        const auto account = db.one("SELECT id FROM accounts WHERE email = $1 AND state = 'active'", {email});
        const std::string id = toHex(randomBytes(16));
        std::string secret = toHex(randomBytes(32));
        db.execute("INSERT INTO enrol_requests (id, secret_hash, email, account_id, device_name, device_kind, "
                   "public_key, client_address, city, country, created_at, expires_at, status, tries_left) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, 'waiting', $13)",
                   {id, hashOf(secret), email, account ? Value(account->text(0)) : store::kNull, name, kind,
                    toBase64(publicKey), caller.address, place ? Value(place->city) : store::kNull,
                    place ? Value(place->country) : store::kNull, now, now + kLifetimeMs, kTries});
        // The account's signed-in devices hear of it at once on their vault watch.
        if (account) db.notify(Sync::kWakeChannel, Sync::kAccountWakePrefix + account->text(0));
        json answer{{"id", id}, {"secret", secret}, {"expires_at", now + kLifetimeMs}, {"server_time", now}};
        wipe(secret);
        return answer;
    });
}

std::optional<Row> Enrolment::ownRequest(Database &db, const json &body, int64_t now, std::string &id)
{
    id = fields::text(body, "id", 64);
    const std::string secret = fields::text(body, "secret", 64, 64);
    auto row = db.one(std::string("SELECT ") + kColumns + " FROM enrol_requests WHERE id = $1 AND secret_hash = $2",
                      {id, hashOf(secret)});
    if (!row) throw notFound();
    if (row->integer(kExpiresAt) <= now && row->text(kStatus) != "approved") return std::nullopt;
    return row;
}

json Enrolment::poll(Database &db, const json &body)
{
    const std::optional<std::string> nonceText = fields::optText(body, "nonce", 64);
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        std::string id;
        auto row = ownRequest(db, body, now, id);
        if (!row) return json{{"status", "expired"}, {"server_time", now}};
        std::string status = row->text(kStatus);
        std::optional<std::string> newNonce = row->optText(kNewNonce);
        // The new device's nonce, sent once it saw the offer's commitment; the first one stays.
        if (nonceText && status == "offered" && !newNonce) {
            const Bytes nonce = fields::bytes(body, "nonce", device_codes::kNonceBytes);
            newNonce = toBase64(nonce);
            db.execute("UPDATE enrol_requests SET new_nonce = $1 WHERE id = $2", {*newNonce, id});
        }
        json answer{{"status", status}, {"expires_at", row->integer(kExpiresAt)}, {"server_time", now}};
        if (!row->isNull(kOfferKey))
            answer["offer"] = {{"public_key", row->text(kOfferKey)}, {"commitment", row->text(kCommitment)}};
        answer["nonce_sent"] = newNonce.has_value();
        if (!row->isNull(kOfferNonce)) answer["nonce"] = row->text(kOfferNonce);
        if (status == "approved") answer["sealed"] = row->text(kSealed);
        return answer;
    });
}

json Enrolment::confirm(Database &db, const json &body)
{
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        std::string id;
        auto row = ownRequest(db, body, now, id);
        if (!row || row->text(kStatus) != "approved")
            throw Refusal(409, "enrolment_state", "No device approved this request yet");
        // Taken once: the sealed key leaves the server with it.
        db.execute("DELETE FROM enrol_requests WHERE id = $1", {id});
        return json{{"sealed", row->text(kSealed)}, {"server_time", now}};
    });
}

json Enrolment::cancel(Database &db, const json &body)
{
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        std::string id;
        ownRequest(db, body, now, id);
        db.execute("DELETE FROM enrol_requests WHERE id = $1", {id});
        return json{{"server_time", now}};
    });
}

json Enrolment::list(Database &db, const Caller &caller)
{
    const SignedIn who = _accounts.authenticate(db, caller);
    const int64_t now = _clock.nowMs(db);
    const std::optional<Places::Place> here = _places ? _places->find(caller.address) : std::nullopt;
    json requests = json::array();
    for (const auto &row : db.query(std::string("SELECT ") + kColumns +
                                        " FROM enrol_requests WHERE account_id = $1 AND expires_at > $2 "
                                        "AND status IN ('waiting', 'offered', 'matched') ORDER BY created_at, id",
                                    {who.accountId, now})) {
        bool far = false;
        if (here && !row.isNull(kCity) && !row.isNull(kCountry))
            if (const auto there = _places->named(row.text(kCity), row.text(kCountry)))
                far = Places::distanceKm(*here, *there) > kFarKm;
        requests.push_back({{"id", row.text(kId)},
                            {"device_name", row.text(kName)},
                            {"device_kind", row.integer(kKind)},
                            {"created_at", row.integer(kCreatedAt)},
                            {"expires_at", row.integer(kExpiresAt)},
                            {"public_key", row.text(kPublicKey)},
                            {"city", row.isNull(kCity) ? json(nullptr) : json(row.text(kCity))},
                            {"country", row.isNull(kCountry) ? json(nullptr) : json(row.text(kCountry))},
                            {"far", far}});
    }
    return {{"requests", requests}, {"server_time", now}};
}

Row Enrolment::accountRequest(Database &db, const SignedIn &who, const std::string &id, int64_t now)
{
    auto row = db.one(std::string("SELECT ") + kColumns +
                          " FROM enrol_requests WHERE id = $1 AND account_id = $2 AND expires_at > $3",
                      {id, who.accountId, now});
    if (!row) throw notFound();
    return std::move(*row);
}

json Enrolment::offer(Database &db, const std::string &id, const json &body, const Caller &caller)
{
    const Bytes key = fields::bytes(body, "public_key", device_codes::kKeyBytes);
    const Bytes commitment = fields::bytes(body, "commitment", 32);
    return store::inTransaction(db, [&] {
        const SignedIn who = _accounts.authenticate(db, caller);
        const int64_t now = _clock.nowMs(db);
        const Row row = accountRequest(db, who, id, now);
        // Another review may take the place of one whose code was not matched yet; the tries
        // start again with the new keys.
        if (row.text(kStatus) != "waiting" && row.text(kStatus) != "offered") throw answered();
        db.execute("UPDATE enrol_requests SET status = 'offered', approver_device = $1, offer_key = $2, "
                   "offer_commitment = $3, new_nonce = NULL, offer_nonce = NULL, tries_left = $4 WHERE id = $5",
                   {who.deviceId, toBase64(key), toBase64(commitment), kTries, id});
        return json{{"public_key", row.text(kPublicKey)}, {"server_time", now}};
    });
}

json Enrolment::ready(Database &db, const std::string &id, const json &body, const Caller &caller)
{
    const Bytes nonce = fields::bytes(body, "nonce", device_codes::kNonceBytes);
    return store::inTransaction(db, [&] {
        const SignedIn who = _accounts.authenticate(db, caller);
        const int64_t now = _clock.nowMs(db);
        const Row row = accountRequest(db, who, id, now);
        if (!pending(row)) throw answered();
        if (row.optText(kApprover) != who.deviceId) throw otherReview();
        if (row.isNull(kNewNonce)) return json{{"ready", false}, {"server_time", now}};
        if (!equalConstantTime(device_codes::commitment(decoded(row.text(kOfferKey)), nonce),
                               decoded(row.text(kCommitment))))
            throw fields::malformed("\"nonce\" is not the one committed to");
        // The nonce is revealed once the new device's is fixed; the first one stays.
        if (row.isNull(kOfferNonce))
            db.execute("UPDATE enrol_requests SET offer_nonce = $1 WHERE id = $2", {toBase64(nonce), id});
        return json{{"ready", true}, {"nonce", row.text(kNewNonce)}, {"server_time", now}};
    });
}

json Enrolment::check(Database &db, const std::string &id, const json &body, const Caller &caller)
{
    const std::string typed = device_codes::withoutBlanks(fields::text(body, "code", 32));
    if (typed.size() != 6 || typed.find_first_not_of("0123456789") != std::string::npos)
        throw fields::malformed("\"code\" must be six digits");
    return store::inTransaction(db, [&] {
        const SignedIn who = _accounts.authenticate(db, caller);
        const int64_t now = _clock.nowMs(db);
        const Row row = accountRequest(db, who, id, now);
        if (row.text(kStatus) == "denied") return json{{"status", "denied"}, {"tries_left", 0}, {"server_time", now}};
        if (row.text(kStatus) != "offered" && row.text(kStatus) != "matched") throw answered();
        if (row.optText(kApprover) != who.deviceId) throw otherReview();
        if (row.isNull(kNewNonce) || row.isNull(kOfferNonce))
            throw Refusal(409, "enrolment_state", "The new device has not shown its code yet");
        const std::string expected = device_codes::sixDigits(
            id, decoded(row.text(kPublicKey)), decoded(row.text(kOfferKey)), decoded(row.text(kOfferNonce)),
            decoded(row.text(kNewNonce)));
        if (equalConstantTime(asBytes(expected), asBytes(typed))) {
            db.execute("UPDATE enrol_requests SET status = 'matched' WHERE id = $1", {id});
            return json{{"status", "match"}, {"tries_left", row.integer(kTriesLeft)}, {"server_time", now}};
        }
        const int64_t left = std::max<int64_t>(0, row.integer(kTriesLeft) - 1);
        db.execute("UPDATE enrol_requests SET tries_left = $1, status = $2 WHERE id = $3",
                   {left, std::string(left == 0 ? "denied" : row.text(kStatus)), id});
        return json{{"status", left == 0 ? "denied" : "wrong"}, {"tries_left", left}, {"server_time", now}};
    });
}

json Enrolment::approve(Database &db, const std::string &id, const json &body, const Caller &caller)
{
    const Bytes sealed = fields::bytes(body, "sealed", kMaxSealedBytes, false);
    return store::inTransaction(db, [&] {
        const SignedIn who = _accounts.authenticate(db, caller);
        const int64_t now = _clock.nowMs(db);
        const Row row = accountRequest(db, who, id, now);
        if (row.text(kStatus) != "matched" || row.optText(kApprover) != who.deviceId)
            throw Refusal(409, "enrolment_state", "The code of the new device was not matched on this device");
        db.execute("UPDATE enrol_requests SET status = 'approved', sealed = $1 WHERE id = $2", {toBase64(sealed), id});
        _accounts.addActivity(db, who.accountId, now, "device.approved", row.text(kName), "device_code");
        return json{{"server_time", now}};
    });
}

json Enrolment::deny(Database &db, const std::string &id, const Caller &caller)
{
    return store::inTransaction(db, [&] {
        const SignedIn who = _accounts.authenticate(db, caller);
        const int64_t now = _clock.nowMs(db);
        const Row row = accountRequest(db, who, id, now);
        if (row.text(kStatus) == "approved") throw answered();
        db.execute("UPDATE enrol_requests SET status = 'denied', sealed = NULL WHERE id = $1", {id});
        return json{{"server_time", now}};
    });
}

json Enrolment::approveCode(Database &db, const json &body, const Caller &caller)
{
    const std::string id = fields::text(body, "id", 64);
    const Bytes key = fields::bytes(body, "public_key", device_codes::kKeyBytes);
    const Bytes sealed = fields::bytes(body, "sealed", kMaxSealedBytes, false);
    return store::inTransaction(db, [&] {
        const SignedIn who = _accounts.authenticate(db, caller);
        const int64_t now = _clock.nowMs(db);
        const Row row = accountRequest(db, who, id, now);
        if (row.text(kStatus) != "waiting" && row.text(kStatus) != "offered") throw answered();
        // The code was read from the new device's screen: a request whose key differs is not
        // that device's, whatever its id.
        if (!equalConstantTime(decoded(row.text(kPublicKey)), key))
            throw Refusal(409, "sign_in_mismatch", "The device code is not the one of this request");
        db.execute("UPDATE enrol_requests SET status = 'approved', approver_device = $1, sealed = $2 WHERE id = $3",
                   {who.deviceId, toBase64(sealed), id});
        _accounts.addActivity(db, who.accountId, now, "device.approved", row.text(kName), "qr_code");
        return json{{"device_name", row.text(kName)}, {"server_time", now}};
    });
}

} // namespace qvsync
