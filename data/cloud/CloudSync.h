#pragma once

// Turns the machines of a cloud account into hosts of its cloud group and keeps them in step: a
// host is its machine's by the link key and machine id wherever it lies; a field follows the
// provider only while the user has not changed it since the last run; machines that disappear
// send their hosts to the trash (marked gone) and bring them back when they return.

#include "data/cloud/CloudProvider.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vault {
class AppData;
class HostGroup;
class Identity;
} // namespace vault

namespace cloud {

// The host fields as the cloud last gave them, kept in the host's origin.
struct CloudBase {
    QString label;
    QString address;
    QStringList tags;
    std::optional<vault::ServerOs> os;
    nlohmann::ordered_json toJson() const;
    static CloudBase fromJson(const nlohmann::ordered_json &value);
};

struct CloudUpdate {
    int added = 0;
    int changed = 0;
    int removed = 0;
    bool operator==(const CloudUpdate &) const = default;
};

// How much of an account's hosts a merge would move to the trash; a background refresh leaves a
// list alone that would trash every host or more than half of them.
struct CloudMergePreview {
    int live = 0;    // live hosts of the account
    int leaving = 0; // of them, those whose machine is not in the list
    bool drastic() const { return live > 0 && (leaving == live || leaving * 2 > live); }
};
CloudMergePreview previewCloudMachines(const vault::AppData &data, const vault::HostGroup &group,
                                       const std::vector<CloudMachine> &machines);

CloudUpdate applyCloudMachines(vault::AppData &data, vault::HostGroup &group,
                               const std::vector<CloudMachine> &machines);

struct CloudConnected {
    std::shared_ptr<vault::HostGroup> group;
    CloudUpdate update;
};
QCoro::Task<CloudConnected> connectCloud(vault::AppData &data, const CloudProvider &provider, CloudChoices choices,
                                         std::optional<QString> vaultId);
// Asked before a merge that would trash every live host of the account or more than half of
// them; false leaves everything as it was.
using CloudAskDrastic = std::function<QCoro::Task<bool>(CloudMergePreview)>;
// Fails with CloudError(server) when the link's provider is not in the registry; on any failure
// (or a refused drastic merge, CloudError(server) as well) the link and the login are unchanged.
QCoro::Task<CloudUpdate> changeCloud(vault::AppData &data, std::shared_ptr<vault::HostGroup> group,
                                     CloudChoices choices, CloudAskDrastic ask = {});
QString cloudUserOf(const vault::AppData &data, const vault::HostGroup &group);

} // namespace cloud
