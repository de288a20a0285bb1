// The Secret Key in the keyring, recovery kits (reading, showing until seen, making anew; recovering
// with one is zelvik/account/RecoveryOps.cpp's), the password check and score, public keys derived
// for stored SSH keys, and the changes that wait for a sync.

#include "zelvik/vault/KeychainSecretKey.h"
#include "zelvik/vault/PasswordStrength.h"
#include "zelvik/vault/PublicKeyFiller.h"
#include "zelvik/vault/RecoveryKits.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultOpsParts.h"
#include "zelvik/vault/VaultWire.h"

#include "core_api/wire/ops/TeamOps.h"
#include "core_api/wire/ops/VaultOps.h"

namespace zelvik::vault::ops {

namespace op = ::wire::ops::vault;
using Bytes = std::vector<uint8_t>;
using OptText = std::optional<std::string>;

void implementKits(Dispatcher &d, VaultModule &vaults)
{
    KeychainSecretKey &keychain = KeychainSecretKey::shared();
    RecoveryKits &kits = RecoveryKits::shared();

    implementAnswering<op::KeychainSecretKeyRead>(d, [&keychain] { return keychain.read(); });
    implementAnswering<op::KeychainSecretKeyWrite>(
        d, [&keychain](const std::string &secretKey) { keychain.write(secretKey); });
    implementAnswering<op::KeychainSecretKeyDelete>(d, [&keychain] { keychain.remove(); });
    implementAnswering<op::KeychainSecretKeyKeepOpen>(
        d, [&keychain, &vaults] { keychain.write(vaults.openVault()->secretKey()); });
    implementAnswering<op::VaultProvideSecretKey>(
        d, [&vaults](const std::string &text) { return vaults.openVault()->provideSecretKey(text); });

    implement<op::KitRead>(d, [&kits](TypedReply<wire::KitRead> reply, const std::string &text) {
        const auto reading = kits.read(text);
        reply.ok(wire::KitRead{reading.status, reading.kit, reading.withSecretKey});
    });
    implement<op::KitForget>(d, [&kits](TypedReply<void> reply, const std::string &handle) {
        kits.forget(handle);
        reply.ok();
    });
    implementAnswering<op::VaultUnseenKit>(d, [&vaults]() -> std::optional<wire::UnseenKit> {
        const auto kit = vaults.openVault()->unseenKit();
        if (!kit) return std::nullopt;
        // A vault of no account: no e-mail address goes on the kit.
        return wire::UnseenKit{kit->recoveryCode, kit->secretKey, std::nullopt};
    });
    implementAnswering<op::VaultKitSeen>(d, [&vaults] { vaults.openVault()->kitSeen(); });
    implement<op::PasswordStrength>(
        d, [](TypedReply<uint8_t> reply, const std::string &password, const std::string &email) {
            reply.ok(PasswordStrength::score(password, email));
        });
    implementAnswering<::wire::ops::team::VaultVerifyPassword>(
        d, [&vaults](const std::string &password) { return vaults.openVault()->passwordOpens(password); });
    implementAnswering<op::VaultFillPublicKeys>(d, [&vaults] { return PublicKeyFiller::fill(*vaults.openVault()); });
    implementAnswering<op::VaultPendingChanges>(d, [&vaults] { return vaults.openVault()->pendingChanges(); });
}

} // namespace zelvik::vault::ops
