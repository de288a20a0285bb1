#include "data/imports/ImportMerge.h"

#include "data/ServerText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/PortRule.h"

namespace vault {

namespace {

QString fromFile(const std::string &text) { return appdata::shownFromServer(QString::fromStdString(text)).trimmed(); }

ForwardKind kindOf(const std::string &kind)
{
    const QString k = QString::fromStdString(kind).toLower();
    if (k.startsWith(QLatin1String("remote")) || k == QLatin1String("r")) return ForwardKind::remote;
    if (k.startsWith(QLatin1String("dynamic")) || k == QLatin1String("d")) return ForwardKind::dynamic;
    return ForwardKind::local;
}

QString agentRisk(size_t h) { return QStringLiteral("agent:%1").arg(h); }
QString forwardRisk(size_t h, size_t f) { return QStringLiteral("forward:%1:%2").arg(h).arg(f); }

} // namespace

QString importedName(const wire::ImportedHost &host)
{
    const QString label = fromFile(host.label);
    return label.isEmpty() ? fromFile(host.address) : label;
}

bool isLoopbackBind(const std::optional<std::string> &address)
{
    if (!address) return true;
    const QString a = QString::fromStdString(*address).trimmed().toLower();
    return a.isEmpty() || a == QLatin1String("localhost") || a == QLatin1String("::1") || a == QLatin1String("[::1]") ||
        a.startsWith(QLatin1String("127."));
}

std::vector<ImportRisk> importRisks(const wire::ImportResult &parsed)
{
    std::vector<ImportRisk> risks;
    for (size_t h = 0; h < parsed.hosts.size(); ++h) {
        const wire::ImportedHost &host = parsed.hosts[h];
        const QString name = importedName(host);
        if (host.forwardAgent) risks.push_back({agentRisk(h), ImportRisk::Kind::agent, name, {}, 0});
        for (size_t f = 0; f < host.forwards.size(); ++f) {
            const wire::ImportedForward &forward = host.forwards[f];
            if (isLoopbackBind(forward.bindAddress)) continue;
            risks.push_back({forwardRisk(h, f), ImportRisk::Kind::forward, name, fromFile(*forward.bindAddress),
                             int(forward.bindPort)});
        }
    }
    return risks;
}

ImportSummary mergeImport(AppData &data, const wire::ImportResult &parsed, const QSet<QString> &acceptedRisks,
                          const std::optional<QString> &vaultId)
{
    using Note = ImportNote::Kind;
    ImportSummary summary;
    for (const std::string &note : parsed.notes) summary.notes.push_back({Note::parser, {}, fromFile(note)});
    const QSet<QString> risky = [&] {
        QSet<QString> ids;
        for (const ImportRisk &risk : importRisks(parsed)) ids.insert(risk.id);
        return ids;
    }();

    // Everything is built aside first, and put into the data in one step at the end.
    ItemList<HostGroup> newGroups;
    ItemList<Host> newHosts;
    ItemList<Identity> newLogins;
    ItemList<PortRule> newRules;
    const auto groupFor = [&](const std::vector<std::string> &path) -> std::optional<QString> {
        std::optional<QString> parent;
        for (const std::string &part : path) {
            const QString label = fromFile(part).left(200);
            if (label.isEmpty()) continue;
            std::shared_ptr<HostGroup> found;
            for (const auto *list : {&data.groups, &newGroups})
                for (const auto &group : *list)
                    if (!found && group->vaultId == vaultId && group->parentId == parent && group->label == label &&
                        !group->trashedAt)
                        found = group;
            if (!found) {
                found = std::make_shared<HostGroup>();
                found->label = label;
                found->parentId = parent;
                found->vaultId = vaultId;
                newGroups.push_back(found);
            }
            parent = found->id;
        }
        return parent;
    };
    // One server is one address, port and user in one vault; its label may differ.
    const auto alreadySaved = [&](const QString &address, std::optional<int> port, const QString &user) {
        for (const auto *list : {&data.hosts, &newHosts})
            for (const auto &host : *list) {
                if (host->vaultId != vaultId || host->address.compare(address, Qt::CaseInsensitive) != 0) continue;
                if (host->ssh.port.value_or(22) != port.value_or(22)) continue;
                const auto login = data.identity(host->ssh.identityId);
                QString saved = login ? login->username : QString();
                for (const auto &l : newLogins)
                    if (host->ssh.identityId == l->id) saved = l->username;
                if (saved == user) return true;
            }
        return false;
    };

    for (size_t h = 0; h < parsed.hosts.size(); ++h) {
        const wire::ImportedHost &in = parsed.hosts[h];
        const QString name = importedName(in);
        const QString address = fromFile(in.address);
        const QString user = in.username ? fromFile(*in.username) : QString();
        const std::optional<int> port = in.port ? std::optional<int>(*in.port) : std::nullopt;
        if (address.isEmpty() || address.contains(QLatin1Char(' '))) {
            summary.notes.push_back({Note::noAddress, name, {}});
            continue;
        }
        if (alreadySaved(address, port, user)) {
            summary.notes.push_back({Note::duplicate, name, {}});
            ++summary.alreadyPresent;
            continue;
        }
        auto host = std::make_shared<Host>();
        host->vaultId = vaultId;
        host->address = address;
        host->label = fromFile(in.label) == address ? QString() : fromFile(in.label).left(200);
        host->createdAt = data.now();
        if (QString::fromStdString(in.protocol).toLower() == QLatin1String("telnet")) {
            host->protocol = HostProtocol::telnet;
            if (port) host->telnetPort = port;
        } else if (port && *port != 22) {
            host->ssh.port = port;
        }
        for (const std::string &tag : in.tags) {
            const QString clean = fromFile(tag).left(100);
            if (!clean.isEmpty() && !host->tags.contains(clean)) host->tags << clean;
        }
        host->groupId = groupFor(in.groupPath);
        if (!user.isEmpty() || (in.password && !in.password->empty())) {
            auto login = std::make_shared<Identity>();
            login->vaultId = vaultId;
            login->username = user;
            if (in.password && !in.password->empty()) login->password = QString::fromStdString(*in.password);
            login->isVisible = false;
            newLogins.push_back(login);
            host->ssh.identityId = login->id;
        }
        if (in.forwardAgent) {
            if (acceptedRisks.contains(agentRisk(h))) host->ssh.agentForwarding = true;
            else summary.notes.push_back({Note::agent, name, {}});
        }
        for (size_t f = 0; f < in.forwards.size(); ++f) {
            const wire::ImportedForward &forward = in.forwards[f];
            const QString riskId = forwardRisk(h, f);
            if (risky.contains(riskId) && !acceptedRisks.contains(riskId)) {
                summary.notes.push_back({Note::forward, name, QString::number(forward.bindPort)});
                continue;
            }
            auto rule = std::make_shared<PortRule>();
            rule->vaultId = vaultId;
            rule->kind = kindOf(forward.kind);
            rule->hostId = host->id;
            rule->label = name + QStringLiteral(" :") + QString::number(forward.bindPort);
            if (forward.bindAddress && !forward.bindAddress->empty())
                rule->bindAddress = fromFile(*forward.bindAddress);
            rule->bindPort = forward.bindPort;
            rule->destAddress = forward.destinationHost ? fromFile(*forward.destinationHost) : QString();
            rule->destPort = forward.destinationPort.value_or(0);
            newRules.push_back(rule);
        }
        for (const std::string &file : in.identityFiles) summary.notes.push_back({Note::keyFile, name, fromFile(file)});
        // A proxy may stand for a command of the file; it is never taken over.
        if (in.proxy) summary.notes.push_back({Note::proxy, name, {}});
        for (const wire::ImportedJump &jump : in.jumps)
            summary.notes.push_back({Note::jump, name, fromFile(jump.host)});
        newHosts.push_back(host);
    }

    summary.serversAdded = int(newHosts.size());
    summary.groupsAdded = int(newGroups.size());
    summary.loginsAdded = int(newLogins.size());
    summary.portRulesAdded = int(newRules.size());
    if (newHosts.empty() && newGroups.empty()) return summary;
    data.groups.insert(data.groups.end(), newGroups.begin(), newGroups.end());
    data.identities.insert(data.identities.end(), newLogins.begin(), newLogins.end());
    data.hosts.insert(data.hosts.end(), newHosts.begin(), newHosts.end());
    data.portRules.insert(data.portRules.end(), newRules.begin(), newRules.end());
    data.changed();
    return summary;
}

} // namespace vault
