#include "server/service/Limits.h"

#include "server/service/Refusal.h"

#include <arpa/inet.h>

#include <array>
#include <atomic>
#include <climits>

namespace qvsync {

namespace {
int64_t secondsLeft(int64_t windowStart, const Limit &limit, int64_t now)
{
    const int64_t ms = windowStart + limit.windowMs - now;
    return std::max<int64_t>(1, (ms + 999) / 1000);
}
} // namespace

void Limits::purgeDue(store::Database &db, int64_t now)
{
    // A counter whose window passed counts for nothing: those go, by the index on their end, at
    // most once a minute per process (by the store's clock, which the test clock moves).
    constexpr int64_t kEveryMs = 60'000;
    static std::atomic<int64_t> last{INT64_MIN};
    int64_t seen = last.load();
    if (seen != INT64_MIN && now >= seen && now - seen < kEveryMs) return;
    if (!last.compare_exchange_strong(seen, now)) return;
    db.execute("DELETE FROM rate_limits WHERE expires_at <= $1", {now});
}

namespace {
// One statement, so that two processes counting at once cannot both slip under the limit.
constexpr std::string_view kHit =
    "INSERT INTO rate_limits (name, window_start, hits, expires_at) VALUES ($1, $2, $5, $4) "
    "ON CONFLICT (name) DO UPDATE SET "
    "hits = CASE WHEN rate_limits.window_start + $3 <= $2 THEN $5 ELSE rate_limits.hits + $5 END, "
    "window_start = CASE WHEN rate_limits.window_start + $3 <= $2 THEN $2 ELSE rate_limits.window_start END, "
    "expires_at = CASE WHEN rate_limits.window_start + $3 <= $2 THEN $4 ELSE rate_limits.expires_at END "
    "RETURNING window_start, hits";

// The wait of the hit that made the count `hits`.
std::optional<int64_t> waitOf(int64_t windowStart, int64_t hits, const Limit &limit, int64_t now)
{
    if (hits <= limit.hits) return std::nullopt;
    return secondsLeft(windowStart, limit, now);
}
} // namespace

std::optional<int64_t> Limits::hit(store::Database &db, const std::string &name, const Limit &limit, int64_t now)
{
    purgeDue(db, now);
    const auto row = db.one(kHit, {name, now, limit.windowMs, now + limit.windowMs, int64_t(1)});
    return waitOf(row->integer(0), row->integer(1), limit, now);
}

std::vector<std::optional<int64_t>> Limits::hits(store::Database &db, const std::vector<Counted> &counted, int64_t now)
{
    std::vector<std::optional<int64_t>> waits;
    if (counted.empty()) return waits;
    purgeDue(db, now);
    // Hits in a row on one counter (with one window) are one statement that adds them all, which
    // counts as that many single hits in turn would: the j-th of k made the count it returns less
    // k - j. A group of reports took one statement and one update of the shared counter's row per
    // report.
    std::vector<store::Batched> statements;
    std::vector<std::pair<size_t, int64_t>> runs; // first index, hits
    for (size_t i = 0; i < counted.size();) {
        size_t end = i + 1;
        while (end < counted.size() && counted[end].name == counted[i].name &&
               counted[end].limit.windowMs == counted[i].limit.windowMs)
            ++end;
        const Counted &c = counted[i];
        const auto k = int64_t(end - i);
        statements.push_back({kHit, {c.name, now, c.limit.windowMs, now + c.limit.windowMs, k}});
        runs.emplace_back(i, k);
        i = end;
    }
    const auto results = db.batch(statements);
    waits.reserve(counted.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        if (results[r].rows.empty()) throw store::StoreError("a counter's row did not come back");
        const store::Row &row = results[r].rows.front();
        const auto [first, k] = runs[r];
        for (int64_t j = 0; j < k; ++j)
            waits.push_back(waitOf(row.integer(0), row.integer(1) - k + 1 + j, counted[first + size_t(j)].limit, now));
    }
    return waits;
}

namespace {
// The wait of a counter read as (window_start, hits) when its window is full.
std::optional<int64_t> fullFor(int64_t start, int64_t hits, const Limit &limit, int64_t now)
{
    if (start + limit.windowMs <= now || hits < limit.hits) return std::nullopt;
    return secondsLeft(start, limit, now);
}
} // namespace

std::optional<int64_t> Limits::blocked(store::Database &db, const std::string &name, const Limit &limit, int64_t now)
{
    const auto row = db.one("SELECT window_start, hits FROM rate_limits WHERE name = $1", {name});
    if (!row) return std::nullopt;
    return fullFor(row->integer(0), row->integer(1), limit, now);
}

std::optional<int64_t> Limits::blocked(store::Database &db, const std::vector<Counted> &counters, int64_t now)
{
    if (counters.empty()) return std::nullopt;
    std::string sql = "SELECT name, window_start, hits FROM rate_limits WHERE name IN (";
    std::vector<store::Value> names;
    for (const Counted &c : counters) {
        sql += (names.empty() ? "$" : ", $") + std::to_string(names.size() + 1);
        names.emplace_back(c.name);
    }
    sql += ")";
    const auto rows = db.query(sql, names);
    for (const Counted &c : counters)
        for (const auto &row : rows)
            if (row.text(0) == c.name)
                if (auto wait = fullFor(row.integer(1), row.integer(2), c.limit, now)) return wait;
    return std::nullopt;
}

void Limits::clear(store::Database &db, const std::string &name)
{
    db.execute("DELETE FROM rate_limits WHERE name = $1", {name});
}

void Limits::clearAll(store::Database &db, const std::string &prefix)
{
    db.execute("DELETE FROM rate_limits WHERE substr(name, 1, length($1)) = $1", {prefix});
}

int64_t Limits::hitsOfAll(store::Database &db, const std::string &prefix, const Limit &limit, int64_t now)
{
    const auto row = db.one("SELECT COALESCE(SUM(hits), 0) FROM rate_limits WHERE substr(name, 1, length($1)) = $1 "
                            "AND window_start + $2 > $3",
                            {prefix, limit.windowMs, now});
    return row ? row->integer(0) : 0;
}

void Limits::refuseIf(const std::optional<int64_t> &wait)
{
    if (wait)
        throw Refusal(429, "rate_limited",
                      "Try again in " + std::to_string(*wait) + (*wait == 1 ? " second" : " seconds"));
}

std::string Limits::clientKey(const std::string &address)
{
    std::array<unsigned char, 16> bytes{};
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), bytes.data()) != 1)
        return address;
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (!inet_ntop(AF_INET6, bytes.data(), text.data(), text.size())) return address;
    return std::string(text.data()) + "/64";
}

} // namespace qvsync
