#pragma once

#include "server/store/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvsync {

// Where an IP address is, as far as a table of networks says: the city and country shown with an
// account's activity, and the coordinates that tell a sign-in too far from the one before it.
// The table is a file the operator keeps, one network a line:
//
//     203.0.113.0/24,Lisbon,PT,38.72,-9.14
//
// (network in CIDR form, IPv4 or IPv6; city; country; latitude; longitude). Blank lines and lines
// starting with "#" are skipped. The longest matching network wins.
class Places {
public:
    struct Place {
        std::string city;
        std::string country;
        double latitude = 0;
        double longitude = 0;
    };

    Places() = default;
    // Throws std::runtime_error naming the line of a malformed entry.
    static Places load(const std::string &file);
    static Places parse(const std::string &text);

    bool empty() const { return _networks.empty(); }
    std::optional<Place> find(const std::string &address) const;
    // The place of a city and country of the table (the first listed).
    std::optional<Place> named(const std::string &city, const std::string &country) const;

    // Gives the account's activity entries recorded at `at` that have no place yet the place of
    // `address`, and marks a sign-in unusual when it is the account's first from its country
    // ("new_country") or too far from the sign-in before it to have travelled in between
    // ("impossible_travel").
    void placeActivity(store::Database &db, const std::string &accountId, int64_t at, const std::string &address) const;

    // Kilometres between two places on the Earth's surface (haversine).
    static double distanceKm(const Place &a, const Place &b);

private:
    struct Network {
        std::vector<uint8_t> prefix; // 4 or 16 bytes
        int bits = 0;
        Place place;
    };
    std::vector<Network> _networks;
};

} // namespace qvsync
