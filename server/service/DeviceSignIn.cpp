#include "server/service/DeviceSignIn.h"

#include "core_api/accountcrypto/DeviceCodes.h"
#include "core_api/accountcrypto/TeamKeys.h"
#include "server/service/AccountRules.h"
#include "server/service/Fields.h"
#include "server/service/Limits.h"

#include <nlohmann/json.hpp>

namespace qvsync {

using nlohmann::json;
using store::Database;
using store::Row;
using store::Value;

namespace {

using namespace account_rules;
namespace codes = device_codes;

constexpr Limit kStartsPerAddress{20, 60 * kMinute};
constexpr Limit kAnswersPerAccount{30, 15 * kMinute};
constexpr int64_t kKeptAfterEndMs = 60 * kMinute;
constexpr size_t kMaxSealedBytes = 96 * 1024;

constexpr const char *kColumns = "id, status, account_id, device_token, device_name, device_kind, public_key, binding, "
                                 "created_at, expires_at, qr_nonce, qr_renewed_at, approver_device, sealed, "
                                 "grant_hash, city, country";
enum Column : size_t {
    kId,
    kStatus,
    kAccount,
    kToken,
    kName,
    kKind,
    kPublicKey,
    kBinding,
    kCreatedAt,
    kExpiresAt,
    kQrNonce,
    kQrRenewedAt,
    kApprover,
    kSealed,
    kGrantHash,
    kCity,
    kCountry,
};

Refusal gone() { return Refusal(404, "enrolment_gone", "This code expired or was already used"); }

std::string hashOf(const std::string &secret) { return toHex(sha256(asBytes(secret))); }

std::string selectWhere(const char *where)
{
    return std::string("SELECT ") + kColumns + " FROM device_sign_ins WHERE " + where;
}

} // namespace

std::optional<json> DeviceSignIn::route(Database &db, const std::string &method, const std::string &path,
                                        const std::string &body, const Caller &caller)
{
    const auto post = [&] {
        if (method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        return fields::bodyObject(body);
    };
    if (path == "/api/v1/account/device-sign-in") {
        if (method == "GET") return setting(db, caller);
        return changeSetting(db, post(), caller);
    }
    constexpr std::string_view prefix = "/api/v1/device-sign-in/";
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    if (rest == "start") return start(db, post(), caller);
    if (rest == "poll") return poll(db, post());
    if (rest == "confirm") return confirm(db, post(), caller);
    if (rest == "reject" || rest == "cancel") return end(db, post());
    if (rest == "answer") return answer(db, post(), caller);
    const auto slash = rest.find('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    const std::string id = rest.substr(0, slash);
    const std::string action = rest.substr(slash + 1);
    if (action == "approve") return approve(db, id, post(), caller);
    if (action == "deny") {
        post();
        return deny(db, id, caller);
    }
    return std::nullopt;
}

json DeviceSignIn::start(Database &db, const json &body, const Caller &caller)
{
    const json &device = fields::object(body, "device");
    const std::string token = fields::text(device, "token", 64);
    const std::string name = fields::text(device, "name", 200);
    const int64_t kind = fields::integer(device, "kind", 0, 255);
    const Bytes publicKey = fields::bytes(body, "public_key", codes::kKeyBytes);
    const Bytes binding = fields::bytes(body, "binding", codes::kBindingBytes);
    const std::optional<Places::Place> place = _places ? _places->find(caller.address) : std::nullopt;
    const std::string code = codes::canonicalSignInCode(codes::signInCode(publicKey, binding));
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        db.execute("DELETE FROM device_sign_ins WHERE expires_at <= $1", {now - kKeptAfterEndMs});
        Limits::refuseIf(Limits::hit(db, "device-sign-in-start:" + caller.client(), kStartsPerAddress, now));
        // The same key and binding twice would be the same code: a device makes new ones each time.
        if (db.one("SELECT 1 FROM device_sign_ins WHERE lookup_hash = $1", {toHex(codes::signInLookup(code))}))
            throw fields::malformed("\"binding\" was used before");
        const std::string id = toHex(randomBytes(16));
        std::string secret = toHex(randomBytes(32));
        const std::string qrNonce = toHex(randomBytes(16));
        db.execute("INSERT INTO device_sign_ins (id, secret_hash, lookup_hash, device_token, device_name, device_kind, "
                   "public_key, binding, client_address, city, country, created_at, expires_at, qr_nonce, "
                   "qr_renewed_at, status) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $12, "
                   "'showing')",
                   {id, hashOf(secret), toHex(codes::signInLookup(code)), token, name, kind, toBase64(publicKey),
                    toBase64(binding), caller.address, place ? Value(place->city) : store::kNull,
                    place ? Value(place->country) : store::kNull, now, now + kLifetimeMs, qrNonce});
        json out{{"id", id},
                 {"secret", secret},
                 {"qr_nonce", qrNonce},
                 {"expires_at", now + kLifetimeMs},
                 {"server_time", now}};
        wipe(secret);
        return out;
    });
}

json DeviceSignIn::poll(Database &db, const json &body)
{
    const std::string id = fields::text(body, "id", 64);
    const std::string secret = fields::text(body, "secret", 64, 64);
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        auto row = db.one(selectWhere("id = $1 AND secret_hash = $2"), {id, hashOf(secret)});
        if (!row) throw gone();
        const std::string status = row->text(kStatus);
        if (row->integer(kExpiresAt) <= now) return json{{"status", "expired"}, {"server_time", now}};
        std::string qrNonce = row->text(kQrNonce);
        if (status == "showing" && now - row->integer(kQrRenewedAt) >= kQrRenewMs) {
            qrNonce = toHex(randomBytes(16));
            db.execute("UPDATE device_sign_ins SET qr_nonce = $1, qr_renewed_at = $2 WHERE id = $3",
                       {qrNonce, now, id});
        }
        json out{
            {"status", status}, {"qr_nonce", qrNonce}, {"expires_at", row->integer(kExpiresAt)}, {"server_time", now}};
        if (status == "approved") {
            const auto account = db.one("SELECT email FROM accounts WHERE id = $1", {row->text(kAccount)});
            if (!account) throw gone();
            out["account"] = account->text(0);
            out["sealed"] = row->text(kSealed);
        }
        return out;
    });
}

