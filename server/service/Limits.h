#pragma once

#include "server/store/Database.h"

#include <optional>
#include <string>
#include <vector>

namespace qvsync {

// Fixed-window counters kept in the store, so that every server process counts together.
struct Limit {
    int64_t hits;
    int64_t windowMs;
};

class Limits final {
public:
    // Counts one hit; the seconds to wait when the window already holds `limit.hits`.
    static std::optional<int64_t> hit(store::Database &db, const std::string &name, const Limit &limit, int64_t now);
    // The same for several counters at once, in one trip to the store, in order (a name may come
    // more than once): each one's wait, or none.
    struct Counted {
        std::string name;
        Limit limit;
    };
    static std::vector<std::optional<int64_t>> hits(store::Database &db, const std::vector<Counted> &counted,
                                                    int64_t now);
    // The seconds to wait when the window is full, without counting.
    static std::optional<int64_t> blocked(store::Database &db, const std::string &name, const Limit &limit,
                                          int64_t now);
    // The same for several counters, read in one statement: the wait of the first one full.
    static std::optional<int64_t> blocked(store::Database &db, const std::vector<Counted> &counters, int64_t now);
    static void clear(store::Database &db, const std::string &name);
    // Deletes the counters whose windows have passed (at most once a minute; `hit` calls it).
    static void purgeDue(store::Database &db, int64_t now);
    // Every counter whose name starts with `prefix`.
    static void clearAll(store::Database &db, const std::string &prefix);
    // The hits of those counters within their windows, added up.
    static int64_t hitsOfAll(store::Database &db, const std::string &prefix, const Limit &limit, int64_t now);
    // Throws the refusal "rate_limited" with the wait when `wait` is set.
    static void refuseIf(const std::optional<int64_t> &wait);
    // What a client address is counted as: an IPv4 address as it is, an IPv6 one as its /64 (the
    // least a site is given, RFC 6177), since one host may send from every address of it.
    static std::string clientKey(const std::string &address);
};

} // namespace qvsync
