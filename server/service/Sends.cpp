#include "server/service/Sends.h"

#include "core_api/accountcrypto/TeamKeys.h"
#include "server/service/AccountRules.h"
#include "server/service/Fields.h"
#include "server/service/Limits.h"
#include "server/service/Sync.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace qvsync {

using nlohmann::json;
using store::Database;
using store::Row;
using store::Value;

namespace {

using namespace account_rules;

constexpr int64_t kDayMs = 24 * 60 * kMinute;
// One invitation mail a day from one sender to one address without an account.
constexpr Limit kInvitesPerAddress{1, kDayMs};

// A sealed field: canonical base64 of 1 to `maxBytes` bytes, kept as the text it came as.
std::string sealedText(const json &body, const char *name, size_t maxBytes)
{
    std::string text = fields::text(body, name, maxBytes / 3 * 4 + 8);
    const auto decoded = fromBase64Sealed(text, maxBytes);
    if (!decoded || decoded->empty())
        throw fields::malformed(std::string("\"") + name + "\" must be base64 of at most " + std::to_string(maxBytes) +
                                " bytes");
    return text;
}

Refusal copyTooLarge()
{
    return Refusal(413, "too_large", "A sealed copy may be at most " + std::to_string(Sends::kMaxCopyBytes) + " bytes");
}

// A sealed copy that came as base64: canonical, of 1 to kMaxCopyBytes bytes.
Bytes copyFromBase64(std::string_view text)
{
    auto bytes = fromBase64Sealed(text, Sends::kMaxCopyBytes);
    if (!bytes || bytes->empty())
        throw fields::malformed("\"copy\" must be base64 of at most " + std::to_string(Sends::kMaxCopyBytes) +
                                " bytes");
    return std::move(*bytes);
}

std::string base64Of(std::string_view bytes)
{
    std::string text;
    appendBase64Sealed(text, asBytes(bytes));
    return text;
}

// A new or released copy's request: the JSON object with the copy's base64 inside; or the
// object on one line, a line feed and the copy after it, as base64 or (`binary`) as its bytes, so
// that megabytes are not read as JSON, and as bytes neither encoded nor decoded.
struct CopyRequest {
    json object;
    Bytes decoded;         // the copy, when it came as base64
    std::string_view copy; // its bytes
};

CopyRequest sendCreateRequest(const std::string &body, bool binary)
{
    CopyRequest out;
    if (!binary) {
        out.object = json::parse(body, nullptr, false);
        if (out.object.is_object()) {
            out.decoded = copyFromBase64(fields::text(out.object, "copy", Sends::kMaxCopyBytes / 3 * 4 + 8));
            out.copy = std::string_view(reinterpret_cast<const char *>(out.decoded.data()), out.decoded.size());
            return out;
        }
    }
    const size_t end = body.find('\n');
    if (end == std::string::npos) throw fields::malformed("The request body is not a JSON object");
    out.object = fields::bodyObject(body.substr(0, end));
    if (out.object.contains("copy")) throw fields::malformed("\"copy\" is given twice");
    const std::string_view after = std::string_view(body).substr(end + 1);
    if (binary) {
        if (after.empty()) throw fields::malformed("No copy follows the object");
        if (after.size() > Sends::kMaxCopyBytes) throw copyTooLarge();
        out.copy = after;
    } else {
        out.decoded = copyFromBase64(after);
        out.copy = std::string_view(reinterpret_cast<const char *>(out.decoded.data()), out.decoded.size());
    }
    return out;
}

Refusal noSuchSend() { return Refusal(404, "not_found", "No such copy"); }
Refusal sendGone() { return Refusal(410, "send_gone", "This copy was answered, withdrawn or has expired"); }

// A send's id is made by the sender's device (its signature covers it): 32 hexadecimal digits.
bool validSendId(const std::string &id)
{
    if (id.size() != 32) return false;
    for (const unsigned char c : id)
        if (!std::isxdigit(c) || std::isupper(c)) return false;
    return true;
}

std::string checkedSendId(const std::string &id)
{
    if (!validSendId(id)) throw noSuchSend();
    return id;
}

json optionalInteger(const Row &row, size_t i) { return row.isNull(i) ? json() : json(row.integer(i)); }

// The shown status: a copy still waiting past its time has expired, whether or not the sweep
// that marks it has run.
const char *kStatusSql = "CASE WHEN s.status = 'pending' AND s.expires_at <= $2 THEN 'expired' ELSE s.status END";

json keysOf(const Row &row, size_t id, size_t publicKey, size_t signingKey)
{
    if (row.isNull(id)) return nullptr;
    return {{"id", row.text(id)},
            {"public_key", row.text(publicKey)},
            {"signing_key", row.isNull(signingKey) ? json() : json(row.text(signingKey))}};
}

} // namespace