json DeviceSignIn::confirm(Database &db, const json &body, const Caller &caller)
{
    const std::string id = fields::text(body, "id", 64);
    const std::string secret = fields::text(body, "secret", 64, 64);
    const Bytes grant = fields::bytes(body, "grant", 32);
    std::optional<Refusal> refusal;
    json out = store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        auto row = db.one(selectWhere("id = $1 AND secret_hash = $2"), {id, hashOf(secret)});
        if (!row || row->integer(kExpiresAt) <= now) throw gone();
        if (row->text(kStatus) != "approved")
            throw Refusal(409, "enrolment_state", "No device approved this sign-in yet");
        // The grant is used once, whatever its outcome: the attempt goes with it.
        db.execute("DELETE FROM device_sign_ins WHERE id = $1", {id});
        if (!equalConstantTime(sha256(grant), fromBase64(row->text(kGrantHash)).value_or(Bytes{}))) {
            // Refused after the commit, so that the spent attempt stays spent.
            refusal = Refusal(401, "sign_in_mismatch", "The grant is not the one this sign-in was approved with");
            return json();
        }
        const std::string accountId = row->text(kAccount);
        const auto account = db.one("SELECT state FROM accounts WHERE id = $1", {accountId});
        if (!account || account->text(0) != "active")
            throw Refusal(403, "account_suspended", "This account is not active");
        const json device{{"token", row->text(kToken)}, {"name", row->text(kName)}, {"kind", row->integer(kKind)}};
        const std::string deviceId = _accounts.upsertDevice(db, accountId, device, now);
        _accounts.addActivity(db, accountId, now, "device.added_by_device", row->text(kName), "device");
        json vaults = json::array();
        for (const auto &v : db.query("SELECT v.id, v.kind, m.role, m.wrapped_key, m.key_version, v.revision "
                                      "FROM vault_members m JOIN vaults v ON v.id = m.vault_id "
                                      "WHERE m.account_id = $1 ORDER BY v.created_at, v.id",
                                      {accountId}))
            vaults.push_back({{"id", v.text(0)},
                              {"kind", v.text(1)},
                              {"role", v.text(2)},
                              {"wrapped_key", v.text(3)},
                              {"key_version", v.integer(4)},
                              {"revision", v.integer(5)}});
        return json{{"account_id", accountId},
                    {"device_id", deviceId},
                    {"session", _accounts.newSession(db, accountId, deviceId, now)},
                    {"vaults", vaults},
                    {"server_time", now}};
    });
    if (refusal) throw *refusal;
    return out;
}

