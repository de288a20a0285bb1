#include "server/service/Teams.h"

#include "core_api/accountcrypto/TeamKeys.h"
#include "server/service/AccountRules.h"
#include "server/service/Fields.h"
#include "server/service/Limits.h"
#include "server/service/Sync.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <map>
#include <set>

namespace qvsync {

using nlohmann::json;
using store::Database;
using store::Row;
using store::Value;

namespace {

using namespace account_rules;

constexpr Limit kInviteMails{Teams::kInvitesPerHour, 60 * kMinute};
// A vault key sealed to an X25519 key (crypto_box_seal of 32 bytes), with room to spare.
constexpr size_t kMaxWrappedKeyBytes = 1024;
constexpr size_t kMaxSealedNameBytes = 4096;

Refusal noTeam() { return Refusal(404, "not_found", "No such team"); }
Refusal ownerOnly() { return Refusal(403, "team_owner_required", "Only the team's owner may do this"); }

// A team's name as people see it: trimmed, 1 to 200 bytes, no control characters.
std::string teamName(const json &body)
{
    std::string name = fields::text(body, "name", 4 * Teams::kMaxNameBytes, 0);
    const auto first = name.find_first_not_of(" \t\r\n");
    const auto last = name.find_last_not_of(" \t\r\n");
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name.empty()) throw fields::malformed("\"name\" is blank");
    if (name.size() > Teams::kMaxNameBytes) throw fields::malformed("\"name\" is too long");
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7f) throw fields::malformed("\"name\" holds a control character");
    return name;
}

// "editor" or "member" (views only); `allowNone` also takes "" (no access).
std::string grantedRole(const json &body, const char *name, bool allowNone)
{
    const std::string role = fields::text(body, name, 16, 0);
    if (role == "editor" || role == "member" || (allowNone && role.empty())) return role;
    throw fields::malformed(std::string("\"") + name + "\" must be \"editor\" or \"member\"");
}

bool validVaultId(const std::string &id)
{
    if (id.empty() || id.size() > 64) return false;
    for (const unsigned char c : id)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

std::string hexId() { return toHex(randomBytes(16)); }

json optionalText(const Row &row, size_t i) { return row.isNull(i) ? json() : json(row.text(i)); }

// The grants kept with a hand-over offer still give every vault of the team at its current key.
bool grantsStillCurrent(Database &db, const std::string &teamId, const json &kept)
{
    if (!kept.is_array()) return false;
    std::map<std::string, int64_t> offered;
    for (const auto &g : kept) {
        if (!g.is_object() || !g.contains("vault_id") || !g["vault_id"].is_string() || !g.contains("key_version") ||
            !g["key_version"].is_number_integer())
            return false;
        offered[g["vault_id"].get<std::string>()] = g["key_version"].get<int64_t>();
    }
    const auto vaults = db.query("SELECT v.id, (SELECT MAX(key_version) FROM vault_members WHERE vault_id = v.id) "
                                 "FROM vaults v WHERE v.team_id = $1",
                                 {teamId});
    if (vaults.size() != offered.size()) return false;
    for (const auto &v : vaults) {
        const auto it = offered.find(v.text(0));
        if (it == offered.end() || v.isNull(1) || it->second != v.integer(1)) return false;
    }
    return true;
}

} // namespace

void Teams::refuseWithoutTwoFactor(Database &db, const std::string &accountId, const std::string &vaultId)
{
    const auto row = db.one("SELECT 1 FROM vaults v JOIN teams t ON t.id = v.team_id JOIN accounts a ON a.id = $2 "
                            "WHERE v.id = $1 AND t.require_two_factor = 1 AND a.totp_sealed IS NULL",
                            {vaultId, accountId});
    if (row) throw Refusal(403, "team_2fa_required", "The team requires two-factor sign-in; turn it on first");
}

