#include "data/vault/Models.h"

#include "data/vault/VaultRef.h"

#include <atomic>
#include <chrono>

namespace vault {

namespace {
std::atomic<unsigned long long> idCounter{0};
}

QString Models::newId()
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const unsigned long long count = idCounter.fetch_add(1);
    return QString::number(static_cast<qulonglong>(micros), 36) + QString::number(count);
}

bool Models::canCreateTeamVaults(const std::vector<VaultRef> &vaults)
{
    for (const VaultRef &vault : vaults)
        if (vault.isTeamDefault() && vault.role != QLatin1String("Member")) return true;
    return false;
}

} // namespace vault
