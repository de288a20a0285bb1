#include "server/service/Sync.h"

#include "server/service/Fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstdint>

namespace qvsync {

using nlohmann::json;
using store::Database;

namespace {

bool isItemId(const std::string &id)
{
    return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.';
    });
}

json itemJson(const store::Row &row)
{
    return {{"id", row.text(0)},
            {"version", row.integer(1)},
            {"revision", row.integer(2)},
            {"sealed", row.text(3)},
            {"deleted", row.integer(4) != 0},
            {"device", row.optText(5) ? json(*row.optText(5)) : json(nullptr)},
            {"changed_at", row.integer(6)}};
}

// A JSON string: printable ASCII without quote or backslash (ids, base64, most names) as it
// stands, anything else through the JSON library, which escapes it and refuses bad UTF-8.
void appendString(std::string &out, std::string_view text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out.append(text);
        out += '"';
    } else {
        out += json(std::string(text)).dump();
    }
}

void appendInteger(std::string &out, int64_t n)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// One item as `itemJson` has it.
void appendItem(std::string &out, std::string_view id, int64_t version, int64_t revision, std::string_view sealed,
                bool deleted, std::optional<std::string_view> device, int64_t changedAt)
{
    out += R"({"id":)";
    appendString(out, id);
    out += R"(,"version":)";
    appendInteger(out, version);
    out += R"(,"revision":)";
    appendInteger(out, revision);
    out += R"(,"sealed":)";
    appendString(out, sealed);
    out += deleted ? R"(,"deleted":true,"device":)" : R"(,"deleted":false,"device":)";
    if (device) appendString(out, *device);
    else out += "null";
    out += R"(,"changed_at":)";
    appendInteger(out, changedAt);
    out += '}';
}

// The same, written straight from the row the store hands over.
void appendItem(std::string &out, const store::RowView &row)
{
    appendItem(out, row.text(0), row.integer(1), row.integer(2), row.text(3), row.integer(4) != 0, row.at(5),
               row.integer(6));
}

constexpr const char *kItemColumns = "i.id, i.version, i.revision, i.sealed, i.deleted, d.name, i.changed_at "
                                     "FROM items i LEFT JOIN devices d ON d.id = i.device_id ";

// What a push reads and takes before its items, whether its statements go one by one or together.
constexpr const char *kRoleOf =
    "SELECT m.role, CASE WHEN t.require_two_factor = 1 AND a.totp_sealed IS NULL THEN 1 ELSE 0 END, "
    "CASE WHEN v.team_id IS NULL THEN 0 ELSE m.key_version END "
    "FROM vault_members m JOIN vaults v ON v.id = m.vault_id JOIN accounts a ON a.id = m.account_id "
    "LEFT JOIN teams t ON t.id = v.team_id WHERE m.vault_id = $1 AND m.account_id = $2";
constexpr const char *kReserveRevisions = "UPDATE vaults SET revision = revision + $2 WHERE id = $1 RETURNING revision";

// A push to a team vault names the key version its items are sealed under, which must be the
// pusher's grant's (`current`; 0 for a vault of one account, whose key never changes): a push that
// names none, or another, may hold items sealed under a key that was replaced.
bool keyRefused(int64_t named, int64_t current) { return current > 0 && named != current; }

// A member may only view a vault's items; the other roles write them.
bool onlyViews(std::string_view role) { return role == "member"; }

Refusal twoFactorRequired()
{
    return Refusal(403, "team_2fa_required", "The team requires two-factor sign-in; turn it on first");
}

// An item's result when the push took it on the version it was based on.
json accepted(const std::string &id, int64_t baseVersion, int64_t revision)
{
    return {{"id", id}, {"status", "accepted"}, {"version", baseVersion + 1}, {"revision", revision}};
}

} // namespace

std::string Sync::roleIn(Database &db, const SignedIn &who, const std::string &vaultId, int64_t *keyVersion)
{
    const auto row = db.one(kRoleOf, {vaultId, who.accountId});
    // A vault the caller is no member of is answered as absent, whether or not it exists.
    if (!row) throw Refusal(404, "not_found", "No such vault");
    if (row->integer(1) != 0) throw twoFactorRequired();
    if (keyVersion) *keyVersion = row->integer(2);
    return row->text(0);
}

