#include "zelvik/account/DeferredSignOut.h"

#include "zelvik/Refusal.h"
#include "zelvik/account/AccountLink.h"
#include "zelvik/account/SyncClient.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/SealedBox.h"
#include "zelvik/vault/VaultFolder.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>

namespace zelvik::account {

namespace {

constexpr const char *kDeferredFile = "account-signouts-pending";

std::mutex &deferredLock()
{
    static std::mutex lock;
    return lock;
}

vault::SealedBox deferredBox()
{
    auto &keys = vault::LocalKeyStore::shared();
    return vault::SealedBox::fromReference(keys, keys.reference(), "deferred-signout");
}

std::optional<std::filesystem::path> deferredFile()
{
    const auto folder = vault::VaultFolder::shared().folder();
    if (!folder) return std::nullopt;
    return *folder / kDeferredFile;
}

std::string plainServer(std::string_view server)
{
    std::string out(server);
    while (!out.empty() && (out.back() == '/' || out.back() == ' ')) out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(0, 1);
    return out;
}

// The kept entries; an unreadable file (its key gone) keeps nothing.
nlohmann::json readDeferred(const std::filesystem::path &file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return nlohmann::json::array();
    try {
        const auto text = deferredBox().readFile(file);
        if (!text) return nlohmann::json::array();
        auto parsed = nlohmann::json::parse(*text, nullptr, false);
        return parsed.is_array() ? parsed : nlohmann::json::array();
    } catch (const std::exception &) {
        return nlohmann::json::array();
    }
}

void writeDeferred(const std::filesystem::path &file, const nlohmann::json &entries)
{
    std::error_code ec;
    if (entries.empty()) {
        std::filesystem::remove(file, ec);
        return;
    }
    deferredBox().writeFile(file, entries.dump());
}

thread_local bool deferredSending = false;

} // namespace

bool DeferredSignOut::unheard(const std::exception &error)
{
    const auto *refusal = dynamic_cast<const Refusal *>(&error);
    return !refusal || refusal->status() == 0 || refusal->status() >= 500;
}

void DeferredSignOut::keep(const AccountLink &link)
{
    const auto file = deferredFile();
    if (!file || link.token.empty()) return;
    const std::lock_guard<std::mutex> hold(deferredLock());
    nlohmann::json entries = readDeferred(*file);
    entries.push_back({{"server", plainServer(link.server)}, {"token", link.token}});
    writeDeferred(*file, entries);
}

void DeferredSignOut::sendFor(std::string_view server)
{
    if (deferredSending) return;
    const auto file = deferredFile();
    std::error_code ec;
    if (!file || !std::filesystem::exists(*file, ec)) return;
    deferredSending = true;
    struct Done {
        ~Done() { deferredSending = false; }
    } done;
    const std::lock_guard<std::mutex> hold(deferredLock());
    const std::string base = plainServer(server);
    nlohmann::json kept = nlohmann::json::array();
    for (const auto &entry : readDeferred(*file)) {
        if (!entry.is_object() || !entry.contains("server") || !entry.contains("token") ||
            !entry["server"].is_string() || !entry["token"].is_string())
            continue;
        if (entry["server"].get<std::string>() != base) {
            kept.push_back(entry);
            continue;
        }
        try {
            SyncClient(base).post("/api/v1/signout", nlohmann::json::object(), entry["token"].get<std::string>());
        } catch (const std::exception &error) {
            // Refused by the server: the session is not valid any more, which is what was asked.
            if (unheard(error)) kept.push_back(entry);
        }
    }
    try {
        writeDeferred(*file, kept);
    } catch (const std::exception &) {
        // The entries are tried again at the next connection.
    }
}

int DeferredSignOut::pending()
{
    const auto file = deferredFile();
    if (!file) return 0;
    const std::lock_guard<std::mutex> hold(deferredLock());
    return int(readDeferred(*file).size());
}

} // namespace zelvik::account
