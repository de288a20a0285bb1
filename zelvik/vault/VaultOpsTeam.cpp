// Push notifications from the sync server refuse without an account. The team operations are the
// team module's (zelvik/team), the vault list (team.vaultList) is answered from vault.db with
// the entities; the account's server address and single sign-on are the account module's, and
// adding a device with the Secret Key of another is the enrolment module's (zelvik/enrol).

#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultOpsParts.h"

#include "core_api/wire/ops/EnrolOps.h"

namespace zelvik::vault::ops {

void implementTeamAndEnrolment(Dispatcher &d, VaultModule &)
{
    namespace enrol = ::wire::ops::enrol;
    refuseWithoutAccount<enrol::PushTokenSet>(d, "push notifications from the sync server");
}

} // namespace zelvik::vault::ops