json Sync::vaults(Database &db, const SignedIn &who)
{
    json list = json::array();
    for (const auto &v : db.query("SELECT v.id, v.kind, m.role, m.wrapped_key, m.key_version, v.revision, "
                                  "m.granted_by, m.signature, v.sealed_name, v.team_id, "
                                  "(SELECT COUNT(*) FROM vault_members c WHERE c.vault_id = v.id), "
                                  "(SELECT COUNT(*) FROM vault_rekeys r WHERE r.vault_id = v.id) "
                                  "FROM vault_members m JOIN vaults v ON v.id = m.vault_id "
                                  "WHERE m.account_id = $1 ORDER BY v.created_at, v.id",
                                  {who.accountId})) {
        json vault{{"id", v.text(0)},          {"kind", v.text(1)},           {"role", v.text(2)},
                   {"wrapped_key", v.text(3)}, {"key_version", v.integer(4)}, {"revision", v.integer(5)}};
        // A team vault's grant: who sealed the key to this account, their signature, the
        // vault's sealed name and its team.
        if (!v.isNull(9)) {
            vault["granted_by"] = v.optText(6).value_or("");
            vault["signature"] = v.optText(7).value_or("");
            vault["sealed_name"] = v.optText(8).value_or("");
            vault["team_id"] = v.text(9);
            vault["members"] = v.integer(10);
            // Someone who left still holds the key: the owner's device replaces it.
            vault["rekey_due"] = v.integer(11) != 0;
        }
        list.push_back(std::move(vault));
    }
    return {{"vaults", list}, {"server_time", _clock.nowMs(db)}};
}

void Sync::push(Database &db, const SignedIn &who, const std::string &vaultId, const json &body, PushDone done)
{
    const json &items = fields::member(body, "items");
    if (!items.is_array()) throw fields::malformed("\"items\" must be an array");
    if (items.size() > kMaxItemsPerPush)
        throw fields::malformed("at most " + std::to_string(kMaxItemsPerPush) + " items per push");
    // Every item is read before anything is written: a malformed one refuses the whole push.
    std::vector<Change> changes;
    for (const auto &item : items) {
        Change c{fields::text(item, "id", 128), fields::integer(item, "base_version", 0, INT64_MAX - 1),
                 toBase64(fields::bytes(item, "sealed", kMaxSealedBytes, false)), false};
        if (!isItemId(c.id)) throw fields::malformed("\"id\" may hold letters, digits, '-', '_' and '.'");
        const json &deleted = fields::member(item, "deleted");
        if (!deleted.is_boolean()) throw fields::malformed("\"deleted\" must be true or false");
        c.deleted = deleted.get<bool>();
        if (std::any_of(changes.begin(), changes.end(), [&](const Change &o) { return o.id == c.id; }))
            throw fields::malformed("item " + c.id + " appears twice");
        changes.push_back(std::move(c));
    }

    // Pushes to one vault run one after the other (its row hands out the revisions). Those that
    // arrive while a group is applied wait together, and go in as the next group, in one
    // transaction, each as it would be applied alone. They wait without a thread: the push that
    // found the queue idle applies it until it is empty.
    // Items sealed under a vault key that was replaced since are refused (key_rotated).
    int64_t keyVersion = 0;
    if (body.contains("key_version")) keyVersion = fields::integer(body, "key_version", 1, int64_t(1) << 40);
    auto me = std::make_shared<PendingPush>(PendingPush{who, std::move(changes), std::move(done), {}, {}, keyVersion});
    std::unique_lock lock(_groupsMutex);
    // The group stays in the map, where it does not move, for as long as it has a leader.
    Group &group = _groups[vaultId];
    group.waiting.push_back(std::move(me));
    if (group.leading) return;
    group.leading = true;
    while (!group.waiting.empty()) {
        std::vector<std::shared_ptr<PendingPush>> batch;
        while (!group.waiting.empty() && batch.size() < kMaxGroupedPushes) {
            batch.push_back(std::move(group.waiting.front()));
            group.waiting.pop_front();
        }
        lock.unlock();
        std::vector<PendingPush *> applying;
        for (const auto &p : batch) applying.push_back(p.get());
        applyGroup(db, vaultId, applying);
        for (const auto &p : batch) {
            try {
                p->done(p->failure, p->answer ? std::move(*p->answer) : json());
            } catch (...) {
                // One push's answer going wrong must not leave the rest of the queue unanswered.
            }
        }
        lock.lock();
    }
    _groups.erase(vaultId);
}

