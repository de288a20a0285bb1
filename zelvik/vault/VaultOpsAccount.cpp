// The account around the vault, as far as it does not run against the sync server yet: questions
// about its state answer as for a device that was never linked, and what needs a signed-in
// account refuses with the "not_signed_in" line. Sign-up, sign-in, the link, the account's status,
// its devices and activity, two-factor authentication, signing out, syncing, recovery with the kit,
// starting over and securing the account run against our sync server (zelvik/account).

#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultFileInfo.h"
#include "zelvik/vault/VaultFolder.h"
#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultOpsParts.h"

#include "core_api/wire/ops/VaultOps.h"

#include <mutex>

namespace zelvik::vault::ops {

namespace op = ::wire::ops::vault;
using Bytes = std::vector<uint8_t>;
using OptText = std::optional<std::string>;

namespace {

// The language the app resolved last. The core's texts stay English (the app matches them and
// translates what it shows), so it is only kept.
struct LanguageHint {
    std::mutex mutex;
    std::optional<std::string> code;
};

} // namespace

void implementLocalAccountState(Dispatcher &d, VaultModule &vaults)
{
    implement<op::VaultSecureAccountPending>(d, [](TypedReply<uint8_t> reply) { reply.ok(0); });
    // The Secret Key of a vault of no account always came with the vault.
    implement<op::VaultMissingSecretKey>(d, [](TypedReply<bool> reply) { reply.ok(false); });
    implement<op::VaultSecretKeyChanged>(d, [](TypedReply<bool> reply) { reply.ok(false); });

    auto language = std::make_shared<LanguageHint>();
    implement<op::AppSetLanguage>(d, [language](TypedReply<void> reply, const OptText &code) {
        {
            std::lock_guard lock(language->mutex);
            language->code = code;
        }
        reply.ok();
    });
}

void implementAccountRefusals(Dispatcher &)
{
    // Every account operation runs against the sync server now (zelvik/account); nothing is
    // refused here any more.
}

} // namespace zelvik::vault::ops
