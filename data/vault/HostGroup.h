#pragma once

#include "data/vault/CloudLink.h"
#include "data/vault/JsonFields.h"
#include "data/vault/Models.h"
#include "data/vault/SshSettings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vault {

// A group of hosts; groups nest through parentId and members inherit the group's settings.
class HostGroup final {
public:
    QString id = Models::newId();
    std::optional<QString> vaultId;
    QString label;
    std::optional<QString> parentId;
    std::optional<QString> environment;
    SshSettings ssh;
    std::optional<QDateTime> trashedAt;
    QStringList trashedHosts;  // hosts that left the group when it went to the trash
    QStringList trashedGroups; // subgroups that left it then
    std::optional<CloudLink> cloud;

    // The item JSON: id, label, parent and settings only.
    Json toJson() const;
    bool operator==(const HostGroup &) const = default;
};

} // namespace vault
