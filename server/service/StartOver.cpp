#include "server/service/StartOver.h"

#include "core_api/accountcrypto/Srp.h"
#include "server/service/AccountRules.h"
#include "server/service/Fields.h"
#include "server/service/Limits.h"
#include "server/service/NewAccountKeys.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <atomic>
#include <chrono>

namespace qvsync {

using nlohmann::json;
using store::Database;
using store::Value;

namespace {

using namespace account_rules;

constexpr const char *kPurpose = "start_over";

std::string tokenHashOf(const std::string &bearer) { return toHex(sha256(asBytes(bearer))); }

Refusal notRestorable()
{
    return Refusal(409, "start_over_not_restorable", "The vault from before the start-over can no longer be restored");
}

// An owner of shared vaults that others are members of cannot leave them by starting over.
void refuseTeamOwner(Database &db, const std::string &accountId)
{
    if (db.one("SELECT 1 FROM vaults v WHERE v.owner_account = $1 AND v.kind <> 'personal' AND EXISTS "
               "(SELECT 1 FROM vault_members m WHERE m.vault_id = v.id AND m.account_id <> $1)",
               {accountId}))
        throw Refusal(409, "team_owner_start_over",
                      "You own a team with other members; transfer it or remove them, then start over");
}

} // namespace

std::optional<json> StartOver::route(Database &db, const std::string &method, const std::string &path,
                                     const std::string &body, const Caller &caller)
{
    using Post = json (StartOver::*)(Database &, const json &, const Caller &);
    static const std::pair<const char *, Post> posts[] = {
        {"/api/v1/startover/code", &StartOver::sendCode},
        {"/api/v1/startover/check", &StartOver::check},
        {"/api/v1/startover/finish", &StartOver::finish},
    };
    for (const auto &[p, op] : posts) {
        if (path != p) continue;
        if (method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        return (this->*op)(db, fields::bodyObject(body), caller);
    }
    if (path == "/api/v1/startover") {
        if (method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
        return info(db, caller);
    }
    if (path == "/api/v1/startover/restore") {
        if (method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        fields::bodyObject(body);
        return restore(db, caller);
    }
    return std::nullopt;
}

void StartOver::refuseSuperseded(Database &db, const std::string &tokenHash, int64_t now)
{
    const auto row = db.one("SELECT reason FROM superseded_sessions WHERE token_hash = $1 AND expires_at > $2",
                            {tokenHash, now});
    if (!row) return;
    if (row->text(0) != "restored")
        throw Refusal(409, "vault_started_over", "The account started over with a new vault on another device");
    throw Refusal(401, "vault_restored", "The account's previous vault was restored from another device");
}

void StartOver::purgeExpired(Database &db, int64_t now)
{
    // The previous vault goes with its sealed items; of the record only the times stay, so that
    // the devices of before learn that it can no longer be restored.
    for (const auto &row : db.query("SELECT account_id, vault_id FROM start_overs WHERE purged = 0 "
                                    "AND restore_until <= $1",
                                    {now})) {
        if (!row.isNull(1)) db.execute("DELETE FROM vaults WHERE id = $1", {row.text(1)});
        db.execute("DELETE FROM start_over_members WHERE account_id = $1", {row.text(0)});
        db.execute("UPDATE start_overs SET purged = 1, auth_salt = NULL, auth_verifier = NULL, kdf_ops = NULL, "
                   "kdf_mem = NULL, public_key = NULL, sealed_keyset = NULL, recovery_escrow = NULL, "
                   "vault_id = NULL, wrapped_key = NULL, key_version = NULL WHERE account_id = $1",
                   {row.text(0)});
    }
    db.execute("DELETE FROM superseded_sessions WHERE expires_at <= $1", {now});
}

void StartOver::purgeNowAndThen(Database &db)
{
    constexpr int64_t kEveryMs = 60'000;
    static std::atomic<int64_t> last{INT64_MIN};
    const int64_t tick = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    int64_t seen = last.load();
    if (seen != INT64_MIN && tick - seen < kEveryMs) return;
    if (!last.compare_exchange_strong(seen, tick)) return; // another request purges now
    try {
        store::inTransaction(db, [&] { purgeExpired(db, _clock.nowMs(db)); });
    } catch (const store::StoreError &) {
        // The request goes on; the next purge, a minute on or on a start-over path, catches up.
    }
}

std::string StartOver::proveAddress(Database &db, const Caller &caller, const std::string &email,
                                    const std::string &code, const std::optional<std::string> &totp, int64_t now,
                                    bool consume, std::optional<Refusal> &refusal)
{
    try {
        const std::string limit = signInFailures(email, caller.client());
        Limits::refuseIf(Limits::blocked(db, limit, kSignInFailuresPerEmail, now));
        _accounts.requireCode(db, email, kPurpose, code, now, false);
        const auto account = db.one("SELECT id, totp_sealed, totp_last_step FROM accounts WHERE email = $1 "
                                    "AND state = 'active'",
                                    {email});
        // A code is only ever mailed for an account; one that went away since is the same refusal.
        if (!account) throw Refusal(400, "email_verification_failed", "The code is wrong or has expired");
        if (!account->isNull(1)) {
            if (!totp || totp->empty()) throw Refusal(401, "totp_required", "Enter the code of your authenticator app");
            const std::string totpLimit = totpFailures(email, "start-over");
            Limits::refuseIf(Limits::blocked(db, totpLimit, kTotpFailuresPerEmail, now));
            const auto last = account->isNull(2) ? std::nullopt : std::optional<int64_t>(account->integer(2));
            const auto step = _accounts.takeTotp(db, account->text(1), last, *totp, now);
            if (!step) {
                Limits::hit(db, limit, kSignInFailuresPerEmail, now);
                Limits::hit(db, totpLimit, kTotpFailuresPerEmail, now);
                _accounts.addActivity(db, account->text(0), now, "totp.failed", "", "email_code", "medium");
                throw Refusal(401, "invalid_totp", "The authenticator code is not right");
            }
            // The code is taken only by the start-over itself; the check leaves it for it.
            if (consume) db.execute("UPDATE accounts SET totp_last_step = $1 WHERE id = $2", {*step, account->text(0)});
        }
        if (consume) db.execute("DELETE FROM email_codes WHERE email = $1 AND purpose = $2", {email, kPurpose});
        return account->text(0);
    } catch (const Refusal &r) {
        refusal = r; // the counts above are committed with the refusal
        return {};
    }
}

json StartOver::sendCode(Database &db, const json &body, const Caller &caller)
{
    const std::string email = Accounts::normalizeEmail(fields::text(body, "email", 512));
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        purgeExpired(db, now);
        Limits::refuseIf(Limits::hit(db, "code-send-address:" + caller.client(), kCodeSendsPerAddress, now));
        Limits::refuseIf(Limits::hit(db, "start-over-send:" + email, kCodeSendsPerEmail, now));
        // An address without an account gets the same answer and no mail, so that this path does
        // not tell which addresses have accounts.
        if (!db.one("SELECT 1 FROM accounts WHERE email = $1 AND state = 'active'", {email})) return json::object();
        std::string code = newCode();
        db.execute(
            "INSERT INTO email_codes (email, purpose, code_hash, expires_at, failures) VALUES ($1, $2, $3, $4, 0) "
            "ON CONFLICT (email, purpose) DO UPDATE SET code_hash = excluded.code_hash, "
            "expires_at = excluded.expires_at, failures = 0",
            {email, std::string(kPurpose), _accounts.codeHash(db, email, kPurpose, code), now + kCodeLifetimeMs});
        _accounts.mail(db, email, std::string("Your code to start over"),
                       "Your code to start your Quorvane account over with a new, empty vault is " + code +
                           ". It expires in 15 minutes. If you did not ask for it, someone may be trying to take "
                           "over your account: do not share the code, and change your e-mail password.",
                       now);
        wipe(code);
        return json::object();
    });
}

json StartOver::check(Database &db, const json &body, const Caller &caller)
{
    const std::string email = Accounts::normalizeEmail(fields::text(body, "email", 512));
    const std::string code = fields::text(body, "code", 6, 6);
    const auto totp = fields::optText(body, "totp", 16);
    std::optional<Refusal> refusal;
    json answer;
    store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        const std::string accountId = proveAddress(db, caller, email, code, totp, now, false, refusal);
        if (refusal) return;
        refuseTeamOwner(db, accountId);
        // The device seen last among those still signed in could approve this one instead.
        const auto device = db.one("SELECT d.name, d.last_seen FROM devices d WHERE d.account_id = $1 "
                                   "AND d.removed_at IS NULL AND EXISTS (SELECT 1 FROM sessions s "
                                   "WHERE s.device_id = d.id AND s.expires_at > $2) "
                                   "ORDER BY d.last_seen DESC, d.id LIMIT 1",
                                   {accountId, now});
        answer = {{"recent_device",
                   device ? json{{"name", device->text(0)}, {"last_seen", device->integer(1)}} : json(nullptr)},
                  {"server_time", now}};
    });
    if (refusal) throw *refusal;
    return answer;
}

