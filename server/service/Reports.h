#pragma once

#include "server/service/Accounts.h"
#include "server/service/Clock.h"
#include "server/service/ServerKeys.h"

#include <nlohmann/json.hpp>

namespace qvsync {

// What the app sends of itself: feedback forms, crash reports and usage pings (from anyone, signed
// in or not) and each device's version report. Nothing of it keeps the sender's address; the limits per address count under a
// keyed hash of it.
class Reports final {
public:
    // The server's keys are the accounts' (ready once they are prepared).
    Reports(const Accounts &accounts, const Clock &clock)
        : _accounts(accounts), _clock(clock), _intakeKey(randomBytes(32))
    { }

    // One feedback form, checked field by field against the form's shape and limits.
    nlohmann::json feedback(store::Database &db, const nlohmann::json &body, const Caller &caller) const;
    // One scrubbed crash report, from anyone; its shape and sizes are the app's.
    nlohmann::json crashReport(store::Database &db, const nlohmann::json &body, const Caller &caller) const;
    // One installation's daily ping; a second one of the same id and day changes nothing.
    nlohmann::json usagePing(store::Database &db, const nlohmann::json &body, const Caller &caller) const;
    // The version and system of the session's device.
    nlohmann::json deviceReport(store::Database &db, const nlohmann::json &body, const SignedIn &who) const;

    // Test mode: the forms kept, oldest first, and the devices' reports.
    static nlohmann::json storedFeedback(store::Database &db);
    static nlohmann::json storedDeviceReports(store::Database &db);
    static nlohmann::json storedCrashReports(store::Database &db);
    static nlohmann::json storedUsagePings(store::Database &db);

private:
    std::string addressCounter(const char *what, const std::string &address) const;

    const Accounts &_accounts;
    const Clock &_clock;
    // The key of the senders' counters, never written anywhere.
    const Bytes _intakeKey;
};

} // namespace qvsync
