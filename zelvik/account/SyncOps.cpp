// vault.vaultSync and vault.vaultWatch against quorvane-sync: pull what other devices pushed since the last pull, then
// push what this device changed, each item on top of the server version it was made on. The
// vault keeps the state (zelvik/vault/VaultSync.cpp); this file only carries items.

#include "zelvik/account/SyncOps.h"

#include "zelvik/Implement.h"
#include "zelvik/account/AccountLink.h"
#include "zelvik/account/RecoveryOps.h"
#include "zelvik/account/ServerWatch.h"
#include "zelvik/account/SignOnOps.h"
#include "zelvik/account/SyncClient.h"
#include "zelvik/team/TeamOps.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultModule.h"

#include "core_api/accountcrypto/Bytes.h"
#include "core_api/wire/ops/VaultOps.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>

namespace zelvik::account {

namespace op = ::wire::ops::vault;
using nlohmann::json;

namespace {

constexpr size_t kPushBatch = 500;
constexpr size_t kMaxSealedBytes = 256 * 1024;

SyncError badAnswer() { return SyncError(0, "bad_answer", "The sync server's answer is not understood"); }

// One item of a pull or of a conflict's answer; a malformed one is none, and counts as altered.
std::optional<vault::Vault::SyncItem> itemFrom(const json &j)
{
    if (!j.is_object()) return std::nullopt;
    const auto id = j.find("id");
    const auto version = j.find("version");
    const auto sealed = j.find("sealed");
    const auto deleted = j.find("deleted");
    if (id == j.end() || !id->is_string() || version == j.end() || !version->is_number_integer() || sealed == j.end() ||
        !sealed->is_string() || deleted == j.end() || !deleted->is_boolean())
        return std::nullopt;
    auto bytes = qvsync::fromBase64(sealed->get<std::string>(), kMaxSealedBytes);
    if (!bytes) return std::nullopt;
    vault::Vault::SyncItem item;
    item.id = id->get<std::string>();
    item.version = version->get<int64_t>();
    item.deleted = deleted->get<bool>();
    item.sealed = std::move(*bytes);
    const auto device = j.find("device");
    if (device != j.end() && device->is_string()) item.device = cleanServerText(device->get<std::string>());
    return item;
}

struct Pass {
    AccountLink link;
    std::shared_ptr<vault::Vault> vault;
    ::wire::SyncSummary summary;

    void count(const vault::Vault::SyncTaken &taken)
    {
        summary.received += taken.applied;
        summary.field3 += static_cast<uint32_t>(taken.conflicts);
        summary.altered += static_cast<uint32_t>(taken.altered);
    }

    void pull(const SyncClient &client, const std::string &vaultId)
    {
        int64_t since = vault->syncSince(vaultId);
        for (;;) {
            const json answer = client.get("/api/v1/vaults/" + vaultId + "/pull?since=" + std::to_string(since),
                                           link.token);
            const auto items = answer.find("items");
            const auto revision = answer.find("revision");
            if (items == answer.end() || !items->is_array() || revision == answer.end() ||
                !revision->is_number_integer())
                throw badAnswer();
            std::vector<vault::Vault::SyncItem> taken;
            for (const auto &j : *items) {
                if (auto item = itemFrom(j)) {
                    taken.push_back(std::move(*item));
                } else {
                    ++summary.altered;
                }
            }
            count(vault->syncTake(vaultId, taken));
            const int64_t next = revision->get<int64_t>();
            // The server's revision only moves on; one that goes back would pull forever.
            const bool more = answer.value("more", false) && next > since;
            since = std::max(since, next);
            vault->setSyncSince(vaultId, since);
            if (!more) break;
        }
    }

