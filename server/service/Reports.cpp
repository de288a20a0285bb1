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
// An app sends at most ten crash reports and one ping a day; a machine behind one address may
// carry many installations.
constexpr Limit kCrashReportsPerAddress{60, kHour};
constexpr Limit kPingsPerAddress{60, kHour};
// What every sender together may add, so that senders from many addresses neither fill the store
// nor make the installations' counts up; and how long what came is kept.
constexpr Limit kFeedbackOverall{600, kHour};
constexpr Limit kCrashReportsOverall{600, kHour};
constexpr Limit kPingsOverall{20'000, kHour};
constexpr int64_t kCrashReportsKept = 10'000;
constexpr int64_t kCrashReportDays = 30;
constexpr int64_t kPingDays = 400;
// A form may hold an address to answer: it is kept long enough to be read and answered, not for
// ever, and the newest so many only, so that what senders add together stays bounded.
constexpr int64_t kFeedbackKept = 10'000;
constexpr int64_t kFeedbackDays = 365;
constexpr int64_t kDay = 86'400'000;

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

bool printableAscii(const std::string &s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// "1.4.2+57", as the app's "^[0-9][0-9.+]{0,23}$".
std::string appVersion(const json &body, const char *name)
{
    std::string v = fields::text(body, name, 24);
    if (v.front() < '0' || v.front() > '9' || !onlyOf(v, "0123456789.+"))
        throw fields::malformed(std::string("\"") + name + "\" must be the version and build");
    return v;
}

std::string word(const json &body, const char *name, size_t most)
{
    std::string w = fields::text(body, name, most);
    if (!onlyOf(w, "abcdefghijklmnopqrstuvwxyz0123456789_"))
        throw fields::malformed(std::string("\"") + name + "\" must be lower-case letters, digits and _");
    return w;
}

// Up to `most` texts of at most `chars` characters (four bytes a character at most).
json texts(const json &body, const char *name, size_t most, size_t chars)
{
    const json &list = fields::member(body, name);
    if (!list.is_array() || list.size() > most)
        throw fields::malformed(std::string("\"") + name + "\" must be a list of at most " + std::to_string(most));
    for (const json &item : list)
        if (!item.is_string() || item.get_ref<const std::string &>().size() > chars * 4)
            throw fields::malformed(std::string("\"") + name + "\" holds texts of at most " + std::to_string(chars) +
                                    " characters");
    return list;
}

bool stepWord(const json &value)
{
    if (!value.is_string()) return false;
    const std::string &s = value.get_ref<const std::string &>();
    return !s.empty() && s.size() <= 40 && onlyOf(s, "abcdefghijklmnopqrstuvwxyz0123456789_.:-");
}

} // namespace

std::string Reports::addressCounter(const char *what, const std::string &address) const
{
    // Under a key that lives only in this process's memory: a counter's name gives no address back,
    // even to someone who holds the database and the key file.
    return std::string(what) + toHex(hmacSha256(_intakeKey, asBytes(std::string("address\n") + address)));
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
    Limits::refuseIf(Limits::hit(db, addressCounter("feedback:", caller.client()), kFeedbackPerAddress, now));
    Limits::refuseIf(Limits::hit(db, "feedback-all", kFeedbackOverall, now));
    // The counts stay committed whatever happens to the form; the form and what it pushes out of
    // the keeping go together.
    store::inTransaction(db, [&] {
        db.batch(
            {{"INSERT INTO feedback (rating, kind, message, email, app_version, app_build, platform, "
              "os_version, publish, public_name, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
              {rating ? store::Value(*rating) : store::Value(), kind, message, email, appVersion, appBuild,
               platformName, osVersion, int64_t(publish), publicName, now}},
             {"DELETE FROM feedback WHERE created_at < $1", {now - kFeedbackDays * kDay}},
             {"DELETE FROM feedback WHERE id <= (SELECT id FROM feedback ORDER BY id DESC LIMIT 1 OFFSET $1)",
              {kFeedbackKept}}});
    });
    return json::object();
}

Reports::Intake Reports::crashIntake(const json &body, const Caller &caller) const
{
    const std::string version = appVersion(body, "v");
    const std::string platformName = word(body, "p", 32);
    const std::string os = fields::text(body, "os", 11);
    if (!onlyOf(os, "0123456789.")) throw fields::malformed("\"os\" must be digits and dots");
    const std::string machine = word(body, "m", 32);
    const std::string source = fields::text(body, "src", 16);
    if (source != "app_code" && source != "ui_toolkit" && source != "native" && source != "zelv")
        throw fields::malformed("\"src\" must be app_code, ui_toolkit, native or zelv");
    const std::string type = fields::text(body, "t", 120);
    if (!printableAscii(type)) throw fields::malformed("\"t\" must be printable ASCII");
    const std::string message = fields::text(body, "msg", 300 * 4, 0);
    const json frames = texts(body, "st", 64, 300);
    const json &steps = fields::member(body, "steps");
    if (!steps.is_array() || steps.size() > 10) throw fields::malformed("\"steps\" must be a list of at most 10");
    for (const json &step : steps)
        if (!step.is_object() || step.size() != 2 || !stepWord(fields::member(step, "s")) ||
            !stepWord(fields::member(step, "a")))
            throw fields::malformed("A step is {\"s\", \"a\"} of lower-case words");
    const int64_t failedAt = fields::integer(body, "at", 0, int64_t(1) << 50);
    const int64_t occurrences = fields::integer(body, "n", 1, 1000);
    return Intake{
        true,
        addressCounter("crash:", caller.client()),
        {version, platformName, os, machine, source, type, message, frames.dump(), steps.dump(), failedAt, occurrences},
        {},
        {}};
}

Reports::Intake Reports::pingIntake(const json &body, const Caller &caller) const
{
    const std::string id = fields::text(body, "id", 32, 32);
    if (!onlyOf(id, "0123456789abcdef")) throw fields::malformed("\"id\" must be 32 lower-case hex digits");
    const std::string platformName = word(body, "p", 32);
    const std::string version = appVersion(body, "v");
    const std::string language = fields::text(body, "l", 2, 2);
    if (language != "en" && language != "it" && language != "es" && language != "fr")
        throw fields::malformed("\"l\" must be en, it, es or fr");
    const bool linked = fields::boolean(body, "a");
    const int64_t since = fields::integer(body, "s", 0, 31);
    return Intake{false,
                  addressCounter("ping:", caller.client()),
                  {id, platformName, version, language, int64_t(linked), since},
                  {},
                  {}};
}

void Reports::store(store::Database &db, const std::vector<Intake *> &group) const
{
    const int64_t now = _clock.nowMs(db);
    store::inTransaction(db, [&] {
        // Each sender's count first, then everyone's for those their sender's let through, as one
        // alone is counted: what its sender may not send counts against no one else.
        const auto refuse = [](Intake &intake, const std::optional<int64_t> &wait) {
            try {
                Limits::refuseIf(wait);
            } catch (...) {
                intake.failure = std::current_exception();
            }
        };
        // The counters' rows are taken in the order of their names, the senders' before
        // everyone's, as every group does: two processes' groups on one database then never wait
        // for each other's rows in a circle. One sender's own keep their order.
        std::vector<Intake *> ordered = group;
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const Intake *a, const Intake *b) { return a->counter < b->counter; });
        std::vector<Limits::Counted> senders;
        for (const Intake *intake : ordered)
            senders.push_back({intake->counter, intake->crash ? kCrashReportsPerAddress : kPingsPerAddress});
        const auto sendersWaits = Limits::hits(db, senders, now);
        std::vector<Intake *> passed;
        for (size_t i = 0; i < ordered.size(); ++i) {
            refuse(*ordered[i], sendersWaits[i]);
            if (!ordered[i]->failure) passed.push_back(ordered[i]);
        }
        // "crash-all" before "ping-all".
        std::stable_partition(passed.begin(), passed.end(), [](const Intake *i) { return i->crash; });
        std::vector<Limits::Counted> overall;
        for (const Intake *intake : passed)
            overall.push_back(intake->crash ? Limits::Counted{"crash-all", kCrashReportsOverall}
                                            : Limits::Counted{"ping-all", kPingsOverall});
        const auto overallWaits = Limits::hits(db, overall, now);
        bool crashes = false, pings = false;
        std::vector<store::Batched> writes;
        for (size_t i = 0; i < passed.size(); ++i) {
            refuse(*passed[i], overallWaits[i]);
            if (passed[i]->failure) continue;
            crashes = crashes || passed[i]->crash;
            pings = pings || !passed[i]->crash;
        }
        // Crash reports are kept a month, and the newest so many of them; pings a while.
        if (crashes)
            writes.push_back({"DELETE FROM crash_reports WHERE received_at < $1", {now - kCrashReportDays * kDay}});
        if (pings) writes.push_back({"DELETE FROM usage_pings WHERE day < $1", {now / kDay - kPingDays}});
        for (Intake *intake : passed) {
            if (intake->failure) continue;
            std::vector<store::Value> row = intake->row;
            if (intake->crash) {
                row.push_back(now);
                writes.push_back({"INSERT INTO crash_reports (version, platform, os, machine, source, type, message, "
                                  "frames, steps, failed_at, occurrences, received_at) "
                                  "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
                                  std::move(row)});
            } else {
                row.insert(row.begin(), now / kDay);
                writes.push_back(
                    {"INSERT INTO usage_pings (day, ping_id, platform, version, language, linked, "
                     "days_since) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (day, ping_id) DO NOTHING",
                     std::move(row)});
            }
        }
        if (crashes)
            writes.push_back({"DELETE FROM crash_reports WHERE id <= (SELECT id FROM crash_reports ORDER BY id DESC "
                              "LIMIT 1 OFFSET $1)",
                              {kCrashReportsKept}});
        if (!writes.empty()) db.batch(writes);
    });
}