json DeviceSignIn::end(Database &db, const json &body)
{
    const std::string id = fields::text(body, "id", 64);
    const std::string secret = fields::text(body, "secret", 64, 64);
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        if (db.execute("DELETE FROM device_sign_ins WHERE id = $1 AND secret_hash = $2", {id, hashOf(secret)}) == 0)
            throw gone();
        return json{{"server_time", now}};
    });
}

json DeviceSignIn::answer(Database &db, const json &body, const Caller &caller)
{
    const std::string code = codes::canonicalSignInCode(fields::text(body, "code", 64));
    if (code.empty()) throw Refusal(400, "sign_in_code_invalid", "This is not a sign-in code");
    const auto qrNonce = fields::optText(body, "qr_nonce", 64);
    std::optional<Refusal> refusal;
    json out;
    store::inTransaction(db, [&] {
        const SignedIn who = _accounts.authenticate(db, caller);
        const int64_t now = _clock.nowMs(db);
        if (const auto wait = Limits::hit(db, "device-sign-in-answer:" + who.accountId, kAnswersPerAccount, now)) {
            refusal = Refusal(429, "rate_limited", "Try again in " + std::to_string(*wait) + " seconds");
            return; // the count stays
        }
        const auto on = db.one("SELECT device_sign_in FROM accounts WHERE id = $1", {who.accountId});
        if (!on || on->integer(0) == 0) {
            // The new device hears it as a refusal, rather than waiting on for an approval.
            db.execute("UPDATE device_sign_ins SET status = 'denied' WHERE lookup_hash = $1 AND status = 'showing' "
                       "AND expires_at > $2",
                       {toHex(codes::signInLookup(code)), now});
            refusal = Refusal(403, "device_sign_in_off", "Sign-in with another device is turned off for this account");
            return;
        }
        auto row = db.one(selectWhere("lookup_hash = $1 AND expires_at > $2"), {toHex(codes::signInLookup(code)), now});
        if (!row) throw gone();
        const bool again = row->optText(kApprover) == who.deviceId && row->text(kStatus) == "answered";
        if (row->text(kStatus) != "showing" && !again) throw gone();
        // A QR code is worth something only while it is the one on the screen.
        if (qrNonce && (*qrNonce != row->text(kQrNonce) || now - row->integer(kQrRenewedAt) > 2 * kQrRenewMs))
            throw gone();
        db.execute(
            "UPDATE device_sign_ins SET status = 'answered', account_id = $1, approver_device = $2 WHERE id = $3",
            {who.accountId, who.deviceId, row->text(kId)});
        bool far = false;
        const auto here = _places ? _places->find(caller.address) : std::nullopt;
        if (here && !row->isNull(kCity) && !row->isNull(kCountry))
            if (const auto there = _places->named(row->text(kCity), row->text(kCountry)))
                far = Places::distanceKm(*here, *there) > 500;
        out = {{"id", row->text(kId)},
               {"device_name", row->text(kName)},
               {"device_kind", row->integer(kKind)},
               {"public_key", row->text(kPublicKey)},
               {"binding", row->text(kBinding)},
               {"created_at", row->integer(kCreatedAt)},
               {"city", row->isNull(kCity) ? json(nullptr) : json(row->text(kCity))},
               {"country", row->isNull(kCountry) ? json(nullptr) : json(row->text(kCountry))},
               {"far", far},
               {"proof_key", toBase64(_accounts.proofKey())},
               {"server_time", now}};
    });
    if (refusal) throw *refusal;
    return out;
}

