#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace vault {
class AppData;
class Host;
} // namespace vault

namespace keys {

// The servers a key's public key may be added to for a filter: those with an address whose
// title, a space and address contain the filter (case aside), sorted by their titles in lower case.
std::vector<std::shared_ptr<vault::Host>> exportTargets(const vault::AppData &data, const QString &filter,
                                                        const QString &language);

} // namespace keys