json StartOver::finish(Database &db, const json &body, const Caller &caller)
{
    const std::string email = Accounts::normalizeEmail(fields::text(body, "email", 512));
    const std::string code = fields::text(body, "code", 6, 6);
    const auto totp = fields::optText(body, "totp", 16);
    const std::string confirm = fields::text(body, "confirm", 512);
    const NewAccountKeys keys = readNewAccountKeys(body, _accounts._options.testMode);
    std::string confirmed;
    try {
        confirmed = Accounts::normalizeEmail(confirm);
    } catch (const Refusal &) { }
    if (confirmed != email) throw Refusal(400, "confirm_mismatch", "The confirmation is not the account's address");

    std::optional<Refusal> refusal;
    json answer;
    try {
        store::inTransaction(db, [&] {
            const int64_t now = _clock.nowMs(db);
            purgeExpired(db, now);
            const std::string accountId = proveAddress(db, caller, email, code, totp, now, true, refusal);
            if (refusal) return;
            refuseTeamOwner(db, accountId);
            if (db.one("SELECT 1 FROM vaults WHERE id = $1", {keys.vaultId}))
                throw Refusal(409, "vault_of_other_account", "This vault belongs to another account");
            const auto vault = db.one("SELECT v.id, m.wrapped_key, m.key_version FROM vault_members m "
                                      "JOIN vaults v ON v.id = m.vault_id WHERE m.account_id = $1 "
                                      "AND v.kind = 'personal'",
                                      {accountId});
            const auto kept = db.one("SELECT restore_until FROM start_overs WHERE account_id = $1 AND purged = 0",
                                     {accountId});
            int64_t restoreUntil = now + kRestoreWindowMs;
            if (kept) {
                // Started over again while the vault of before is still kept: that one stays the
                // one to restore, with its window; the vault made in between goes.
                restoreUntil = kept->integer(0);
                if (vault) db.execute("DELETE FROM vaults WHERE id = $1", {vault->text(0)});
                db.execute("UPDATE start_overs SET started_at = $1, new_vault_id = $2 WHERE account_id = $3",
                           {now, keys.vaultId, accountId});
            } else {
                db.execute("DELETE FROM start_overs WHERE account_id = $1", {accountId});
                db.execute("DELETE FROM superseded_sessions WHERE account_id = $1", {accountId});
                db.execute("INSERT INTO start_overs (account_id, started_at, restore_until, purged, auth_salt, "
                           "auth_verifier, kdf_ops, kdf_mem, public_key, sealed_keyset, recovery_escrow, vault_id, "
                           "wrapped_key, key_version, new_vault_id) "
                           "SELECT id, $2, $3, 0, auth_salt, auth_verifier, kdf_ops, kdf_mem, public_key, "
                           "sealed_keyset, recovery_escrow, $4, $5, $6, $7 FROM accounts WHERE id = $1",
                           {accountId, now, restoreUntil, vault ? Value(vault->text(0)) : store::kNull,
                            vault ? Value(vault->text(1)) : store::kNull,
                            vault ? Value(vault->integer(2)) : store::kNull, keys.vaultId});
                // The vault of before stays, with its sealed items, but no longer as the account's.
                if (vault)
                    db.execute("DELETE FROM vault_members WHERE vault_id = $1 AND account_id = $2",
                               {vault->text(0), accountId});
                // The account leaves its shared vaults; its keys to them are kept to restore.
                db.execute("INSERT INTO start_over_members (account_id, vault_id, role, wrapped_key, key_version) "
                           "SELECT m.account_id, m.vault_id, m.role, m.wrapped_key, m.key_version "
                           "FROM vault_members m JOIN vaults v ON v.id = m.vault_id "
                           "WHERE m.account_id = $1 AND v.kind <> 'personal'",
                           {accountId});
            }
            // Shared vaults joined since a start-over are left for good.
            db.execute("DELETE FROM vault_members WHERE account_id = $1 AND vault_id IN "
                       "(SELECT id FROM vaults WHERE kind <> 'personal')",
                       {accountId});
            // Every device is signed out; the sessions of before only learn of the start-over. Those
            // of a vault made in between cannot restore the one of before, which they never held.
            // A removed device (typically the lost one) is not among them: its sessions stay as
            // they are, refused everywhere but where it fetches its wipe order, so that it can
            // never undo the start-over.
            db.execute("INSERT INTO superseded_sessions (token_hash, account_id, device_id, created_at, expires_at, "
                       "reason) SELECT s.token_hash, s.account_id, s.device_id, s.created_at, s.expires_at, $2 "
                       "FROM sessions s JOIN devices d ON d.id = s.device_id "
                       "WHERE s.account_id = $1 AND d.removed_at IS NULL",
                       {accountId, std::string(kept ? "replaced" : "started_over")});
            db.execute("DELETE FROM sessions WHERE account_id = $1 AND device_id IN "
                       "(SELECT id FROM devices WHERE account_id = $1 AND removed_at IS NULL)",
                       {accountId});
            db.execute("UPDATE accounts SET auth_salt = $1, auth_verifier = $2, kdf_ops = $3, kdf_mem = $4, "
                       "public_key = $5, sealed_keyset = $6, recovery_escrow = $7, auth_version = auth_version + 1 "
                       "WHERE id = $8",
                       {toBase64(keys.salt), toBase64(keys.verifier), int64_t(keys.params.ops),
                        int64_t(keys.params.memBytes), toBase64(keys.publicKey), toBase64(keys.sealedKeyset),
                        keys.escrow ? Value(toBase64(*keys.escrow)) : store::kNull, accountId});
            db.execute("INSERT INTO vaults (id, kind, owner_account, created_at, revision) "
                       "VALUES ($1, 'personal', $2, $3, 0)",
                       {keys.vaultId, accountId, now});
            db.execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version) "
                       "VALUES ($1, $2, 'owner', $3, 1)",
                       {keys.vaultId, accountId, toBase64(keys.wrappedVaultKey)});
            _accounts.addActivity(db, accountId, now, "vault.started_over", "", "email_code", "medium");
            answer = {{"started_at", now}, {"restore_until", restoreUntil}, {"server_time", now}};
        });
    } catch (const store::ConflictError &) {
        // Another start-over with the same code committed first: the code is spent.
        throw Refusal(400, "email_verification_failed", "The code is wrong or has expired");
    }
    if (refusal) throw *refusal;
    return answer;
}

