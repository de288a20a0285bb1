#pragma once

#include "data/vault/EnvVars.h"
#include "data/vault/JsonFields.h"
#include "data/vault/ProxySetting.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vault {

// The connection settings of a host or a group. Every field is optional: an unset field is not
// set at this level and comes from the enclosing groups or a default (see AppData's effective
// settings).
class SshSettings final {
public:
    std::optional<int> port;
    std::optional<QString> termType;
    std::optional<QString> kex;
    std::optional<bool> useMosh;
    std::optional<QString> moshCommand;
    std::optional<QString> moshPredict;
    std::optional<QString> identityId;
    std::optional<bool> agentForwarding;
    std::optional<bool> agentAllKeys;
    std::optional<bool> agentConfirm;
    std::optional<ProxySetting> proxy;
    std::optional<QString> startupSnippetId;
    std::optional<QStringList> chainHostIds;
    std::optional<QString> themeName;
    std::optional<QString> charset;
    std::optional<EnvVars> env;
    std::optional<int> keepaliveSecs;
    std::optional<QString> codeAgent;
    std::optional<QString> codeAgentDir;
    std::optional<bool> autoCommands; // read on the host only, never inherited

    Json toJson() const;
    // A null map gives settings with every field unset; a value of another type throws.
    static SshSettings fromJson(const Json &map);
    // A deep copy made through the JSON text, so no list, map or proxy is shared.
    SshSettings copy() const;

    bool operator==(const SshSettings &) const = default;
};

} // namespace vault
