#include "server/service/Accounts.h"

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Srp.h"
#include "core_api/accountcrypto/TeamKeys.h"
#include "core_api/accountcrypto/Totp.h"
#include "server/service/AccountRules.h"
#include "server/service/Fields.h"
#include "server/service/Limits.h"
#include "server/service/NewAccountKeys.h"
#include "server/service/Recovery.h"
#include "server/service/StartOver.h"
#include "server/service/Sync.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cctype>

namespace qvsync {

using nlohmann::json;
using store::Database;
using store::Value;

namespace {

using namespace account_rules;

constexpr int64_t kSessionLifetimeMs = 30ll * 24 * 60 * kMinute;
constexpr int64_t kCodeFailuresPerCode = 5;
constexpr int64_t kTotpSetupLifetimeMs = 15 * kMinute;
constexpr int64_t kActivityEntries = 200;
// Of those listed, what a stranger can write (failed proofs) takes at most this many, so that
// failures never push out what the owner did or what looked unusual.
constexpr int64_t kListedFailures = 50;
// What an account keeps of its activity: the newest so many entries, none older than this.
constexpr int64_t kActivityKept = 1000;
constexpr int64_t kActivityKeptMs = 400ll * 24 * 60 * kMinute;
// Failed proofs of strangers within this long of the last one are counted in one entry.
constexpr int64_t kFailureFoldMs = 60 * kMinute;
// A deleted account is kept this long, so that signing in again can keep it.
constexpr int64_t kDeletionDelayMs = 30ll * 24 * 60 * kMinute;
// Failed sign-ins within the limit's window after which a sign-in is marked unusual.
constexpr int64_t kManyFailures = 3;

// Server-enforced limits; the app's own waits only mirror them.
constexpr Limit kCodeChecksPerEmail{10, 15 * kMinute};
constexpr Limit kSignInStartsPerAddress{60, kMinute};
// Starts of every client together: each keeps its challenge for 5 minutes, so that a flood from
// many addresses does not grow the store without end (about 50 MB at most).
constexpr Limit kSignInStartsOverall{60'000, 5 * kMinute};
constexpr const char *kSignInStartsAll = "signin-start-all";

std::string newId() { return toHex(randomBytes(16)); }

json kdfJson(int64_t ops, int64_t mem) { return {{"alg", "argon2id13"}, {"ops", ops}, {"mem", mem}}; }

json sessionJson(const std::string &token, int64_t expires) { return {{"token", token}, {"expires_at", expires}}; }

Refusal wrongLogin() { return Refusal(401, "wrong_login", "The e-mail address or the password is not right"); }

} // namespace

std::string Accounts::normalizeEmail(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    std::string email(text);
    std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    const auto at = email.find('@');
    const bool shaped = email.size() >= 3 && email.size() <= 254 && at != std::string::npos && at > 0 &&
        email.find('@', at + 1) == std::string::npos && at + 1 < email.size() &&
        email.find('.', at + 2) != std::string::npos && email.back() != '.';
    const bool clean = std::none_of(email.begin(), email.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
    if (!shaped || !clean) throw Refusal(400, "invalid_email", "This is not an e-mail address");
    return email;
}

void Accounts::prepare(Database &db, const std::filesystem::path &keysFile)
{
    _keys = ServerKeys::open(db, keysFile);
    _decoyVerifier = srp::verifier(_keys->mac(ServerKeys::Name::Decoy, "x"));
    eraseSpentMail(db, _clock.nowMs(db));
}

std::string Accounts::codeHash(Database &, const std::string &email, const std::string &purpose,
                               const std::string &code)
{
    return toHex(_keys->mac(ServerKeys::Name::Code, purpose + "\n" + email + "\n" + code));
}

void Accounts::mail(Database &db, const std::string &to, const std::string &subject, const std::string &body,
                    int64_t now)
{
    // Sealed, so that a mailed code cannot be read from the database; opened only to send it.
    db.execute("INSERT INTO outbox (recipient, subject, body, created_at) VALUES ($1, $2, $3, $4)",
               {to, subject, _keys->sealMail(body), now});
    eraseSpentMail(db, now);
}

void Accounts::eraseSpentMail(Database &db, int64_t now)
{
    // Every mail holds a code, or answers one, that is of no use once the code expired.
    db.execute("UPDATE outbox SET body = '' WHERE body <> '' AND created_at <= $1", {now - kCodeLifetimeMs});
}

void Accounts::requireCode(Database &db, const std::string &email, const std::string &purpose, const std::string &code,
                           int64_t now, bool consume)
{
    Limits::refuseIf(Limits::hit(db, "code-check:" + email, kCodeChecksPerEmail, now));
    const auto row = db.one("SELECT code_hash, expires_at, failures FROM email_codes WHERE email = $1 AND purpose = $2",
                            {email, purpose});
    const Refusal wrong(400, "email_verification_failed", "The code is wrong or has expired");
    if (!row || row->integer(1) <= now || row->integer(2) >= kCodeFailuresPerCode) throw wrong;
    if (!equalConstantTime(asBytes(row->text(0)), asBytes(codeHash(db, email, purpose, code)))) {
        db.execute("UPDATE email_codes SET failures = failures + 1 WHERE email = $1 AND purpose = $2",
                   {email, purpose});
        throw wrong;
    }
    if (consume) db.execute("DELETE FROM email_codes WHERE email = $1 AND purpose = $2", {email, purpose});
}

json Accounts::sendSignupCode(Database &db, const json &body, const Caller &caller)
{
    const std::string email = normalizeEmail(fields::text(body, "email", 512));
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        purgeDeleted(db, now);
        Limits::refuseIf(Limits::hit(db, "code-send-address:" + caller.client(), kCodeSendsPerAddress, now));
        Limits::refuseIf(Limits::hit(db, "code-send:" + email, kCodeSendsPerEmail, now));
        // The same answer, limits and statements whether the address has an account, so that
        // sign-up does not tell which addresses do; only the mailbox learns it, and the code
        // stored for an address with an account is mailed to nobody.
        const bool exists = db.one("SELECT 1 FROM accounts WHERE email = $1", {email}).has_value();
        std::string code = newCode();
        db.execute(
            "INSERT INTO email_codes (email, purpose, code_hash, expires_at, failures) VALUES ($1, 'signup', $2, $3, 0) "
            "ON CONFLICT (email, purpose) DO UPDATE SET code_hash = excluded.code_hash, "
            "expires_at = excluded.expires_at, failures = 0",
            {email, codeHash(db, email, "signup", code), now + kCodeLifetimeMs});
        if (exists)
            mail(db, email, "Your Quorvane account",
                 "Someone asked to create a Quorvane account with this e-mail address, but you already have an "
                 "account. Sign in with your vault password and Secret Key, or recover the account with its "
                 "recovery kit. If you did not ask, ignore this e-mail.",
                 now);
        else
            mail(db, email, "Your Quorvane code",
                 "Your code to create a Quorvane account is " + code +
                     ". It expires in 15 minutes. If you did not ask for it, ignore this e-mail.",
                 now);
        wipe(code);
        return json::object();
    });
}

json Accounts::checkSignupCode(Database &db, const json &body, const Caller &)
{
    const std::string email = normalizeEmail(fields::text(body, "email", 512));
    const std::string code = fields::text(body, "code", 6, 6);
    // A refused code must still count against the limits: the count is committed either way.
    std::optional<Refusal> refusal;
    store::inTransaction(db, [&] {
        try {
            requireCode(db, email, "signup", code, _clock.nowMs(db), false);
        } catch (const Refusal &r) {
            refusal = r;
        }
    });
    if (refusal) throw *refusal;
    return json::object();
}

std::string Accounts::upsertDevice(Database &db, const std::string &accountId, const json &device, int64_t now)
{
    const std::string token = fields::text(device, "token", 64);
    if (!std::all_of(token.begin(), token.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        throw fields::malformed("\"token\" must be hexadecimal");
    const std::string name = fields::text(device, "name", 200);
    const int64_t kind = fields::integer(device, "kind", 0, 255);
    // A removed device keeps its ended sessions only to fetch its wipe order; signing in again
    // must not bring them back.
    db.execute("DELETE FROM sessions WHERE device_id IN (SELECT id FROM devices WHERE account_id = $1 AND token = $2 "
               "AND removed_at IS NOT NULL)",
               {accountId, token});
    const auto row = db.one("INSERT INTO devices (id, account_id, token, name, kind, created_at, last_seen) "
                            "VALUES ($1, $2, $3, $4, $5, $6, $6) "
                            "ON CONFLICT (account_id, token) DO UPDATE SET name = excluded.name, kind = excluded.kind, "
                            "last_seen = excluded.last_seen, removed_at = NULL, wipe_order = NULL "
                            "RETURNING id",
                            {newId(), accountId, token, name, kind, now});
    return row->text(0);
}

json Accounts::newSession(Database &db, const std::string &accountId, const std::string &deviceId, int64_t now)
{
    const std::string token = toHex(randomBytes(32));
    db.execute("INSERT INTO sessions (token_hash, account_id, device_id, created_at, expires_at) "
               "VALUES ($1, $2, $3, $4, $5)",
               {toHex(sha256(asBytes(token))), accountId, deviceId, now, now + kSessionLifetimeMs});
    return sessionJson(token, now + kSessionLifetimeMs);
}

void Accounts::addActivity(Database &db, const std::string &accountId, int64_t now, const std::string &event,
                           const std::string &device, const char *method, const char *risk, const char *signal,
                           std::optional<int64_t> count)
{
    const std::string signals = signal ? json::array({signal}).dump() : "[]";
    db.execute("INSERT INTO activity (account_id, at, event, device, method, risk, signals, count) "
               "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
               {accountId, now, event, device, method ? Value(std::string(method)) : store::kNull, std::string(risk),
                signals, count ? Value(*count) : store::kNull});
    // Bounded, by the index on the account's times: the oldest entries go.
    db.execute("DELETE FROM activity WHERE account_id = $1 AND (at < $2 OR at < (SELECT at FROM activity "
               "WHERE account_id = $1 ORDER BY at DESC LIMIT 1 OFFSET $3))",
               {accountId, now - kActivityKeptMs, kActivityKept - 1});
}

void Accounts::addFailedProof(Database &db, const std::optional<std::string> &accountId, int64_t now)
{
    // Anyone who knows an address can fail to prove it: the failures are counted in the newest
    // such entry while they keep coming, so that they neither fill the owner's list nor the
    // store, and the name the prover gave for its device is not kept (it is the prover's text).
    // The same statement runs for an address without an account, which changes nothing.
    const int64_t folded = db.execute(
        "UPDATE activity SET count = COALESCE(count, 1) + 1, at = $2 WHERE id = (SELECT id FROM activity "
        "WHERE account_id = $1 AND event = 'signin.failed' AND device = '' AND at > $3 ORDER BY at DESC LIMIT 1)",
        {accountId.value_or(std::string()), now, now - kFailureFoldMs});
    if (accountId && folded == 0)
        addActivity(db, *accountId, now, "signin.failed", "", "vault_password", "low", nullptr, 1);
}

// The two-factor secret is the one thing the server must read back to check codes: it is sealed
// under a key of the server's own, kept outside the database, and never sent again after setting up.
std::string Accounts::sealTotp(Database &, std::span<const uint8_t> secret)
{
    return _keys->seal(ServerKeys::Name::Totp, secret);
}

Bytes Accounts::openTotp(Database &, const std::string &sealed)
{
    auto secret = _keys->open(ServerKeys::Name::Totp, sealed);
    if (!secret) throw store::StoreError("a two-factor secret in the store does not open");
    return std::move(*secret);
}

std::optional<int64_t> Accounts::takeTotp(Database &db, const std::string &sealedSecret,
                                          std::optional<int64_t> lastStep, const std::string &typed, int64_t now)
{
    Bytes secret = openTotp(db, sealedSecret);
    auto step = totp::matchingStep(secret, typed, now);
    wipe(secret);
    // A code already taken (seen by someone looking over a shoulder, or replayed) is refused.
    if (step && lastStep && *step <= *lastStep) return std::nullopt;
    return step;
}

json Accounts::registerAccount(Database &db, const json &body, const Caller &caller)
{
    const std::string email = normalizeEmail(fields::text(body, "email", 512));
    const std::string code = fields::text(body, "code", 6, 6);
    const json &device = fields::object(body, "device");
    const auto [params, salt, verifier, publicKey, sealedKeyset, escrow, vaultId,
                wrappedVaultKey] = readNewAccountKeys(body, _options.testMode);

    std::optional<Refusal> refusal;
    json answer;
    try {
        registerInTransaction(db, email, code, device, params, salt, verifier, publicKey, sealedKeyset, escrow, vaultId,
                              wrappedVaultKey, refusal, answer);
    } catch (const store::ConflictError &) {
        // Another registration of the same address or vault committed first.
        throw Refusal(409, "user_already_exists", "An account with this e-mail address exists");
    }
    if (refusal) throw *refusal;
    return answer;
}

void Accounts::registerInTransaction(Database &db, const std::string &email, const std::string &code,
                                     const json &device, const KdfParams &params, const Bytes &salt,
                                     const Bytes &verifier, const Bytes &publicKey, const Bytes &sealedKeyset,
                                     const std::optional<Bytes> &escrow, const std::string &vaultId,
                                     const Bytes &wrappedVaultKey, std::optional<Refusal> &refusal, json &answer)
{
    store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        try {
            requireCode(db, email, "signup", code, now, true);
        } catch (const Refusal &r) {
            refusal = r; // the failed check is counted and committed
            return;
        }
        if (db.one("SELECT 1 FROM accounts WHERE email = $1", {email}))
            throw Refusal(409, "user_already_exists", "An account with this e-mail address exists");
        if (db.one("SELECT 1 FROM vaults WHERE id = $1", {vaultId}))
            throw Refusal(409, "vault_of_other_account", "This vault belongs to another account");
        const std::string accountId = newId();
        db.execute("INSERT INTO accounts (id, email, state, created_at, auth_salt, auth_verifier, kdf_ops, kdf_mem, "
                   "auth_version, public_key, sealed_keyset, recovery_escrow) "
                   "VALUES ($1, $2, 'active', $3, $4, $5, $6, $7, 1, $8, $9, $10)",
                   {accountId, email, now, toBase64(salt), toBase64(verifier), int64_t(params.ops),
                    int64_t(params.memBytes), toBase64(publicKey), toBase64(sealedKeyset),
                    escrow ? Value(toBase64(*escrow)) : store::kNull});
        db.execute(
            "INSERT INTO vaults (id, kind, owner_account, created_at, revision) VALUES ($1, 'personal', $2, $3, 0)",
            {vaultId, accountId, now});
        db.execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version) "
                   "VALUES ($1, $2, 'owner', $3, 1)",
                   {vaultId, accountId, toBase64(wrappedVaultKey)});
        const std::string deviceId = upsertDevice(db, accountId, device, now);
        addActivity(db, accountId, now, "signin.app", fields::text(device, "name", 200), "email_code");
        answer = {{"account_id", accountId},
                  {"device_id", deviceId},
                  {"session", newSession(db, accountId, deviceId, now)},
                  {"server_time", now}};
    });
}

