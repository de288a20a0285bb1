#include "server/service/Sync.h"

#include "server/service/Fields.h"

#include <algorithm>
#include <cctype>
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

constexpr const char *kItemColumns = "i.id, i.version, i.revision, i.sealed, i.deleted, d.name, i.changed_at "
                                     "FROM items i LEFT JOIN devices d ON d.id = i.device_id ";

} // namespace

std::string Sync::roleIn(Database &db, const SignedIn &who, const std::string &vaultId)
{
    const auto row = db.one("SELECT role FROM vault_members WHERE vault_id = $1 AND account_id = $2",
                            {vaultId, who.accountId});
    // A vault the caller is no member of is answered as absent, whether or not it exists.
    if (!row) throw Refusal(404, "not_found", "No such vault");
    return row->text(0);
}

json Sync::vaults(Database &db, const SignedIn &who)
{
    json list = json::array();
    for (const auto &v : db.query("SELECT v.id, v.kind, m.role, m.wrapped_key, m.key_version, v.revision "
                                  "FROM vault_members m JOIN vaults v ON v.id = m.vault_id "
                                  "WHERE m.account_id = $1 ORDER BY v.created_at, v.id",
                                  {who.accountId}))
        list.push_back({{"id", v.text(0)},
                        {"kind", v.text(1)},
                        {"role", v.text(2)},
                        {"wrapped_key", v.text(3)},
                        {"key_version", v.integer(4)},
                        {"revision", v.integer(5)}});
    return {{"vaults", list}, {"server_time", _clock.nowMs(db)}};
}

json Sync::push(Database &db, const SignedIn &who, const std::string &vaultId, const json &body)
{
    const json &items = fields::member(body, "items");
    if (!items.is_array()) throw fields::malformed("\"items\" must be an array");
    if (items.size() > kMaxItemsPerPush)
        throw fields::malformed("at most " + std::to_string(kMaxItemsPerPush) + " items per push");
    // Every item is read before anything is written: a malformed one refuses the whole push.
    struct Change {
        std::string id;
        int64_t baseVersion;
        std::string sealed;
        bool deleted;
    };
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

    return store::inTransaction(db, [&] {
        const std::string role = roleIn(db, who, vaultId);
        if (role == "member") throw Refusal(403, "read_only", "This vault can only be viewed");
        const int64_t now = _clock.nowMs(db);
        // Taking the vault's row first makes pushes to one vault run one after the other, so
        // revisions are handed out without gaps or repeats.
        int64_t revision =
            db.one("UPDATE vaults SET revision = revision WHERE id = $1 RETURNING revision", {vaultId})->integer(0);
        json results = json::array();
        for (const auto &c : changes) {
            const int64_t next = revision + 1;
            int64_t written = 0;
            if (c.baseVersion == 0) {
                written = db.execute("INSERT INTO items (vault_id, id, version, revision, sealed, deleted, device_id, "
                                     "changed_at) VALUES ($1, $2, 1, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING",
                                     {vaultId, c.id, next, c.sealed, int64_t(c.deleted), who.deviceId, now});
            } else {
                written = db.execute(
                    "UPDATE items SET version = version + 1, revision = $3, sealed = $4, deleted = $5, "
                    "device_id = $6, changed_at = $7 WHERE vault_id = $1 AND id = $2 AND version = $8",
                    {vaultId, c.id, next, c.sealed, int64_t(c.deleted), who.deviceId, now, c.baseVersion});
            }
            if (written == 1) {
                revision = next;
                results.push_back(
                    {{"id", c.id}, {"status", "accepted"}, {"version", c.baseVersion + 1}, {"revision", next}});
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
        db.execute("UPDATE vaults SET revision = $2 WHERE id = $1", {vaultId, revision});
        db.notify(kWakeChannel, vaultId);
        return json{{"revision", revision}, {"results", results}, {"server_time", now}};
    });
}

json Sync::pull(Database &db, const SignedIn &who, const std::string &vaultId, int64_t since, int64_t limit)
{
    roleIn(db, who, vaultId);
    limit = std::clamp<int64_t>(limit, 1, kMaxPullItems);
    const auto revision = db.one("SELECT revision FROM vaults WHERE id = $1", {vaultId})->integer(0);
    json list = json::array();
    const auto rows = db.query(std::string("SELECT ") + kItemColumns +
                                   "WHERE i.vault_id = $1 AND i.revision > $2 ORDER BY i.revision LIMIT $3",
                               {vaultId, since, limit + 1});
    int64_t next = since;
    for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(limit); ++i) {
        list.push_back(itemJson(rows[i]));
        next = rows[i].integer(2);
    }
    const bool more = rows.size() > static_cast<size_t>(limit);
    // Where the next pull starts: after the last item sent, or, when all were sent, at the
    // vault's revision (a push that committed in between shows up as items beyond it).
    if (!more) next = std::max(next, revision);
    return {{"revision", next}, {"items", list}, {"more", more}, {"server_time", _clock.nowMs(db)}};
}

} // namespace qvsync
