#pragma once

#include "mobile/kit/ActionSheet.h"

#include <QString>

#include <utility>
#include <vector>

namespace vault {
class AppData;
class HostGroup;
} // namespace vault

namespace mobile::hosts {

class ServersTexts;

// The cloud providers a server list can import from, in the order the add sheet lists them:
// (id, name).
const std::vector<std::pair<QString, QString>> &cloudProviders();
// The provider's name; empty for an id that is not listed.
QString cloudProviderName(const QString &id);
// "Refresh" and the provider's settings for a cloud-linked group the user may write; else none.
std::vector<SheetAction> cloudActions(const vault::AppData &data, const vault::HostGroup &group,
                                      const ServersTexts &texts);

} // namespace mobile::hosts
