#include "app/vaults/LeaveVault.h"

#include "app/keys/SshAgentService.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/VaultEnding.h"
#include "core_api/modules/Secrets.h"
#include "data/DevicePrefs.h"
#include "data/containers/SudoPasswords.h"
#include "data/keys/SshAgentPrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"

#include <QDebug>

#include <exception>

namespace app {

namespace {

QString textOf(const std::exception &error) { return QString::fromUtf8(error.what()); }

// Turns the agent off and forgets every key choice and standing permission, keeping the
// ask-by-default and remember-in-terminals choices. Nothing is written when there is nothing to
// forget.
QCoro::Task<void> resetAgentChoices()
{
    keys::SshAgentPrefs &prefs = SshAgentService::sharedPrefs();
    auto loading = prefs.load();
    co_await loading;
    if (!prefs.agentOn && prefs.keys.empty() && prefs.always.isEmpty()) co_return;
    prefs.change([](keys::SshAgentPrefs &p) {
        p.agentOn = false;
        p.keys.clear();
        p.always.clear();
    });
}

// The steps over references to the services: a coroutine takes no value made for its call (GCC 12
// destroys such a temporary twice).
QCoro::Task<void> leaveVaultOf(OpenVault &vault, VaultEnding &ending, AppLock &lock, LeaveStep step)
{
    vault.sync().stop();
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &prefs) { prefs.appLockOffered = false; });

    auto pausing = vault.data().pauseWrites();
    co_await pausing;

    try {
        auto endingAll = ending.endEverything();
        co_await endingAll;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Not everything of the vault ended: ") + textOf(error);
    }

    try {
        auto retiring = SshAgentService::vaultLeft(vault);
        co_await retiring;
    } catch (const std::exception &) {
        qDebug().noquote() << QStringLiteral("SSH agent not cleared");
    }

    try {
        auto resetting = resetAgentChoices();
        co_await resetting;
    } catch (const std::exception &) {
        qDebug().noquote() << QStringLiteral("SSH agent choices not reset");
    }

    ending.releaseHeldLogins();
    containers::SudoPasswords::clear();

    try {
        auto forgetting = core::secrets::secretsForgetAll();
        co_await forgetting;
    } catch (const std::exception &) {
        // The core keeps nothing that outlives the process; leaving goes on.
    }

    try {
        auto settingAside = vault.data().forgetSecrets();
        co_await settingAside;
    } catch (const std::exception &) {
        // Recorded by the store; the caller's step ends the vault anyway.
    }

    std::exception_ptr failure;
    try {
        auto ending = step();
        co_await ending;
    } catch (...) {
        failure = std::current_exception();
    }
    auto gone = lock.vaultGone();
    co_await gone;
    if (failure) std::rethrow_exception(failure);
}

} // namespace

QCoro::Task<void> leaveVault(Uses<OpenVault, VaultEnding> vault, AppLock &lock, LeaveStep step)
{
    return leaveVaultOf(vault, vault, lock, std::move(step));
}

} // namespace app