json Accounts::signInStart(Database &db, const json &body, const Caller &caller)
{
    const std::string email = normalizeEmail(fields::text(body, "email", 512));
    const Bytes clientA = fields::bytes(body, "a", srp::kNumberSize);
    if (!srp::validPublic(clientA)) throw Refusal(400, "invalid_proof", "The client's SRP value is not acceptable");
    // A flood of starts must not hold the store's one writer (SQLite's) while it computes, nor
    // take it at all for what it refuses: the limits are read first, and the challenge is made
    // before the write transaction, which only counts and stores it.
    const std::string startLimit = "signin-start-address:" + caller.client();
    const std::string failLimit = signInFailures(email, caller.client());
    const int64_t before = _clock.nowMs(db);
    Limits::refuseIf(Limits::blocked(db,
                                     {{startLimit, kSignInStartsPerAddress},
                                      {failLimit, kSignInFailuresPerEmail},
                                      {kSignInStartsAll, kSignInStartsOverall}},
                                     before));
    const auto account = db.one("SELECT id, auth_salt, auth_verifier, kdf_ops, kdf_mem FROM accounts "
                                "WHERE email = $1 AND state <> 'deleted' AND (deletion_at IS NULL OR deletion_at > $2)",
                                {email, before});
    Bytes salt;
    Bytes verifier;
    json kdf;
    if (account) {
        salt = *fromBase64(account->text(1));
        verifier = *fromBase64(account->text(2));
        kdf = kdfJson(account->integer(3), account->integer(4));
    } else {
        // An address without an account gets an answer of the same shape, its salt stable for
        // that address, so that sign-in does not tell which addresses have accounts. Its verifier
        // is the server's one decoy verifier, made once: B hides it, and computing one here would
        // make the answer slower than a real one.
        salt = _keys->mac(ServerKeys::Name::Decoy, "salt\n" + email);
        salt.resize(AuthKdf::kSaltSize);
        verifier = _decoyVerifier;
        const KdfParams standard = KdfParams::standard();
        kdf = kdfJson(int64_t(standard.ops), int64_t(standard.memBytes));
    }
    const auto [challenge, serverB] = newEphemeral(verifier);
    json answer;
    _signInWrites([&] {
        answer = store::inTransaction(db, [&] {
            const int64_t now = _clock.nowMs(db);
            Limits::refuseIf(Limits::hit(db, startLimit, kSignInStartsPerAddress, now));
            Limits::refuseIf(Limits::hit(db, kSignInStartsAll, kSignInStartsOverall, now));
            purgeAfterStart(db, now);
            return storeChallenge(db, challenge, serverB, email,
                                  account ? std::optional(account->text(0)) : std::nullopt, salt, kdf, clientA, now);
        });
    });
    return answer;
}

