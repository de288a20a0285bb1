#include "zelvik/account/AccountLink.h"

#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/SealedBox.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultFolder.h"

#include <nlohmann/json.hpp>

namespace zelvik::account {

namespace {

constexpr const char *kFileName = "account-link";

vault::SealedBox box()
{
    auto &keys = vault::LocalKeyStore::shared();
    return vault::SealedBox::fromReference(keys, keys.reference(), "account-link");
}

} // namespace

std::optional<std::filesystem::path> AccountLink::file()
{
    const auto folder = vault::VaultFolder::shared().folder();
    if (!folder) return std::nullopt;
    return *folder / kFileName;
}

bool AccountLink::exists()
{
    const auto path = file();
    std::error_code ec;
    return path && std::filesystem::exists(*path, ec) &&
        std::filesystem::exists(path->parent_path() / vault::VaultFolder::kVaultFile, ec);
}

std::optional<AccountLink> AccountLink::load()
{
    if (!exists()) return std::nullopt;
    const auto text = box().readFile(*file());
    if (!text) return std::nullopt;
    const auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object())
        throw vault::VaultError("account_link_unreadable", "The account link of this device is damaged.");
    AccountLink link;
    try {
        link.server = j.at("server").get<std::string>();
        link.email = j.at("email").get<std::string>();
        link.accountId = j.at("account_id").get<std::string>();
        link.deviceId = j.at("device_id").get<std::string>();
        link.vaultId = j.at("vault_id").get<std::string>();
        link.token = j.at("token").get<std::string>();
        link.expiresAt = j.at("expires_at").get<int64_t>();
    } catch (const nlohmann::json::exception &) {
        throw vault::VaultError("account_link_unreadable", "The account link of this device is damaged.");
    }
    return link;
}

void AccountLink::save() const
{
    const auto path = file();
    if (!path) throw vault::VaultError("no_vault_folder", "No vault folder is known on this device.");
    const nlohmann::json j = {{"server", server},       {"email", email},      {"account_id", accountId},
                              {"device_id", deviceId},  {"vault_id", vaultId}, {"token", token},
                              {"expires_at", expiresAt}};
    box().writeFile(*path, j.dump());
}

void AccountLink::remove()
{
    const auto path = file();
    std::error_code ec;
    if (path) std::filesystem::remove(*path, ec);
}

} // namespace zelvik::account
