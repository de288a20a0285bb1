// Teams, shared vaults and signing in with another device live on the sync server: without an
// account they refuse. The vault list (team.vaultList) is answered from vault.db with the
// entities; the account's server address and single sign-on are the account module's, and adding
// a device with the Secret Key of another is the enrolment module's (zelvik/enrol).

#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultOpsParts.h"

#include "core_api/wire/ops/EnrolOps.h"
#include "core_api/wire/ops/TeamOps.h"

namespace zelvik::vault::ops {

void implementTeamAndEnrolment(Dispatcher &d, VaultModule &)
{
    namespace team = ::wire::ops::team;
    namespace enrol = ::wire::ops::enrol;

    const std::string teams = "working with a team";
    const std::string shared = "sharing vaults";
    refuseWithoutAccount<team::TeamAcceptInvitation>(d, teams);
    refuseWithoutAccount<team::TeamCreate>(d, teams);
    refuseWithoutAccount<team::TeamGrantAccess>(d, teams);
    refuseWithoutAccount<team::TeamInvite>(d, teams);
    refuseWithoutAccount<team::TeamInviteDelete>(d, teams);
    refuseWithoutAccount<team::TeamInviteResend>(d, teams);
    refuseWithoutAccount<team::TeamLeave>(d, teams);
    refuseWithoutAccount<team::TeamMemberFingerprint>(d, teams);
    refuseWithoutAccount<team::TeamOverview>(d, teams);
    refuseWithoutAccount<team::TeamRejectAccess>(d, teams);
    refuseWithoutAccount<team::TeamRemoveMember>(d, teams);
    refuseWithoutAccount<team::TeamRename>(d, teams);
    refuseWithoutAccount<team::TeamReplaceMemberKey>(d, teams);
    refuseWithoutAccount<team::TeamSetTwoFactor>(d, teams);
    refuseWithoutAccount<team::TeamTransferAccept>(d, teams);
    refuseWithoutAccount<team::TeamTransferCancel>(d, teams);
    refuseWithoutAccount<team::TeamTransferDecline>(d, teams);
    refuseWithoutAccount<team::TeamTransferStart>(d, teams);
    refuseWithoutAccount<team::TeamVerifyMember>(d, teams);
    refuseWithoutAccount<team::VaultAddMember>(d, shared);
    refuseWithoutAccount<team::VaultCreateShared>(d, shared);
    refuseWithoutAccount<team::VaultDeleteShared>(d, shared);
    refuseWithoutAccount<team::VaultMembers>(d, shared);
    refuseWithoutAccount<team::VaultRemoveMember>(d, shared);
    refuseWithoutAccount<team::VaultSetMemberRole>(d, shared);

    refuseWithoutAccount<enrol::PushTokenSet>(d, "push notifications from the sync server");
}

} // namespace zelvik::vault::ops