json Sync::push(Database &db, const SignedIn &who, const std::string &vaultId, const json &body)
{
    std::mutex mutex;
    std::condition_variable answered;
    bool finished = false;
    std::exception_ptr failure;
    json answer;
    push(db, who, vaultId, body, [&](std::exception_ptr f, json a) {
        std::lock_guard lock(mutex);
        failure = f;
        answer = std::move(a);
        finished = true;
        answered.notify_all();
    });
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return finished; });
    if (failure) std::rethrow_exception(failure);
    return answer;
}

Sync::Queue Sync::queueOf(const std::string &vaultId)
{
    std::lock_guard lock(_groupsMutex);
    const auto found = _groups.find(vaultId);
    if (found == _groups.end()) return {};
    return {found->second.leading, found->second.waiting.size()};
}

void Sync::applyGroup(Database &db, const std::string &vaultId, const std::vector<PendingPush *> &batch)
{
    bool committing = false;
    try {
        db.begin();
        const int64_t now = _clock.nowMs(db);
        bool whole = false;
        int64_t first = 0;
        try {
            whole = applyWhole(db, vaultId, batch, now, first);
        } catch (const store::StoreError &) {
            // A statement refused (an item of a vault gone meanwhile, say): the statements one by
            // one below tell each push what it would be told alone, or meet the failure again.
        }
        if (whole) {
            db.notify(kWakeChannel, vaultId);
            committing = true;
            db.commit();
            holdCommitted(vaultId, batch, first, now);
            return;
        }
        db.rollback();
        db.begin();
        bool applied = false;
        Turn turn;
        for (PendingPush *p : batch) turn.planned += int64_t(p->changes.size());
        for (PendingPush *p : batch) {
            try {
                p->answer = applyOne(db, p->who, vaultId, p->changes, p->keyVersion, now, turn);
                applied = true;
            } catch (const Refusal &) {
                // Refused before it wrote anything (no member, or one who may only view).
                p->failure = std::current_exception();
            }
        }
        endTurn(db, vaultId, turn);
        if (applied) db.notify(kWakeChannel, vaultId);
        committing = true;
        db.commit();
        return;
    } catch (...) {
        if (committing || batch.size() == 1) {
            // A commit that failed may or may not have been applied: nothing is run again.
            try {
                if (!committing) db.rollback();
            } catch (...) { }
            for (PendingPush *p : batch) {
                p->answer.reset();
                p->failure = std::current_exception();
            }
            return;
        }
        try {
            db.rollback();
        } catch (...) { }
    }
    // The store failed before the commit, so nothing of the group stayed: each push runs again
    // on its own, and a push that fails there fails alone.
    for (PendingPush *p : batch) {
        p->answer.reset();
        p->failure = nullptr;
        try {
            p->answer = store::inTransaction(db, [&] {
                Turn turn;
                turn.planned = int64_t(p->changes.size());
                json answer = applyOne(db, p->who, vaultId, p->changes, p->keyVersion, _clock.nowMs(db), turn);
                endTurn(db, vaultId, turn);
                db.notify(kWakeChannel, vaultId);
                return answer;
            });
        } catch (...) {
            p->failure = std::current_exception();
        }
    }
}