std::optional<json> Teams::route(Database &db, const std::string &method, const std::string &path,
                                 const std::string &body, const Caller &caller)
{
    constexpr std::string_view prefix = "/api/v1/team";
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    if (!rest.empty() && rest[0] != '/') return std::nullopt;
    const auto post = [&] {
        if (method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        return fields::bodyObject(body);
    };
    if (rest.empty()) {
        if (method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
        return overview(db, _accounts.authenticate(db, caller));
    }
    const auto who = [&] { return _accounts.authenticate(db, caller); };
    if (rest == "/identity") return identity(db, who(), post(), caller);
    if (rest == "/create") return create(db, who(), post());
    if (rest == "/rename") return rename(db, who(), post());
    if (rest == "/two-factor") return twoFactor(db, who(), post());
    if (rest == "/invite") return invite(db, who(), post());
    if (rest == "/leave") {
        post();
        return leave(db, who());
    }
    if (rest == "/vaults") return createShared(db, who(), post());
    constexpr std::string_view transferPrefix = "/transfer/";
    if (rest.rfind(transferPrefix, 0) == 0) {
        const std::string action = rest.substr(transferPrefix.size());
        if (action == "start" || action == "accept" || action == "cancel" || action == "decline")
            return transfer(db, caller, action, post());
    }
    // /invites/{id}/{action}, /members/{id}/{action}, /vaults/{id}/members[/{account}[/remove]],
    // /vaults/{id}/delete
    std::vector<std::string> parts;
    for (size_t at = 1; at <= rest.size();) {
        const size_t end = std::min(rest.find('/', at), rest.size());
        parts.push_back(rest.substr(at, end - at));
        at = end + 1;
    }
    for (const auto &part : parts)
        if (part.empty()) return std::nullopt;
    if (parts.size() == 3 && parts[0] == "invites") {
        post();
        return inviteAction(db, who(), parts[1], parts[2]);
    }
    if (parts.size() == 3 && parts[0] == "members") return memberAction(db, who(), parts[1], parts[2], post());
    if (parts.size() >= 3 && parts[0] == "vaults") {
        if (parts.size() == 3 && parts[2] == "members") {
            if (method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
            return vaultMembers(db, who(), parts[1]);
        }
        if (parts.size() == 3 && parts[2] == "delete") return vaultAction(db, who(), parts[1], {}, "delete", post());
        if (parts.size() == 3 && parts[2] == "rekey") return vaultAction(db, who(), parts[1], {}, "rekey", post());
        if (parts.size() == 4 && parts[2] == "members")
            return vaultAction(db, who(), parts[1], parts[3], "set", post());
        if (parts.size() == 5 && parts[2] == "members" && parts[4] == "remove")
            return vaultAction(db, who(), parts[1], parts[3], "remove", post());
    }
    return std::nullopt;
}

std::optional<Teams::Membership> Teams::membershipOf(Database &db, const std::string &accountId)
{
    const auto row = db.one("SELECT m.team_id, m.role, m.has_access, t.owner_account, t.name FROM team_members m "
                            "JOIN teams t ON t.id = m.team_id WHERE m.account_id = $1",
                            {accountId});
    if (!row) return std::nullopt;
    return Membership{row->text(0), row->text(1), row->integer(2) != 0, row->text(3), row->text(4)};
}

Teams::Membership Teams::teamOf(Database &db, const SignedIn &who, bool owner)
{
    auto team = membershipOf(db, who.accountId);
    if (!team) throw noTeam();
    if (owner && team->ownerId != who.accountId) throw ownerOnly();
    return *team;
}

json Teams::overview(Database &db, const SignedIn &who)
{
    const int64_t now = _clock.nowMs(db);
    const auto me = db.one("SELECT public_key, signing_key, CASE WHEN totp_sealed IS NULL THEN 0 ELSE 1 END "
                           "FROM accounts WHERE id = $1",
                           {who.accountId});
    json answer{{"user_id", who.accountId},          {"email", who.email},
                {"public_key", me->text(0)},         {"signing_key", optionalText(*me, 1)},
                {"two_factor", me->integer(2) != 0}, {"team", nullptr},
                {"invites", json::array()},          {"server_time", now}};
    // What this account's requests that change its keys are proved against.
    answer["proof_key"] = toBase64(_accounts.proofKey());
    for (const auto &row : db.query("SELECT i.id, i.email, i.role, t.name FROM team_invites i "
                                    "JOIN teams t ON t.id = i.team_id WHERE i.email = $1 ORDER BY i.created_at, i.id",
                                    {who.email}))
        answer["invites"].push_back(
            {{"id", row.text(0)}, {"email", row.text(1)}, {"role", row.text(2)}, {"team_name", row.text(3)}});
    const auto team = membershipOf(db, who.accountId);
    if (!team) return answer;
    const bool owner = team->ownerId == who.accountId;
    const auto info = db.one(
        "SELECT t.require_two_factor, a.email FROM teams t JOIN accounts a ON a.id = t.owner_account "
        "WHERE t.id = $1",
        {team->teamId});
    json members = json::array();
    for (
        const auto &row : db.query(
            "SELECT a.id, a.email, m.role, m.has_access, a.public_key, a.signing_key, "
            "CASE WHEN a.totp_sealed IS NULL THEN 0 ELSE 1 END FROM team_members m JOIN accounts a ON a.id = m.account_id "
            "WHERE m.team_id = $1 ORDER BY CASE WHEN m.role = 'owner' THEN 0 ELSE 1 END, m.joined_at, a.email",
            {team->teamId}))
        members.push_back({{"id", row.text(0)},
                           {"email", row.text(1)},
                           {"role", row.text(2)},
                           {"has_access", row.integer(3) != 0},
                           {"public_key", row.text(4)},
                           {"signing_key", optionalText(row, 5)},
                           {"two_factor", row.integer(6) != 0}});
    json invites = json::array();
    // Who is invited is the owner's to see and act on.
    if (owner)
        for (const auto &row : db.query("SELECT id, email, role FROM team_invites WHERE team_id = $1 "
                                        "ORDER BY created_at, id",
                                        {team->teamId}))
            invites.push_back(
                {{"id", row.text(0)}, {"email", row.text(1)}, {"role", row.text(2)}, {"team_name", team->name}});
    answer["team"] = {{"id", team->teamId},
                      {"name", team->name},
                      {"owner_id", team->ownerId},
                      {"owner_email", info->text(1)},
                      {"is_owner", owner},
                      {"role", team->role},
                      {"has_access", team->hasAccess},
                      {"require_two_factor", info->integer(0) != 0},
                      {"members", members},
                      {"invites", invites},
                      {"transfer", nullptr}};
    if (const auto offer = db.one("SELECT x.to_account, t.email, f.email, x.expires_at FROM team_transfers x "
                                  "JOIN accounts t ON t.id = x.to_account JOIN accounts f ON f.id = x.from_account "
                                  "WHERE x.team_id = $1 AND x.expires_at > $2",
                                  {team->teamId, now}))
        answer["team"]["transfer"] = {{"to_id", offer->text(0)},
                                      {"to_email", offer->text(1)},
                                      {"from_email", offer->text(2)},
                                      {"until", offer->integer(3)}};
    return answer;
}

json Teams::identity(Database &db, const SignedIn &who, const json &body, const Caller &caller)
{
    const Bytes signingKey = fields::bytes(body, "signing_key", team_keys::kSigningKeyBytes);
    const Bytes signature = fields::bytes(body, "signature", team_keys::kSignatureBytes);
    std::optional<Refusal> refusal;
    json answer;
    store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        const auto row = db.one("SELECT public_key, signing_key FROM accounts WHERE id = $1", {who.accountId});
        const Bytes boxKey = fromBase64(row->text(0)).value_or(Bytes{});
        const Bytes statement = team_keys::identityStatement(boxKey, signingKey);
        // The key must sign that it goes with the account's X25519 key, and the request must come
        // from a holder of that key's private half (or of the password and Secret Key): a copied
        // session alone would otherwise hand everyone who looks the account up a key of its own.
        if (!team_keys::verify(signature, statement, signingKey))
            throw Refusal(400, "bad_signature", "The signing key did not sign the account's key");
        std::optional<std::string> m2;
        if (!_accounts.proveAccount(db, who, caller, body, statement, now, refusal, m2)) return;
        const std::string registered = toBase64(signingKey);
        if (row->optText(1) != registered) {
            db.execute("UPDATE accounts SET signing_key = $1 WHERE id = $2", {registered, who.accountId});
            _accounts.addActivity(db, who.accountId, now, "signing_key.changed", _accounts.deviceNameOf(db, who),
                                  m2 ? "vault_password" : "account_key", row->isNull(1) ? "low" : "medium");
        }
        answer = {{"server_time", now}};
        if (m2) answer["m2"] = *m2;
    });
    if (refusal) throw *refusal;
    return answer;
}

json Teams::create(Database &db, const SignedIn &who, const json &body)
{
    const std::string name = teamName(body);
    const json &vault = fields::object(body, "vault");
    const std::string vaultId = fields::text(vault, "id", 64);
    if (!validVaultId(vaultId)) throw fields::malformed("\"id\" must be 1 to 64 of A-Z a-z 0-9 - _ .");
    const std::optional<std::string> sealedName = fields::optText(vault, "sealed_name", kMaxSealedNameBytes);
    const Bytes wrapped = fields::bytes(vault, "wrapped_key", kMaxWrappedKeyBytes, false);
    const Bytes signature = fields::bytes(vault, "signature", team_keys::kSignatureBytes);
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        if (membershipOf(db, who.accountId)) throw Refusal(409, "team_exists", "This account is in a team already");
        const auto me = db.one("SELECT public_key, signing_key FROM accounts WHERE id = $1", {who.accountId});
        if (me->isNull(1)) throw Refusal(409, "identity_missing", "Register the account's signing key first");
        const Bytes boxKey = fromBase64(me->text(0)).value_or(Bytes{});
        const Bytes signingKey = fromBase64(me->text(1)).value_or(Bytes{});
        if (!team_keys::verify(signature, team_keys::grantStatement(vaultId, who.accountId, boxKey, 1, wrapped),
                               signingKey))
            throw Refusal(400, "bad_signature", "The grant's signature does not verify");
        if (db.one("SELECT 1 FROM vaults WHERE id = $1", {vaultId}))
            throw Refusal(409, "vault_of_other_account", "The server already holds a vault of that id");
        const std::string teamId = hexId();
        db.execute(
            "INSERT INTO teams (id, name, owner_account, require_two_factor, created_at) VALUES ($1, $2, $3, 0, $4)",
            {teamId, name, who.accountId, now});
        db.execute(
            "INSERT INTO team_members (team_id, account_id, role, has_access, joined_at) VALUES ($1, $2, 'owner', 1, $3)",
            {teamId, who.accountId, now});
        db.execute("INSERT INTO vaults (id, kind, owner_account, team_id, sealed_name, created_at, revision) "
                   "VALUES ($1, 'team_default', $2, $3, $4, $5, 0)",
                   {vaultId, who.accountId, teamId, sealedName ? Value(*sealedName) : store::kNull, now});
        db.execute(
            "INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version, granted_by, signature) "
            "VALUES ($1, $2, 'owner', $3, 1, $2, $4)",
            {vaultId, who.accountId, toBase64(wrapped), toBase64(signature)});
        return json{{"team_id", teamId}, {"vault_id", vaultId}, {"server_time", now}};
    });
}

