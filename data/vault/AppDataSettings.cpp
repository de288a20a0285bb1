// AppData: the settings a host takes from its groups.

#include "data/vault/AppData.h"

#include "data/vault/HostSettings.h"

#include <QRegularExpression>
#include <QSet>

namespace vault {

namespace {

const QStringList kTermTypes{"xterm-256color", "xterm", "xterm-16color", "screen-256color",
                             "tmux-256color",  "vt100", "vt220",         "linux",
                             "ansi",           "dumb"};
const QStringList kCodeAgents{"claude", "codex", "gemini", "opencode"};

// The usual rule: the host's own value, else the nearest group's, else none.
template<class Get> auto usual(const AppData &data, const Host &host, Get get)
    -> std::remove_cvref_t<decltype(get(host.ssh))>
{
    if (auto own = get(host.ssh)) return own;
    for (const auto &group : data.ancestors(host.groupId))
        if (auto value = get(group->ssh)) return value;
    return std::nullopt;
}

// The first value, host first then groups, that is not blank; trimmed.
std::optional<QString> firstNonBlank(const AppData &data, const Host &host,
                                     const std::function<const std::optional<QString> &(const SshSettings &)> &get)
{
    if (const auto &own = get(host.ssh); own && !own->trimmed().isEmpty()) return own->trimmed();
    for (const auto &group : data.ancestors(host.groupId))
        if (const auto &value = get(group->ssh); value && !value->trimmed().isEmpty()) return value->trimmed();
    return std::nullopt;
}

} // namespace

ItemList<HostGroup> AppData::ancestors(const std::optional<QString> &groupId) const
{
    ItemList<HostGroup> out;
    auto current = group(groupId);
    QSet<QString> seen;
    while (current && !seen.contains(current->id)) {
        seen.insert(current->id);
        out.push_back(current);
        if (!current->parentId) break;
        current = group(current->parentId);
    }
    return out;
}

std::shared_ptr<HostGroup> AppData::groupThatSets(const std::optional<QString> &groupId,
                                                  const std::function<bool(const SshSettings &)> &sets) const
{
    for (const auto &g : ancestors(groupId))
        if (sets(g->ssh)) return g;
    return nullptr;
}

int AppData::inheritedPort(const std::optional<QString> &groupId) const
{
    for (const auto &g : ancestors(groupId))
        if (g->ssh.port) return *g->ssh.port;
    return 22;
}

int AppData::effectivePort(const Host &host) const
{
    return usual(*this, host, [](const SshSettings &s) { return s.port; }).value_or(22);
}

std::shared_ptr<Identity> AppData::effectiveIdentity(const Host &host) const
{
    if (auto own = identity(host.ssh.identityId); own && own->usable()) return own;
    for (const auto &g : ancestors(host.groupId))
        if (auto login = identity(g->ssh.identityId); login && login->usable()) return login;
    return nullptr;
}

AgentForwardChoice AppData::effectiveAgent(const Host &host) const
{
    AgentForwardChoice choice;
    choice.forwarding = usual(*this, host, [](const SshSettings &s) { return s.agentForwarding; }).value_or(false);
    choice.allKeys = usual(*this, host, [](const SshSettings &s) { return s.agentAllKeys; }).value_or(false);
    choice.confirm = usual(*this, host, [](const SshSettings &s) { return s.agentConfirm; }).value_or(true);
    return choice;
}

std::optional<ProxySetting> AppData::effectiveProxy(const Host &host) const
{
    auto proxy = usual(*this, host, [](const SshSettings &s) { return s.proxy; });
    if (!proxy || proxy->kind == ProxyKind::none || !proxy->usable()) return std::nullopt;
    return proxy;
}

std::shared_ptr<Snippet> AppData::effectiveStartup(const Host &host) const
{
    return snippet(usual(*this, host, [](const SshSettings &s) { return s.startupSnippetId; }));
}

std::optional<QString> AppData::effectiveStartupScript(const Host &host) const
{
    QStringList parts;
    if (const auto startup = effectiveStartup(host); startup && !startup->script.trimmed().isEmpty())
        parts << startup->script.trimmed();
    if (const auto agent = effectiveCodeAgent(host)) {
        const QString line = HostSettings::codeAgentLine(agent->agent, agent->folder);
        if (!line.isEmpty()) parts << line;
    }
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QLatin1Char('\n'));
}