bool Sync::applyWhole(Database &db, const std::string &vaultId, const std::vector<PendingPush *> &batch, int64_t now,
                      int64_t &first)
{
    int64_t planned = 0;
    std::vector<std::string> accounts;
    for (const PendingPush *p : batch) {
        planned += int64_t(p->changes.size());
        if (std::find(accounts.begin(), accounts.end(), p->who.accountId) == accounts.end())
            accounts.push_back(p->who.accountId);
    }
    if (planned + int64_t(accounts.size()) + 1 > int64_t(Database::kMaxBatch)) return false;

    // The reservation of the group's revisions (which takes the vault's row), the roles, then each
    // item with its revision counted back from the vault's row as the reservation leaves it: no
    // statement waits for another's answer. The roles are read once the row is held, as a
    // rotation holds it while it writes the new key: read before, a push waiting on a rotation
    // would be judged by the key the rotation replaces.
    std::vector<store::Batched> statements;
    statements.reserve(accounts.size() + 1 + size_t(planned));
    statements.push_back({kReserveRevisions, {vaultId, planned}});
    for (const auto &account : accounts) statements.push_back({kRoleOf, {vaultId, account}});
    int64_t left = planned;
    for (const PendingPush *p : batch)
        for (const auto &c : p->changes) {
            --left;
            if (c.baseVersion == 0)
                statements.push_back(
                    {"INSERT INTO items (vault_id, id, version, revision, sealed, deleted, device_id, "
                     "changed_at) VALUES ($1, $2, 1, (SELECT revision FROM vaults WHERE id = $1) - $3, "
                     "$4, $5, $6, $7) ON CONFLICT DO NOTHING",
                     {vaultId, c.id, left, c.sealed, int64_t(c.deleted), p->who.deviceId, now}});
            else
                statements.push_back(
                    {"UPDATE items SET version = version + 1, revision = (SELECT revision FROM vaults "
                     "WHERE id = $1) - $3, sealed = $4, deleted = $5, device_id = $6, changed_at = $7 "
                     "WHERE vault_id = $1 AND id = $2 AND version = $8",
                     {vaultId, c.id, left, c.sealed, int64_t(c.deleted), p->who.deviceId, now, c.baseVersion}});
        }
    const auto results = db.batch(statements);

    const auto &reserved = results[0].rows;
    if (reserved.empty()) return false;
    for (size_t a = 0; a < accounts.size(); ++a)
        if (results[a + 1].rows.empty() || onlyViews(results[a + 1].rows.front().text(0)) ||
            results[a + 1].rows.front().integer(1) != 0)
            return false;
    // A push sealed under a replaced key is refused; the statement-by-statement path answers it.
    for (const PendingPush *p : batch) {
        const size_t a = size_t(std::find(accounts.begin(), accounts.end(), p->who.accountId) - accounts.begin());
        if (keyRefused(p->keyVersion, results[a + 1].rows.front().integer(2))) return false;
    }
    for (size_t i = accounts.size() + 1; i < results.size(); ++i)
        if (results[i].changed != 1) return false;

    int64_t revision = reserved.front().integer(0) - planned;
    first = revision + 1;
    for (PendingPush *p : batch) {
        json items = json::array();
        for (const auto &c : p->changes) {
            ++revision;
            items.push_back(accepted(c.id, c.baseVersion, revision));
        }
        p->answer = json{{"revision", revision}, {"results", std::move(items)}, {"server_time", now}};
    }
    return true;
}

void Sync::holdCommitted(const std::string &vaultId, const std::vector<PendingPush *> &batch, int64_t first,
                         int64_t now)
{
    if (_recentWindow <= 0) return;
    // What the items show of their device holds under the epoch read with each push's session; a
    // group read under two epochs (a device renamed meanwhile) is left to the store.
    const int64_t epoch = batch.front()->who.pullEpoch;
    std::vector<RecentChanges::Item> items;
    int64_t revision = first;
    for (const PendingPush *p : batch) {
        if (p->who.pullEpoch < 0 || p->who.pullEpoch != epoch) return;
        const auto device = p->who.deviceName ? std::optional<std::string_view>(*p->who.deviceName) : std::nullopt;
        for (const auto &c : p->changes) {
            RecentChanges::Item item{c.id, revision, {}};
            appendItem(item.text, c.id, c.baseVersion + 1, revision, c.sealed, c.deleted, device, now);
            items.push_back(std::move(item));
            ++revision;
        }
    }
    if (!items.empty()) _recent.committed(vaultId, epoch, first, std::move(items));
}

