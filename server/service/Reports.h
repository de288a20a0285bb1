#pragma once

#include "server/service/Accounts.h"
#include "server/service/Clock.h"
#include "server/service/ServerKeys.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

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
    // Why a crash report or a ping was not kept (none: it was); handed over once.
    using Taken = std::function<void(std::exception_ptr failure)>;
    // One scrubbed crash report, from anyone; its shape and sizes are the app's. A malformed one
    // throws here. Reports and pings that arrive while others are stored wait together and go in
    // as the next group, in one transaction, each counted and kept as it would be alone: the first
    // to find none being stored stores them, group after group, until none wait, and hands each
    // its answer as its group commits (so `taken` may run on another thread, before or after this
    // returns).
    void crashReport(store::Database &db, const nlohmann::json &body, const Caller &caller, Taken taken);
    // One installation's daily ping, taken in as crash reports are; a second one of the same id and
    // day changes nothing.
    void usagePing(store::Database &db, const nlohmann::json &body, const Caller &caller, Taken taken);
    // The same, each stored alone and answered before it returns.
    nlohmann::json crashReport(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json usagePing(store::Database &db, const nlohmann::json &body, const Caller &caller);
    // The version and system of the session's device.
    nlohmann::json deviceReport(store::Database &db, const nlohmann::json &body, const SignedIn &who) const;

    // Test mode: the forms kept, oldest first, and the devices' reports.
    static nlohmann::json storedFeedback(store::Database &db);
    static nlohmann::json storedDeviceReports(store::Database &db);
    static nlohmann::json storedCrashReports(store::Database &db);
    static nlohmann::json storedUsagePings(store::Database &db);

private:
    // A crash report or a ping, checked, with what its row holds but the time it is stored at.
    struct Intake {
        bool crash = false;
        std::string counter; // its sender's, under the key
        std::vector<store::Value> row;
        Taken taken;
        std::exception_ptr failure;
    };
    Intake crashIntake(const nlohmann::json &body, const Caller &caller) const;
    Intake pingIntake(const nlohmann::json &body, const Caller &caller) const;
    void take(store::Database &db, Intake intake);
    // Counts and keeps the group in one transaction; a refused one gets its refusal.
    void store(store::Database &db, const std::vector<Intake *> &group) const;
    std::string addressCounter(const char *what, const std::string &address) const;

    const Accounts &_accounts;
    const Clock &_clock;
    // The key of the senders' counters, never written anywhere.
    const Bytes _intakeKey;
    std::mutex _intakeMutex;
    std::deque<Intake> _waiting;
    bool _storing = false;
};

} // namespace qvsync