std::optional<CodeAgentChoice> AppData::effectiveCodeAgent(const Host &host) const
{
    if (!host.isSsh()) return std::nullopt;
    const auto agent = usual(*this, host, [](const SshSettings &s) { return s.codeAgent; });
    if (!agent || !kCodeAgents.contains(*agent)) return std::nullopt;
    return CodeAgentChoice{*agent,
                           firstNonBlank(
                               *this, host, [](const SshSettings &s) -> const auto & { return s.codeAgentDir; })};
}

QStringList AppData::effectiveChain(const Host &host) const
{
    QStringList chain = usual(*this, host, [](const SshSettings &s) { return s.chainHostIds; }).value_or(QStringList());
    const qsizetype self = chain.indexOf(host.id);
    if (self >= 0) chain = chain.mid(0, self);
    return chain;
}

std::optional<QString> AppData::effectiveThemeName(const Host &host) const
{
    return usual(*this, host, [](const SshSettings &s) { return s.themeName; });
}

std::optional<QString> AppData::effectiveCharset(const Host &host) const
{
    auto charset = usual(*this, host, [](const SshSettings &s) { return s.charset; });
    if (charset == QStringLiteral("UTF-8")) return std::nullopt;
    return charset;
}

EnvVars AppData::effectiveEnv(const Host &host) const
{
    std::vector<const std::optional<EnvVars> *> levels{&host.ssh.env};
    for (const auto &g : ancestors(host.groupId)) levels.push_back(&g->ssh.env);
    return HostSettings::mergeEnv(levels);
}

int AppData::effectiveKeepalive(const Host &host, int fallback) const
{
    return usual(*this, host, [](const SshSettings &s) { return s.keepaliveSecs; }).value_or(fallback);
}

MoshChoice AppData::effectiveMosh(const Host &host) const
{
    MoshChoice choice;
    if (!host.isSsh()) return choice;
    choice.on = usual(*this, host, [](const SshSettings &s) { return s.useMosh; }).value_or(false);
    choice.command = firstNonBlank(
        *this, host, [](const SshSettings &s) -> const auto & { return s.moshCommand; });
    choice.predict = usual(*this, host, [](const SshSettings &s) {
                         return s.moshPredict;
                     }).value_or(QStringLiteral("adaptive"));
    return choice;
}

QString AppData::effectiveTermType(const Host &host) const
{
    const auto term = usual(*this, host, [](const SshSettings &s) { return s.termType; });
    return term && kTermTypes.contains(*term) ? *term : QStringLiteral("xterm-256color");
}

QString AppData::effectiveKex(const Host &host) const
{
    const auto kex = usual(*this, host, [](const SshSettings &s) { return s.kex; });
    if (kex == QStringLiteral("require") || kex == QStringLiteral("classic")) return *kex;
    return QStringLiteral("prefer");
}

std::optional<QString> AppData::effectiveEnvironment(const Host &host) const
{
    if (host.environment) return host.environment;
    for (const auto &g : ancestors(host.groupId))
        if (g->environment) return g->environment;
    return std::nullopt;
}

bool AppData::autoCommands(const Host &host) const
{
    const auto live = this->host(host.id);
    const Host &source = live ? *live : host;
    if (!source.isSsh()) return false;
    return source.ssh.autoCommands.value_or(true);
}

std::optional<QString> AppData::vaultForHop(const Host &target, const QString &address, int port) const
{
    std::vector<const Host *> candidates;
    for (const QString &id : effectiveChain(target))
        if (auto hop = host(id)) candidates.push_back(hop.get());
    candidates.push_back(&target);
    QSet<QString> vaults;
    bool personal = false;
    for (const Host *candidate : candidates) {
        if (candidate->address != address || effectivePort(*candidate) != port) continue;
        if (candidate->vaultId) vaults.insert(*candidate->vaultId);
        else personal = true;
    }
    // One vault only; candidates in different vaults leave the question without one.
    if (vaults.size() + (personal ? 1 : 0) != 1) return std::nullopt;
    if (personal) return std::nullopt;
    return *vaults.begin();
}

std::shared_ptr<KnownHost> AppData::knownHostFor(const QString &serverName, int port, const QString &keyLine,
                                                 const std::optional<QString> &vaultId) const
{
    std::shared_ptr<KnownHost> first;
    const QString wanted = sameKey(keyLine);
    for (const auto &known : knownHosts) {
        if (known->host != serverName || known->port != port) continue;
        if (known->vaultId && known->vaultId != vaultId) continue;
        if (sameKey(known->openssh) == wanted) return known;
        if (!first) first = known;
    }
    return first;
}

QString AppData::sameKey(const QString &line)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return line.trimmed().split(blanks, Qt::SkipEmptyParts).mid(0, 2).join(QLatin1Char(' '));
}

} // namespace vault