void Sync::endTurn(Database &db, const std::string &vaultId, const Turn &turn)
{
    if (turn.reserved && turn.last != turn.highest)
        db.execute("UPDATE vaults SET revision = $2 WHERE id = $1", {vaultId, turn.last});
}

json Sync::applyOne(Database &db, const SignedIn &who, const std::string &vaultId, const std::vector<Change> &changes,
                    int64_t keyVersion, int64_t now, Turn &turn)
{
    // Taking the vault's row first makes pushes to one vault run one after the other, so
    // revisions are handed out without gaps or repeats, and the role and key version below are
    // read after any rotation that held the row. The same statement reserves a revision for
    // every item of the turn's pushes; what refused items (or refused pushes) leave unused is
    // given back before the commit, so a turn takes the row with one statement, however many
    // pushes it holds.
    if (!turn.reserved) {
        const auto reserved = db.one(kReserveRevisions, {vaultId, turn.planned});
        if (!reserved) throw Refusal(404, "not_found", "No such vault");
        turn.highest = reserved->integer(0);
        turn.last = turn.highest - turn.planned;
        turn.reserved = true;
    }
    auto known = turn.roles.find(who.accountId);
    if (known == turn.roles.end()) {
        int64_t version = 0;
        known = turn.roles.emplace(who.accountId, roleIn(db, who, vaultId, &version)).first;
        turn.keyVersions[who.accountId] = version;
    }
    if (onlyViews(known->second)) throw Refusal(403, "read_only", "This vault can only be viewed");
    if (keyRefused(keyVersion, turn.keyVersions[who.accountId]))
        throw Refusal(409, "key_rotated", "The vault's key was replaced; fetch the new one and seal again");
    int64_t revision = turn.last;
    json results = json::array();
    for (const auto &c : changes) {
        const int64_t next = revision + 1;
        int64_t written = 0;
        if (c.baseVersion == 0) {
            written = db.execute("INSERT INTO items (vault_id, id, version, revision, sealed, deleted, device_id, "
                                 "changed_at) VALUES ($1, $2, 1, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING",
                                 {vaultId, c.id, next, c.sealed, int64_t(c.deleted), who.deviceId, now});
        } else {
            written = db.execute("UPDATE items SET version = version + 1, revision = $3, sealed = $4, deleted = $5, "
                                 "device_id = $6, changed_at = $7 WHERE vault_id = $1 AND id = $2 AND version = $8",
                                 {vaultId, c.id, next, c.sealed, int64_t(c.deleted), who.deviceId, now, c.baseVersion});
        }
        if (written == 1) {
            revision = next;
            results.push_back(accepted(c.id, c.baseVersion, next));
            continue;
        }
        const auto current = db.one(std::string("SELECT ") + kItemColumns + "WHERE i.vault_id = $1 AND i.id = $2",
                                    {vaultId, c.id});
        if (!current || current->integer(1) < c.baseVersion) {
            // A version the server never gave out: the client's record of the item is wrong.
            results.push_back(
                {{"id", c.id},
                 {"status", "refused"},
                 {"code", "wrong_version"},
                 {"detail", "The server holds " + std::string(current ? "an older version" : "no such item")}});
        } else {
            results.push_back({{"id", c.id}, {"status", "conflict"}, {"current", itemJson(*current)}});
        }
    }
    turn.last = revision;
    return json{{"revision", revision}, {"results", results}, {"server_time", now}};
}