void Reports::take(store::Database &db, Intake intake)
{
    std::unique_lock lock(_intakeMutex);
    _waiting.push_back(std::move(intake));
    if (_storing) return;
    _storing = true;
    while (!_waiting.empty()) {
        // Four statements at most for each (two counts, the row and a share of the deletes): a
        // group fits in one batch.
        constexpr size_t kMostGrouped = 250;
        std::vector<Intake> group;
        while (!_waiting.empty() && group.size() < kMostGrouped) {
            group.push_back(std::move(_waiting.front()));
            _waiting.pop_front();
        }
        lock.unlock();
        std::vector<Intake *> storing;
        for (Intake &i : group) storing.push_back(&i);
        try {
            store(db, storing);
        } catch (...) {
            // What failed with the others is tried once alone, so that one cannot lose the rest.
            for (Intake *i : storing) {
                i->failure = nullptr;
                if (storing.size() == 1) {
                    i->failure = std::current_exception();
                    continue;
                }
                try {
                    store(db, {i});
                } catch (...) {
                    i->failure = std::current_exception();
                }
            }
        }
        for (Intake &i : group) {
            try {
                i.taken(i.failure);
            } catch (...) {
                // One answer going wrong must not leave the rest unanswered.
            }
        }
        lock.lock();
    }
    _storing = false;
}