StartOver::Asker StartOver::asker(Database &db, const Caller &caller, int64_t now)
{
    if (caller.bearer.size() == 64) {
        const std::string hash = tokenHashOf(caller.bearer);
        // Only a session that the start-over itself ended, of a device that was not removed.
        const auto row = db.one("SELECT x.account_id FROM superseded_sessions x JOIN devices d ON d.id = x.device_id "
                                "WHERE x.token_hash = $1 AND x.reason = 'started_over' AND x.expires_at > $2 "
                                "AND d.removed_at IS NULL",
                                {hash, now});
        if (row) return {row->text(0), hash, true};
    }
    const SignedIn who = _accounts.authenticate(db, caller);
    return {who.accountId, tokenHashOf(caller.bearer), false};
}

json StartOver::info(Database &db, const Caller &caller)
{
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        purgeExpired(db, now);
        const Asker who = asker(db, caller, now);
        const auto row = db.one("SELECT started_at, restore_until, purged FROM start_overs WHERE account_id = $1",
                                {who.accountId});
        json startOver = nullptr;
        if (row)
            startOver = {{"started_at", row->integer(0)},
                         {"restore_until", row->integer(1)},
                         {"restorable", row->integer(2) == 0 && row->integer(1) > now}};
        return json{{"start_over", startOver}, {"server_time", now}};
    });
}

