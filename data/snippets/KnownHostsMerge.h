#pragma once

#include "core_api/wire/records/ToolsRecords.h"

#include <QString>

namespace vault {
class AppData;
}

namespace snippets {

// What a merge of known_hosts entries did. An entry whose key differs from the one saved for its
// host, port and algorithm is not taken over and is counted apart: it is not "already there".
struct KnownHostsSummary {
    int added = 0;
    int alreadyPresent = 0;
    int mismatched = 0;
    bool operator==(const KnownHostsSummary &) const = default;
};

// Adds the entries the vault does not trust yet (any vault's known hosts count) to the personal
// vault, in order, and tells the vault data.
KnownHostsSummary applyKnownHosts(vault::AppData &data, const wire::KnownHostsResult &result);

// "2 fingerprints added, 1 already there", with the keys that differ named after them.
QString knownHostsSummaryText(const KnownHostsSummary &summary, const QString &language);

} // namespace snippets