std::pair<std::string, Bytes> Accounts::newEphemeral(const Bytes &verifier) const
{
    // b is not stored: it is derived from the challenge's id under a key outside the database, so
    // that a read of the database cannot finish a sign-in, and any server process can.
    for (;;) {
        std::string challenge = newId();
        Bytes secret = challengeSecret(challenge);
        Bytes serverB = srp::serverPublic(verifier, secret);
        wipe(secret);
        if (srp::validPublic(serverB)) return {std::move(challenge), std::move(serverB)};
    }
}

json Accounts::storeChallenge(Database &db, const std::string &challenge, const Bytes &serverB,
                              const std::string &email, const std::optional<std::string> &accountId, const Bytes &salt,
                              const json &kdf, const Bytes &clientA, int64_t now)
{
    db.execute("INSERT INTO srp_challenges (id, email, account_id, server_public, client_public, expires_at) "
               "VALUES ($1, $2, $3, $4, $5, $6)",
               {challenge, email, accountId ? Value(*accountId) : store::kNull, toBase64(serverB), toBase64(clientA),
                now + kChallengeLifetimeMs});
    return json{{"challenge", challenge},
                {"salt", toBase64(salt)},
                {"kdf", kdf},
                {"b", toBase64(serverB)},
                {"expires_at", now + kChallengeLifetimeMs}};
}

Bytes Accounts::challengeSecret(const std::string &challenge) const
{
    return _keys->mac(ServerKeys::Name::Challenge, "srp b\n" + challenge);
}