std::optional<std::string> Sends::copyAlone(Database &db, const std::string &method, const std::string &path,
                                            const Caller &caller)
{
    const std::string_view prefix = kPathPrefix, suffix = "/copy";
    if (!path.starts_with(prefix) || !path.ends_with(suffix) || path.size() != prefix.size() + 1 + 32 + suffix.size() ||
        path[prefix.size()] != '/')
        return std::nullopt;
    if (method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
    const SignedIn who = _accounts.authenticate(db, caller);
    return copyOf(db, who, checkedSendId(path.substr(prefix.size() + 1, 32)));
}

std::optional<json> Sends::route(Database &db, const std::string &method, const std::string &path,
                                 const std::string &body, const Caller &caller, bool binary)
{
    const std::string_view prefix = kPathPrefix;
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    if (!rest.empty() && rest[0] != '/') return std::nullopt;
    const auto post = [&] {
        if (method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        return fields::bodyObject(body);
    };
    const auto get = [&] {
        if (method != "GET") throw Refusal(405, "method_not_allowed", "Use GET");
    };
    const auto who = [&] { return _accounts.authenticate(db, caller); };
    if (rest.empty()) {
        if (method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        const SignedIn sender = who();
        const CopyRequest request = sendCreateRequest(body, binary);
        return create(db, sender, request.object, request.copy);
    }
    if (rest == "/lookup") {
        const json request = post();
        return lookup(db, who(), request);
    }
    if (rest == "/outgoing") {
        get();
        return outgoing(db, who());
    }
    if (rest == "/incoming") {
        get();
        return incoming(db, who());
    }
    if (rest == "/blocks") {
        get();
        return blocks(db, who());
    }
    std::vector<std::string> parts;
    for (size_t at = 1; at <= rest.size();) {
        const size_t end = std::min(rest.find('/', at), rest.size());
        parts.push_back(rest.substr(at, end - at));
        at = end + 1;
    }
    for (const auto &part : parts)
        if (part.empty()) return std::nullopt;
    if (parts.size() == 3 && parts[0] == "blocks" && parts[2] == "delete") {
        post();
        return unblock(db, who(), parts[1]);
    }
    if (parts.size() != 2) return std::nullopt;
    const std::string &id = parts[0];
    const std::string &action = parts[1];
    if (action == "copy") {
        get();
        const std::string copy = copyOf(db, who(), checkedSendId(id));
        return json{{"copy", base64Of(copy)}, {"server_time", _clock.nowMs(db)}};
    }
    if (action == "release") {
        if (method != "POST") throw Refusal(405, "method_not_allowed", "Use POST");
        const SignedIn sender = who();
        const CopyRequest request = sendCreateRequest(body, binary);
        return release(db, sender, checkedSendId(id), request.object, request.copy);
    }
    if (action == "withdraw" || action == "accept" || action == "decline" || action == "done") {
        const json request = post();
        return answer(db, who(), checkedSendId(id), action, request);
    }
    return std::nullopt;
}

void Sends::expire(Database &db, int64_t now)
{
    db.execute("UPDATE sends SET status = 'expired', sealed_copy = NULL, sealed_bytes = NULL WHERE status = 'pending' "
               "AND expires_at <= $1",
               {now});
}

json Sends::lookup(Database &db, const SignedIn &who, const json &body)
{
    const std::string email = Accounts::normalizeEmail(fields::text(body, "email", 320));
    if (email == who.email) throw Refusal(400, "send_to_self", "This is your own address");
    const int64_t now = _clock.nowMs(db);
    Limits::refuseIf(
        Limits::hit(db, "send-lookup:" + who.accountId, Limit{_options.lookupsPerHour, 60 * kMinute}, now));
    json out{{"account", nullptr}, {"server_time", now}};
    if (const auto row = db.one(
            "SELECT id, public_key, signing_key FROM accounts WHERE email = $1 AND state = 'active'", {email}))
        out["account"] = keysOf(*row, 0, 1, 2);
    return out;
}

json Sends::create(Database &db, const SignedIn &who, const json &body, std::string_view copy)
{
    const std::string id = fields::text(body, "id", 32);
    if (!validSendId(id)) throw fields::malformed("\"id\" must be 32 lower-case hexadecimal digits");
    const std::string email = Accounts::normalizeEmail(fields::text(body, "email", 320));
    if (email == who.email) throw Refusal(400, "send_to_self", "This is your own address");
    const int64_t serverCount = fields::integer(body, "server_count", 0, 1'000'000);
    const bool held = fields::boolean(body, "held");
    const std::string note = sealedText(body, "note", kMaxNoteBytes);
    // A copy that leaves at once names the key it was sealed to, which must be the recipient's
    // key now: one that moved meanwhile is refused and nothing is stored.
    std::optional<Bytes> recipientKey;
    std::optional<std::string> recipientId;
    if (!held) {
        recipientKey = fields::bytes(body, "recipient_key", team_keys::kBoxKeyBytes);
        recipientId = fields::text(body, "recipient_id", 64);
    }
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        expire(db, now);
        if (db.one("SELECT 1 FROM sends WHERE id = $1", {id}))
            throw Refusal(409, "send_exists", "A copy of this id exists already");
        const auto sentToday = db.one("SELECT COUNT(*) FROM sends WHERE sender_account = $1 AND created_at > $2",
                                      {who.accountId, now - kDayMs});
        if (sentToday->integer(0) >= _options.dailyLimit)
            throw Refusal(429, "send_daily_limit", "Too many copies were sent today");
        const auto waiting = db.one("SELECT COUNT(*) FROM sends WHERE sender_account = $1 AND status = 'pending'",
                                    {who.accountId});
        if (waiting->integer(0) >= _options.pendingLimit)
            throw Refusal(429, "send_pending_limit", "Too many copies are waiting for an answer");
        const auto recipient = db.one("SELECT id, public_key FROM accounts WHERE email = $1 AND state = 'active'",
                                      {email});
        if (!held &&
            (!recipient || recipient->text(0) != *recipientId ||
             fromBase64(recipient->text(1)) != std::optional<Bytes>(*recipientKey)))
            throw Refusal(409, "send_key_changed", "The recipient's key is not the one the copy was sealed to");
        const bool blocked = recipient &&
            db.one("SELECT 1 FROM send_blocks WHERE account_id = $1 AND sender_account = $2",
                   {recipient->text(0), who.accountId});
        // A blocked sender's copy reads as declined to them, and the recipient never sees it:
        // nothing of it is kept but that it was sent.
        db.execute("INSERT INTO sends (id, sender_account, recipient_email, recipient_account, recipient_key, status, "
                   "held, hidden, sealed_bytes, note, server_count, created_at, expires_at, answered_at) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)",
                   {id, who.accountId, email, recipient ? Value(recipient->text(0)) : store::kNull,
                    recipientKey ? Value(toBase64(*recipientKey)) : store::kNull,
                    std::string(blocked ? "declined" : "pending"), int64_t(held ? 1 : 0), int64_t(blocked ? 1 : 0),
                    blocked ? store::kNull : Value(store::Blob{copy}), note, serverCount, now,
                    now + _options.lifetimeMs, blocked ? Value(now) : store::kNull});
        _accounts.addActivity(db, who.accountId, now, "send.created", who.deviceName.value_or(""),
                              held ? "held" : "sealed");
        if (recipient && !held && !blocked) Sync::wakeAccount(db, recipient->text(0));
        if (!recipient && !Limits::hit(db, "send-invite:" + who.accountId + "\n" + email, kInvitesPerAddress, now))
            _accounts.mail(db, email, "A copy of servers is waiting for you on Quorvane",
                           who.email +
                               " sent you a copy of servers on Quorvane.\n\nMake an account with this address in "
                               "Quorvane to receive it. The copy reaches you once " +
                               who.email + " has compared your key with you, and waits for you until it expires.\n",
                           now);
        return json{{"id", id},
                    {"status", blocked ? "declined" : "pending"},
                    {"expires_at", now + _options.lifetimeMs},
                    {"server_time", now}};
    });
}

json Sends::outgoing(Database &db, const SignedIn &who)
{
    const int64_t now = _clock.nowMs(db);
    json sends = json::array();
    size_t notes = 0;
    for (const auto &row :
         db.query(std::string("SELECT s.id, s.recipient_email, s.server_count, ") + kStatusSql +
                      ", s.created_at, s.expires_at, s.answered_at, s.done_at, s.note, s.held, a.id, a.public_key, "
                      "a.signing_key FROM sends s LEFT JOIN accounts a ON a.email = s.recipient_email AND "
                      "a.state = 'active' WHERE s.sender_account = $1 ORDER BY s.created_at DESC, s.id LIMIT 500",
                  {who.accountId, now})) {
        notes += row.isNull(8) ? 0 : row.text(8).size();
        if (notes > kMaxListedNoteBytes) break;
        sends.push_back({{"id", row.text(0)},
                         {"email", row.text(1)},
                         {"server_count", row.integer(2)},
                         {"status", row.text(3)},
                         {"created_at", row.integer(4)},
                         {"expires_at", row.integer(5)},
                         {"answered_at", optionalInteger(row, 6)},
                         {"done_at", optionalInteger(row, 7)},
                         {"note", row.isNull(8) ? json() : json(row.text(8))},
                         {"held", row.integer(9) != 0},
                         {"recipient", keysOf(row, 10, 11, 12)}});
    }
    return {{"sends", sends}, {"server_time", now}};
}

json Sends::incoming(Database &db, const SignedIn &who)
{
    const int64_t now = _clock.nowMs(db);
    json sends = json::array();
    for (
        const auto &row : db.query(
            std::string("SELECT s.id, a.id, a.email, s.server_count, ") + kStatusSql +
                ", s.created_at, s.expires_at, s.answered_at, s.held, CASE WHEN s.sealed_copy IS NULL AND s.sealed_bytes IS NULL THEN 0 ELSE 1 END, a.public_key, "
                "a.signing_key FROM sends s JOIN accounts a ON a.id = s.sender_account "
                "WHERE s.recipient_email = $1 AND s.hidden = 0 ORDER BY s.created_at DESC, s.id LIMIT 500",
            {who.email, now}))
        sends.push_back({{"id", row.text(0)},
                         {"sender", keysOf(row, 1, 10, 11)},
                         {"sender_email", row.text(2)},
                         {"server_count", row.integer(3)},
                         {"status", row.text(4)},
                         {"created_at", row.integer(5)},
                         {"expires_at", row.integer(6)},
                         {"answered_at", optionalInteger(row, 7)},
                         {"held", row.integer(8) != 0},
                         {"ready", row.integer(8) == 0 && row.integer(9) != 0 && row.text(4) == "pending"}});
    return {{"sends", sends}, {"server_time", now}};
}

// The sealed copy: to its sender while it waits for the sender's check (any of the sender's
// devices may release it), to its recipient once it was released and until it is answered.
std::string Sends::copyOf(Database &db, const SignedIn &who, const std::string &id)
{
    const int64_t now = _clock.nowMs(db);
    const auto row = db.one(std::string("SELECT s.sender_account, s.recipient_email, s.held, s.sealed_bytes, ") +
                                kStatusSql + ", s.sealed_copy FROM sends s WHERE s.id = $1",
                            {id, now});
    if (!row) throw noSuchSend();
    const bool sender = row->text(0) == who.accountId;
    const bool recipient = row->text(1) == who.email;
    const bool held = row->integer(2) != 0;
    if (!(sender && held) && !(recipient && !held)) throw noSuchSend();
    if (row->text(4) != "pending" || (row->isNull(3) && row->isNull(5))) throw sendGone();
    if (!row->isNull(3)) return row->text(3);
    // Stored as base64 by an earlier server.
    const Bytes bytes = copyFromBase64(row->text(5));
    return std::string(bytes.begin(), bytes.end());
}

json Sends::release(Database &db, const SignedIn &who, const std::string &id, const json &body, std::string_view copy)
{
    const Bytes recipientKey = fields::bytes(body, "recipient_key", team_keys::kBoxKeyBytes);
    const std::string recipientId = fields::text(body, "recipient_id", 64);
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        expire(db, now);
        const auto row = db.one("SELECT recipient_email, status, held FROM sends WHERE id = $1 AND sender_account = $2",
                                {id, who.accountId});
        if (!row) throw noSuchSend();
        if (row->text(1) != "pending") throw sendGone();
        if (row->integer(2) == 0) throw Refusal(409, "send_released", "This copy has left already");
        const auto recipient = db.one("SELECT id, public_key FROM accounts WHERE email = $1 AND state = 'active'",
                                      {row->text(0)});
        if (!recipient || recipient->text(0) != recipientId ||
            fromBase64(recipient->text(1)) != std::optional<Bytes>(recipientKey))
            throw Refusal(409, "send_key_changed", "The recipient's key is not the one the copy was sealed to");
        const bool blocked = db.one("SELECT 1 FROM send_blocks WHERE account_id = $1 AND sender_account = $2",
                                    {recipientId, who.accountId})
                                 .has_value();
        if (blocked)
            db.execute(
                "UPDATE sends SET status = 'declined', hidden = 1, sealed_copy = NULL, sealed_bytes = NULL, held = 0, "
                "answered_at = $2, "
                "recipient_account = $3 WHERE id = $1",
                {id, now, recipientId});
        else
            db.execute("UPDATE sends SET held = 0, sealed_copy = NULL, sealed_bytes = $2, recipient_account = $3, "
                       "recipient_key = $4 WHERE id = $1",
                       {id, store::Blob{copy}, recipientId, toBase64(recipientKey)});
        _accounts.addActivity(db, who.accountId, now, "send.released", who.deviceName.value_or(""), nullptr);
        if (!blocked) Sync::wakeAccount(db, recipientId);
        return json{{"status", blocked ? "declined" : "pending"}, {"server_time", now}};
    });
}

