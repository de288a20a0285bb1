#pragma once

#include "server/service/Accounts.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace qvsync {

// Starting an account over, and restoring it. A person who lost both the password and the
// Secret Key proves the address with a mailed code (and the authenticator code when two-factor
// is on) and sends new credentials with a new, empty personal vault. The server keeps what it
// held before (the verifier, the sealed keyset, the personal vault and its sealed items) for 72
// hours: a device that still holds the previous vault may bring it back within that time, which
// undoes the start-over on every device. Afterwards the previous vault and credentials are erased.
//
// Every device is signed out by a start-over: the sessions of before are kept aside, answered
// only with "vault_started_over", except by the paths that tell about the start-over and restore
// it. A restore puts them back, and the sessions signed in to the new vault are answered
// "vault_restored" from then on.
class StartOver {
public:
    static constexpr int64_t kRestoreWindowMs = 72ll * 60 * 60 * 1000;

    StartOver(Accounts &accounts, Clock clock) : _accounts(accounts), _clock(clock) { }

    // The answer to a start-over path, or none when `path` is not one of them.
    std::optional<nlohmann::json> route(store::Database &db, const std::string &method, const std::string &path,
                                        const std::string &body, const Caller &caller);

    // Erases the previous vault and credentials of every start-over whose window has passed.
    void purgeExpired(store::Database &db, int64_t now);
    // The same at most once a minute per server process, whatever request comes, so that what a
    // start-over kept does not outlive its window by more than that while the server is in use.
    void purgeNowAndThen(store::Database &db);

    // For a session that is no longer live because its account started over or was restored:
    // throws the refusal that says so. Returns for any other token.
    static void refuseSuperseded(store::Database &db, const std::string &tokenHash, int64_t now);

private:
    nlohmann::json sendCode(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json check(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json finish(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json info(store::Database &db, const Caller &caller);
    nlohmann::json restore(store::Database &db, const Caller &caller);

    struct Asker {
        std::string accountId;
        std::string tokenHash;
        bool previousVault = false; // a session from before the start-over
    };
    Asker asker(store::Database &db, const Caller &caller, int64_t now);
    // Checks the mailed code (spent when `consume`) and the authenticator code when the account
    // has two-factor on; the account's id. Refusals are counted before they are thrown.
    std::string proveAddress(store::Database &db, const Caller &caller, const std::string &email,
                             const std::string &code, const std::optional<std::string> &totp, int64_t now, bool consume,
                             std::optional<Refusal> &refusal);

    Accounts &_accounts;
    Clock _clock;
};

} // namespace qvsync