json Teams::rename(Database &db, const SignedIn &who, const json &body)
{
    const std::string name = teamName(body);
    return store::inTransaction(db, [&] {
        const Membership team = teamOf(db, who, true);
        db.execute("UPDATE teams SET name = $1 WHERE id = $2", {name, team.teamId});
        return json{{"server_time", _clock.nowMs(db)}};
    });
}

json Teams::twoFactor(Database &db, const SignedIn &who, const json &body)
{
    const bool required = fields::boolean(body, "required");
    return store::inTransaction(db, [&] {
        const Membership team = teamOf(db, who, true);
        if (required && db.one("SELECT 1 FROM accounts WHERE id = $1 AND totp_sealed IS NULL", {who.accountId}))
            throw Refusal(409, "owner_totp_required", "Turn on two-factor sign-in for your own account first");
        db.execute("UPDATE teams SET require_two_factor = $1 WHERE id = $2", {int64_t(required ? 1 : 0), team.teamId});
        return json{{"server_time", _clock.nowMs(db)}};
    });
}

void Teams::mailInvite(Database &db, const Membership &team, const std::string &ownerEmail, const std::string &email,
                       int64_t now)
{
    Limits::refuseIf(Limits::hit(db, "team-invite:" + team.teamId, kInviteMails, now));
    _accounts.mail(db, email, "Join the team " + team.name + " on Quorvane",
                   ownerEmail + " invites you to the team \"" + team.name +
                       "\" on Quorvane.\n\nSign in to Quorvane with this address (or make an account with it) "
                       "and accept the invitation on the team page.\n",
                   now);
}