json Accounts::signInFinish(Database &db, const json &body, const Caller &caller)
{
    const std::string challenge = fields::text(body, "challenge", 64);
    const Bytes clientProof = fields::bytes(body, "m1", 32);
    const json &device = fields::object(body, "device");
    fields::text(device, "token", 64);
    const std::string deviceName = fields::text(device, "name", 200);
    const std::string typedTotp = body.contains("totp") ? fields::text(body, "totp", 16) : std::string();
    const bool keepAccount = body.contains("keep_account") && fields::boolean(body, "keep_account");

    // What a proof is checked with; the keys (a keyset of up to 64 KiB) are read once it is right.
    constexpr const char *kAccountColumns = "SELECT id, email, auth_salt, auth_verifier, state, totp_sealed, "
                                            "totp_last_step FROM accounts WHERE id = $1";
    // The proof checked against a challenge and the verifier of its account. A challenge of an
    // address without an account is proved against the decoy verifier: the refusal costs what a
    // wrong proof of an account costs.
    struct Checked {
        std::string serverPublic, clientPublic, salt, verifier;
        std::optional<srp::Session> session;
    };
    // A challenge of an address without an account reads an account too (none has the empty id),
    // so that a wrong proof takes the same statements, and about the same time, either way.
    const auto accountOf = [&](const store::Row &row) {
        return db.one(kAccountColumns, {row.isNull(1) ? std::string() : row.text(1)});
    };
    const auto check = [&](const store::Row &row, const std::optional<store::Row> &account) {
        Checked c{row.text(2), row.text(3), account ? account->text(2) : std::string(),
                  account ? account->text(3) : std::string(), std::nullopt};
        srp::Ephemeral server{challengeSecret(challenge), *fromBase64(c.serverPublic)};
        c.session = srp::serverSession(row.text(0), account ? *fromBase64(c.salt) : Bytes(AuthKdf::kSaltSize),
                                       account ? *fromBase64(c.verifier) : _decoyVerifier, *fromBase64(c.clientPublic),
                                       server);
        if (!account) c.session.reset();
        wipe(server.secret);
        return c;
    };
    // The exponentiations run before the write transaction, as a start's do: a flood of proofs
    // held SQLite's one writer through them while the devices' pushes waited. The transaction
    // takes this check when it finds the same challenge and verifier, and checks again otherwise.
    // What is refused anyway is refused from these reads, with no write: a challenge that is
    // unknown (none comes back once taken) or expired (a start's purge takes it later) and a
    // client already over its failures for the address, before any exponentiation; a proof
    // whose code would not be compared, after it. The challenge of a refusal stays for one proof.
    std::optional<Checked> early;
    {
        const auto row = db.one("SELECT email, account_id, server_public, client_public, expires_at "
                                "FROM srp_challenges WHERE id = $1",
                                {challenge});
        const int64_t before = _clock.nowMs(db);
        if (!row || row->integer(4) <= before)
            throw Refusal(401, "invalid_proof", "The sign-in challenge is unknown, used or expired");
        Limits::refuseIf(
            Limits::blocked(db, signInFailures(row->text(0), caller.client()), kSignInFailuresPerEmail, before));
        const auto account = accountOf(*row);
        early = check(*row, account);
        // Both secrets proved while the address's authenticator guesses are spent: refused as the
        // transaction would refuse it, and the code is not compared.
        if (account && early->session && equalConstantTime(early->session->clientProof, clientProof) &&
            account->text(4) != "suspended" && !account->isNull(5) && !typedTotp.empty())
            Limits::refuseIf(Limits::blocked(db, totpFailures(row->text(0), "signin"), kTotpFailuresPerEmail, before));
    }

    std::optional<Refusal> refusal;
    json answer;
    const auto write = [&] {
        const int64_t now = _clock.nowMs(db);
        // Taken and removed in one step: a challenge answers one proof, so a replayed proof,
        // or a second try on the same challenge, meets no challenge at all.
        const auto row = db.one("DELETE FROM srp_challenges WHERE id = $1 "
                                "RETURNING email, account_id, server_public, client_public, expires_at",
                                {challenge});
        if (!row || row->integer(4) <= now) {
            refusal = Refusal(401, "invalid_proof", "The sign-in challenge is unknown, used or expired");
            return;
        }
        const std::string email = row->text(0);
        const std::string failLimit = signInFailures(email, caller.client());
        if (auto wait = Limits::blocked(db, failLimit, kSignInFailuresPerEmail, now)) {
            try {
                Limits::refuseIf(wait);
            } catch (const Refusal &r) {
                refusal = r;
            }
            return;
        }
        const std::optional<store::Row> account = accountOf(*row);
        const bool same = early && early->serverPublic == row->text(2) && early->clientPublic == row->text(3) &&
            early->salt == (account ? account->text(2) : std::string()) &&
            early->verifier == (account ? account->text(3) : std::string());
        const std::optional<srp::Session> session = same ? std::move(early->session) : check(*row, account).session;
        if (!session || !equalConstantTime(session->clientProof, clientProof)) {
            Limits::hit(db, failLimit, kSignInFailuresPerEmail, now);
            addFailedProof(db, account ? std::optional(account->text(0)) : std::nullopt, now);
            refusal = wrongLogin();
            return;
        }
        const std::string accountId = account->text(0);
        if (account->text(4) == "suspended") {
            refusal = Refusal(403, "account_suspended", "This account is suspended");
            return;
        }
        // The second factor is asked only after both secrets were proved, so that it tells
        // nothing to someone who has neither.
        if (!account->isNull(5)) {
            if (typedTotp.empty()) {
                refusal = Refusal(401, "totp_required", "Enter the code of your authenticator app");
                return;
            }
            const std::string totpLimit = totpFailures(email, "signin");
            if (auto wait = Limits::blocked(db, totpLimit, kTotpFailuresPerEmail, now)) {
                try {
                    Limits::refuseIf(wait);
                } catch (const Refusal &r) {
                    refusal = r;
                }
                return;
            }
            const auto last = account->isNull(6) ? std::nullopt : std::optional<int64_t>(account->integer(6));
            const auto step = takeTotp(db, account->text(5), last, typedTotp, now);
            if (!step) {
                Limits::hit(db, failLimit, kSignInFailuresPerEmail, now);
                Limits::hit(db, totpLimit, kTotpFailuresPerEmail, now);
                addActivity(db, accountId, now, "totp.failed", deviceName, "vault_password", "medium");
                refusal = Refusal(401, "invalid_totp", "The authenticator code is not right");
                return;
            }
            db.execute("UPDATE accounts SET totp_last_step = $1 WHERE id = $2", {*step, accountId});
        }
        // A sign-in within the 30 days after the account was deleted keeps it, when the person
        // says so; otherwise it is told.
        if (account->text(4) == "deletion_scheduled") {
            if (!keepAccount) {
                refusal = Refusal(403, "deletion_scheduled", "This account is set to be deleted");
                return;
            }
            db.execute("UPDATE accounts SET state = 'active', deletion_at = NULL WHERE id = $1", {accountId});
        }
        // Failures from any client make the sign-in unusual; only this client's are cleared.
        const bool afterFailures = Limits::hitsOfAll(db, signInFailuresOf(email), kSignInFailuresPerEmail, now) >=
            kManyFailures;
        Limits::clear(db, failLimit);
        const std::string deviceId = upsertDevice(db, accountId, device, now);
        addActivity(db, accountId, now, "signin.app", deviceName, "vault_password", afterFailures ? "medium" : "low",
                    afterFailures ? "many_failures" : nullptr);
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
        const auto keys = db.one("SELECT public_key, sealed_keyset FROM accounts WHERE id = $1", {accountId});
        if (!keys) throw store::StoreError("a signed-in account's keys are gone");
        answer = {{"m2", toBase64(session->serverProof)},
                  {"account_id", accountId},
                  {"device_id", deviceId},
                  {"session", newSession(db, accountId, deviceId, now)},
                  {"keys", {{"public_key", keys->text(0)}, {"sealed_keyset", keys->text(1)}}},
                  {"vaults", vaults},
                  {"server_time", now}};
    };
    _signInWrites([&] { store::inTransaction(db, write); });
    if (refusal) throw *refusal;
    return answer;
}

