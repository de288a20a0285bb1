#include "data/vaults/LocalRecovery.h"

#include "core_api/CoreErrors.h"
#include "core_api/modules/Vault.h"

#include <QDebug>

namespace vaults {

namespace {

QCoro::Task<std::optional<RecoveryReport>> fromCore()
{
    try {
        const std::optional<wire::LocalRecovery> taken = co_await core::vault::vaultTakeLocalRecovery();
        if (!taken) co_return std::nullopt;
        co_return RecoveryReport{taken->nothingLost};
    } catch (const std::exception &error) {
        qDebug().noquote() << "local recovery: " << error.what();
        co_return std::nullopt;
    }
}

} // namespace

LocalRecoverySource &LocalRecoverySource::current()
{
    static LocalRecoverySource source{fromCore};
    return source;
}

QCoro::Task<std::optional<RecoveryReport>> takeLocalRecovery()
{
    const auto take = LocalRecoverySource::current().take;
    if (!take) co_return std::nullopt;
    co_return co_await take();
}

} // namespace vaults
