#pragma once

// A sync core whose runs succeed or fail as told, and overview makers, for the team tests.

#include "data/vault/SyncCore.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace team_fakes {

class TeamSyncCore final : public vault::SyncCore {
public:
    bool linked = true;
    int syncs = 0;
    std::vector<std::string> failures; // one per run; "" succeeds

    bool isLinked() override { return linked; }
    QCoro::Task<wire::AccountStatus> accountStatus() override { co_return wire::AccountStatus{}; }
    QCoro::Task<wire::SyncSummary> sync() override
    {
        ++syncs;
        std::string failure;
        if (!failures.empty()) {
            failure = failures.front();
            failures.erase(failures.begin());
        }
        if (!failure.empty()) throw std::runtime_error(failure);
        co_return wire::SyncSummary{};
    }
    QCoro::Task<size_t> conflictCount() override { co_return size_t(0); }
    QCoro::Task<std::vector<wire::VaultItem>> vaultList() override { co_return std::vector<wire::VaultItem>{}; }
    core::EventStream<std::string> watch() override { return stream; }
    void watchStop() override { }
    QCoro::Task<std::vector<wire::EnrolRequestItem>> enrolRequests() override
    {
        co_return std::vector<wire::EnrolRequestItem>{};
    }
    QCoro::Task<void> logout() override { co_return; }
    void forgetSignIn(bool) override { }
    void leaveDeleted() override { }
    bool deletedNotice(bool) override { return false; }
    bool signedOutByServer() override { return false; }
    bool wipeRefused() override { return false; }
    std::optional<std::string> serverUrl() override { return std::nullopt; }
    QCoro::Task<void> leaveServer(std::string) override { co_return; }
    QCoro::Task<void> signInAgain(std::string, std::string, std::optional<std::string>, std::optional<std::string>,
                                  std::string, std::string) override
    {
        co_return;
    }
    QCoro::Task<void> deleteAccount(std::string) override { co_return; }
    QCoro::Task<std::string> webLink(std::string) override { co_return std::string(); }
    std::optional<vault::SecretKeyNotice> secretKeyNotice() override { return std::nullopt; }
    core::EventStream<std::string> stream;
};

inline wire::TeamMemberItem member(const char *id, const char *email, bool access, bool key = true,
                                   const char *role = "Editor", bool twoFactor = true)
{
    wire::TeamMemberItem m;
    m.id = id;
    m.email = email;
    m.role = role;
    m.hasAccess = access;
    m.hasKey = key;
    m.twoFactor = twoFactor;
    return m;
}

inline wire::TeamInviteItem invite(const char *id, const char *email, const char *teamName = "")
{
    wire::TeamInviteItem i;
    i.id = id;
    i.email = email;
    i.role = "Member";
    i.teamName = teamName;
    return i;
}

// An overview of a team named Acme owned by owner@example.com; `owner` says whether it is ours.
inline wire::TeamOverview teamOverview(bool owner, std::vector<wire::TeamMemberItem> members = {},
                                       std::vector<wire::TeamInviteItem> invites = {})
{
    wire::TeamOverview overview;
    overview.userId = owner ? "u-owner" : "u-ana";
    overview.fingerprint = "A1F0 7C2B 9D33 0E41 55AA 12CD 8F00 3B7E";
    overview.hasAccess = true;
    wire::TeamInfo team;
    team.name = "Acme";
    team.isOwner = owner;
    team.teamId = "t-1";
    team.ownerEmail = "owner@example.com";
    team.members = std::move(members);
    team.invites = std::move(invites);
    overview.team = team;
    return overview;
}

} // namespace team_fakes