SignedIn Accounts::authenticate(Database &db, const Caller &caller)
{
    if (caller.bearer.size() != 64) throw Refusal(401, "unauthorized", "This device is not signed in");
    const int64_t now = _clock.nowMs(db);
    const auto row = db.one("SELECT s.account_id, s.device_id, a.email, a.state, d.name, e.epoch FROM sessions s "
                            "JOIN devices d ON d.id = s.device_id JOIN accounts a ON a.id = s.account_id "
                            "LEFT JOIN pull_epoch e ON e.id = 1 "
                            "WHERE s.token_hash = $1 AND s.expires_at > $2 AND d.removed_at IS NULL",
                            {toHex(sha256(asBytes(caller.bearer))), now});
    SignedIn who = signedInFrom(db, caller, now, row);
    who.deviceName = row->optText(4);
    if (!row->isNull(5)) who.pullEpoch = row->integer(5);
    return who;
}

SignedIn Accounts::signedInFrom(Database &db, const Caller &caller, int64_t now, const std::optional<store::Row> &row)
{
    if (!row) StartOver::refuseSuperseded(db, toHex(sha256(asBytes(caller.bearer))), now);
    if (!row) throw Refusal(401, "unauthorized", "This device is not signed in");
    // The account's other devices learn it was deleted (and may still be kept by a sign-in).
    if (row->text(3) == "deletion_scheduled") throw Refusal(401, "account_deleted", "This account was deleted");
    return {row->text(0), row->text(1), row->text(2)};
}

SignedIn Accounts::authenticateAt(Database &db, const Caller &caller, const std::string &vaultId,
                                  std::optional<VaultHead> &vault)
{
    if (caller.bearer.size() != 64) throw Refusal(401, "unauthorized", "This device is not signed in");
    const int64_t now = _clock.nowMs(db);
    const auto row = db.one(
        "SELECT s.account_id, s.device_id, a.email, a.state, m.role, v.revision, e.epoch, "
        "CASE WHEN t.require_two_factor = 1 AND a.totp_sealed IS NULL THEN 1 ELSE 0 END "
        "FROM sessions s JOIN devices d ON d.id = s.device_id JOIN accounts a ON a.id = s.account_id "
        "LEFT JOIN vault_members m ON m.vault_id = $3 AND m.account_id = s.account_id "
        "LEFT JOIN vaults v ON v.id = m.vault_id LEFT JOIN teams t ON t.id = v.team_id "
        "LEFT JOIN pull_epoch e ON e.id = 1 "
        "WHERE s.token_hash = $1 AND s.expires_at > $2 AND d.removed_at IS NULL",
        {toHex(sha256(asBytes(caller.bearer))), now, vaultId});
    SignedIn who = signedInFrom(db, caller, now, row);
    vault.reset();
    if (!row->isNull(4) && !row->isNull(5) && !row->isNull(6))
        vault = VaultHead{row->text(4), row->integer(5), row->integer(6), row->integer(7) != 0};
    return who;
}

json Accounts::signOut(Database &db, const Caller &caller)
{
    authenticate(db, caller);
    db.execute("DELETE FROM sessions WHERE token_hash = $1", {toHex(sha256(asBytes(caller.bearer)))});
    return json::object();
}

json Accounts::accountStatus(Database &db, const Caller &caller)
{
    const SignedIn who = authenticate(db, caller);
    const int64_t now = _clock.nowMs(db);
    db.execute("UPDATE devices SET last_seen = $1 WHERE id = $2", {now, who.deviceId});
    const auto row = db.one("SELECT state, CASE WHEN totp_sealed IS NULL THEN 0 ELSE 1 END, deletion_at FROM accounts "
                            "WHERE id = $1",
                            {who.accountId});
    return {{"account_id", who.accountId},
            {"device_id", who.deviceId},
            {"email", who.email},
            {"state", row->text(0)},
            {"two_factor", row->integer(1) == 1},
            {"deletion_at", row->isNull(2) ? json(nullptr) : json(row->integer(2))},
            {"server_time", now}};
}

json Accounts::devices(Database &db, const Caller &caller)
{
    const SignedIn who = authenticate(db, caller);
    const int64_t now = _clock.nowMs(db);
    db.execute("UPDATE devices SET last_seen = $1 WHERE id = $2", {now, who.deviceId});
    json list = json::array();
    for (const auto &row : db.query("SELECT d.id, d.name, d.kind, d.last_seen FROM devices d "
                                    "WHERE d.account_id = $1 AND d.removed_at IS NULL AND EXISTS "
                                    "(SELECT 1 FROM sessions s WHERE s.device_id = d.id AND s.expires_at > $2) "
                                    "ORDER BY d.last_seen DESC, d.id",
                                    {who.accountId, now}))
        list.push_back({{"id", row.text(0)},
                        {"name", row.text(1)},
                        {"kind", row.integer(2)},
                        {"last_seen", row.integer(3)},
                        {"current", row.text(0) == who.deviceId}});
    return {{"devices", list}, {"server_time", now}};
}

namespace {

// A wipe order as the removing device made it: when, and its tag under a key of the account's
// devices that this server never holds. Kept as it came; the removed device checks it.
std::optional<std::string> wipeOrderText(const json &order)
{
    if (order.is_null()) return std::nullopt;
    const int64_t issued = fields::integer(order, "issued_at", 0, 1ll << 50);
    const Bytes tag = fields::bytes(order, "tag", 32);
    return json{{"issued_at", issued}, {"tag", toBase64(tag)}}.dump();
}

} // namespace

