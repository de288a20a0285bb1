#pragma once

#include "server/service/Accounts.h"
#include "server/service/Places.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace qvsync {

// A new device asks the account's signed-in devices for the Secret Key. It has no session: it
// opens a request with its address, its name and an X25519 public key made for this request,
// and holds the request's secret, which its later calls carry. A signed-in device of the account
// offers to review it (its own public key and a commitment to a nonce), the new device adds its
// nonce, the approving device reveals its own, and both show or type six digits computed from
// the two keys and nonces; the server computes them too and counts the wrong ones. After a
// match the approving device seals the Secret Key to the new device's key, which the server
// relays and cannot open. A device that read the new device's code (its QR code) approves in
// one call instead.
//
// An address without an account gets a request like any other, which no device ever sees, so
// that the path does not tell which addresses have accounts.
class Enrolment {
public:
    static constexpr int64_t kLifetimeMs = 10 * 60'000;
    static constexpr int64_t kTries = 5;
    // Kilometres between the new device and the one listing its request beyond which the request
    // is marked far.
    static constexpr double kFarKm = 500;

    Enrolment(Accounts &accounts, Clock clock, const Places *places)
        : _accounts(accounts), _clock(clock), _places(places)
    { }

    // The answer to an enrolment path, or none when `path` is not one of them.
    std::optional<nlohmann::json> route(store::Database &db, const std::string &method, const std::string &path,
                                        const std::string &body, const Caller &caller);

private:
    nlohmann::json start(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json poll(store::Database &db, const nlohmann::json &body);
    nlohmann::json confirm(store::Database &db, const nlohmann::json &body);
    nlohmann::json cancel(store::Database &db, const nlohmann::json &body);
    nlohmann::json list(store::Database &db, const Caller &caller);
    nlohmann::json offer(store::Database &db, const std::string &id, const nlohmann::json &body, const Caller &caller);
    nlohmann::json ready(store::Database &db, const std::string &id, const nlohmann::json &body, const Caller &caller);
    nlohmann::json check(store::Database &db, const std::string &id, const nlohmann::json &body, const Caller &caller);
    nlohmann::json approve(store::Database &db, const std::string &id, const nlohmann::json &body,
                           const Caller &caller);
    nlohmann::json deny(store::Database &db, const std::string &id, const Caller &caller);
    nlohmann::json approveCode(store::Database &db, const nlohmann::json &body, const Caller &caller);

    // The request of the new device's id and secret, still pending or answered; "not_found"
    // otherwise (also for a wrong secret, which tells nothing of the id).
    std::optional<store::Row> ownRequest(store::Database &db, const nlohmann::json &body, int64_t now, std::string &id);
    // A pending request of the signed-in caller's account; "not_found" otherwise.
    store::Row accountRequest(store::Database &db, const SignedIn &who, const std::string &id, int64_t now);

    Accounts &_accounts;
    Clock _clock;
    const Places *_places;
};

} // namespace qvsync
