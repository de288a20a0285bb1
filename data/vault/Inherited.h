#pragma once

#include "data/vault/AppData.h"

#include <QString>

#include <optional>

namespace vault {

// What a host or group form would inherit from the groups above it, shown as hints. A host
// form starts at the host's group; a group form at the group's parent, so its own settings do
// not count. Values are the groups' as set: no defaults, no checks.
class Inherited final {
public:
    Inherited(const AppData &data, std::optional<QString> groupId) : _data(data), _groupId(std::move(groupId)) { }

    std::optional<int> port() const;
    std::shared_ptr<Identity> login() const;
    std::optional<ProxySetting> proxy() const;
    std::optional<QStringList> chain() const;
    EnvVars env() const;
    std::shared_ptr<Snippet> startup() const;
    std::optional<QString> termType() const;
    std::optional<QString> charset() const;
    std::optional<QString> themeName() const;
    std::optional<QString> kex() const;
    std::optional<int> keepaliveSecs() const;
    std::optional<bool> useMosh() const;
    std::optional<QString> moshCommand() const;
    std::optional<QString> moshPredict() const;
    std::optional<bool> agentForwarding() const;
    std::optional<bool> agentAllKeys() const;
    std::optional<bool> agentConfirm() const;
    std::optional<QString> codeAgent() const;
    std::optional<QString> codeAgentDir() const;
    std::optional<QString> environment() const;
    // The titles of the live hosts with these ids, joined by " > ".
    QString chainNames(const QStringList &ids) const;

private:
    template<class Get> auto first(Get get) const
        -> std::remove_cvref_t<decltype(get(std::declval<const SshSettings &>()))>;
    std::optional<QString> firstNonBlank(std::optional<QString> SshSettings::*field) const;

    const AppData &_data;
    std::optional<QString> _groupId;
};

} // namespace vault
