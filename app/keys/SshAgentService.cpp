#include "app/keys/SshAgentService.h"

#include "app/sessions/OpenVault.h"
#include "core_api/ShownText.h"
#include "data/keys/SshAgentPrefs.h"

#include "core_api/CoreErrors.h"
#include "core_api/modules/SshAgent.h"

#include <QDebug>

namespace app {

QPointer<SshAgentService> SshAgentService::_current;

keys::SshAgentPrefs &SshAgentService::sharedPrefs()
{
    static keys::SshAgentPrefs prefs;
    return prefs;
}

SshAgentService::SshAgentService(OpenVault &vault) : QObject(&vault.lifetime()), _vault(vault) { }

SshAgentService &SshAgentService::of(OpenVault &vault)
{
    // A child of the vault's controller: found again by type, and gone with it.
    if (auto *service = vault.lifetime().findChild<SshAgentService *>(QString(), Qt::FindDirectChildrenOnly))
        return *service;
    return *new SshAgentService(vault);
}

QCoro::Task<void> SshAgentService::vaultLeft(OpenVault &vault)
{
    auto *service = vault.lifetime().findChild<SshAgentService *>(QString(), Qt::FindDirectChildrenOnly);
    if (!service) co_return;
    const bool drivesAgent = _current == service;
    auto retiring = service->retire(drivesAgent);
    co_await retiring;
}

QCoro::Task<void> SshAgentService::retire(bool stop)
{
    if (_retired) co_return;
    _retired = true;
    if (_current == this) _current = nullptr;
    if (!stop) co_return;
    auto clearing = clearCoreAgent();
    co_await clearing;
}

QCoro::Task<void> SshAgentService::clearCoreAgent()
{
    QPointer<SshAgentService> self(this);
    bool failed = false;
    auto step = [&]<class T>(QCoro::Task<T> call) -> QCoro::Task<void> {
        try {
            co_await call;
        } catch (const std::exception &error) {
            if (self && !failed) self->recordError(error);
            failed = true;
        }
    };
    co_await step(core::ssh_agent::sshAgentStop());
    const std::vector<wire::SshAgentKey> noKeys;
    auto clearKeys = core::ssh_agent::sshAgentSetKeys(noKeys);
    co_await step(std::move(clearKeys));
    const std::vector<wire::AlwaysRule> noRules;
    auto clearRules = core::ssh_agent::sshAgentSetAlways(noRules);
    co_await step(std::move(clearRules));
    co_await step(core::ssh_agent::sshAgentLock());
    if (failed) qDebug().noquote() << QStringLiteral("SSH agent not cleared");
}

void SshAgentService::recordError(const std::exception &error)
{
    _lastError = core::shownError(error);
    qDebug().noquote() << QStringLiteral("SSH agent: ") + *_lastError;
    Q_EMIT lastErrorChanged();
}

} // namespace app
