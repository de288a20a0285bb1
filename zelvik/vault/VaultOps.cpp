#include "zelvik/vault/VaultOps.h"

#include "zelvik/vault/SecretsModule.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultOpsParts.h"

namespace zelvik::vault {

namespace ops {

void throwNotSignedIn(const std::string &what) { VaultModule::refuseWithoutAccount(what); }

} // namespace ops

void implementVaultOperations(Dispatcher &d)
{
    // The module of this process: its keyring scope comes from QUORVANE_KEYCHAIN_SCOPE, and it
    // holds the one open vault for every call from any thread.
    VaultModule &vaults = VaultModule::shared();
    ops::implementOpening(d, vaults);
    ops::implementEntities(d, vaults);
    ops::implementConflicts(d, vaults);
    ops::implementLocalAccountState(d, vaults);
    ops::implementAccountRefusals(d);
    ops::implementTeamAndEnrolment(d, vaults);
    ops::implementKits(d, vaults);
    ops::implementAside(d, vaults);
    ops::implementSecrets(d, SecretsModule::shared());
}

} // namespace zelvik::vault