json StartOver::restore(Database &db, const Caller &caller)
{
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        purgeExpired(db, now);
        const Asker who = asker(db, caller, now);
        const auto kept = db.one("SELECT auth_salt, auth_verifier, kdf_ops, kdf_mem, public_key, sealed_keyset, "
                                 "recovery_escrow, vault_id, wrapped_key, key_version, new_vault_id FROM start_overs "
                                 "WHERE account_id = $1 AND purged = 0 AND restore_until > $2",
                                 {who.accountId, now});
        if (!kept) throw notRestorable();
        // Only a device that holds the vault of before can bring it back; the new vault's devices
        // could not open it.
        if (!who.previousVault)
            throw Refusal(403, "not_previous_vault",
                          "Only a device signed in before the start-over can restore the vault of before");
        const std::string &accountId = who.accountId;
        db.execute("UPDATE accounts SET auth_salt = $1, auth_verifier = $2, kdf_ops = $3, kdf_mem = $4, "
                   "public_key = $5, sealed_keyset = $6, recovery_escrow = $7, auth_version = auth_version + 1 "
                   "WHERE id = $8",
                   {kept->text(0), kept->text(1), kept->integer(2), kept->integer(3), kept->text(4), kept->text(5),
                    kept->isNull(6) ? store::kNull : Value(kept->text(6)), accountId});
        db.execute("DELETE FROM vaults WHERE id = $1 AND owner_account = $2", {kept->text(10), accountId});
        db.execute("DELETE FROM vault_members WHERE account_id = $1", {accountId});
        if (!kept->isNull(7))
            db.execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version) "
                       "VALUES ($1, $2, 'owner', $3, $4)",
                       {kept->text(7), accountId, kept->text(8), kept->integer(9)});
        db.execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version) "
                   "SELECT vault_id, account_id, role, wrapped_key, key_version FROM start_over_members "
                   "WHERE account_id = $1",
                   {accountId});
        // The devices signed in to the new vault are signed out; those of before are back. Removed
        // devices keep their sessions for their wipe orders.
        db.execute("INSERT INTO superseded_sessions (token_hash, account_id, device_id, created_at, expires_at, "
                   "reason) SELECT s.token_hash, s.account_id, s.device_id, s.created_at, s.expires_at, 'restored' "
                   "FROM sessions s JOIN devices d ON d.id = s.device_id "
                   "WHERE s.account_id = $1 AND d.removed_at IS NULL",
                   {accountId});
        db.execute("DELETE FROM sessions WHERE account_id = $1 AND device_id IN "
                   "(SELECT id FROM devices WHERE account_id = $1 AND removed_at IS NULL)",
                   {accountId});
        db.execute("INSERT INTO sessions (token_hash, account_id, device_id, created_at, expires_at) "
                   "SELECT token_hash, account_id, device_id, created_at, expires_at FROM superseded_sessions "
                   "WHERE account_id = $1 AND reason = 'started_over' AND expires_at > $2",
                   {accountId, now});
        db.execute("DELETE FROM superseded_sessions WHERE account_id = $1 AND reason = 'started_over'", {accountId});
        db.execute("UPDATE superseded_sessions SET reason = 'restored' WHERE account_id = $1 AND reason = 'replaced'",
                   {accountId});
        db.execute("DELETE FROM start_overs WHERE account_id = $1", {accountId});
        const auto device = db.one("SELECT d.name FROM sessions s JOIN devices d ON d.id = s.device_id "
                                   "WHERE s.token_hash = $1",
                                   {who.tokenHash});
        _accounts.addActivity(db, accountId, now, "vault.restored", device ? device->text(0) : std::string(), "app");
        return json{{"server_time", now}};
    });
}

} // namespace qvsync