json Teams::invite(Database &db, const SignedIn &who, const json &body)
{
    const std::string email = Accounts::normalizeEmail(fields::text(body, "email", 320));
    const std::string role = grantedRole(body, "role", false);
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        const Membership team = teamOf(db, who, true);
        if (db.one("SELECT 1 FROM team_members m JOIN accounts a ON a.id = m.account_id "
                   "WHERE m.team_id = $1 AND a.email = $2",
                   {team.teamId, email}))
            throw Refusal(409, "already_member", "This address is in the team already");
        const auto open = db.one("SELECT COUNT(*) FROM team_invites WHERE team_id = $1", {team.teamId});
        const auto existing = db.one("SELECT id FROM team_invites WHERE team_id = $1 AND email = $2",
                                     {team.teamId, email});
        if (!existing && open->integer(0) >= kMaxOpenInvites)
            throw Refusal(429, "too_many_invites", "The team has too many open invitations");
        if (Limits::blocked(db, "team-invite:" + team.teamId, kInviteMails, now))
            throw Refusal(429, "too_many_invites", "Too many invitations were sent in the last hour");
        std::string id = existing ? existing->text(0) : hexId();
        if (existing) db.execute("UPDATE team_invites SET role = $1 WHERE id = $2", {role, id});
        else
            db.execute("INSERT INTO team_invites (id, team_id, email, role, created_at) VALUES ($1, $2, $3, $4, $5)",
                       {id, team.teamId, email, role, now});
        mailInvite(db, team, who.email, email, now);
        if (const auto invited = db.one("SELECT id FROM accounts WHERE email = $1", {email}))
            Sync::wakeAccount(db, invited->text(0));
        return json{{"id", id}, {"server_time", now}};
    });
}

json Teams::inviteAction(Database &db, const SignedIn &who, const std::string &id, const std::string &action)
{
    if (action != "resend" && action != "delete" && action != "accept") throw Refusal(404, "not_found", "No such path");
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        const auto row = db.one("SELECT team_id, email, role FROM team_invites WHERE id = $1", {id});
        if (action == "accept") {
            // Only the address invited may take the invitation; to anyone else it does not exist.
            if (!row || row->text(1) != who.email) throw Refusal(404, "not_found", "No such invitation");
            if (membershipOf(db, who.accountId)) throw Refusal(409, "team_exists", "This account is in a team already");
            db.execute("INSERT INTO team_members (team_id, account_id, role, has_access, joined_at) "
                       "VALUES ($1, $2, $3, 0, $4)",
                       {row->text(0), who.accountId, row->text(2), now});
            db.execute("DELETE FROM team_invites WHERE email = $1", {who.email});
            if (const auto owner = db.one("SELECT owner_account FROM teams WHERE id = $1", {row->text(0)}))
                Sync::wakeAccount(db, owner->text(0));
            return json{{"server_time", now}};
        }
        const Membership team = teamOf(db, who, true);
        if (!row || row->text(0) != team.teamId) throw Refusal(404, "not_found", "No such invitation");
        if (action == "delete") {
            db.execute("DELETE FROM team_invites WHERE id = $1", {id});
            if (const auto invited = db.one("SELECT id FROM accounts WHERE email = $1", {row->text(1)}))
                Sync::wakeAccount(db, invited->text(0));
        } else {
            if (Limits::blocked(db, "team-invite:" + team.teamId, kInviteMails, now))
                throw Refusal(429, "too_many_invites", "Too many invitations were sent in the last hour");
            mailInvite(db, team, who.email, row->text(1), now);
        }
        return json{{"server_time", now}};
    });
}

json Teams::leave(Database &db, const SignedIn &who)
{
    return store::inTransaction(db, [&] {
        const Membership team = teamOf(db, who, false);
        if (team.ownerId == who.accountId)
            throw Refusal(409, "owner_cannot_leave", "The owner hands the team over before leaving it");
        const int64_t now = _clock.nowMs(db);
        // The keys they held stay known to them: each such vault waits for the owner's device to
        // replace its key for those who stay.
        db.execute("DELETE FROM vault_rekeys WHERE account_id = $1 AND vault_id IN "
                   "(SELECT id FROM vaults WHERE team_id = $2)",
                   {who.accountId, team.teamId});
        db.execute("INSERT INTO vault_rekeys (vault_id, account_id, left_at) "
                   "SELECT m.vault_id, m.account_id, $3 FROM vault_members m JOIN vaults v ON v.id = m.vault_id "
                   "WHERE m.account_id = $1 AND v.team_id = $2",
                   {who.accountId, team.teamId, now});
        db.execute("DELETE FROM vault_members WHERE account_id = $1 AND vault_id IN "
                   "(SELECT id FROM vaults WHERE team_id = $2)",
                   {who.accountId, team.teamId});
        db.execute("DELETE FROM team_members WHERE account_id = $1", {who.accountId});
        dropOffersOf(db, team.teamId, who.accountId);
        Sync::wakeAccount(db, team.ownerId);
        return json{{"server_time", now}};
    });
}

