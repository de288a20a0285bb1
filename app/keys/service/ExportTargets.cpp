#include "app/keys/service/ExportTargets.h"

#include "data/vault/AppData.h"
#include "data/vault/Host.h"

#include <algorithm>

namespace keys {

std::vector<std::shared_ptr<vault::Host>> exportTargets(const vault::AppData &data, const QString &filter,
                                                        const QString &language)
{
    const QString wanted = filter.toLower();
    std::vector<std::shared_ptr<vault::Host>> out;
    for (const auto &host : data.hosts) {
        if (host->address.isEmpty()) continue;
        if (!(host->title(language) + QLatin1Char(' ') + host->address).toLower().contains(wanted)) continue;
        out.push_back(host);
    }
    std::stable_sort(out.begin(), out.end(), [&](const auto &a, const auto &b) {
        return a->title(language).toLower() < b->title(language).toLower();
    });
    return out;
}

} // namespace keys
