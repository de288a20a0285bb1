#include "server/service/Reports.h"

#include "server/service/Fields.h"
#include "server/service/Limits.h"

#include <algorithm>

namespace qvsync {

using nlohmann::json;

namespace {

constexpr int64_t kHour = 3'600'000;
// A person writes a few messages; a loop or a flood is held back without a session to blame.
constexpr Limit kFeedbackPerAddress{10, kHour};
constexpr Limit kReportsPerDevice{20, kHour};

bool onlyOf(const std::string &s, std::string_view allowed)
{
    return std::all_of(s.begin(), s.end(), [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

std::string version(const json &body, const char *name)
{
    std::string v = fields::text(body, name, 32);
    if (!onlyOf(v, "0123456789.")) throw fields::malformed(std::string("\"") + name + "\" must be digits and dots");
    return v;
}

std::string platform(const json &body)
{
    std::string p = fields::text(body, "platform", 32);
    if (!onlyOf(p, "abcdefghijklmnopqrstuvwxyz0123456789_"))
        throw fields::malformed("\"platform\" must be lower-case letters, digits and _");
    return p;
}

} // namespace

std::string Reports::addressCounter(const char *what, const std::string &address) const
{
    return std::string(what) + toHex(_accounts.keys()->mac(ServerKeys::Name::Code, std::string("address\n") + address));
}

json Reports::feedback(store::Database &db, const json &body, const Caller &caller) const
{
    std::optional<int64_t> rating;
    if (!fields::member(body, "rating").is_null()) rating = fields::integer(body, "rating", 1, 5);
    const std::string kind = fields::text(body, "kind", 16);
    if (kind != "idea" && kind != "problem" && kind != "praise" && kind != "quick")
        throw fields::malformed("\"kind\" must be idea, problem, praise or quick");
    // The app keeps 4,000 characters of a message and 60 of a name; in bytes, a character may take
    // many of them.
    const std::string message = fields::text(body, "message", 64 * 1024, 0);
    const std::string email = fields::text(body, "email", 320, 0);
    const std::string appVersion = version(body, "app_version");
    const std::string appBuild = fields::text(body, "app_build", 10);
    if (!onlyOf(appBuild, "0123456789")) throw fields::malformed("\"app_build\" must be decimal digits");
    const std::string platformName = platform(body);
    const std::string osVersion = fields::text(body, "os_version", 128);
    const bool publish = fields::boolean(body, "publish");
    const std::string publicName = fields::text(body, "public_name", 1024, 0);
    if (!rating && message.empty()) throw fields::malformed("A form needs a rating or a message");
    if (publish && (!rating || message.empty() || publicName.empty()))
        throw fields::malformed("A review needs a rating, a message and a name");
    if (!publish && !publicName.empty()) throw fields::malformed("\"public_name\" is only sent with a review");

    const int64_t now = _clock.nowMs(db);
    Limits::refuseIf(Limits::hit(db, addressCounter("feedback:", caller.address), kFeedbackPerAddress, now));
    db.execute("INSERT INTO feedback (rating, kind, message, email, app_version, app_build, platform, os_version, "
               "publish, public_name, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
               {rating ? store::Value(*rating) : store::Value(), kind, message, email, appVersion, appBuild,
                platformName, osVersion, int64_t(publish), publicName, now});
    return json::object();
}

json Reports::deviceReport(store::Database &db, const json &body, const SignedIn &who) const
{
    const std::string appVersion = fields::text(body, "version", 64);
    // "1.4.2+57": the version, "+" and the build.
    const auto plus = appVersion.find('+');
    if (plus == std::string::npos || plus == 0 || !onlyOf(appVersion.substr(0, plus), "0123456789.") ||
        plus + 1 == appVersion.size() || !onlyOf(appVersion.substr(plus + 1), "0123456789"))
        throw fields::malformed("\"version\" must be the version, + and the build");
    const std::string system = fields::text(body, "system", 128);
    const int64_t now = _clock.nowMs(db);
    Limits::refuseIf(Limits::hit(db, "device-report:" + who.deviceId, kReportsPerDevice, now));
    db.execute("UPDATE devices SET app_version = $1, app_system = $2, reported_at = $3 WHERE id = $4",
               {appVersion, system, now, who.deviceId});
    return json::object();
}

json Reports::storedFeedback(store::Database &db)
{
    json out = json::array();
    for (const auto &row :
         db.query("SELECT rating, kind, message, email, app_version, app_build, platform, os_version, publish, "
                  "public_name, created_at FROM feedback ORDER BY id"))
        out.push_back({{"rating", row.isNull(0) ? json() : json(row.integer(0))},
                       {"kind", row.text(1)},
                       {"message", row.text(2)},
                       {"email", row.text(3)},
                       {"app_version", row.text(4)},
                       {"app_build", row.text(5)},
                       {"platform", row.text(6)},
                       {"os_version", row.text(7)},
                       {"publish", row.integer(8) != 0},
                       {"public_name", row.text(9)},
                       {"created_at", row.integer(10)}});
    return {{"feedback", out}};
}

json Reports::storedDeviceReports(store::Database &db)
{
    json out = json::array();
    for (const auto &row : db.query("SELECT id, app_version, app_system, reported_at FROM devices "
                                    "WHERE reported_at IS NOT NULL ORDER BY id"))
        out.push_back({{"device", row.text(0)},
                       {"version", row.text(1)},
                       {"system", row.text(2)},
                       {"reported_at", row.integer(3)}});
    return {{"reports", out}};
}

} // namespace qvsync