void Teams::writeGrant(Database &db, const SignedIn &granter, const Membership &team, const std::string &member,
                       const json &grant)
{
    const std::string vaultId = fields::text(grant, "vault_id", 64);
    const std::string role = grantedRole(grant, "role", true);
    const auto vault = db.one("SELECT v.kind, (SELECT MAX(key_version) FROM vault_members WHERE vault_id = v.id) "
                              "FROM vaults v WHERE v.id = $1 AND v.team_id = $2",
                              {vaultId, team.teamId});
    if (!vault) throw Refusal(404, "not_found", "No such vault");
    if (role.empty()) {
        // Taking a vault away from someone who holds its key is a removal, which re-keys it.
        if (db.one("SELECT 1 FROM vault_members WHERE vault_id = $1 AND account_id = $2", {vaultId, member}))
            throw Refusal(409, "rotation_required", "Remove the member from the vault, which replaces its key");
        return;
    }
    const Bytes wrapped = fields::bytes(grant, "wrapped_key", kMaxWrappedKeyBytes, false);
    const Bytes signature = fields::bytes(grant, "signature", team_keys::kSignatureBytes);
    const int64_t version = fields::integer(grant, "key_version", 1, int64_t(1) << 40);
    if (!vault->isNull(1) && version != vault->integer(1))
        throw Refusal(409, "key_rotated", "The vault's key changed; fetch it again");
    const auto keys = db.one(
        "SELECT g.signing_key, m.public_key FROM accounts g, accounts m WHERE g.id = $1 AND m.id = $2",
        {granter.accountId, member});
    if (!keys || keys->isNull(0)) throw Refusal(409, "identity_missing", "Register the account's signing key first");
    // Checked here too, so that what is stored is at least what the granter signed; the member
    // checks it again against a key a person compared.
    if (!team_keys::verify(
            signature,
            team_keys::grantStatement(vaultId, member, fromBase64(keys->text(1)).value_or(Bytes{}), version, wrapped),
            fromBase64(keys->text(0)).value_or(Bytes{})))
        throw Refusal(400, "bad_signature", "The grant's signature does not verify");
    db.execute("DELETE FROM vault_members WHERE vault_id = $1 AND account_id = $2", {vaultId, member});
    db.execute(
        "INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version, granted_by, signature) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7)",
        {vaultId, member, role, toBase64(wrapped), version, granter.accountId, toBase64(signature)});
}

void Teams::rotateFor(Database &db, const SignedIn &owner, const Membership &team, const std::string &removed,
                      const std::optional<std::string> &onlyVault, const json &body)
{
    std::vector<std::string> left;
    for (const auto &row : db.query("SELECT m.vault_id FROM vault_members m JOIN vaults v ON v.id = m.vault_id "
                                    "WHERE v.team_id = $1 AND m.account_id = $2 ORDER BY m.vault_id",
                                    {team.teamId, removed}))
        if (!onlyVault || row.text(0) == *onlyVault) left.push_back(row.text(0));
    const json rotations = body.contains("rotations") ? body["rotations"] : json::array();
    if (!rotations.is_array() || rotations.size() > 1000) throw fields::malformed("\"rotations\" must be an array");
    for (const std::string &vaultId : left) {
        const json *rotation = nullptr;
        for (const auto &r : rotations)
            if (r.is_object() && r.value("vault_id", "") == vaultId) rotation = &r;
        if (!rotation) throw Refusal(409, "rotation_required", "Re-key the vault " + vaultId + " for those who stay");
        rotateVault(db, owner, vaultId, removed, *rotation);
        db.execute("DELETE FROM vault_members WHERE vault_id = $1 AND account_id = $2", {vaultId, removed});
    }
}

void Teams::rotateVault(Database &db, const SignedIn &owner, const std::string &vaultId, const std::string &removed,
                        const json &rotation)
{
    const auto signer = db.one("SELECT signing_key FROM accounts WHERE id = $1", {owner.accountId});
    if (!signer || signer->isNull(0))
        throw Refusal(409, "identity_missing", "Register the account's signing key first");
    const Bytes signingKey = fromBase64(signer->text(0)).value_or(Bytes{});
    const int64_t version = fields::integer(rotation, "key_version", 2, int64_t(1) << 40);
    const auto current = db.one("SELECT MAX(key_version) FROM vault_members WHERE vault_id = $1", {vaultId});
    if (version != current->integer(0) + 1)
        throw Refusal(409, "key_rotated", "The vault's key changed meanwhile; fetch it again");
    // The rotating device seals again only the items it holds: one another device changed after
    // its last pull would stay under the old key (which whoever leaves keeps) and read as altered
    // under the new one. Taking the vault's row first orders this check with pushes to it.
    const int64_t seenRevision = fields::integer(rotation, "seen_revision", 0, INT64_MAX);
    db.execute("UPDATE vaults SET revision = revision WHERE id = $1", {vaultId});
    if (db.one("SELECT 1 FROM items WHERE vault_id = $1 AND revision > $2 AND device_id <> $3 LIMIT 1",
               {vaultId, seenRevision, owner.deviceId}))
        throw Refusal(409, "items_unseen",
                      "Another device changed the vault since this one last pulled it; pull first");
    std::map<std::string, std::string> stay;
    for (const auto &row :
         db.query("SELECT m.account_id, a.public_key FROM vault_members m "
                  "JOIN accounts a ON a.id = m.account_id WHERE m.vault_id = $1 AND m.account_id <> $2",
                  {vaultId, removed}))
        stay.emplace(row.text(0), row.text(1));
    const json &grants = fields::member(rotation, "grants");
    if (!grants.is_array() || grants.size() != stay.size())
        throw Refusal(409, "rotation_incomplete", "The new key must reach everyone who stays, and only them");
    std::set<std::string> seen;
    for (const auto &g : grants) {
        const std::string account = fields::text(g, "account_id", 64);
        const auto it = stay.find(account);
        if (it == stay.end() || !seen.insert(account).second)
            throw Refusal(409, "rotation_incomplete", "The new key must reach everyone who stays, and only them");
        const Bytes wrapped = fields::bytes(g, "wrapped_key", kMaxWrappedKeyBytes, false);
        const Bytes signature = fields::bytes(g, "signature", team_keys::kSignatureBytes);
        if (!team_keys::verify(
                signature,
                team_keys::grantStatement(vaultId, account, fromBase64(it->second).value_or(Bytes{}), version, wrapped),
                signingKey))
            throw Refusal(400, "bad_signature", "The grant's signature does not verify");
        db.execute("UPDATE vault_members SET wrapped_key = $1, key_version = $2, granted_by = $3, signature = $4 "
                   "WHERE vault_id = $5 AND account_id = $6",
                   {toBase64(wrapped), version, owner.accountId, toBase64(signature), vaultId, account});
    }
    // Whoever left before holds only keys older than this one.
    db.execute("DELETE FROM vault_rekeys WHERE vault_id = $1", {vaultId});
}