void Reports::crashReport(store::Database &db, const json &body, const Caller &caller, Taken taken)
{
    Intake intake = crashIntake(body, caller);
    intake.taken = std::move(taken);
    take(db, std::move(intake));
}

void Reports::usagePing(store::Database &db, const json &body, const Caller &caller, Taken taken)
{
    Intake intake = pingIntake(body, caller);
    intake.taken = std::move(taken);
    take(db, std::move(intake));
}

json Reports::crashReport(store::Database &db, const json &body, const Caller &caller)
{
    Intake intake = crashIntake(body, caller);
    store(db, {&intake});
    if (intake.failure) std::rethrow_exception(intake.failure);
    return json::object();
}

json Reports::usagePing(store::Database &db, const json &body, const Caller &caller)
{
    Intake intake = pingIntake(body, caller);
    store(db, {&intake});
    if (intake.failure) std::rethrow_exception(intake.failure);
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

json Reports::storedCrashReports(store::Database &db)
{
    json out = json::array();
    for (const auto &row : db.query("SELECT version, platform, os, machine, source, type, message, frames, steps, "
                                    "failed_at, occurrences, received_at FROM crash_reports ORDER BY id"))
        out.push_back({{"v", row.text(0)},
                       {"p", row.text(1)},
                       {"os", row.text(2)},
                       {"m", row.text(3)},
                       {"src", row.text(4)},
                       {"t", row.text(5)},
                       {"msg", row.text(6)},
                       {"st", json::parse(row.text(7))},
                       {"steps", json::parse(row.text(8))},
                       {"at", row.integer(9)},
                       {"n", row.integer(10)},
                       {"received_at", row.integer(11)}});
    return {{"reports", out}};
}

json Reports::storedUsagePings(store::Database &db)
{
    json out = json::array();
    for (const auto &row : db.query("SELECT day, ping_id, platform, version, language, linked, days_since FROM "
                                    "usage_pings ORDER BY day, ping_id"))
        out.push_back({{"day", row.integer(0)},
                       {"id", row.text(1)},
                       {"p", row.text(2)},
                       {"v", row.text(3)},
                       {"l", row.text(4)},
                       {"a", row.integer(5) != 0},
                       {"s", row.integer(6)}});
    return {{"pings", out}};
}

} // namespace qvsync
