#include "zelvik/account/AccountLink.h"

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/SealedBox.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultFolder.h"
#include "zelvik/vault/VaultSchema.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace zelvik::account {

namespace {

constexpr std::string_view kFilePrefix = "account-link-";
constexpr std::string_view kSignedOutPrefix = "account-signed-out-";
constexpr std::string_view kDeletedPrefix = "account-deleted-";
constexpr std::string_view kDeletedNoticeFile = "account-deleted-notice";

vault::SealedBox box()
{
    auto &keys = vault::LocalKeyStore::shared();
    return vault::SealedBox::fromReference(keys, keys.reference(), "account-link");
}

// Vault ids name files here; ours are UUIDs, and one from a server must look like one.
bool isPlainId(std::string_view id)
{
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    });
}

// The personal vault id of the vault file in the folder, read without unlocking it.
std::optional<std::string> personalVaultOf(const std::filesystem::path &folder)
{
    const auto path = folder / vault::VaultFolder::kVaultFile;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    try {
        storage::SqliteDatabase db(path, storage::SqliteDatabase::Mode::OpenExisting);
        return vault::VaultSchema::metaText(db, "personal_vault");
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

// The link is named after the vault it belongs to: a vault removed or set aside and another made
// in its place is not linked, and the same vault brought back is linked again.
std::optional<std::filesystem::path> AccountLink::file()
{
    const auto folder = vault::VaultFolder::shared().folder();
    if (!folder) return std::nullopt;
    const auto id = personalVaultOf(*folder);
    if (!id || !isPlainId(*id)) return std::nullopt;
    return *folder / (std::string(kFilePrefix) + *id);
}

bool AccountLink::exists()
{
    const auto path = file();
    std::error_code ec;
    return path && std::filesystem::exists(*path, ec);
}

namespace {

std::optional<std::filesystem::path> signedOutFile()
{
    const auto link = AccountLink::file();
    if (!link) return std::nullopt;
    return link->parent_path() / (std::string(kSignedOutPrefix) + link->filename().string().substr(kFilePrefix.size()));
}

std::optional<std::filesystem::path> deletedFile()
{
    const auto link = AccountLink::file();
    if (!link) return std::nullopt;
    return link->parent_path() / (std::string(kDeletedPrefix) + link->filename().string().substr(kFilePrefix.size()));
}

std::optional<std::filesystem::path> noticeFile()
{
    const auto folder = vault::VaultFolder::shared().folder();
    if (!folder) return std::nullopt;
    return *folder / std::string(kDeletedNoticeFile);
}

void touch(const std::optional<std::filesystem::path> &path)
{
    if (!path) return;
    std::ofstream out(*path, std::ios::trunc);
    if (!out) throw vault::VaultError("write_failed", "Could not write " + path->filename().string());
}

std::optional<AccountLink> read(const std::optional<std::filesystem::path> &path)
{
    std::error_code ec;
    if (!path || !std::filesystem::exists(*path, ec)) return std::nullopt;
    const auto text = box().readFile(*path);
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
        link.wipeKey = j.value("wipe_key", std::string());
        link.wipeRefused = j.value("wipe_refused", false);
    } catch (const nlohmann::json::exception &) {
        throw vault::VaultError("account_link_unreadable", "The account link of this device is damaged.");
    }
    return link;
}

void write(const AccountLink &link, const std::filesystem::path &path)
{
    const nlohmann::json j = {
        {"server", link.server},        {"email", link.email},      {"account_id", link.accountId},
        {"device_id", link.deviceId},   {"vault_id", link.vaultId}, {"token", link.token},
        {"expires_at", link.expiresAt}, {"wipe_key", link.wipeKey}, {"wipe_refused", link.wipeRefused}};
    box().writeFile(path, j.dump());
}

} // namespace

std::optional<AccountLink> AccountLink::load() { return read(file()); }

void AccountLink::save() const
{
    const auto path = file();
    if (!path || path->filename().string() != std::string(kFilePrefix) + vaultId)
        throw vault::VaultError("vault_missing", "The account's vault is not on this device.");
    write(*this, *path);
    forgetSignedOut();
    std::error_code ec;
    if (const auto deleted = deletedFile()) std::filesystem::remove(*deleted, ec);
}

void AccountLink::remove()
{
    const auto path = file();
    std::error_code ec;
    if (path) std::filesystem::remove(*path, ec);
}

std::optional<AccountLink> AccountLink::takeOfVault(const std::string &vaultId)
{
    const auto folder = vault::VaultFolder::shared().folder();
    if (!folder || !isPlainId(vaultId) || personalVaultOf(*folder) == vaultId) return std::nullopt;
    const auto path = *folder / (std::string(kFilePrefix) + vaultId);
    std::optional<AccountLink> link;
    try {
        link = read(path);
    } catch (const std::exception &) {
        // A damaged link still goes with its vault; there is nothing to sign out with.
    }
    std::error_code ec;
    for (const std::string_view prefix : {kFilePrefix, kSignedOutPrefix, kDeletedPrefix})
        std::filesystem::remove(*folder / (std::string(prefix) + vaultId), ec);
    return link;
}

void AccountLink::signedOutByServer(const std::string &token)
{
    try {
        const auto link = load();
        if (!link || link->token != token) return;
        link->saveSignedOut();
        remove();
    } catch (const std::exception &) {
        // A link that cannot be read stays as it is; the refusal still reaches the caller.
    }
}

bool AccountLink::isSignedOutByServer()
{
    const auto path = signedOutFile();
    std::error_code ec;
    return path && std::filesystem::exists(*path, ec);
}

std::optional<AccountLink> AccountLink::loadSignedOut() { return read(signedOutFile()); }

void AccountLink::saveSignedOut() const
{
    const auto path = signedOutFile();
    if (!path) throw vault::VaultError("vault_missing", "The account's vault is not on this device.");
    write(*this, *path);
}

void AccountLink::forgetSignedOut()
{
    const auto path = signedOutFile();
    std::error_code ec;
    if (path) std::filesystem::remove(*path, ec);
}

void AccountLink::accountDeleted(bool owesNotice)
{
    touch(deletedFile());
    if (owesNotice) touch(noticeFile());
    remove();
    forgetSignedOut();
}

void AccountLink::deletedByServer(const std::string &token)
{
    try {
        const auto link = load();
        if (!link || link->token != token) return;
        accountDeleted(true);
    } catch (const std::exception &) {
        // The refusal still reaches the caller; the device leaves on the next try.
    }
}

bool AccountLink::holdsKeysOfDeleted()
{
    const auto path = deletedFile();
    std::error_code ec;
    return !exists() && path && std::filesystem::exists(*path, ec);
}

bool AccountLink::deletedNotice(bool consume)
{
    const auto path = noticeFile();
    std::error_code ec;
    const bool owed = path && std::filesystem::exists(*path, ec);
    if (owed && consume) std::filesystem::remove(*path, ec);
    return owed;
}

} // namespace zelvik::account
