#include "zelvik/recording/DeviceKeys.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultModule.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace zelvik::recording {

namespace {

using nlohmann::json;

// The key of an item's content, none when it does not read as one.
std::optional<std::string> keyOfItem(const std::string &content, std::string *name = nullptr)
{
    const json item = json::parse(content, nullptr, false);
    if (!item.is_object()) return std::nullopt;
    const auto key = item.find("publicKey");
    if (key == item.end() || !key->is_string()) return std::nullopt;
    if (name) {
        const auto n = item.find("name");
        *name = n != item.end() && n->is_string() ? n->get<std::string>() : std::string();
    }
    return key->get<std::string>();
}

} // namespace

std::string deviceHostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "Unnamed device";
    std::string host(name);
    if (host.size() > 6 && host.compare(host.size() - 6, 6, ".local") == 0) host.resize(host.size() - 6);
    return host;
}

void publishDeviceKey(vault::Vault &vault, const DeviceSigner &signer, const std::string &name)
{
    const std::string own = crypto::Sodium::hex(signer.publicKey);
    for (const auto &entity : vault.entityList(kDeviceKeyType))
        if (entity.vaultId == vault.personalVaultId() && keyOfItem(entity.content) == own) return;
    const json item = {{"publicKey", own}, {"name", name}};
    const auto made = vault.entityCreateMany(vault.personalVaultId(), {{kDeviceKeyType, item.dump()}});
    if (made.empty() || !made.front().id)
        throw std::runtime_error(made.empty() || !made.front().error ? "the device's signing key was not kept"
                                                                     : *made.front().error);
}

void publishDeviceKey(const DeviceSigner &signer)
{
    const auto vault = vault::VaultModule::shared().openVaultOrNull();
    if (vault) publishDeviceKey(*vault, signer, deviceHostName());
}

void publishOwnKeyQuietly(const DeviceSigner &signer) noexcept
{
    try {
        publishDeviceKey(signer);
    } catch (...) { }
}

std::optional<std::string> knownDeviceName(vault::Vault &vault, std::span<const uint8_t> publicKey)
{
    const std::string wanted = crypto::Sodium::hex(publicKey);
    for (const auto &entity : vault.entityList(kDeviceKeyType)) {
        if (entity.vaultId != vault.personalVaultId()) continue;
        std::string name;
        if (keyOfItem(entity.content, &name) == wanted) return name.empty() ? DeviceSigner::nameOf(publicKey) : name;
    }
    return std::nullopt;
}

std::optional<std::string> knownDeviceName(std::span<const uint8_t> publicKey)
{
    const auto vault = vault::VaultModule::shared().openVaultOrNull();
    return vault ? knownDeviceName(*vault, publicKey) : std::nullopt;
}

} // namespace zelvik::recording
