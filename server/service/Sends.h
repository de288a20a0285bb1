#pragma once

#include "server/service/Accounts.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvsync {

// Copies of vault items that one account sends to a person by address (the mailbox), and the
// key directory that tells a sender which key to seal a copy for. The server sees who sent to
// whom and how many servers a copy holds; the copy itself is sealed by the sender's device, to
// the recipient's key once the sender checked it, or until then to the sender's own key, so that
// any device of the sender can release it after the check. The note (what the copy holds, for
// the sender's own list) is sealed to the sender.
class Sends {
public:
    // A sealed copy may be this large (in base64 its answer stays within what the core reads of
    // one answer, 8 MiB), and its note, which lists the ids of what went, this large; the request
    // body limit is raised for these paths alone.
    static constexpr size_t kMaxCopyBytes = 5u << 20;
    static constexpr size_t kMaxNoteBytes = 512u << 10;
    static constexpr size_t kMaxBodyBytes = (kMaxCopyBytes + kMaxNoteBytes) / 3 * 4 + (64u << 10);
    // The outgoing list stops before its notes pass this, so that it too stays one answer.
    static constexpr size_t kMaxListedNoteBytes = 4u << 20;
    static constexpr const char *kPathPrefix = "/api/v1/sends";

    struct Options {
        // Copies one account may send in a day, and may have waiting for an answer at once.
        int64_t dailyLimit = 50;
        int64_t pendingLimit = 100;
        // Lookups of the key directory per account and hour.
        int64_t lookupsPerHour = 200;
        // How long a copy waits for its answer.
        int64_t lifetimeMs = 14 * 24 * 3600'000LL;
    };

    Sends(Accounts &accounts, Clock clock, Options options) : _accounts(accounts), _clock(clock), _options(options) { }

    // The answer to a send path, or none when `path` is not one of them. `binary`: the body is
    // a new copy's object on one line and the copy's bytes after it.
    std::optional<nlohmann::json> route(store::Database &db, const std::string &method, const std::string &path,
                                        const std::string &body, const Caller &caller, bool binary = false);
    // The sealed copy's bytes alone, for `GET .../sends/{id}/copy`; none for any other path.
    std::optional<std::string> copyAlone(store::Database &db, const std::string &method, const std::string &path,
                                         const Caller &caller);

private:
    nlohmann::json lookup(store::Database &db, const SignedIn &who, const nlohmann::json &body);
    nlohmann::json create(store::Database &db, const SignedIn &who, const nlohmann::json &body, std::string_view copy);
    nlohmann::json outgoing(store::Database &db, const SignedIn &who);
    nlohmann::json incoming(store::Database &db, const SignedIn &who);
    std::string copyOf(store::Database &db, const SignedIn &who, const std::string &id);
    nlohmann::json release(store::Database &db, const SignedIn &who, const std::string &id, const nlohmann::json &body,
                           std::string_view copy);
    nlohmann::json answer(store::Database &db, const SignedIn &who, const std::string &id, const std::string &action,
                          const nlohmann::json &body);
    nlohmann::json blocks(store::Database &db, const SignedIn &who);
    nlohmann::json unblock(store::Database &db, const SignedIn &who, const std::string &id);

    // Marks what waited past its time as expired and lets go of its bytes.
    void expire(store::Database &db, int64_t now);

    Accounts &_accounts;
    Clock _clock;
    Options _options;
};

} // namespace qvsync