json Accounts::removeDevice(Database &db, const json &body, const Caller &caller, const std::string &deviceId)
{
    const SignedIn who = authenticate(db, caller);
    if (deviceId == who.deviceId)
        throw Refusal(409, "current_device", "This is the device making the request; sign out instead");
    const auto order = body.contains("wipe_order") ? wipeOrderText(body["wipe_order"]) : std::nullopt;
    store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        // Its sessions stay, refused everywhere but where it fetches its wipe order.
        const auto row = db.one("UPDATE devices SET removed_at = $1, wipe_order = $4 WHERE id = $2 AND account_id = $3 "
                                "AND removed_at IS NULL RETURNING name",
                                {now, deviceId, who.accountId, order ? Value(*order) : store::kNull});
        if (!row) throw Refusal(404, "not_found", "The account has no such device");
        addActivity(db, who.accountId, now, "device.removed", row->text(0), nullptr);
        wakeDevicesOf(db, who.accountId);
    });
    return {{"server_time", _clock.nowMs(db)}};
}

json Accounts::wipeOrder(Database &db, const Caller &caller)
{
    const Refusal unauthorized(401, "unauthorized", "This device is not signed in");
    if (caller.bearer.size() != 64) throw unauthorized;
    const auto row = db.one(
        "SELECT d.id, d.removed_at, d.wipe_order FROM sessions s JOIN devices d ON d.id = s.device_id "
        "WHERE s.token_hash = $1",
        {toHex(sha256(asBytes(caller.bearer)))});
    if (!row) throw unauthorized;
    json order = nullptr;
    if (!row->isNull(1) && !row->isNull(2)) order = json::parse(row->text(2), nullptr, false);
    if (order.is_discarded()) order = nullptr;
    return {{"device_id", row->text(0)}, {"wipe_order", order}, {"server_time", _clock.nowMs(db)}};
}

int64_t Accounts::removeOtherDevices(Database &db, const std::string &accountId, const std::string &deviceId,
                                     const std::string &deviceName, const json &orders, const char *method, int64_t now)
{
    const auto signedIn = db.query("SELECT d.id FROM devices d WHERE d.account_id = $1 AND d.id <> $2 "
                                   "AND d.removed_at IS NULL AND EXISTS (SELECT 1 FROM sessions s "
                                   "WHERE s.device_id = d.id AND s.expires_at > $3)",
                                   {accountId, deviceId, now});
    for (const auto &row : signedIn) {
        const std::string id = row.text(0);
        const auto order = orders.contains(id) ? wipeOrderText(orders[id]) : std::nullopt;
        db.execute("UPDATE devices SET removed_at = $1, wipe_order = $3 WHERE id = $2",
                   {now, id, order ? Value(*order) : store::kNull});
    }
    const auto count = static_cast<int64_t>(signedIn.size());
    if (count > 0) {
        addActivity(db, accountId, now, "device.removed", deviceName, method, "low", nullptr, count);
        wakeDevicesOf(db, accountId);
    }
    return count;
}

void Accounts::wakeDevicesOf(Database &db, const std::string &accountId)
{
    // Every open watch of the account hears a wake-up: a device just signed out syncs, is
    // refused and shows it at once, rather than at its session's next check or its next action.
    for (const auto &v : db.query("SELECT vault_id FROM vault_members WHERE account_id = $1", {accountId}))
        db.notify(Sync::kWakeChannel, v.text(0));
}

bool Accounts::signOutOthersAsked(const json &body)
{
    return body.contains("sign_out_others") && fields::boolean(body, "sign_out_others");
}

json Accounts::signOutOthers(Database &db, const json &body, const Caller &caller)
{
    const SignedIn who = authenticate(db, caller);
    // A copied session token alone must not shut the owner's devices out: a fresh proof of the
    // password and Secret Key on a challenge from password/start, as a password change takes.
    const std::string challenge = fields::text(body, "challenge", 64);
    const Bytes clientProof = fields::bytes(body, "m1", 32);
    const json orders = body.contains("wipe_orders") ? fields::object(body, "wipe_orders") : json::object();
    std::optional<Refusal> refusal;
    json answer;
    store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        const auto session = proveOnChallenge(db, who, caller, challenge, clientProof, now, refusal);
        if (!session) return;
        const int64_t count = removeOtherDevices(db, who.accountId, who.deviceId, deviceNameOf(db, who), orders,
                                                 "app_sign_out", now);
        answer = {{"count", count}, {"m2", toBase64(session->serverProof)}, {"server_time", now}};
    });
    if (refusal) throw *refusal;
    return answer;
}

json Accounts::activity(Database &db, const Caller &caller)
{
    const SignedIn who = authenticate(db, caller);
    json entries = json::array();
    constexpr const char *kColumns = "SELECT at, event, device, method, detail, country, city, risk, signals, count, "
                                     "provider, id FROM activity WHERE account_id = $1 ";
    auto rows = db.query(std::string(kColumns) + "AND event = 'signin.failed' ORDER BY at DESC, id DESC LIMIT $2",
                         {who.accountId, kListedFailures});
    for (auto &row : db.query(std::string(kColumns) + "AND event <> 'signin.failed' ORDER BY at DESC, id DESC LIMIT $2",
                              {who.accountId, kActivityEntries - int64_t(rows.size())}))
        rows.push_back(std::move(row));
    std::sort(rows.begin(), rows.end(), [](const store::Row &a, const store::Row &b) {
        return a.integer(0) != b.integer(0) ? a.integer(0) > b.integer(0) : a.integer(11) > b.integer(11);
    });
    for (const auto &row : rows) {
        const auto optionalText = [&](int column) {
            return row.isNull(column) ? json(nullptr) : json(row.text(column));
        };
        json signals = json::parse(row.text(8), nullptr, false);
        if (!signals.is_array()) signals = json::array();
        entries.push_back({{"at", row.integer(0)},
                           {"event", row.text(1)},
                           {"device", row.text(2)},
                           {"method", optionalText(3)},
                           {"detail", optionalText(4)},
                           {"country", optionalText(5)},
                           {"city", optionalText(6)},
                           {"risk", row.text(7)},
                           {"signals", signals},
                           {"count", row.isNull(9) ? json(nullptr) : json(row.integer(9))},
                           {"provider", optionalText(10)}});
    }
    return {{"entries", entries}, {"server_time", _clock.nowMs(db)}};
}

json Accounts::totpSetup(Database &db, const Caller &caller)
{
    const SignedIn who = authenticate(db, caller);
    Bytes secret = randomBytes(totp::kSecretSize);
    const std::string key = totp::toBase32(secret);
    store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        db.execute("INSERT INTO totp_pending (account_id, secret_sealed, expires_at) VALUES ($1, $2, $3) "
                   "ON CONFLICT (account_id) DO UPDATE SET secret_sealed = excluded.secret_sealed, "
                   "expires_at = excluded.expires_at",
                   {who.accountId, sealTotp(db, secret), now + kTotpSetupLifetimeMs});
    });
    wipe(secret);
    // otpauth URI (the key-URI form authenticator apps read from a QR code).
    std::string uri = "otpauth://totp/Quorvane:";
    for (unsigned char c : who.email) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') uri.push_back(static_cast<char>(c));
        else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    uri += "?secret=" + key + "&issuer=Quorvane&algorithm=SHA1&digits=6&period=30";
    return {{"setup_key", key}, {"uri", uri}};
}