json DeviceSignIn::approve(Database &db, const std::string &id, const json &body, const Caller &caller)
{
    const Bytes sealed = fields::bytes(body, "sealed", kMaxSealedBytes, false);
    const Bytes grantHash = fields::bytes(body, "grant_hash", 32);
    std::optional<Refusal> refusal;
    json out;
    store::inTransaction(db, [&] {
        const SignedIn who = _accounts.authenticate(db, caller);
        const int64_t now = _clock.nowMs(db);
        const auto row = db.one(selectWhere("id = $1 AND account_id = $2 AND expires_at > $3"),
                                {id, who.accountId, now});
        if (!row) throw gone();
        if (row->text(kStatus) != "answered" || row->optText(kApprover) != who.deviceId)
            throw Refusal(409, "enrolment_state", "This device did not answer the sign-in");
        // The approval mints a session that outlives this device's: a copied session token alone
        // must not give one, so it takes a proof of the account's key (or of the password and
        // Secret Key), bound to this attempt and its grant.
        std::optional<std::string> m2;
        if (!_accounts.proveAccount(db, who, caller, body, team_keys::approvalStatement(who.accountId, id, grantHash),
                                    now, refusal, m2))
            return;
        db.execute("UPDATE device_sign_ins SET status = 'approved', sealed = $1, grant_hash = $2 WHERE id = $3",
                   {toBase64(sealed), toBase64(grantHash), id});
        out = {{"server_time", now}};
        if (m2) out["m2"] = *m2;
    });
    if (refusal) throw *refusal;
    return out;
}

json DeviceSignIn::deny(Database &db, const std::string &id, const Caller &caller)
{
    return store::inTransaction(db, [&] {
        const SignedIn who = _accounts.authenticate(db, caller);
        const int64_t now = _clock.nowMs(db);
        if (db.execute("UPDATE device_sign_ins SET status = 'denied', sealed = NULL, grant_hash = NULL "
                       "WHERE id = $1 AND account_id = $2 AND status IN ('answered', 'approved')",
                       {id, who.accountId}) == 0)
            throw gone();
        return json{{"server_time", now}};
    });
}

json DeviceSignIn::setting(Database &db, const Caller &caller)
{
    const SignedIn who = _accounts.authenticate(db, caller);
    const auto row = db.one("SELECT device_sign_in FROM accounts WHERE id = $1", {who.accountId});
    return {{"enabled", row && row->integer(0) != 0}, {"server_time", _clock.nowMs(db)}};
}

json DeviceSignIn::changeSetting(Database &db, const json &body, const Caller &caller)
{
    const SignedIn who = _accounts.authenticate(db, caller);
    const bool enabled = fields::boolean(body, "enabled");
    std::optional<Refusal> refusal;
    json out;
    if (enabled) {
        // A copied session token alone must not open the account to a device of the thief's: on
        // takes a fresh proof of the password and Secret Key, as a password change does.
        const std::string challenge = fields::text(body, "challenge", 64);
        const Bytes clientProof = fields::bytes(body, "m1", 32);
        store::inTransaction(db, [&] {
            const int64_t now = _clock.nowMs(db);
            const auto session = _accounts.proveOnChallenge(db, who, caller, challenge, clientProof, now, refusal);
            if (!session) return;
            db.execute("UPDATE accounts SET device_sign_in = 1 WHERE id = $1", {who.accountId});
            _accounts.addActivity(db, who.accountId, now, "device.sign_in_setting", _accounts.deviceNameOf(db, who),
                                  "on");
            out = {{"enabled", true}, {"m2", toBase64(session->serverProof)}, {"server_time", now}};
        });
    } else {
        store::inTransaction(db, [&] {
            const int64_t now = _clock.nowMs(db);
            db.execute("UPDATE accounts SET device_sign_in = 0 WHERE id = $1", {who.accountId});
            // Attempts answered but not confirmed end with it.
            db.execute("UPDATE device_sign_ins SET status = 'denied', sealed = NULL, grant_hash = NULL "
                       "WHERE account_id = $1 AND status IN ('answered', 'approved')",
                       {who.accountId});
            _accounts.addActivity(db, who.accountId, now, "device.sign_in_setting", _accounts.deviceNameOf(db, who),
                                  "off");
            out = {{"enabled", false}, {"server_time", now}};
        });
    }
    if (refusal) throw *refusal;
    return out;
}

} // namespace qvsync