json Sends::answer(Database &db, const SignedIn &who, const std::string &id, const std::string &action,
                   const json &body)
{
    const bool block = action == "decline" && body.contains("block") && fields::boolean(body, "block");
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        expire(db, now);
        const auto row = db.one("SELECT sender_account, recipient_email, status, held, hidden, done_at FROM sends "
                                "WHERE id = $1",
                                {id});
        const bool mine = row &&
            (action == "withdraw" || action == "done" ? row->text(0) == who.accountId
                                                      : row->text(1) == who.email && row->integer(4) == 0);
        if (!mine) throw noSuchSend();
        const std::string status = row->text(2);
        if (action == "done") {
            if (status != "accepted") throw Refusal(409, "send_not_accepted", "This copy was not accepted");
            if (row->isNull(5)) db.execute("UPDATE sends SET done_at = $2 WHERE id = $1", {id, now});
            _accounts.addActivity(db, who.accountId, now, "send.done", who.deviceName.value_or(""), nullptr);
            return json{{"server_time", now}};
        }
        // Answering again what was answered the same way changes nothing, so a device that lost
        // the answer may ask once more.
        const std::string wanted = action == "withdraw" ? "withdrawn" : action == "accept" ? "accepted" : "declined";
        if (status == wanted) return json{{"server_time", now}};
        if (status != "pending") throw sendGone();
        if (action == "accept" && row->integer(3) != 0)
            throw Refusal(409, "send_held", "This copy waits for its sender's check");
        db.execute(
            "UPDATE sends SET status = $2, sealed_copy = NULL, sealed_bytes = NULL, answered_at = $3 WHERE id = $1",
            {id, wanted, now});
        _accounts.addActivity(db, who.accountId, now, "send." + wanted, who.deviceName.value_or(""), nullptr);
        // The other side's list changed: the sender's for an answer, the recipient's for a withdrawal.
        if (action == "withdraw") {
            const auto recipient = db.one("SELECT recipient_account FROM sends WHERE id = $1", {id});
            if (recipient && !recipient->isNull(0)) Sync::wakeAccount(db, recipient->text(0));
        } else {
            Sync::wakeAccount(db, row->text(0));
        }
        if (block) {
            const std::string sender = row->text(0);
            if (!db.one("SELECT 1 FROM send_blocks WHERE account_id = $1 AND sender_account = $2",
                        {who.accountId, sender})) {
                db.execute(
                    "INSERT INTO send_blocks (id, account_id, sender_account, created_at) VALUES ($1, $2, $3, $4)",
                    {toHex(randomBytes(16)), who.accountId, sender, now});
                _accounts.addActivity(db, who.accountId, now, "send.blocked", who.deviceName.value_or(""), nullptr);
            }
        }
        return json{{"server_time", now}};
    });
}

json Sends::blocks(Database &db, const SignedIn &who)
{
    json out = json::array();
    for (const auto &row : db.query("SELECT b.id, a.email, b.created_at FROM send_blocks b JOIN accounts a "
                                    "ON a.id = b.sender_account WHERE b.account_id = $1 ORDER BY b.created_at, b.id",
                                    {who.accountId}))
        out.push_back({{"id", row.text(0)}, {"email", row.text(1)}, {"created_at", row.integer(2)}});
    return {{"blocks", out}, {"server_time", _clock.nowMs(db)}};
}

json Sends::unblock(Database &db, const SignedIn &who, const std::string &id)
{
    return store::inTransaction(db, [&] {
        const int64_t now = _clock.nowMs(db);
        if (!db.one("SELECT 1 FROM send_blocks WHERE id = $1 AND account_id = $2", {id, who.accountId}))
            throw Refusal(404, "not_found", "No such blocked sender");
        db.execute("DELETE FROM send_blocks WHERE id = $1", {id});
        _accounts.addActivity(db, who.accountId, now, "send.unblocked", who.deviceName.value_or(""), nullptr);
        return json{{"server_time", now}};
    });
}

} // namespace qvsync
