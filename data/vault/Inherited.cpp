#include "data/vault/Inherited.h"

#include "data/vault/HostSettings.h"

namespace vault {

template<class Get> auto Inherited::first(Get get) const
    -> std::remove_cvref_t<decltype(get(std::declval<const SshSettings &>()))>
{
    for (const auto &group : _data.ancestors(_groupId))
        if (auto value = get(group->ssh)) return value;
    return std::nullopt;
}

std::optional<QString> Inherited::firstNonBlank(std::optional<QString> SshSettings::*field) const
{
    for (const auto &group : _data.ancestors(_groupId))
        if (const auto &value = group->ssh.*field; value && !value->trimmed().isEmpty()) return value->trimmed();
    return std::nullopt;
}

std::optional<int> Inherited::port() const
{
    return first([](const SshSettings &s) { return s.port; });
}
std::optional<ProxySetting> Inherited::proxy() const
{
    return first([](const SshSettings &s) { return s.proxy; });
}
std::optional<QStringList> Inherited::chain() const
{
    return first([](const SshSettings &s) { return s.chainHostIds; });
}
std::optional<QString> Inherited::termType() const
{
    return first([](const SshSettings &s) { return s.termType; });
}
std::optional<QString> Inherited::charset() const
{
    return first([](const SshSettings &s) { return s.charset; });
}
std::optional<QString> Inherited::themeName() const
{
    return first([](const SshSettings &s) { return s.themeName; });
}
std::optional<QString> Inherited::kex() const
{
    return first([](const SshSettings &s) { return s.kex; });
}
std::optional<int> Inherited::keepaliveSecs() const
{
    return first([](const SshSettings &s) { return s.keepaliveSecs; });
}
std::optional<bool> Inherited::useMosh() const
{
    return first([](const SshSettings &s) { return s.useMosh; });
}
std::optional<QString> Inherited::moshPredict() const
{
    return first([](const SshSettings &s) { return s.moshPredict; });
}
std::optional<bool> Inherited::agentForwarding() const
{
    return first([](const SshSettings &s) { return s.agentForwarding; });
}
std::optional<bool> Inherited::agentAllKeys() const
{
    return first([](const SshSettings &s) { return s.agentAllKeys; });
}
std::optional<bool> Inherited::agentConfirm() const
{
    return first([](const SshSettings &s) { return s.agentConfirm; });
}
std::optional<QString> Inherited::codeAgent() const
{
    return first([](const SshSettings &s) { return s.codeAgent; });
}
std::optional<QString> Inherited::moshCommand() const { return firstNonBlank(&SshSettings::moshCommand); }
std::optional<QString> Inherited::codeAgentDir() const { return firstNonBlank(&SshSettings::codeAgentDir); }

std::shared_ptr<Identity> Inherited::login() const
{
    for (const auto &group : _data.ancestors(_groupId))
        if (auto login = _data.identity(group->ssh.identityId); login && login->usable()) return login;
    return nullptr;
}

std::shared_ptr<Snippet> Inherited::startup() const
{
    return _data.snippet(first([](const SshSettings &s) { return s.startupSnippetId; }));
}

EnvVars Inherited::env() const
{
    std::vector<const std::optional<EnvVars> *> levels;
    for (const auto &group : _data.ancestors(_groupId)) levels.push_back(&group->ssh.env);
    return HostSettings::mergeEnv(levels);
}

std::optional<QString> Inherited::environment() const
{
    for (const auto &group : _data.ancestors(_groupId))
        if (group->environment) return group->environment;
    return std::nullopt;
}

QString Inherited::chainNames(const QStringList &ids) const
{
    QStringList names;
    for (const QString &id : ids)
        if (const auto host = _data.host(id)) names << host->title();
    return names.join(QStringLiteral(" > "));
}

} // namespace vault
