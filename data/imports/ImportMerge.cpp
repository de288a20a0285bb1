#include "data/imports/ImportMerge.h"

#include "core_api/modules/Tools.h"
#include "data/ServerText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/PortRule.h"
#include "data/vault/SecretRefs.h"
#include "data/vault/SshKey.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

namespace vault {

namespace {

constexpr qint64 kMostKeyBytes = 65'536;

QString fromFile(const std::string &text) { return appdata::shownFromServer(QString::fromStdString(text)).trimmed(); }

ForwardKind kindOf(const std::string &kind)
{
    const QString k = QString::fromStdString(kind).toLower();
    if (k == QLatin1String("remote")) return ForwardKind::remote;
    if (k == QLatin1String("dynamic")) return ForwardKind::dynamic;
    if (k == QLatin1String("local")) return ForwardKind::local;
    throw std::runtime_error("a port forward of an unknown kind: " + fromFile(kind).toStdString());
}

QString aliasOf(const wire::ImportedHost &host) { return fromFile(host.label); }
QString agentRiskId(const QString &alias) { return alias + QStringLiteral("|agent"); }
QString tunnelRiskId(const QString &alias, const wire::ImportedForward &f)
{
    return alias + QLatin1Char('|') + QString::fromStdString(f.kind) + QLatin1Char('|') +
        (f.bindAddress ? fromFile(*f.bindAddress) : QString()) + QLatin1Char('|') + QString::number(f.bindPort);
}
QString keyRiskId(const QString &alias, const std::string &path)
{
    return alias + QStringLiteral("|key|") + QString::fromStdString(path);
}

// The text of a key file when it is a regular file of 1 to 64 KiB that reads; else none. A path
// that does not exist gives an empty optional with `missing` set.
std::optional<QString> keyFileText(const QString &path, bool &missing)
{
    const QFileInfo info(path);
    missing = !info.exists() && !info.isSymLink();
    if (missing || !info.isFile() || info.size() < 1 || info.size() > kMostKeyBytes) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(kMostKeyBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMostKeyBytes) return std::nullopt;
    return QString::fromUtf8(bytes);
}

// The trimmed text of `path`.pub; "" without one. One that exists and cannot be read fails the
// merge, as its key would otherwise be stored without the public half the user expects.
QString publicBeside(const QString &path)
{
    const QString pub = path + QStringLiteral(".pub");
    if (!QFileInfo::exists(pub)) return {};
    QFile file(pub);
    if (!QFileInfo(pub).isFile() || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error(pub.toStdString() + ": the public key cannot be read");
    return QString::fromUtf8(file.read(kMostKeyBytes)).trimmed();
}

bool sameSecret(const QString &stored, const QString &text)
{
    if (stored == text) return true;
    return SecretRefs::isSecretRef(stored) && SecretRefs::reveal(stored) == text;
}

} // namespace

ImportKeyTests &importKeyTests()
{
    static ImportKeyTests tests{
        [](const QString &privateKey) -> std::optional<QString> {
            try {
                const auto pub = core::tools::keyPublicFromPrivate(privateKey.toStdString(), std::nullopt);
                if (pub && !pub->empty()) return QString::fromStdString(*pub).trimmed();
            } catch (const std::exception &) { }
            return std::nullopt;
        },
        [](const QString &text) {
            if (importKeyTests().derivePublic(text)) return true;
            try {
                core::tools::keyInspect(text.toStdString(), std::nullopt);
                return true;
            } catch (const std::exception &) {
                return false;
            }
        },
    };
    return tests;
}

QString importedName(const wire::ImportedHost &host)
{
    const QString label = fromFile(host.label);
    return label.isEmpty() ? fromFile(host.address) : label;
}

bool isLocalBind(const std::optional<std::string> &address)
{
    if (!address) return true;
    static const QRegularExpression loopback(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    const QString a = QString::fromStdString(*address).trimmed().toLower();
    return a.isEmpty() || a == QLatin1String("localhost") || a == QLatin1String("::1") || a == QLatin1String("[::1]") ||
        loopback.match(a).hasMatch();
}

std::vector<ImportRisk> importRisks(const wire::ImportResult &parsed)
{
    std::vector<ImportRisk> risks;
    for (const wire::ImportedHost &host : parsed.hosts) {
        const QString alias = aliasOf(host);
        const QString name = importedName(host);
        if (host.forwardAgent) risks.push_back({agentRiskId(alias), ImportRisk::Kind::agent, name, {}, 0});
        for (const wire::ImportedForward &forward : host.forwards) {
            if (isLocalBind(forward.bindAddress)) continue;
            risks.push_back({tunnelRiskId(alias, forward), ImportRisk::Kind::forward, name,
                             fromFile(*forward.bindAddress), int(forward.bindPort)});
        }
        for (const std::string &path : host.identityFiles)
            risks.push_back({keyRiskId(alias, path), ImportRisk::Kind::keyFile, name, fromFile(path), 0});
    }
    return risks;
}

ImportSummary applyImport(AppData &data, const wire::ImportResult &parsed, const QSet<QString> &acceptedRisks,
                          const std::optional<QString> &vaultId)
{
    using Note = ImportNote::Kind;
    ImportSummary summary;
    for (const std::string &note : parsed.notes) summary.notes.push_back({Note::parser, {}, fromFile(note)});

    // Everything is built aside first, and put into the data in one step at the end.
    ItemList<HostGroup> newGroups;
    ItemList<Host> newHosts;
    ItemList<Identity> newLogins;
    ItemList<SshKey> newKeys;
    ItemList<PortRule> newRules;
    // Chains for hosts that were already saved are set on copies, swapped in at the end.
    std::vector<std::pair<std::shared_ptr<Host>, QStringList>> chainsOfSaved;
    QHash<QString, std::shared_ptr<Host>> byAlias;
    // Hosts of the target vault by address and label (the saved ones first), and the ones made here.
    const auto matchKey = [](const QString &address, const QString &label) { return address + QChar(0) + label; };
    QHash<QString, std::shared_ptr<Host>> savedHosts;
    for (const auto &host : data.hosts)
        if (host->vaultId == vaultId && !savedHosts.contains(matchKey(host->address, host->label)))
            savedHosts.insert(matchKey(host->address, host->label), host);
    QSet<const Host *> madeHere;
    std::vector<std::pair<const wire::ImportedHost *, std::shared_ptr<Host>>> placed;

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
    const auto loginFor = [&](const std::optional<std::string> &user, const std::optional<std::string> &password,
                              const std::optional<QString> &keyId) {
        auto login = std::make_shared<Identity>();
        login->vaultId = vaultId;
        login->username = user ? fromFile(*user) : QString();
        if (password && !password->empty()) login->password = QString::fromStdString(*password);
        login->keyId = keyId;
        login->isVisible = false;
        newLogins.push_back(login);
        return login->id;
    };
    const auto keyFor = [&](const wire::ImportedHost &in, const QString &alias,
                            const QString &name) -> std::optional<QString> {
        for (const std::string &file : in.identityFiles) {
            const QString path = QString::fromStdString(file);
            if (!acceptedRisks.contains(keyRiskId(alias, file))) {
                summary.notes.push_back({Note::keyFile, name, fromFile(file)});
                continue;
            }
            bool missing = false;
            const std::optional<QString> text = keyFileText(path, missing);
            if (missing) continue;
            if (!text || !importKeyTests().isPrivateKeyText(*text)) {
                summary.notes.push_back({Note::notAKey, name, fromFile(file)});
                continue;
            }
            for (const auto *list : {&data.keys, &newKeys})
                for (const auto &key : *list)
                    if (key->vaultId == vaultId && !key->trashedAt && sameSecret(key->privateKey, *text))
                        return key->id;
            if (vaultId) {
                summary.notes.push_back({Note::keyShared, name, fromFile(file)});
                return std::nullopt;
            }
            auto key = std::make_shared<SshKey>();
            key->label = fromFile(file.substr(file.rfind('/') + 1));
            key->privateKey = *text;
            key->publicKey = publicBeside(path);
            if (key->publicKey.isEmpty()) key->publicKey = importKeyTests().derivePublic(*text).value_or(QString());
            newKeys.push_back(key);
            return key->id;
        }
        return std::nullopt;
    };

    // Pass 1: a host per entry, or the saved host of the same address and label.
    for (const wire::ImportedHost &in : parsed.hosts) {
        const QString alias = aliasOf(in);
        const QString name = importedName(in);
        const QString address = fromFile(in.address);
        if (address.isEmpty() || address.contains(QLatin1Char(' '))) {
            summary.notes.push_back({Note::noAddress, name, {}});
            continue;
        }
        const QString label = (alias.isEmpty() ? address : alias).left(200);
        const std::shared_ptr<Host> saved = savedHosts.value(matchKey(address, label));
        if (saved) {
            ++summary.alreadyPresent;
            byAlias.insert(label, saved);
            placed.emplace_back(&in, saved);
            continue;
        }
        const std::optional<QString> keyId = keyFor(in, alias, name);
        auto host = std::make_shared<Host>();
        host->vaultId = vaultId;
        host->address = address;
        host->label = label;
        host->createdAt = data.now();
        const std::optional<int> port = in.port ? std::optional<int>(*in.port) : std::nullopt;
        if (QString::fromStdString(in.protocol).toLower() == QLatin1String("telnet")) {
            host->protocol = HostProtocol::telnet;
            host->telnetPort = port;
        } else {
            host->ssh.port = port;
        }
        for (const std::string &tag : in.tags) {
            const QString clean = fromFile(tag).left(100);
            if (!clean.isEmpty() && !host->tags.contains(clean)) host->tags << clean;
        }
        host->groupId = groupFor(in.groupPath);
        host->ssh.identityId = loginFor(in.username, in.password, keyId);
        if (in.proxy) {
            ProxySetting proxy;
            proxy.kind = QString::fromStdString(in.proxy->kind).toLower() == QLatin1String("http") ? ProxyKind::http
                                                                                                   : ProxyKind::socks5;
            proxy.host = fromFile(in.proxy->host);
            if (in.proxy->port) proxy.port = int(*in.proxy->port);
            proxy.remoteDns = true;
            host->ssh.proxy = proxy;
        }
        if (in.forwardAgent) {
            if (acceptedRisks.contains(agentRiskId(alias))) host->ssh.agentForwarding = true;
            else summary.notes.push_back({Note::agent, name, {}});
        }
        newHosts.push_back(host);
        madeHere.insert(host.get());
        savedHosts.insert(matchKey(address, label), host);
        byAlias.insert(label, host);
        placed.emplace_back(&in, host);
    }
    summary.serversAdded = int(newHosts.size());
    // The first host, in list order, of each label and address, for jump hosts not in the file.
    QHash<QString, std::shared_ptr<Host>> byName;
    for (const auto *list : {&data.hosts, &newHosts})
        for (const auto &host : *list) {
            if (!byName.contains(host->label)) byName.insert(host->label, host);
            if (!byName.contains(host->address)) byName.insert(host->address, host);
        }
    QSet<QString> rules;
    for (const auto &rule : data.portRules)
        if (rule->hostId) rules.insert(*rule->hostId + QLatin1Char('|') + QString::number(rule->bindPort));

    // Pass 2: jump chains and port rules, once every entry has its host.
    const auto findJump = [&](const wire::ImportedJump &jump) {
        const QString hostName = fromFile(jump.host);
        if (const auto it = byAlias.constFind(hostName); it != byAlias.constEnd()) return *it;
        if (const auto it = byName.constFind(hostName); it != byName.constEnd()) return *it;
        auto host = std::make_shared<Host>();
        host->vaultId = vaultId;
        host->address = hostName;
        host->label = hostName;
        host->createdAt = data.now();
        if (jump.port) host->ssh.port = int(*jump.port);
        host->ssh.identityId = loginFor(jump.username, std::nullopt, std::nullopt);
        newHosts.push_back(host);
        madeHere.insert(host.get());
        byAlias.insert(hostName, host);
        byName.insert(hostName, host);
        ++summary.serversAdded;
        return host;
    };
    const auto hasRule = [&](const QString &hostId, int port) {
        return rules.contains(hostId + QLatin1Char('|') + QString::number(port));
    };
    for (const auto &[entry, host] : placed) {
        const wire::ImportedHost &in = *entry;
        const QString alias = aliasOf(in);
        const QString name = importedName(in);
        const bool isNew = madeHere.contains(host.get());
        const bool chained = std::any_of(chainsOfSaved.begin(), chainsOfSaved.end(),
                                         [&](const auto &pair) { return pair.first == host; });
        if (!in.jumps.empty() && !host->ssh.chainHostIds && !chained) {
            QStringList chain;
            for (const wire::ImportedJump &jump : in.jumps) {
                const auto hop = findJump(jump);
                if (hop != host) chain << hop->id;
            }
            if (!chain.isEmpty()) {
                if (isNew) host->ssh.chainHostIds = chain;
                else chainsOfSaved.emplace_back(host, chain);
                ++summary.chainsSet;
            }
        }
        for (const wire::ImportedForward &forward : in.forwards) {
            if (hasRule(host->id, forward.bindPort)) continue;
            if (!isLocalBind(forward.bindAddress) && !acceptedRisks.contains(tunnelRiskId(alias, forward))) {
                summary.notes.push_back({Note::forward, name, QString::number(forward.bindPort)});
                continue;
            }
            auto rule = std::make_shared<PortRule>();
            rule->vaultId = vaultId;
            rule->kind = kindOf(forward.kind);
            rule->hostId = host->id;
            rule->label = name + QLatin1Char(' ') + QString::number(forward.bindPort);
            if (forward.bindAddress && !forward.bindAddress->empty())
                rule->bindAddress = fromFile(*forward.bindAddress);
            rule->bindPort = forward.bindPort;
            rule->destAddress = forward.destinationHost ? fromFile(*forward.destinationHost) : QString();
            rule->destPort = forward.destinationPort.value_or(0);
            rules.insert(host->id + QLatin1Char('|') + QString::number(rule->bindPort));
            newRules.push_back(rule);
        }
    }

    summary.groupsAdded = int(newGroups.size());
    summary.loginsAdded = int(newLogins.size());
    summary.keysAdded = int(newKeys.size());
    summary.portRulesAdded = int(newRules.size());
    if (newHosts.empty() && newGroups.empty() && newRules.empty() && chainsOfSaved.empty()) return summary;
    data.groups.insert(data.groups.end(), newGroups.begin(), newGroups.end());
    data.keys.insert(data.keys.end(), newKeys.begin(), newKeys.end());
    data.identities.insert(data.identities.end(), newLogins.begin(), newLogins.end());
    data.hosts.insert(data.hosts.end(), newHosts.begin(), newHosts.end());
    data.portRules.insert(data.portRules.end(), newRules.begin(), newRules.end());
    for (auto &[host, chain] : chainsOfSaved) host->ssh.chainHostIds = chain;
    data.changed();
    return summary;
}

} // namespace vault
