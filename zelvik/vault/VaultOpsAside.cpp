// Vaults set aside on this device: setting aside, listing, putting back, deleting, and merging
// one into the open vault.

#include "zelvik/vault/AsideVaults.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/VaultFolder.h"
#include "zelvik/vault/VaultModule.h"
#include "zelvik/vault/VaultOpsParts.h"

#include "core_api/wire/ops/VaultOps.h"

#include <memory>

namespace zelvik::vault::ops {

namespace op = ::wire::ops::vault;
using Bytes = std::vector<uint8_t>;
using OptText = std::optional<std::string>;

namespace {

wire::MergeInfo toWire(const Vault::MergeCount &count) { return {count.merged, count.skipped}; }

} // namespace

void implementAside(Dispatcher &d, VaultModule &vaults)
{
    auto aside = std::make_shared<AsideVaults>(vaults, LocalKeyStore::shared());
    VaultFolder &folder = VaultFolder::shared();

    implementAnswering<op::VaultSetAsideKeeping>(
        d, [aside, &folder](const std::string &path, const Bytes &localKey, const OptText &secretKey) {
            return aside->setAside(folder.vaultPath(path), localKey, secretKey);
        });
    implementAnswering<op::VaultSetAsideDamaged>(d, [aside, &folder](const std::string &path, const Bytes &localKey) {
        aside->setAsideDamaged(folder.vaultPath(path), localKey);
    });
    implementAnswering<op::VaultAsideList>(d, [aside, &folder](const std::string &path, const Bytes &localKey) {
        std::vector<wire::AsideVaultInfo> out;
        for (const auto &info : aside->list(folder.vaultPath(path), localKey))
            out.push_back(
                {info.id, info.account, info.lastUsed, info.created, info.entities, info.servers, 0, info.unreadable});
        return out;
    });
    implementAnswering<op::VaultAsidePutBack>(
        d, [aside, &folder](const std::string &path, const Bytes &localKey, const std::string &id) {
            return aside->putBack(folder.vaultPath(path), localKey, id);
        });
    implementAnswering<op::VaultAsideDelete>(d, [aside, &folder](const std::string &path, const std::string &id) {
        aside->remove(folder.vaultPath(path), id);
    });
    implementAnswering<op::VaultAsideSecretKey>(
        d, [aside, &folder](const std::string &path, const Bytes &localKey, const std::string &email) {
            return aside->secretKeyOf(folder.vaultPath(path), localKey, email);
        });
    implementAnswering<op::VaultMergeAside>(
        d, [aside, &folder](const std::string &path, const Bytes &localKey, const std::string &id) {
            return toWire(aside->merge(folder.vaultPath(path), localKey, id, std::nullopt));
        });
    implementAnswering<op::VaultMergeAsideWithPassword>(
        d,
        [aside, &folder](const std::string &path, const Bytes &localKey, const std::string &id,
                         const std::string &password) {
            return toWire(aside->merge(folder.vaultPath(path), localKey, id, password));
        });
}

} // namespace zelvik::vault::ops
