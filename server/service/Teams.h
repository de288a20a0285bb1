#pragma once

#include "server/service/Accounts.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace qvsync {

// Teams on the server: one team an account, its owner, members and the invitations mailed to
// addresses through the outbox; the team's vaults (the Team vault made with the team, and shared
// vaults) and who is in each. What the server keeps of a vault is sealed by clients: its name,
// and per member the vault key sealed to that member's X25519 key with the granter's Ed25519
// signature over it, which the member checks against a key a person compared. The owner's
// actions are refused to everyone else here, whatever the app shows.
class Teams {
public:
    static constexpr size_t kMaxNameBytes = 200;
    // Invitations a team may have open, and may send (or send again) in an hour.
    static constexpr int64_t kMaxOpenInvites = 50;
    static constexpr int64_t kInvitesPerHour = 20;
    // How long an offer of the team's ownership waits for its answer, on the server's clock.
    static constexpr int64_t kTransferLifetimeMs = 7 * 24 * 3600'000LL;

    Teams(Accounts &accounts, Clock clock) : _accounts(accounts), _clock(clock) { }

    // The answer to a team path, or none when `path` is not one of them.
    std::optional<nlohmann::json> route(store::Database &db, const std::string &method, const std::string &path,
                                        const std::string &body, const Caller &caller);

    // A team vault's pulls, pushes and watch are refused while the team asks for two-factor and
    // the member has it off.
    static void refuseWithoutTwoFactor(store::Database &db, const std::string &accountId, const std::string &vaultId);

private:
    struct Membership {
        std::string teamId;
        std::string role;
        bool hasAccess = false;
        std::string ownerId;
        std::string name;
    };
    std::optional<Membership> membershipOf(store::Database &db, const std::string &accountId);
    // The caller's team; "not_found" when none. With `owner`, "team_owner_required" unless the
    // caller owns it.
    Membership teamOf(store::Database &db, const SignedIn &who, bool owner);

    nlohmann::json overview(store::Database &db, const SignedIn &who);
    nlohmann::json identity(store::Database &db, const SignedIn &who, const nlohmann::json &body, const Caller &caller);
    nlohmann::json create(store::Database &db, const SignedIn &who, const nlohmann::json &body);
    nlohmann::json rename(store::Database &db, const SignedIn &who, const nlohmann::json &body);
    nlohmann::json twoFactor(store::Database &db, const SignedIn &who, const nlohmann::json &body);
    nlohmann::json invite(store::Database &db, const SignedIn &who, const nlohmann::json &body);
    nlohmann::json inviteAction(store::Database &db, const SignedIn &who, const std::string &id,
                                const std::string &action);
    nlohmann::json leave(store::Database &db, const SignedIn &who);
    nlohmann::json memberAction(store::Database &db, const SignedIn &who, const std::string &member,
                                const std::string &action, const nlohmann::json &body);
    // Offers of the team to or from the account go with its membership.
    static void dropOffersOf(store::Database &db, const std::string &teamId, const std::string &accountId);
    nlohmann::json transfer(store::Database &db, const Caller &caller, const std::string &action,
                            const nlohmann::json &body);
    nlohmann::json createShared(store::Database &db, const SignedIn &who, const nlohmann::json &body);
    nlohmann::json vaultMembers(store::Database &db, const SignedIn &who, const std::string &vaultId);
    nlohmann::json vaultAction(store::Database &db, const SignedIn &who, const std::string &vaultId,
                               const std::string &member, const std::string &action, const nlohmann::json &body);

    // Writes one signed grant of a team vault to a member (inside the caller's transaction).
    void writeGrant(store::Database &db, const SignedIn &granter, const Membership &team, const std::string &member,
                    const nlohmann::json &grant);
    // Re-keys the team vaults `removed` leaves (all of the team's, or only `onlyVault`) with the
    // owner's rotations from `body`: every one of them must be re-keyed, at the next key version,
    // wrapped and signed for exactly those left. Inside the caller's transaction.
    void rotateFor(store::Database &db, const SignedIn &owner, const Membership &team, const std::string &removed,
                   const std::optional<std::string> &onlyVault, const nlohmann::json &body);
    // One vault's new key for everyone in it but `removed` ("" for nobody): the next key
    // version, a signed grant for each of them; settles the vault's pending re-key.
    void rotateVault(store::Database &db, const SignedIn &owner, const std::string &vaultId, const std::string &removed,
                     const nlohmann::json &rotation);
    void mailInvite(store::Database &db, const Membership &team, const std::string &ownerEmail,
                    const std::string &email, int64_t now);

    Accounts &_accounts;
    Clock _clock;
};

} // namespace qvsync