json Teams::memberAction(Database &db, const SignedIn &who, const std::string &member, const std::string &action,
                         const json &body)
{
    if (action != "remove" && action != "reject" && action != "grant") throw Refusal(404, "not_found", "No such path");
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        const Membership team = teamOf(db, who, true);
        const auto row = db.one("SELECT role, has_access FROM team_members WHERE team_id = $1 AND account_id = $2",
                                {team.teamId, member});
        if (!row) throw Refusal(404, "not_found", "No such member");
        if (member == who.accountId) throw Refusal(409, "owner_cannot_leave", "The owner cannot remove themselves");
        if (action == "grant") {
            const std::string role = grantedRole(body, "role", false);
            const json &vaults = fields::member(body, "vaults");
            if (!vaults.is_array() || vaults.size() > 1000) throw fields::malformed("\"vaults\" must be an array");
            for (const auto &grant : vaults) writeGrant(db, who, team, member, grant);
            db.execute("UPDATE team_members SET role = $1, has_access = 1 WHERE team_id = $2 AND account_id = $3",
                       {role, team.teamId, member});
            Sync::wakeAccount(db, member);
            return json{{"server_time", now}};
        }
        if (action == "reject" && row->integer(1) != 0)
            throw Refusal(409, "member_active", "This member has access already; remove them instead");
        // What the removed member could read is re-keyed for those who stay.
        if (action == "remove") rotateFor(db, who, team, member, std::nullopt, body);
        db.execute("DELETE FROM vault_members WHERE account_id = $1 AND vault_id IN "
                   "(SELECT id FROM vaults WHERE team_id = $2)",
                   {member, team.teamId});
        db.execute("DELETE FROM team_members WHERE team_id = $1 AND account_id = $2", {team.teamId, member});
        dropOffersOf(db, team.teamId, member);
        Sync::wakeAccount(db, member);
        return json{{"server_time", now}};
    });
}

void Teams::dropOffersOf(Database &db, const std::string &teamId, const std::string &accountId)
{
    db.execute("DELETE FROM team_transfers WHERE team_id = $1 AND (to_account = $2 OR from_account = $2)",
               {teamId, accountId});
}