json Accounts::totpChange(Database &db, const json &body, const Caller &caller)
{
    const SignedIn who = authenticate(db, caller);
    const bool enable = fields::boolean(body, "enable");
    const std::string typed = fields::text(body, "code", 16);
    // Turning it on takes a fresh proof of the password and Secret Key on a challenge from
    // password/start: a copied session token alone would otherwise bind the account to an
    // authenticator of its own. Turning it off takes a code of the authenticator in force.
    std::string challenge;
    Bytes clientProof;
    if (enable) {
        challenge = fields::text(body, "challenge", 64);
        clientProof = fields::bytes(body, "m1", 32);
    }
    std::optional<Refusal> refusal;
    json proved;
    store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        const std::string limit = signInFailures(who.email, caller.client());
        const std::string totpLimit = totpFailures(who.email, "session");
        auto wait = Limits::blocked(db, limit, kSignInFailuresPerEmail, now);
        if (!wait) wait = Limits::blocked(db, totpLimit, kTotpFailuresPerEmail, now);
        if (wait) {
            try {
                Limits::refuseIf(wait);
            } catch (const Refusal &r) {
                refusal = r;
            }
            return;
        }
        if (enable) {
            const auto session = proveOnChallenge(db, who, caller, challenge, clientProof, now, refusal);
            if (!session) return;
            proved = toBase64(session->serverProof);
        }
        const auto account = db.one("SELECT totp_sealed, totp_last_step FROM accounts WHERE id = $1", {who.accountId});
        const auto device = db.one("SELECT name FROM devices WHERE id = $1", {who.deviceId});
        const std::string deviceName = device ? device->text(0) : std::string();
        const auto last = account->isNull(1) ? std::nullopt : std::optional<int64_t>(account->integer(1));
        std::string sealed;
        if (enable) {
            const auto pending = db.one("SELECT secret_sealed FROM totp_pending WHERE account_id = $1 "
                                        "AND expires_at > $2",
                                        {who.accountId, now});
            if (!pending) {
                refusal = Refusal(409, "totp_not_set_up", "Set up two-factor authentication again");
                return;
            }
            sealed = pending->text(0);
        } else {
            if (account->isNull(0)) {
                refusal = Refusal(409, "totp_off", "Two-factor authentication is off");
                return;
            }
            sealed = account->text(0);
        }
        const auto step = takeTotp(db, sealed, last, typed, now);
        if (!step) {
            Limits::hit(db, limit, kSignInFailuresPerEmail, now);
            Limits::hit(db, totpLimit, kTotpFailuresPerEmail, now);
            addActivity(db, who.accountId, now, "totp.failed", deviceName, "app", "medium", nullptr);
            refusal = Refusal(400, "invalid_totp", "The authenticator code is not right");
            return;
        }
        if (enable) {
            db.execute("UPDATE accounts SET totp_sealed = $1, totp_last_step = $2 WHERE id = $3",
                       {sealed, *step, who.accountId});
            db.execute("DELETE FROM totp_pending WHERE account_id = $1", {who.accountId});
            addActivity(db, who.accountId, now, "totp.enabled", deviceName, "app");
        } else {
            db.execute("UPDATE accounts SET totp_sealed = NULL, totp_last_step = NULL WHERE id = $1", {who.accountId});
            addActivity(db, who.accountId, now, "totp.disabled", deviceName, "app", "medium", "2fa_disabled");
        }
    });
    if (refusal) throw *refusal;
    json answer = {{"two_factor", enable}, {"server_time", _clock.nowMs(db)}};
    if (!proved.is_null()) answer["m2"] = proved;
    return answer;
}

json Accounts::passwordStart(Database &db, const json &body, const Caller &caller)
{
    const SignedIn who = authenticate(db, caller);
    const Bytes clientA = fields::bytes(body, "a", srp::kNumberSize);
    if (!srp::validPublic(clientA)) throw Refusal(400, "invalid_proof", "The client's SRP value is not acceptable");
    Limits::refuseIf(
        Limits::blocked(db, signInFailures(who.email, caller.client()), kSignInFailuresPerEmail, _clock.nowMs(db)));
    const auto account = db.one("SELECT auth_salt, auth_verifier, kdf_ops, kdf_mem, sealed_keyset FROM accounts "
                                "WHERE id = $1",
                                {who.accountId});
    // Computed before the write transaction, as a sign-in's challenge is.
    const auto [challenge, serverB] = newEphemeral(*fromBase64(account->text(1)));
    json answer = store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        purgeAfterStart(db, now);
        return storeChallenge(db, challenge, serverB, who.email, who.accountId, *fromBase64(account->text(0)),
                              kdfJson(account->integer(2), account->integer(3)), clientA, now);
    });
    // The keyset is sealed under the current derivation; the device re-seals it under the new one.
    answer["sealed_keyset"] = account->text(4);
    return answer;
}

json Accounts::passwordFinish(Database &db, const json &body, const Caller &caller)
{
    const SignedIn who = authenticate(db, caller);
    const std::string challenge = fields::text(body, "challenge", 64);
    const Bytes clientProof = fields::bytes(body, "m1", 32);
    const json &auth = fields::object(body, "auth");
    const json &kdf = fields::object(auth, "kdf");
    if (fields::text(kdf, "alg", 32) != "argon2id13") throw fields::malformed("\"alg\" must be argon2id13");
    const KdfParams params{static_cast<uint64_t>(fields::integer(kdf, "ops", 1, KdfParams::kMaxOps)),
                           static_cast<uint64_t>(fields::integer(kdf, "mem", 1, KdfParams::kMaxMemBytes))};
    if (!params.within(_options.testMode ? KdfParams::light() : KdfParams::standard()))
        throw Refusal(400, "weak_password", "The password derivation is cheaper than this server accepts");
    const Bytes salt = fields::bytes(auth, "salt", AuthKdf::kSaltSize);
    const Bytes verifier = fields::bytes(auth, "verifier", srp::kNumberSize);
    if (!srp::validPublic(verifier)) throw fields::malformed("\"verifier\" is not a valid SRP verifier");
    const Bytes sealedKeyset = fields::bytes(body, "sealed_keyset", kMaxKeysetBytes, false);
    // What changed, for the activity: the password, or the Secret Key with a new recovery kit.
    const bool recoveryKit = body.contains("reason") && fields::text(body, "reason", 32) == "recovery_kit";
    // A new kit comes with the escrow under its recovery code.
    const std::optional<Bytes> escrow = Recovery::escrowOf(body);
    const bool signOutOthers = signOutOthersAsked(body);

    std::optional<Refusal> refusal;
    json answer;
    store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        const auto session = proveOnChallenge(db, who, caller, challenge, clientProof, now, refusal);
        if (!session) return;
        db.execute("UPDATE accounts SET auth_salt = $1, auth_verifier = $2, kdf_ops = $3, kdf_mem = $4, "
                   "sealed_keyset = $5, auth_version = auth_version + 1 WHERE id = $6",
                   {toBase64(salt), toBase64(verifier), int64_t(params.ops), int64_t(params.memBytes),
                    toBase64(sealedKeyset), who.accountId});
        if (escrow) Recovery::storeEscrow(db, who.accountId, *escrow);
        const std::string deviceName = deviceNameOf(db, who);
        addActivity(db, who.accountId, now, recoveryKit ? "recovery_kit.regenerated" : "password.changed", deviceName,
                    "vault_password");
        const int64_t signedOut = signOutOthers
            ? removeOtherDevices(db, who.accountId, who.deviceId, deviceName, json::object(), "vault_password", now)
            : 0;
        answer = {{"m2", toBase64(session->serverProof)}, {"signed_out", signedOut}, {"server_time", now}};
    });
    if (refusal) throw *refusal;
    return answer;
}