Sync::PullAnswer Sync::pull(Database &db, const SignedIn &who, const std::string &vaultId, int64_t since, int64_t limit)
{
    const auto row = db.one(
        "SELECT m.role, v.revision, e.epoch FROM vault_members m JOIN vaults v ON v.id = m.vault_id "
        "CROSS JOIN pull_epoch e WHERE m.vault_id = $1 AND m.account_id = $2 AND e.id = 1",
        {vaultId, who.accountId});
    std::optional<Accounts::VaultHead> vault;
    if (row) vault = Accounts::VaultHead{std::string(row->text(0)), row->integer(1), row->integer(2)};
    return pull(db, vault, vaultId, since, limit);
}

Sync::PullAnswer Sync::pull(Database &db, const std::optional<Accounts::VaultHead> &vault, const std::string &vaultId,
                            int64_t since, int64_t limit)
{
    limit = std::clamp<int64_t>(limit, 1, kMaxPullItems);
    // Membership, the vault's head revision and the epoch of what else a page shows, read fresh
    // for every request: a page made earlier is served only while all of them still hold, so a
    // push through any server process is seen by the next pull.
    if (!vault) throw Refusal(404, "not_found", "No such vault");
    const int64_t head = vault->head, epoch = vault->epoch;
    std::string key;
    for (const int64_t n : {epoch, since, limit}) {
        appendInteger(key, n);
        key += ' ';
    }
    key += vaultId;
    // A device that stays in sync asks for the little that changed since its last pull: its page
    // is put together from the items held in memory as the head moved past them. What a page
    // shows depends only on the key (the epoch, the head, the cursor and the size), so once put
    // together it is shared like a page of the store: devices catching up from the same cursor
    // at the same head get the very same bytes.
    std::string headKey = "head ";
    appendInteger(headKey, head);
    headKey += ' ' + key;
    PageCache::Page page = _pages.find(headKey);
    if (page) return answerWith(std::move(page), db);
    if (_recentWindow > 0)
        page = _recent.page(vaultId, epoch, head, since, limit, [&](int64_t after, const auto &take) {
            db.each(std::string("SELECT ") + kItemColumns +
                        "WHERE i.vault_id = $1 AND i.revision > $2 ORDER BY i.revision",
                    {vaultId, after}, [&](const store::RowView &item) {
                        RecentChanges::Item held{std::string(item.text(0)), item.integer(2), {}};
                        appendItem(held.text, item);
                        take(std::move(held));
                    });
        });
    if (page) {
        _pages.put(headKey, page);
        return answerWith(std::move(page), db);
    }
    // A full page (more items after it) stays right while none of its items has moved on: new
    // revisions only ever come after the head, so the items of its range can only leave it, and
    // an item changes only by moving. Counting them is a read of the index, far cheaper than
    // the page, and lets the pages read at the start of a first sync serve every device while
    // other devices push. The last page of a vault ends at the head, and is kept by it.
    //
    // When items have left it, the page keeps its range and loses only them: it is made again
    // from the spans of its items, without the store's rows, and its end stays where it was, so the
    // pages after it (whose cursors start there) stay shared too. A page that ended at the next
    // item instead would move every later device's cursors, and every later page would be made
    // afresh from the store.
    const std::string fullKey = "full " + key;
    page = _pages.find(fullKey);
    if (page) {
        const int64_t still = db.one("SELECT COUNT(*) FROM items WHERE vault_id = $1 AND revision > $2 "
                                     "AND revision <= $3",
                                     {vaultId, since, page->lastRevision})
                                  ->integer(0);
        if (still != int64_t(page->items.size())) page = keptWithoutMoved(db, vaultId, since, fullKey, page, still);
    }
    if (!page) {
        page = _pages.get(headKey, [&] { return writePage(db, vaultId, since, limit, head); });
        if (page->more) _pages.put(fullKey, page);
    }
    return answerWith(std::move(page), db);
}

Sync::PullAnswer Sync::answerWith(PageCache::Page page, Database &db) const
{
    PullAnswer answer{std::move(page), {}};
    answer.tail = R"(,"server_time":)";
    appendInteger(answer.tail, _clock.nowMs(db));
    answer.tail += '}';
    return answer;
}