json Teams::transfer(Database &db, const Caller &caller, const std::string &action, const json &body)
{
    const SignedIn who = _accounts.authenticate(db, caller);
    // The member must be active, and have two-factor on when the team asks it of everyone.
    const auto eligible = [&](const Membership &team, const std::string &member) {
        const auto row = db.one("SELECT m.has_access, CASE WHEN a.totp_sealed IS NULL THEN 0 ELSE 1 END, "
                                "t.require_two_factor FROM team_members m JOIN accounts a ON a.id = m.account_id "
                                "JOIN teams t ON t.id = m.team_id WHERE m.team_id = $1 AND m.account_id = $2",
                                {team.teamId, member});
        if (!row) throw Refusal(404, "not_found", "No such member");
        if (row->integer(0) == 0) throw Refusal(409, "member_not_active", "This member has no access yet");
        if (row->integer(2) != 0 && row->integer(1) == 0)
            throw Refusal(409, "member_needs_2fa", "This member must turn on two-factor sign-in first");
    };
    if (action == "start") {
        const std::string to = fields::text(body, "to", 64);
        const std::string challenge = fields::text(body, "challenge", 64);
        const Bytes clientProof = fields::bytes(body, "m1", 32);
        const json &grants = fields::member(body, "grants");
        if (!grants.is_array() || grants.size() > 1000) throw fields::malformed("\"grants\" must be an array");
        std::optional<Refusal> refusal;
        json answer;
        store::inTransaction(db, [&] {
            const int64_t now = _clock.nowMs(db);
            const Membership team = teamOf(db, who, true);
            if (to == who.accountId) throw Refusal(409, "member_not_eligible", "The team is yours already");
            eligible(team, to);
            db.execute("DELETE FROM team_transfers WHERE team_id = $1 AND expires_at <= $2", {team.teamId, now});
            if (db.one("SELECT 1 FROM team_transfers WHERE team_id = $1", {team.teamId}))
                throw Refusal(409, "transfer_pending", "A hand-over already waits for an answer");
            // A grant of every team vault to the new owner, each at its current key version and
            // signed by this owner; kept sealed as sent until the answer.
            const auto keys = db.one("SELECT g.signing_key, m.public_key FROM accounts g, accounts m "
                                     "WHERE g.id = $1 AND m.id = $2",
                                     {who.accountId, to});
            if (!keys || keys->isNull(0))
                throw Refusal(409, "identity_missing", "Register the account's signing key first");
            const auto vaults = db.query(
                "SELECT v.id, (SELECT MAX(key_version) FROM vault_members WHERE vault_id = v.id) "
                "FROM vaults v WHERE v.team_id = $1",
                {team.teamId});
            json kept = json::array();
            for (const auto &vault : vaults) {
                const json *grant = nullptr;
                for (const auto &g : grants)
                    if (g.is_object() && g.value("vault_id", "") == vault.text(0)) grant = &g;
                if (!grant) throw Refusal(409, "grants_incomplete", "Every team vault goes to the new owner");
                const Bytes wrapped = fields::bytes(*grant, "wrapped_key", kMaxWrappedKeyBytes, false);
                const Bytes signature = fields::bytes(*grant, "signature", team_keys::kSignatureBytes);
                const int64_t version = fields::integer(*grant, "key_version", 1, int64_t(1) << 40);
                if (version != vault.integer(1))
                    throw Refusal(409, "key_rotated", "The vault's key changed; fetch it again");
                if (!team_keys::verify(signature,
                                       team_keys::grantStatement(vault.text(0), to,
                                                                 fromBase64(keys->text(1)).value_or(Bytes{}), version,
                                                                 wrapped),
                                       fromBase64(keys->text(0)).value_or(Bytes{})))
                    throw Refusal(400, "bad_signature", "The grant's signature does not verify");
                kept.push_back({{"vault_id", vault.text(0)},
                                {"wrapped_key", toBase64(wrapped)},
                                {"key_version", version},
                                {"signature", toBase64(signature)}});
            }
            // Handing the team over takes the owner's password and Secret Key, not a session alone.
            const auto session = _accounts.proveOnChallenge(db, who, caller, challenge, clientProof, now, refusal);
            if (!session) return;
            db.execute("INSERT INTO team_transfers (team_id, from_account, to_account, grants, created_at, expires_at) "
                       "VALUES ($1, $2, $3, $4, $5, $6)",
                       {team.teamId, who.accountId, to, kept.dump(), now, now + kTransferLifetimeMs});
            answer = {
                {"until", now + kTransferLifetimeMs}, {"m2", toBase64(session->serverProof)}, {"server_time", now}};
        });
        if (refusal) throw *refusal;
        return answer;
    }
    bool staleOffer = false;
    bool goneOffer = false;
    json answer = store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        const Membership team = teamOf(db, who, action == "cancel");
        const auto offer = db.one("SELECT x.from_account, x.to_account, x.grants, x.expires_at, "
                                  "CASE WHEN m.joined_at > x.created_at THEN 1 ELSE 0 END FROM team_transfers x "
                                  "LEFT JOIN team_members m ON m.team_id = x.team_id AND m.account_id = x.to_account "
                                  "WHERE x.team_id = $1",
                                  {team.teamId});
        if (!offer || (action != "cancel" && offer->text(1) != who.accountId))
            throw Refusal(404, "not_found", "No hand-over waits for this account");
        // An offer belongs to the membership it was made to: one who left and was let in again
        // since holds none (the removal drops it; this holds for offers kept from before).
        if (action != "cancel" && offer->integer(4) != 0) {
            goneOffer = true;
            db.execute("DELETE FROM team_transfers WHERE team_id = $1", {team.teamId});
            return json();
        }
        if (action == "accept" && offer->integer(3) <= now)
            throw Refusal(410, "transfer_expired", "The offer to own the team has lapsed");
        if (action == "accept") eligible(team, who.accountId);
        const json kept = action == "accept" ? json::parse(offer->text(2), nullptr, false) : json::array();
        if (action == "accept" && !grantsStillCurrent(db, team.teamId, kept)) {
            // Keys replaced or vaults made since the offer: the kept grants would give the new
            // owner old keys and miss vaults. The stale offer goes; the owner offers anew.
            staleOffer = true;
            db.execute("DELETE FROM team_transfers WHERE team_id = $1", {team.teamId});
            return json();
        }
        db.execute("DELETE FROM team_transfers WHERE team_id = $1", {team.teamId});
        if (action != "accept") return json{{"server_time", now}};
        const std::string from = offer->text(0);
        for (const auto &grant : kept) {
            const std::string vaultId = grant["vault_id"];
            db.execute("DELETE FROM vault_members WHERE vault_id = $1 AND account_id = $2", {vaultId, who.accountId});
            db.execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version, granted_by, "
                       "signature) VALUES ($1, $2, 'owner', $3, $4, $5, $6)",
                       {vaultId, who.accountId, grant["wrapped_key"].get<std::string>(),
                        grant["key_version"].get<int64_t>(), from, grant["signature"].get<std::string>()});
            db.execute("UPDATE vault_members SET role = 'editor' WHERE vault_id = $1 AND account_id = $2",
                       {vaultId, from});
        }
        db.execute("UPDATE team_members SET role = 'editor' WHERE team_id = $1 AND account_id = $2",
                   {team.teamId, from});
        db.execute("UPDATE team_members SET role = 'owner', has_access = 1 WHERE team_id = $1 AND account_id = $2",
                   {team.teamId, who.accountId});
        db.execute("UPDATE teams SET owner_account = $1 WHERE id = $2", {who.accountId, team.teamId});
        db.execute("UPDATE vaults SET owner_account = $1 WHERE team_id = $2", {who.accountId, team.teamId});
        return json{{"owner", true}, {"server_time", now}};
    });
    if (goneOffer) throw Refusal(404, "not_found", "No hand-over waits for this account");
    if (staleOffer)
        throw Refusal(409, "transfer_stale", "The team's vaults changed since the offer; the owner must offer again");
    return answer;
}

