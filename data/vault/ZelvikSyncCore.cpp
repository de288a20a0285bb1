#include "data/vault/ZelvikSyncCore.h"

#include "core_api/modules/Enrol.h"
#include "core_api/modules/Team.h"
#include "core_api/modules/Vault.h"

namespace vault {

namespace {
// Sync operations that cannot fail still may not answer when the bridge breaks; they then read
// as the harmless answer.
template<class F, class T> T orElse(F call, T fallback)
{
    try {
        return call();
    } catch (const std::exception &) {
        return fallback;
    }
}
} // namespace

bool ZelvikSyncCore::isLinked()
{
    return orElse([] { return core::vault::accountIsLinked(); }, false);
}

QCoro::Task<wire::AccountStatus> ZelvikSyncCore::accountStatus() { co_return co_await core::vault::accountStatus(); }

QCoro::Task<wire::SyncSummary> ZelvikSyncCore::sync() { co_return co_await core::vault::vaultSync(); }

QCoro::Task<size_t> ZelvikSyncCore::conflictCount()
{
    const auto conflicts = co_await core::vault::conflictsList();
    co_return conflicts.size();
}

QCoro::Task<std::vector<wire::VaultItem>> ZelvikSyncCore::vaultList() { co_return co_await core::team::vaultList(); }

core::EventStream<std::string> ZelvikSyncCore::watch() { return core::vault::vaultWatch(); }

void ZelvikSyncCore::watchStop()
{
    orElse(
        [] {
            core::vault::vaultWatchStop();
            return true;
        },
        false);
}

QCoro::Task<std::vector<wire::EnrolRequestItem>> ZelvikSyncCore::enrolRequests()
{
    co_return co_await core::enrol::enrolRequests();
}

QCoro::Task<void> ZelvikSyncCore::logout() { co_await core::vault::accountLogout(); }

void ZelvikSyncCore::forgetSignIn(bool restored) { core::vault::accountForgetSignIn(restored); }

void ZelvikSyncCore::leaveDeleted() { core::vault::accountLeaveDeleted(); }

bool ZelvikSyncCore::deletedNotice(bool consume)
{
    return orElse([=] { return core::vault::accountDeletedNotice(consume); }, false);
}

bool ZelvikSyncCore::signedOutByServer()
{
    return orElse([] { return core::vault::accountSignedOutByServer(); }, false);
}

bool ZelvikSyncCore::wipeRefused()
{
    return orElse([] { return core::vault::accountWipeRefused(); }, false);
}

std::optional<std::string> ZelvikSyncCore::serverUrl()
{
    return orElse([] { return core::team::accountServerUrl(); }, std::optional<std::string>());
}

QCoro::Task<void> ZelvikSyncCore::leaveServer(std::string server) { co_await core::vault::accountLeaveServer(server); }

QCoro::Task<void> ZelvikSyncCore::signInAgain(std::string server, std::string password, std::optional<std::string> code,
                                              std::optional<std::string> secretKey, std::string deviceToken,
                                              std::string deviceName)
{
    co_await core::vault::accountSignInAgain(server, password, code, secretKey, deviceToken, deviceName);
}

QCoro::Task<void> ZelvikSyncCore::deleteAccount(std::string password) { co_await core::vault::accountDelete(password); }

QCoro::Task<std::string> ZelvikSyncCore::webLink(std::string path)
{
    co_return co_await core::vault::accountWebLink(path);
}

std::optional<SecretKeyNotice> ZelvikSyncCore::secretKeyNotice()
{
    try {
        if (!core::vault::vaultMissingSecretKey()) return std::nullopt;
        return core::vault::vaultSecretKeyChanged() ? SecretKeyNotice::changed : SecretKeyNotice::missing;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace vault