std::string Accounts::deviceNameOf(Database &db, const SignedIn &who)
{
    const auto device = db.one("SELECT name FROM devices WHERE id = $1", {who.deviceId});
    return device ? device->text(0) : std::string();
}

std::optional<srp::Session> Accounts::proveOnChallenge(Database &db, const SignedIn &who, const Caller &caller,
                                                       const std::string &challenge, const Bytes &clientProof,
                                                       int64_t now, std::optional<Refusal> &refusal)
{
    const auto row = db.one("DELETE FROM srp_challenges WHERE id = $1 AND account_id = $2 "
                            "RETURNING server_public, client_public, expires_at",
                            {challenge, who.accountId});
    if (!row || row->integer(2) <= now) {
        refusal = Refusal(401, "invalid_proof", "The challenge is unknown, used or expired");
        return std::nullopt;
    }
    const auto account = db.one("SELECT auth_salt, auth_verifier FROM accounts WHERE id = $1", {who.accountId});
    srp::Ephemeral server{challengeSecret(challenge), *fromBase64(row->text(0))};
    auto session = srp::serverSession(who.email, *fromBase64(account->text(0)), *fromBase64(account->text(1)),
                                      *fromBase64(row->text(1)), server);
    wipe(server.secret);
    if (!session || !equalConstantTime(session->clientProof, clientProof)) {
        Limits::hit(db, signInFailures(who.email, caller.client()), kSignInFailuresPerEmail, now);
        addActivity(db, who.accountId, now, "signin.failed", deviceNameOf(db, who), "vault_password", "medium");
        refusal = wrongLogin();
        return std::nullopt;
    }
    return session;
}

namespace {
Bytes proofSecret(const ServerKeys &keys) { return keys.mac(ServerKeys::Name::Challenge, "account key proof"); }
} // namespace

Bytes Accounts::proofKey() const
{
    Bytes secret = proofSecret(*_keys);
    Bytes key(crypto_scalarmult_BYTES);
    crypto_scalarmult_base(key.data(), secret.data());
    wipe(secret);
    return key;
}

bool Accounts::proveAccount(Database &db, const SignedIn &who, const Caller &caller, const json &body,
                            const Bytes &statement, int64_t now, std::optional<Refusal> &refusal,
                            std::optional<std::string> &m2)
{
    if (body.contains("challenge") || body.contains("m1")) {
        const std::string challenge = fields::text(body, "challenge", 64);
        const Bytes clientProof = fields::bytes(body, "m1", 32);
        const auto session = proveOnChallenge(db, who, caller, challenge, clientProof, now, refusal);
        if (!session) return false;
        m2 = toBase64(session->serverProof);
        return true;
    }
    const Bytes proof = fields::bytes(body, "key_proof", 32);
    const auto account = db.one("SELECT public_key FROM accounts WHERE id = $1", {who.accountId});
    const Bytes accountKey = account ? fromBase64(account->text(0)).value_or(Bytes{}) : Bytes{};
    Bytes secret = proofSecret(*_keys);
    const auto expected = team_keys::keyProof(secret, accountKey, statement);
    wipe(secret);
    if (!expected || !equalConstantTime(*expected, proof)) {
        refusal = Refusal(401, "key_proof_wrong", "The request is not proved with the account's key");
        return false;
    }
    return true;
}

json Accounts::deleteAccount(Database &db, const json &body, const Caller &caller)
{
    const SignedIn who = authenticate(db, caller);
    const std::string challenge = fields::text(body, "challenge", 64);
    const Bytes clientProof = fields::bytes(body, "m1", 32);
    std::optional<Refusal> refusal;
    json answer;
    store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        const auto session = proveOnChallenge(db, who, caller, challenge, clientProof, now, refusal);
        if (!session) return;
        const int64_t deletionAt = now + kDeletionDelayMs;
        db.execute("UPDATE accounts SET state = 'deletion_scheduled', deletion_at = $1 WHERE id = $2",
                   {deletionAt, who.accountId});
        db.execute("DELETE FROM sessions WHERE token_hash = $1", {toHex(sha256(asBytes(caller.bearer)))});
        answer = {{"m2", toBase64(session->serverProof)}, {"deletion_at", deletionAt}, {"server_time", now}};
    });
    if (refusal) throw *refusal;
    return answer;
}

void Accounts::purgeAfterStart(Database &db, int64_t now)
{
    // Once a second (by the store's clock, which the test clock moves), not once a start: a flood
    // of starts then pays for these statements and their writes once a second. An expired
    // challenge is refused by its time meanwhile.
    constexpr int64_t kEveryMs = 1000;
    static std::atomic<int64_t> last{INT64_MIN};
    int64_t seen = last.load();
    if (seen != INT64_MIN && now >= seen && now - seen < kEveryMs) return;
    if (!last.compare_exchange_strong(seen, now)) return;
    // By the index on the time, so that a table grown by a flood costs no scan.
    db.execute("DELETE FROM srp_challenges WHERE expires_at <= $1", {now});
    purgeDeleted(db, now);
}

void Accounts::purgeDeleted(Database &db, int64_t now)
{
    // Everything of the account goes with it: devices, sessions, activity, its vaults and items.
    db.execute("DELETE FROM accounts WHERE state = 'deletion_scheduled' AND deletion_at <= $1", {now});
}

} // namespace qvsync
