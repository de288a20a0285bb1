// Opening, creating, locking and removing the vault file of this device.

#include "zelvik/vault/VaultFolder.h"
#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultOpsParts.h"
#include "zelvik/vault/VaultWire.h"

#include "core_api/wire/ops/VaultOps.h"

namespace zelvik::vault::ops {

namespace op = ::wire::ops::vault;
using Bytes = std::vector<uint8_t>;
using OptText = std::optional<std::string>;

void implementOpening(Dispatcher &d, VaultModule &vaults)
{
    VaultFolder &folder = VaultFolder::shared();

    implement<op::KeychainLocalKeyRef>(d, [&vaults](TypedReply<Bytes> reply) {
        // Cannot fail on the wire: without a keyring this is a panic that says so.
        reply.ok(vaults.keychainLocalKeyRef());
    });
    implementAnswering<op::VaultCreate>(
        d, [&](const std::string &path, const Bytes &localKey, const std::string &email, const std::string &password) {
            return VaultWire::toWire(vaults.vaultCreate(folder.vaultPath(path), localKey, email, password));
        });
    implementAnswering<op::VaultUnlock>(
        d, [&](const std::string &path, const Bytes &localKey, const std::string &password, const OptText &secretKey) {
            vaults.vaultUnlock(folder.vaultPath(path), localKey, password, secretKey);
        });
    implementAnswering<op::VaultUnlockRemembered>(
        d, [&](const std::string &path, const Bytes &localKey, const OptText &secretKey) {
            vaults.vaultUnlockRemembered(folder.vaultPath(path), localKey, secretKey);
        });
    implementAnswering<op::VaultRemember>(d,
                                          [&vaults](const std::string &password) { vaults.vaultRemember(password); });
    implement<op::VaultQuickUnlockNeedsPassword>(
        d, [&vaults](TypedReply<bool> reply) { reply.ok(vaults.vaultQuickUnlockNeedsPassword()); });
    implement<op::VaultLock>(d, [&vaults](TypedReply<void> reply) {
        vaults.vaultLock();
        reply.ok();
    });
    implementAnswering<op::VaultTakeLocalRecovery>(d, [&vaults]() -> std::optional<wire::LocalRecovery> {
        if (const auto recovery = vaults.vaultTakeLocalRecovery()) return VaultWire::toWire(*recovery);
        return std::nullopt;
    });
    implementAnswering<op::VaultHereEmptyWithoutAccount>(d, [&](const std::string &path, const Bytes &localKey) {
        return vaults.vaultHereEmptyWithoutAccount(folder.vaultPath(path), localKey);
    });
    implementAnswering<op::VaultRemoveFromDevice>(d, [&](const std::string &path, const Bytes &localKey) {
        vaults.vaultRemoveFromDevice(folder.vaultPath(path), localKey);
    });
    implementAnswering<op::SecretKeyNormalize>(
        d, [](const std::string &text) { return VaultModule::secretKeyNormalize(text); });
}

} // namespace zelvik::vault::ops
