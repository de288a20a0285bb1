#pragma once

// A sync core whose runs succeed or fail as told, and overview makers, for the team tests.

#include "tests/support/StubSyncCore.h"

#include <string>
#include <vector>

namespace team_fakes {

using TeamSyncCore = testing_support::StubSyncCore;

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
