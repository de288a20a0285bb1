#include "server/service/Places.h"

#include <arpa/inet.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qvsync {

namespace {

// Faster than any airliner: a sign-in after the one before it that would need more is one
// person's account used from two places.
constexpr double kMostKmPerHour = 1000;
// Nearby places are never "far", whatever the clocks say (networks are only approximate).
constexpr double kNearKm = 300;

std::optional<std::vector<uint8_t>> addressBytes(const std::string &text)
{
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        const auto *p = reinterpret_cast<const uint8_t *>(&v4);
        return std::vector<uint8_t>(p, p + 4);
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        const auto *p = reinterpret_cast<const uint8_t *>(&v6);
        std::vector<uint8_t> bytes(p, p + 16);
        // An IPv4 peer on a dual-stack socket (::ffff:a.b.c.d) is looked up as IPv4.
        static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::equal(bytes.begin(), bytes.begin() + 12, kMapped)) return std::vector<uint8_t>(p + 12, p + 16);
        return bytes;
    }
    return std::nullopt;
}

bool matches(const std::vector<uint8_t> &prefix, int bits, const std::vector<uint8_t> &address)
{
    if (prefix.size() != address.size()) return false;
    for (int i = 0; i < bits; ++i) {
        const int mask = 0x80 >> (i % 8);
        if ((prefix[i / 8] & mask) != (address[i / 8] & mask)) return false;
    }
    return true;
}

std::vector<std::string> splitFields(const std::string &line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) {
        const auto first = field.find_first_not_of(" \t");
        const auto last = field.find_last_not_of(" \t\r");
        fields.push_back(first == std::string::npos ? std::string() : field.substr(first, last - first + 1));
    }
    return fields;
}

double number(const std::string &text, double least, double most, const std::string &where)
{
    try {
        size_t used = 0;
        const double v = std::stod(text, &used);
        if (used == text.size() && v >= least && v <= most) return v;
    } catch (const std::exception &) { }
    throw std::runtime_error(where + ": \"" + text + "\" is not a coordinate");
}

} // namespace

Places Places::load(const std::string &file)
{
    std::ifstream in(file);
    if (!in) throw std::runtime_error("the places file " + file + " cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    try {
        return parse(text.str());
    } catch (const std::runtime_error &e) {
        throw std::runtime_error(file + ", " + e.what());
    }
}

Places Places::parse(const std::string &text)
{
    Places places;
    std::stringstream in(text);
    std::string line;
    for (int number_ = 1; std::getline(in, line); ++number_) {
        const std::string where = "line " + std::to_string(number_);
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto fields = splitFields(line);
        if (fields.size() != 5) throw std::runtime_error(where + ": expected network,city,country,latitude,longitude");
        const auto slash = fields[0].find('/');
        auto prefix = addressBytes(fields[0].substr(0, slash));
        if (!prefix) throw std::runtime_error(where + ": \"" + fields[0] + "\" is not a network");
        const int most = static_cast<int>(prefix->size() * 8);
        int bits = most;
        if (slash != std::string::npos) {
            try {
                size_t used = 0;
                bits = std::stoi(fields[0].substr(slash + 1), &used);
                if (used != fields[0].size() - slash - 1) bits = -1;
            } catch (const std::exception &) {
                bits = -1;
            }
        }
        if (bits < 0 || bits > most) throw std::runtime_error(where + ": bad prefix length in " + fields[0]);
        if (fields[1].empty() && fields[2].empty())
            throw std::runtime_error(where + ": a place needs a city or country");
        places._networks.push_back(
            {std::move(*prefix), bits,
             Place{fields[1], fields[2], number(fields[3], -90, 90, where), number(fields[4], -180, 180, where)}});
    }
    return places;
}

std::optional<Places::Place> Places::find(const std::string &address) const
{
    const auto bytes = addressBytes(address);
    if (!bytes) return std::nullopt;
    const Network *best = nullptr;
    for (const auto &n : _networks)
        if ((!best || n.bits > best->bits) && matches(n.prefix, n.bits, *bytes)) best = &n;
    return best ? std::optional(best->place) : std::nullopt;
}

std::optional<Places::Place> Places::named(const std::string &city, const std::string &country) const
{
    for (const auto &n : _networks)
        if (n.place.city == city && n.place.country == country) return n.place;
    return std::nullopt;
}

double Places::distanceKm(const Place &a, const Place &b)
{
    constexpr double kEarthKm = 6371.0;
    constexpr double kRad = M_PI / 180.0;
    const double dLat = (b.latitude - a.latitude) * kRad;
    const double dLon = (b.longitude - a.longitude) * kRad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
        std::cos(a.latitude * kRad) * std::cos(b.latitude * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthKm * std::asin(std::min(1.0, std::sqrt(h)));
}

void Places::placeActivity(store::Database &db, const std::string &accountId, int64_t at,
                           const std::string &address) const
{
    const auto place = find(address);
    if (!place) return;
    const auto entries = db.query("SELECT id, event, risk, signals FROM activity WHERE account_id = $1 AND at = $2 "
                                  "AND country IS NULL AND city IS NULL",
                                  {accountId, at});
    for (const auto &row : entries) {
        nlohmann::json signals = nlohmann::json::parse(row.text(3), nullptr, false);
        if (!signals.is_array()) signals = nlohmann::json::array();
        std::string risk = row.text(2);
        if (row.text(1) == "signin.app") {
            // The last sign-in before this one that has a place, and whether one was from this
            // country: each found by the index on the account's events, however long its activity.
            const auto last = db.one("SELECT at, city, country FROM activity WHERE account_id = $1 "
                                     "AND event = 'signin.app' AND id <> $2 AND country IS NOT NULL "
                                     "ORDER BY at DESC, id DESC LIMIT 1",
                                     {accountId, row.integer(0)});
            if (last) {
                const bool countrySeen = db.one("SELECT 1 FROM activity WHERE account_id = $1 AND event = 'signin.app' "
                                                "AND id <> $2 AND country = $3 LIMIT 1",
                                                {accountId, row.integer(0), place->country})
                                             .has_value();
                if (!countrySeen) signals.push_back("new_country");
                if (const auto before = named(last->optText(1).value_or(""), last->text(2))) {
                    const double km = distanceKm(*before, *place);
                    const double hours = std::max<int64_t>(0, at - last->integer(0)) / 3'600'000.0;
                    if (km > kNearKm && km > hours * kMostKmPerHour) {
                        signals.push_back("impossible_travel");
                        risk = "high";
                    }
                }
                if (!signals.empty() && risk == "low") risk = "medium";
            }
        }
        db.execute("UPDATE activity SET city = $1, country = $2, risk = $3, signals = $4 WHERE id = $5",
                   {place->city.empty() ? store::kNull : store::Value(place->city),
                    place->country.empty() ? store::kNull : store::Value(place->country), risk, signals.dump(),
                    row.integer(0)});
    }
}

} // namespace qvsync