    void push(const SyncClient &client, const std::string &vaultId, int64_t keyVersion = 0)
    {
        const std::vector<vault::Vault::SyncItem> pending = vault->syncPending(vaultId);
        for (size_t at = 0; at < pending.size(); at += kPushBatch) {
            const size_t end = std::min(pending.size(), at + kPushBatch);
            json items = json::array();
            for (size_t i = at; i < end; ++i)
                items.push_back({{"id", pending[i].id},
                                 {"base_version", pending[i].version},
                                 {"sealed", qvsync::toBase64(pending[i].sealed)},
                                 {"deleted", pending[i].deleted}});
            json body{{"items", std::move(items)}};
            // A team vault's items name the key they are sealed under, so that the server refuses
            // them once that key was replaced.
            if (keyVersion > 0) body["key_version"] = keyVersion;
            const json answer = client.post("/api/v1/vaults/" + vaultId + "/push", body, link.token);
            const auto results = answer.find("results");
            if (results == answer.end() || !results->is_array() || results->size() != end - at) throw badAnswer();
            std::vector<vault::Vault::SyncItem> newer;
            for (size_t i = at; i < end; ++i) {
                const json &result = (*results)[i - at];
                if (!result.is_object() || result.value("id", "") != pending[i].id) throw badAnswer();
                const std::string status = result.value("status", "");
                if (status == "accepted" && result.contains("version") && result["version"].is_number_integer()) {
                    vault->syncAccepted(pending[i].id, pending[i].revision, result["version"].get<int64_t>());
                    ++summary.field0;
                } else if (status == "conflict") {
                    // The server holds a newer version: it is kept beside this device's.
                    auto current = result.contains("current") ? itemFrom(result["current"]) : std::nullopt;
                    if (current && current->id == pending[i].id) {
                        newer.push_back(std::move(*current));
                    } else {
                        ++summary.altered;
                    }
                } else {
                    // Refused ("wrong_version": a version the server never gave out) or not
                    // understood: the item stays here, unsent, and is reported.
                    ++summary.alteredOther;
                }
            }
            count(vault->syncTake(vaultId, newer));
        }
    }
};

// One pass at a time: two at once would send the same change twice and meet it as a conflict.
std::mutex &passLock()
{
    static std::mutex oneAtATime;
    return oneAtATime;
}

::wire::SyncSummary syncVault()
{
    std::lock_guard lock(passLock());
    auto link = AccountLink::load();
    if (!link) throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
    auto open = vault::VaultModule::shared().openVaultOrNull();
    if (!open) throw SyncError(0, "vault_locked", "Open the vault before syncing it");
    if (open->personalVaultId() != link->vaultId)
        throw SyncError(0, "vault_of_other_account", "The open vault is not the account's vault");
    Pass pass{std::move(*link), std::move(open), {}};
    // Passes follow each other closely (each wake-up of the watch starts one): they share one
    // client, and with it its kept connection, while the server stays the same.
    static std::unique_ptr<SyncClient> kept;
    if (!kept || kept->base() != SyncClient(pass.link.server).base())
        kept = std::make_unique<SyncClient>(pass.link.server);
    const SyncClient &client = *kept;
    pass.pull(client, pass.link.vaultId);
    pass.push(client, pass.link.vaultId);
    // Then every team vault whose grant this device trusts, each under its own key.
    TeamVaults team = teamVaultsToSync(pass.link, *pass.vault, client);
    pass.summary.unverifiedKeys = std::move(team.unverified);
    pass.summary.altered += team.refused;
    for (const std::string &vaultId : team.usable) {
        pass.pull(client, vaultId);
        // After the pull, so that what others sent under the old key is read first.
        if (team.resealDue.count(vaultId)) pass.vault->resealForSync(vaultId);
        if (team.rekeyDue.count(vaultId)) rekeyForThoseLeft(pass.link, *pass.vault, vaultId);
        if (!team.viewOnly.count(vaultId)) pass.push(client, vaultId, pass.vault->heldKeyVersion(vaultId));
    }
    for (auto &key : pass.summary.unverifiedKeys) key.holdsContent = pass.vault->holdsItems(key.vaultId);
    noteSynced(pass.link.vaultId);
    noteSecretKeyCheck(pass.link, *pass.vault);
    return pass.summary;
}

} // namespace

int64_t pullBeforeRotation(const std::string &vaultId)
{
    std::lock_guard lock(passLock());
    auto link = AccountLink::load();
    if (!link) throw SyncError(0, "not_signed_in", "No account of a sync server is signed in on this device");
    auto open = vault::VaultModule::shared().openVaultOrNull();
    if (!open) throw SyncError(0, "vault_locked", "Open the vault before syncing it");
    Pass pass{std::move(*link), std::move(open), {}};
    pass.pull(SyncClient(pass.link.server), vaultId);
    return pass.vault->syncSince(vaultId);
}

void implementSyncOperations(Dispatcher &d)
{
    implement<op::VaultSync>(d, [](TypedReply<::wire::SyncSummary> reply) {
        try {
            reply.ok(syncVault());
        } catch (const std::exception &e) {
            reply.fail(e.what());
        }
    });
    // The watch hears this device's own changes (the vault's) and, while an account is linked,
    // the server's wake-ups for changes made elsewhere.
    implement<op::VaultWatch>(d, [](TypedReply<void> setup, TypedSink<std::string> sink) {
        auto shared = std::make_shared<TypedSink<std::string>>(std::move(sink));
        auto &vaults = vault::VaultModule::shared();
        vaults.vaultWatch([shared](const std::string &word) { shared->send(word); }, [shared] { shared->close(); });
        ServerWatch::shared().start([](const std::string &word) { vault::VaultModule::shared().vaultWatchEmit(word); });
        setup.ok();
    });
    implement<op::VaultWatchStop>(d, [](TypedReply<void> reply) {
        ServerWatch::shared().stop();
        vault::VaultModule::shared().vaultWatchStop();
        reply.ok();
    });
}

} // namespace zelvik::account