json Teams::createShared(Database &db, const SignedIn &who, const json &body)
{
    const json &vault = fields::object(body, "vault");
    const std::string vaultId = fields::text(vault, "id", 64);
    if (!validVaultId(vaultId)) throw fields::malformed("\"id\" must be 1 to 64 of A-Z a-z 0-9 - _ .");
    const std::string sealedName = fields::text(vault, "sealed_name", kMaxSealedNameBytes);
    const Bytes wrapped = fields::bytes(vault, "wrapped_key", kMaxWrappedKeyBytes, false);
    const Bytes signature = fields::bytes(vault, "signature", team_keys::kSignatureBytes);
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        const Membership team = teamOf(db, who, true);
        const auto me = db.one("SELECT public_key, signing_key FROM accounts WHERE id = $1", {who.accountId});
        if (me->isNull(1)) throw Refusal(409, "identity_missing", "Register the account's signing key first");
        if (!team_keys::verify(signature,
                               team_keys::grantStatement(vaultId, who.accountId,
                                                         fromBase64(me->text(0)).value_or(Bytes{}), 1, wrapped),
                               fromBase64(me->text(1)).value_or(Bytes{})))
            throw Refusal(400, "bad_signature", "The grant's signature does not verify");
        if (db.one("SELECT 1 FROM vaults WHERE id = $1", {vaultId}))
            throw Refusal(409, "vault_of_other_account", "The server already holds a vault of that id");
        db.execute("INSERT INTO vaults (id, kind, owner_account, team_id, sealed_name, created_at, revision) "
                   "VALUES ($1, 'shared', $2, $3, $4, $5, 0)",
                   {vaultId, who.accountId, team.teamId, sealedName, now});
        db.execute(
            "INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version, granted_by, signature) "
            "VALUES ($1, $2, 'owner', $3, 1, $2, $4)",
            {vaultId, who.accountId, toBase64(wrapped), toBase64(signature)});
        return json{{"vault_id", vaultId}, {"server_time", now}};
    });
}

json Teams::vaultMembers(Database &db, const SignedIn &who, const std::string &vaultId)
{
    // Only those in the vault see who else is.
    if (!db.one("SELECT 1 FROM vault_members WHERE vault_id = $1 AND account_id = $2", {vaultId, who.accountId}))
        throw Refusal(404, "not_found", "No such vault");
    json members = json::array();
    for (const auto &row : db.query("SELECT a.id, a.email, m.role, m.key_version FROM vault_members m "
                                    "JOIN accounts a ON a.id = m.account_id WHERE m.vault_id = $1 "
                                    "ORDER BY CASE WHEN m.role = 'owner' THEN 0 ELSE 1 END, a.email",
                                    {vaultId}))
        members.push_back(
            {{"id", row.text(0)}, {"email", row.text(1)}, {"role", row.text(2)}, {"key_version", row.integer(3)}});
    return {{"members", members}, {"server_time", _clock.nowMs(db)}};
}

json Teams::vaultAction(Database &db, const SignedIn &who, const std::string &vaultId, const std::string &member,
                        const std::string &action, const json &body)
{
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        const Membership team = teamOf(db, who, true);
        const auto vault = db.one("SELECT kind FROM vaults WHERE id = $1 AND team_id = $2", {vaultId, team.teamId});
        if (!vault) throw Refusal(404, "not_found", "No such vault");
        if (action == "delete") {
            if (vault->text(0) != "shared") throw Refusal(409, "vault_kind", "Only shared vaults are deleted");
            db.execute("DELETE FROM vaults WHERE id = $1", {vaultId});
            return json{{"server_time", now}};
        }
        if (action == "rekey") {
            if (!db.one("SELECT 1 FROM vault_rekeys WHERE vault_id = $1", {vaultId}))
                throw Refusal(409, "rekey_not_due", "Nobody who left holds this vault's key");
            rotateVault(db, who, vaultId, {}, body);
            return json{{"server_time", now}};
        }
        if (member == who.accountId) throw Refusal(409, "owner_cannot_leave", "The owner stays in the team's vaults");
        if (!db.one("SELECT 1 FROM team_members WHERE team_id = $1 AND account_id = $2", {team.teamId, member}))
            throw Refusal(404, "not_found", "No such member");
        if (action == "remove") {
            rotateFor(db, who, team, member, vaultId, body);
            return json{{"server_time", now}};
        }
        // A role alone changes the role of someone in the vault; with a key it is a new grant.
        if (!body.contains("wrapped_key")) {
            const std::string role = grantedRole(body, "role", false);
            if (!db.one("SELECT 1 FROM vault_members WHERE vault_id = $1 AND account_id = $2", {vaultId, member}))
                throw Refusal(404, "not_found", "This member is not in the vault");
            db.execute("UPDATE vault_members SET role = $1 WHERE vault_id = $2 AND account_id = $3",
                       {role, vaultId, member});
            return json{{"server_time", now}};
        }
        json grant = body;
        grant["vault_id"] = vaultId;
        writeGrant(db, who, team, member, grant);
        return json{{"server_time", now}};
    });
}

} // namespace qvsync
