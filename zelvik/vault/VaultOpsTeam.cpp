// Teams, shared vaults and device enrolment live on the sync server: without an account they
// refuse. The vault list (team.vaultList) is answered from vault.db with the entities; the
// account's server address is the account module's (it reads the link).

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
    const std::string sso = "single sign-on";
    refuseWithoutAccount<team::SsoExchange>(d, sso);
    refuseWithoutAccount<team::SsoSetPassword>(d, sso);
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

    const std::string enrolment = "adding a device to the account";
    const std::string otherDevice = "signing in with another device";
    refuseWithoutAccount<enrol::DeviceSignInEnabled>(d, otherDevice);
    refuseWithoutAccount<enrol::DeviceSignInSet>(d, otherDevice);
    refuseWithoutAccount<enrol::EnrolApproveQr>(d, enrolment);
    refuseWithoutAccount<enrol::EnrolConfirm>(d, enrolment);
    refuseWithoutAccount<enrol::EnrolDeny>(d, enrolment);
    refuseWithoutAccount<enrol::EnrolOffer>(d, enrolment);
    refuseWithoutAccount<enrol::EnrolOfferApprove>(d, enrolment);
    refuseWithoutAccount<enrol::EnrolOfferCheck>(d, enrolment);
    refuseWithoutAccount<enrol::EnrolOfferReady>(d, enrolment);
    refuseWithoutAccount<enrol::EnrolPoll>(d, enrolment);
    refuseWithoutAccount<enrol::EnrolRequests>(d, enrolment);
    refuseWithoutAccount<enrol::EnrolStart>(d, enrolment);
    refuseWithoutAccount<enrol::PushTokenSet>(d, "push notifications from the sync server");
    refuseWithoutAccount<enrol::SignInAnswer>(d, otherDevice);
    refuseWithoutAccount<enrol::SignInApprove>(d, otherDevice);
    refuseWithoutAccount<enrol::SignInCancel>(d, otherDevice);
    refuseWithoutAccount<enrol::SignInConfirmAccount>(d, otherDevice);
    refuseWithoutAccount<enrol::SignInDeny>(d, otherDevice);
    refuseWithoutAccount<enrol::SignInPoll>(d, otherDevice);
    refuseWithoutAccount<enrol::SignInRejectAccount>(d, otherDevice);
    refuseWithoutAccount<enrol::SignInStart>(d, otherDevice);
    // Nothing can have been started, so there is nothing to cancel (and it cannot fail).
    implement<enrol::EnrolCancel>(d, [](TypedReply<void> reply, auto &&...) { reply.ok(); });
}

} // namespace zelvik::vault::ops