PageCache::Entry Sync::writePage(Database &db, const std::string &vaultId, int64_t since, int64_t limit, int64_t head)
{
    // A page is the largest answer the server gives: it is written as the rows are read, without
    // a JSON tree or a copy of each row in between. Items beyond the head read for the request
    // (a push that committed since) are left to the next pull, so that the page is the same
    // whichever request makes it.
    std::string out = R"({"items":[)";
    std::vector<PageCache::Entry::ItemSpan> spans;
    int64_t next = since, count = 0;
    bool more = false;
    db.each(std::string("SELECT ") + kItemColumns +
                "WHERE i.vault_id = $1 AND i.revision > $2 AND i.revision <= $4 ORDER BY i.revision LIMIT $3",
            {vaultId, since, limit + 1, head}, [&](const store::RowView &row) {
                if (count == limit) {
                    more = true;
                    return;
                }
                const size_t before = out.size();
                if (count > 0) out += ',';
                const size_t begin = out.size();
                appendItem(out, row);
                spans.push_back({row.integer(2), uint32_t(begin), uint32_t(out.size())});
                // The rows of a page are alike in size: room for all of them at the first.
                if (count == 0) out.reserve(out.size() + (out.size() - before + 1) * size_t(limit) + 128);
                next = row.integer(2);
                ++count;
            });
    // Where the next pull starts: after the last item sent, or, when all were sent, at the
    // vault's head revision.
    if (!more) next = std::max(next, head);
    out += more ? R"(],"more":true,"revision":)" : R"(],"more":false,"revision":)";
    appendInteger(out, next);
    PageCache::Entry entry;
    entry.text = std::move(out);
    entry.lastRevision = next;
    entry.more = more;
    entry.items = std::move(spans);
    return entry;
}

namespace {

// A kept page's spans no longer match the items of its range: it is left to the store.
struct NotKept { };

} // namespace

PageCache::Page Sync::keptWithoutMoved(Database &db, const std::string &vaultId, int64_t since,
                                       const std::string &fullKey, const PageCache::Page &held, int64_t still)
{
    // Items only leave a full page's range (a change takes a revision after the head), so the
    // count of those left names the page exactly; requests that find the same count share it.
    std::string key = fullKey + " @";
    appendInteger(key, held->lastRevision);
    key += " #";
    appendInteger(key, still);
    PageCache::Page page;
    try {
        page = _pages.get(key, [&] {
            std::vector<int64_t> present;
            present.reserve(size_t(still));
            db.each("SELECT revision FROM items WHERE vault_id = $1 AND revision > $2 AND revision <= $3 "
                    "ORDER BY revision",
                    {vaultId, since, held->lastRevision},
                    [&](const store::RowView &row) { present.push_back(row.integer(0)); });
            PageCache::Entry entry;
            entry.text.reserve(held->text.size());
            entry.text = R"({"items":[)";
            entry.items.reserve(present.size());
            auto span = held->items.begin();
            for (const int64_t revision : present) {
                while (span != held->items.end() && span->revision < revision) ++span;
                if (span == held->items.end() || span->revision != revision) throw NotKept{};
                if (!entry.items.empty()) entry.text += ',';
                const size_t begin = entry.text.size();
                entry.text.append(held->text, span->begin, span->end - span->begin);
                entry.items.push_back({revision, uint32_t(begin), uint32_t(entry.text.size())});
            }
            entry.text += R"(],"more":true,"revision":)";
            appendInteger(entry.text, held->lastRevision);
            entry.lastRevision = held->lastRevision;
            entry.more = true;
            return entry;
        });
    } catch (const NotKept &) {
        return nullptr;
    }
    _pages.put(fullKey, page);
    return page;
}

void Sync::wakeAccount(store::Database &db, const std::string &accountId)
{
    if (const auto vault = db.one("SELECT id FROM vaults WHERE owner_account = $1 AND kind = 'personal'", {accountId}))
        db.notify(kWakeChannel, vault->text(0));
}

} // namespace qvsync
