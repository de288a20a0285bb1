#include "server/service/Recovery.h"

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/RecoveryEscrow.h"
#include "core_api/accountcrypto/Srp.h"
#include "server/service/AccountRules.h"
#include "server/service/Fields.h"
#include "server/service/Limits.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

namespace qvsync {

using nlohmann::json;
using store::Database;

namespace {

using namespace account_rules;

// Server-enforced limits of recovery; the app only mirrors the waits.
constexpr Limit kStartsPerEmail{10, 60 * kMinute};
constexpr Limit kFailedProofsPerEmail{5, 60 * kMinute};

Refusal notRecoverable()
{
    return Refusal(409, "recovery_not_set_up",
                   "This account has no recovery kit on the server; make a new kit on a device of the account");
}

// Runs `work` in a transaction that commits also when it refuses, so that what the refusal
// counted (a wrong code, a failed proof, a spent challenge) stays counted.
template<class Work> json committingRefusals(Database &db, Work &&work)
{
    std::optional<Refusal> refusal;
    json answer = store::inTransaction(db, [&]() -> json {
        try {
            return work();
        } catch (const Refusal &r) {
            refusal = r;
            return json();
        }
    });
    if (refusal) throw *refusal;
    return answer;
}

} // namespace

std::optional<json> Recovery::route(Database &db, const std::string &method, const std::string &path,
                                    const std::string &body, const Caller &caller)
{
    using Post = json (Recovery::*)(Database &, const json &, const Caller &);
    static const std::pair<const char *, Post> posts[] = {
        {"/api/v1/recovery/code", &Recovery::sendCode},
        {"/api/v1/recovery/start", &Recovery::start},
        {"/api/v1/recovery/finish", &Recovery::finish},
    };
    for (const auto &[p, op] : posts) {
        if (path != p) continue;
        if (method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        const json parsed = json::parse(body, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object())
            throw Refusal(400, "malformed_request", "The request body is not a JSON object");
        return (this->*op)(db, parsed, caller);
    }
    if (path == "/api/v1/account/secret-key-check") {
        if (method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
        return secretKeyCheck(db, caller);
    }
    return std::nullopt;
}

std::optional<Bytes> Recovery::escrowOf(const json &object)
{
    if (!object.is_object() || !object.contains("recovery_escrow")) return std::nullopt;
    Bytes escrow = fields::bytes(object, "recovery_escrow", kMaxKeysetBytes, false);
    requireEscrow(escrow);
    return escrow;
}

void Recovery::requireEscrow(const Bytes &escrow)
{
    if (!recovery::parse(escrow)) throw fields::malformed("\"recovery_escrow\" is not a recovery escrow");
}

void Recovery::storeEscrow(Database &db, const std::string &accountId, const Bytes &escrow)
{
    db.execute("UPDATE accounts SET recovery_escrow = $1 WHERE id = $2", {toBase64(escrow), accountId});
    // A recovery begun under the kit of before cannot finish under the new one.
    db.execute("DELETE FROM recovery_challenges WHERE account_id = $1", {accountId});
}

json Recovery::sendCode(Database &db, const json &body, const Caller &caller)
{
    const std::string email = Accounts::normalizeEmail(fields::text(body, "email", 512));
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        Limits::refuseIf(Limits::hit(db, "code-send-address:" + caller.client(), kCodeSendsPerAddress, now));
        Limits::refuseIf(Limits::hit(db, "recovery-code-send:" + email, kCodeSendsPerEmail, now));
        const auto account = db.one("SELECT id, recovery_escrow FROM accounts WHERE email = $1 AND state = 'active'",
                                    {email});
        // The answer is the same whether the address has an account, so that it tells nobody
        // which addresses do; only the mailbox learns it.
        if (!account) return json::object();
        if (account->isNull(1)) {
            _accounts.mail(db, email, std::string("Quorvane account recovery"),
                           std::string("Someone asked to recover your Quorvane account with its recovery kit, but the "
                                       "account has no recovery kit on the server yet. Make a new recovery kit on a "
                                       "device of the account. If you did not ask, ignore this e-mail."),
                           now);
            return json::object();
        }
        std::string code = newCode();
        db.execute("INSERT INTO email_codes (email, purpose, code_hash, expires_at, failures) "
                   "VALUES ($1, 'recovery', $2, $3, 0) "
                   "ON CONFLICT (email, purpose) DO UPDATE SET code_hash = excluded.code_hash, "
                   "expires_at = excluded.expires_at, failures = 0",
                   {email, _accounts.codeHash(db, email, "recovery", code), now + kCodeLifetimeMs});
        _accounts.mail(db, email, std::string("Your Quorvane recovery code"),
                       "Your code to recover your Quorvane account with its recovery kit is " + code +
                           ". It expires in 15 minutes. If you did not ask for it, someone may hold your recovery "
                           "kit: sign in and make a new one.",
                       now);
        wipe(code);
        return json::object();
    });
}

json Recovery::start(Database &db, const json &body, const Caller &)
{
    const std::string email = Accounts::normalizeEmail(fields::text(body, "email", 512));
    const std::string code = fields::text(body, "code", 6, 6);
    return committingRefusals(db, [&]() -> json {
        const int64_t now = _clock.nowMs(db);
        Limits::refuseIf(Limits::blocked(db, "recovery-fail:" + email, kFailedProofsPerEmail, now));
        Limits::refuseIf(Limits::hit(db, "recovery-start:" + email, kStartsPerEmail, now));
        _accounts.requireCode(db, email, "recovery", code, now, false);
        const auto account = db.one("SELECT id, state, recovery_escrow, public_key FROM accounts WHERE email = $1",
                                    {email});
        if (!account) throw Refusal(400, "email_verification_failed", "The code is wrong or has expired");
        if (account->text(1) == "suspended") throw Refusal(403, "account_suspended", "This account is suspended");
        if (account->text(1) != "active") throw Refusal(403, "deletion_scheduled", "This account is set to be deleted");
        if (account->isNull(2)) throw notRecoverable();
        const std::string challenge = toHex(randomBytes(16));
        db.execute("DELETE FROM recovery_challenges WHERE expires_at <= $1", {now});
        db.execute("INSERT INTO recovery_challenges (id, account_id, expires_at) VALUES ($1, $2, $3)",
                   {challenge, account->text(0), now + kChallengeLifetimeMs});
        // The personal vault's key, sealed to the account's public key: the device checks that the
        // escrow's key opens it before it replaces anything.
        const auto personal = db.one(
            "SELECT v.id, m.wrapped_key FROM vault_members m JOIN vaults v ON v.id = m.vault_id "
            "WHERE m.account_id = $1 AND v.kind = 'personal'",
            {account->text(0)});
        return {
            {"challenge", challenge},
            {"escrow", account->text(2)},
            {"public_key", account->text(3)},
            {"vault", personal ? json{{"id", personal->text(0)}, {"wrapped_key", personal->text(1)}} : json(nullptr)},
            {"expires_at", now + kChallengeLifetimeMs}};
    });
}

json Recovery::finish(Database &db, const json &body, const Caller &)
{
    // Everything is read and checked before anything is stored.
    const std::string email = Accounts::normalizeEmail(fields::text(body, "email", 512));
    const std::string challenge = fields::text(body, "challenge", 64);
    const Bytes signature = fields::bytes(body, "signature", recovery::kSignatureSize);
    const json &device = fields::object(body, "device");
    const std::string deviceName = fields::text(device, "name", 200);
    const json &auth = fields::object(body, "auth");
    const json &kdf = fields::object(auth, "kdf");
    if (fields::text(kdf, "alg", 32) != "argon2id13") throw fields::malformed("\"alg\" must be argon2id13");
    const KdfParams params{static_cast<uint64_t>(fields::integer(kdf, "ops", 1, KdfParams::kMaxOps)),
                           static_cast<uint64_t>(fields::integer(kdf, "mem", 1, KdfParams::kMaxMemBytes))};
    if (!params.within(_accounts._options.testMode ? KdfParams::light() : KdfParams::standard()))
        throw Refusal(400, "weak_password", "The password derivation is cheaper than this server accepts");
    const Bytes salt = fields::bytes(auth, "salt", AuthKdf::kSaltSize);
    const Bytes verifier = fields::bytes(auth, "verifier", srp::kNumberSize);
    if (!srp::validPublic(verifier)) throw fields::malformed("\"verifier\" is not a valid SRP verifier");
    const json &keys = fields::object(body, "keys");
    const Bytes sealedKeyset = fields::bytes(keys, "sealed_keyset", kMaxKeysetBytes, false);
    const std::optional<Bytes> escrow = escrowOf(keys);
    if (!escrow) throw fields::malformed("\"recovery_escrow\" is missing");
    const bool signOutOthers = Accounts::signOutOthersAsked(body);

    return committingRefusals(db, [&]() -> json {
        const int64_t now = _clock.nowMs(db);
        // Taken and removed in one step: a replayed proof meets no challenge.
        const auto taken = db.one("DELETE FROM recovery_challenges WHERE id = $1 RETURNING account_id, expires_at",
                                  {challenge});
        if (!taken || taken->integer(1) <= now)
            throw Refusal(401, "invalid_proof", "The recovery challenge is unknown, used or expired");
        const std::string limit = "recovery-fail:" + email;
        Limits::refuseIf(Limits::blocked(db, limit, kFailedProofsPerEmail, now));
        const auto account = db.one("SELECT id, state, recovery_escrow, public_key FROM accounts "
                                    "WHERE id = $1 AND email = $2",
                                    {taken->text(0), email});
        if (!account) throw Refusal(401, "invalid_proof", "The recovery challenge is unknown, used or expired");
        const std::string accountId = account->text(0);
        if (account->text(1) == "suspended") throw Refusal(403, "account_suspended", "This account is suspended");
        if (account->text(1) != "active") throw Refusal(403, "deletion_scheduled", "This account is set to be deleted");
        // The challenge was given only for the right mailed code (start), to this account.
        const auto current = account->isNull(2) ? std::nullopt : fromBase64(account->text(2), kMaxKeysetBytes);
        const auto parsed = current ? recovery::parse(*current) : std::nullopt;
        if (!parsed) throw notRecoverable();
        const Bytes digest = recovery::credentialsDigest(salt, verifier, params.ops, params.memBytes, sealedKeyset,
                                                         *escrow);
        if (!recovery::verify(parsed->authKey, recovery::proofMessage(challenge, email, digest), signature)) {
            Limits::hit(db, limit, kFailedProofsPerEmail, now);
            _accounts.addActivity(db, accountId, now, "recovery.failed", deviceName, "recovery_kit", "medium");
            throw Refusal(401, "recovery_code_wrong", "The recovery kit does not match this account");
        }
        db.execute("DELETE FROM email_codes WHERE email = $1 AND purpose = 'recovery'", {email});
        db.execute("UPDATE accounts SET auth_salt = $1, auth_verifier = $2, kdf_ops = $3, kdf_mem = $4, "
                   "sealed_keyset = $5, auth_version = auth_version + 1 WHERE id = $6",
                   {toBase64(salt), toBase64(verifier), int64_t(params.ops), int64_t(params.memBytes),
                    toBase64(sealedKeyset), accountId});
        storeEscrow(db, accountId, *escrow);
        // Whoever failed before has no claim left on this account's limits.
        Limits::clear(db, limit);
        Limits::clearAll(db, signInFailuresOf(email));
        const std::string deviceId = _accounts.upsertDevice(db, accountId, device, now);
        _accounts.addActivity(db, accountId, now, "account.recovered", deviceName, "recovery_kit");
        // Two-factor is reset: whoever recovers holds the kit, and an authenticator bound with a
        // copied session would otherwise keep the owner out of every other device.
        const auto twoFactor = db.one("SELECT 1 FROM accounts WHERE id = $1 AND totp_sealed IS NOT NULL", {accountId});
        db.execute("UPDATE accounts SET totp_sealed = NULL, totp_last_step = NULL WHERE id = $1", {accountId});
        db.execute("DELETE FROM totp_pending WHERE account_id = $1", {accountId});
        if (twoFactor)
            _accounts.addActivity(db, accountId, now, "totp.disabled", deviceName, "recovery_kit", "medium",
                                  "2fa_disabled");
        const int64_t signedOut = signOutOthers
            ? _accounts.removeOtherDevices(db, accountId, deviceId, deviceName, json::object(), "recovery_kit", now)
            : 0;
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
        return {{"account_id", accountId},
                {"device_id", deviceId},
                {"session", _accounts.newSession(db, accountId, deviceId, now)},
                {"keys", {{"public_key", account->text(3)}}},
                {"vaults", vaults},
                {"signed_out", signedOut},
                {"server_time", now}};
    });
}

json Recovery::secretKeyCheck(Database &db, const Caller &caller)
{
    const SignedIn who = _accounts.authenticate(db, caller);
    const auto row = db.one("SELECT recovery_escrow FROM accounts WHERE id = $1", {who.accountId});
    json check = nullptr;
    if (row && !row->isNull(0))
        if (const auto bytes = fromBase64(row->text(0), kMaxKeysetBytes))
            if (const auto escrow = recovery::parse(*bytes)) check = toBase64(escrow->keyCheck);
    return {{"secret_key_check", check}, {"server_time", _clock.nowMs(db)}};
}

} // namespace qvsync
