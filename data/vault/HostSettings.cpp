#include "data/vault/HostSettings.h"

#include "data/ShellQuote.h"

#include <QRegularExpression>

#include <algorithm>

namespace vault {

QString HostSettings::loginTitle(const Identity &identity)
{
    const QString label = identity.label.trimmed();
    return label.isEmpty() ? identity.username : label;
}

ItemList<Identity> HostSettings::savedLogins(const AppData &data, const std::optional<QString> &vaultId)
{
    ItemList<Identity> logins;
    for (const auto &identity : data.identities)
        if (identity->isVisible && identity->vaultId == vaultId) logins.push_back(identity);
    std::stable_sort(logins.begin(), logins.end(),
                     [](const auto &a, const auto &b) { return loginTitle(*a).toLower() < loginTitle(*b).toLower(); });
    return logins;
}

std::optional<QString> HostSettings::useSavedLogin(const AppData &data, SshSettings &ssh, const Identity &identity)
{
    std::optional<QString> replaced;
    if (const auto current = data.identity(ssh.identityId);
        current && !current->isVisible && current->id != identity.id)
        replaced = current->id;
    ssh.identityId = identity.id;
    return replaced;
}

void HostSettings::releaseReplacedLogin(AppData &data, const QString &loginId)
{
    const auto login = data.identity(loginId);
    if (!login || login->isVisible) return;
    const auto uses = [&](const auto &list) {
        return std::any_of(list.begin(), list.end(), [&](const auto &item) { return item->ssh.identityId == loginId; });
    };
    if (uses(data.hosts) || uses(data.trashedHosts) || uses(data.groups) || uses(data.trashedGroups)) return;
    data.identities.erase(std::remove(data.identities.begin(), data.identities.end(), login), data.identities.end());
}

ItemList<Host> HostSettings::hopChoices(const AppData &data, const std::optional<QStringList> &chain,
                                        const QString &ownId, const std::optional<QString> &vaultId)
{
    const QStringList taken = chain.value_or(QStringList());
    ItemList<Host> choices;
    for (const auto &host : data.hosts)
        if (host->id != ownId && !host->address.isEmpty() && host->vaultId == vaultId && !taken.contains(host->id))
            choices.push_back(host);
    std::stable_sort(choices.begin(), choices.end(),
                     [](const auto &a, const auto &b) { return a->title().toLower() < b->title().toLower(); });
    return choices;
}

QStringList HostSettings::chainAdd(const std::optional<QStringList> &chain, const QString &id)
{
    QStringList out = chain.value_or(QStringList());
    out.removeAll(id);
    out << id;
    return out;
}

QStringList HostSettings::chainMove(const std::optional<QStringList> &chain, int from, int to)
{
    QStringList out = chain.value_or(QStringList());
    if (from < 0 || from >= out.size()) return out;
    const QString hop = out.takeAt(from);
    const int target = std::clamp(from < to ? to - 1 : to, 0, int(out.size()));
    out.insert(target, hop);
    return out;
}

std::optional<QStringList> HostSettings::chainRemove(const std::optional<QStringList> &chain, const QString &id)
{
    QStringList out = chain.value_or(QStringList());
    out.removeAll(id);
    if (out.isEmpty()) return std::nullopt;
    return out;
}

bool HostSettings::validEnvName(const QString &name)
{
    static const QRegularExpression envName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return envName.match(name.trimmed()).hasMatch();
}

std::optional<EnvVars> HostSettings::envFromRows(const std::vector<EnvRow> &rows)
{
    EnvVars vars;
    for (const auto &[name, value] : rows)
        if (validEnvName(name)) vars.set(name.trimmed(), value);
    if (vars.isEmpty()) return std::nullopt;
    return vars;
}

EnvVars HostSettings::mergeEnv(const std::vector<const std::optional<EnvVars> *> &levels)
{
    size_t count = levels.size();
    for (size_t i = 0; i < levels.size(); ++i) {
        if (*levels[i] && (*levels[i])->isEmpty()) {
            count = i;
            break;
        }
    }
    EnvVars merged;
    for (size_t i = count; i-- > 0;)
        if (*levels[i])
            for (const auto &[name, value] : (*levels[i])->entries()) merged.set(name, value);
    return merged;
}

QString HostSettings::codeAgentLine(const QString &agent, const std::optional<QString> &folder)
{
    static const QStringList agents{"claude", "codex", "gemini", "opencode"};
    if (!agents.contains(agent)) return {};
    const QString command = agent;
    const QString dir = folder ? folder->trimmed() : QString();
    if (dir.isEmpty() || dir == QLatin1String("~")) return command;
    using appdata::ShellQuote;
    if (dir.startsWith(QLatin1String("~/")))
        return QStringLiteral("cd ~/") + ShellQuote::quote(dir.mid(2), ShellQuote::Mode::always) +
            QStringLiteral(" && ") + command;
    return QStringLiteral("cd ") + ShellQuote::quote(dir, ShellQuote::Mode::always) + QStringLiteral(" && ") + command;
}

} // namespace vault
