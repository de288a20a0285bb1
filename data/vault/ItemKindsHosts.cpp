// The table of item kinds: host groups and hosts, with the entities they own (SSH configuration,
// proxy and its login, jump chain, Telnet configuration, tags and tag links).

#include "data/vault/ItemKinds.h"

#include "data/vault/EntityJson.h"
#include "data/vault/EntityLoader.h"
#include "data/vault/EntityRenderer.h"
#include "data/vault/InChunks.h"
#include "data/vault/OsChoice.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace vault {

using namespace entity;

namespace {

// --- the settings of a host or group ---

SshSettings sshFrom(const Json *config)
{
    SshSettings ssh;
    if (!config) return ssh;
    const Json &c = *config;
    ssh.port = readWholeNumber(c, "port");
    ssh.identityId = readOptText(c, "identity");
    ssh.agentForwarding = readFlag(c, "agent_forwarding");
    ssh.agentAllKeys = readFlag(c, "sv_agent_all_keys");
    ssh.agentConfirm = readFlag(c, "sv_agent_confirm");
    if (JsonFields::isTrue(c, "sv_no_proxy")) ssh.proxy = ProxySetting{};
    ssh.charset = readOptText(c, "charset");
    ssh.themeName = readOptText(c, "color_scheme");
    ssh.startupSnippetId = readOptText(c, "startup_snippet");
    ssh.keepaliveSecs = readWholeNumber(c, "keepalive_secs");
    ssh.useMosh = readFlag(c, "use_mosh");
    ssh.moshCommand = readOptText(c, "mosh_server_command");
    ssh.moshPredict = readOptText(c, "sv_mosh_predict");
    ssh.termType = readOptText(c, "sv_term_type");
    ssh.kex = readOptText(c, "sv_kex");
    ssh.codeAgent = readOptText(c, "sv_code_agent");
    ssh.codeAgentDir = readOptText(c, "sv_code_agent_dir");
    ssh.autoCommands = readFlag(c, "sv_auto_commands");
    if (JsonFields::isTrue(c, "sv_direct")) ssh.chainHostIds = QStringList();
    if (const Json *vars = JsonFields::find(c, "env_variables"); vars && vars->is_array()) {
        EnvVars env;
        for (const Json &pair : *vars)
            if (const auto name = readOptText(pair, "name")) env.set(*name, readText(pair, "value"));
        ssh.env = env;
    }
    return ssh;
}

// What an owner's "ssh_config" link leads to, when it stays in the owner's vault. Found only by
// reading the loader's maps, so the hosts find theirs on the mapping threads; linked on the
// loading thread after.
struct ConfigLinks {
    const EntityLoader::HeldConfig *held = nullptr;
    std::optional<QString> vault; // the configuration's
    std::optional<QString> proxyId;
    const std::pair<QString, Json> *chain = nullptr;
};

// The owner's settings from its configuration, and what the configuration links.
ConfigLinks findLinks(const EntityLoader &in, const std::optional<QString> &configId,
                      const std::optional<QString> &ownerVault, SshSettings &ssh)
{
    ConfigLinks links;
    ssh = SshSettings();
    if (!configId || !in.sameVault(configId, ownerVault)) return links;
    links.held = in.heldConfig(*configId);
    const Json *config = links.held ? in.config(*links.held) : nullptr;
    if (!config) {
        links.held = nullptr;
        return links;
    }
    ssh = sshFrom(config);
    links.vault = in.vaultOf(*configId);
    links.proxyId = readOptText(*config, "proxy");
    if (const auto chain = in.chains.constFind(*configId); chain != in.chains.constEnd()) {
        links.chain = &*chain;
        ssh.chainHostIds = readTextList(chain->second, "hosts_chain");
    }
    return links;
}

// Follows the links found: the configuration itself, its proxy with the proxy's login, and its
// jump chain; never into another vault. `configKey` is "ssh:" and the owner's id.
void link(EntityLoader &in, const QString &ownerId, const QString &configKey, const QString &configId,
          const ConfigLinks &links, SshSettings &ssh)
{
    if (!links.held) return;
    in.rememberConfig(configKey, configId, *links.held, links.vault);
    if (links.proxyId && in.sameVault(links.proxyId, links.vault)) {
        const QString &proxyId = *links.proxyId;
        if (const auto proxy = in.proxies.constFind(proxyId); proxy != in.proxies.constEnd()) {
            in.remember(QStringLiteral("proxy:") + ownerId, proxyId, *proxy);
            ProxySetting setting;
            setting.kind = readText(*proxy, "type").toLower() == QLatin1String("http") ? ProxyKind::http
                                                                                       : ProxyKind::socks5;
            setting.host = readText(*proxy, "hostname");
            setting.port = readWholeNumber(*proxy, "port");
            setting.remoteDns = readFlag(*proxy, "sv_remote_dns").value_or(true);
            if (const auto loginId = readOptText(*proxy, "identity");
                loginId && in.sameVault(*loginId, in.vaultOf(proxyId))) {
                if (const auto login = in.logins.constFind(*loginId); login != in.logins.constEnd()) {
                    in.remember(QStringLiteral("proxyid:") + ownerId, *loginId, *login);
                    setting.username = readText(*login, "username");
                    setting.password = readOptText(*login, "password");
                }
            }
            ssh.proxy = setting;
        }
    }
    if (links.chain) in.remember(QStringLiteral("chain:") + ownerId, links.chain->first, links.chain->second);
}

// A proxy and, when it has one, its login, as entities of the owner.
void addProxy(EntityRenderer &out, const QString &ownerId, const SshSettings &ssh, const std::optional<QString> &vault)
{
    if (!ssh.proxy || ssh.proxy->kind == ProxyKind::none) return;
    const ProxySetting &proxy = *ssh.proxy;
    const bool hasLogin = !proxy.username.isEmpty() || (proxy.password && !proxy.password->isEmpty());
    if (hasLogin) {
        Json login = objectOf(4);
        put(login, "label", text(QString()));
        put(login, "username", text(proxy.username));
        put(login, "password", optText(proxy.password));
        put(login, "is_visible", false);
        out.add(QStringLiteral("proxyid:") + ownerId, vault, "identity", std::move(login));
    }
    Json c = objectOf(5);
    put(c, "hostname", text(proxy.host.trimmed()));
    put(c, "port", port(proxy.port));
    put(c, "type", proxy.kind == ProxyKind::http ? "http" : "socks");
    put(c, "identity", hasLogin ? optText(out.link(QStringLiteral("proxyid:") + ownerId, vault)) : Json(nullptr));
    put(c, "sv_remote_dns", proxy.kind == ProxyKind::socks5 ? Json(proxy.remoteDns) : Json(nullptr));
    out.add(QStringLiteral("proxy:") + ownerId, vault, "proxy", std::move(c));
}

// The jump chain of an owner's configuration, once both the configuration and the hops have
// entities.
void addChain(EntityRenderer &out, const QString &ownerId, const SshSettings &ssh, const std::optional<QString> &vault)
{
    if (!ssh.chainHostIds) return;
    Json chain = Json::array();
    for (const QString &id : *ssh.chainHostIds)
        if (const auto uuid = out.link(id, vault)) chain.push_back(text(*uuid));
    const auto config = out.link(QStringLiteral("ssh:") + ownerId, vault);
    if (chain.empty() || !config) return;
    Json c = objectOf(2);
    put(c, "ssh_config", text(*config));
    put(c, "hosts_chain", chain);
    out.add(QStringLiteral("chain:") + ownerId, vault, "host_chain", std::move(c));
}

bool hasTelnet(const Host &host) { return host.protocol == HostProtocol::telnet || host.telnetPort.has_value(); }

} // namespace

Json EntityRenderer::sshJson(const QString &ownerId, const SshSettings &ssh,
                             const std::optional<QString> &vaultId) const
{
    const bool proxied = ssh.proxy && ssh.proxy->kind != ProxyKind::none;
    Json json = objectOf(21);
    put(json, "port", port(ssh.port));
    put(json, "identity", optText(link(ssh.identityId, vaultId)));
    put(json, "agent_forwarding", optBool(ssh.agentForwarding));
    put(json, "sv_agent_all_keys", optBool(ssh.agentAllKeys));
    put(json, "sv_agent_confirm", optBool(ssh.agentConfirm));
    put(json, "proxy", proxied ? optText(link(QStringLiteral("proxy:") + ownerId, vaultId)) : Json(nullptr));
    put(json, "sv_no_proxy", ssh.proxy && ssh.proxy->kind == ProxyKind::none ? Json(true) : Json(nullptr));
    put(json, "charset", optText(ssh.charset));
    put(json, "color_scheme", optText(ssh.themeName));
    if (ssh.env) {
        Json vars = Json::array();
        for (const auto &[name, value] : ssh.env->entries()) {
            Json pair = objectOf(2);
            put(pair, "name", text(name));
            put(pair, "value", text(value));
            vars.push_back(pair);
        }
        put(json, "env_variables", vars);
    } else {
        put(json, "env_variables", nullptr);
    }
    put(json, "startup_snippet", optText(link(ssh.startupSnippetId, vaultId)));
    put(json, "keepalive_secs", optInt(ssh.keepaliveSecs));
    put(json, "use_mosh", optBool(ssh.useMosh));
    put(json, "mosh_server_command", optText(ssh.moshCommand));
    put(json, "sv_mosh_predict", optText(ssh.moshPredict));
    put(json, "sv_term_type", optText(ssh.termType));
    put(json, "sv_kex", optText(ssh.kex));
    put(json, "sv_code_agent", optText(ssh.codeAgent));
    put(json, "sv_code_agent_dir", optText(ssh.codeAgentDir));
    put(json, "sv_auto_commands", optBool(ssh.autoCommands));
    put(json, "sv_direct", ssh.chainHostIds && ssh.chainHostIds->isEmpty() ? Json(true) : Json(nullptr));
    return json;
}

// --- host groups ---

void ItemKind<HostGroup>::render(EntityRenderer &out, int part)
{
    if (part == 0) {
        out.each<HostGroup>(0, [&](const std::shared_ptr<HostGroup> &group) {
            addProxy(out, group->id, group->ssh, group->vaultId);
            out.add(QStringLiteral("ssh:") + group->id, group->vaultId, "ssh_config",
                    out.sshJson(group->id, group->ssh, group->vaultId));
        });
        return;
    }
    const ItemList<HostGroup> &groups = out.all<HostGroup>();
    if (part == 2) {
        for (const auto &group : groups) addChain(out, group->id, group->ssh, group->vaultId);
        return;
    }
    // Parents before their children, each group once.
    QHash<QString, std::vector<size_t>> groupsById;
    for (size_t i = 0; i < groups.size(); ++i) groupsById[groups[i]->id].push_back(i);
    QSet<QString> groupsAdded;
    std::function<void(size_t, QSet<QString> &)> addGroup = [&](size_t index, QSet<QString> &visiting) {
        const auto &group = groups[index];
        if (groupsAdded.contains(group->id) || visiting.contains(group->id)) return;
        visiting.insert(group->id);
        if (group->parentId)
            for (const size_t parent : groupsById.value(*group->parentId)) addGroup(parent, visiting);
        groupsAdded.insert(group->id);
        out.at<HostGroup>(index, 1, [&](const std::shared_ptr<HostGroup> &g) {
            Json c = objectOf(8);
            put(c, "label", text(g->label));
            put(c, "parent_group", optText(out.link(g->parentId, g->vaultId)));
            put(c, "ssh_config", optText(out.link(QStringLiteral("ssh:") + g->id, g->vaultId)));
            put(c, "sv_environment", optText(g->environment));
            put(c, "sv_trashed_at", trashMark(g->trashedAt));
            put(c, "sv_trashed_hosts", g->trashedHosts.isEmpty() ? Json(nullptr) : out.uuids(g->trashedHosts));
            put(c, "sv_trashed_groups", g->trashedGroups.isEmpty() ? Json(nullptr) : out.uuids(g->trashedGroups));
            put(c, "sv_cloud", g->cloud ? g->cloud->toVault() : Json(nullptr));
            out.add(g->id, g->vaultId, entityType, std::move(c));
        });
    };
    for (size_t i = 0; i < groups.size(); ++i) {
        QSet<QString> visiting;
        addGroup(i, visiting);
    }
}

// Configurations and jump chains are read first: groups and hosts both own them.
QCoro::Task<void> ItemKind<HostGroup>::load(EntityLoader &in)
{
    const auto sshConfig = "ssh_config";
    auto configRows = co_await in.list(sshConfig);
    in.configs.reserve(qsizetype(configRows.size()));
    for (auto &[uuid, o] : configRows) in.configs.emplace(uuid, EntityLoader::HeldConfig{std::move(o), {}});
    const auto hostChain = "host_chain";
    auto chainRows = co_await in.list(hostChain);
    for (auto &[uuid, o] : chainRows) {
        const auto config = readOptText(o, "ssh_config");
        if (config && in.sameVault(*config, in.vaultOf(uuid))) in.chains.emplace(*config, uuid, std::move(o));
    }

    auto rows = co_await in.list(entityType);
    for (auto &[uuid, o] : rows) {
        auto group = std::make_shared<HostGroup>();
        group->id = uuid;
        group->vaultId = in.vaultOf(uuid);
        group->label = readText(o, "label");
        group->parentId = readOptText(o, "parent_group");
        group->environment = readOptText(o, "sv_environment");
        if (const auto configId = readOptText(o, "ssh_config")) {
            const ConfigLinks links = findLinks(in, configId, group->vaultId, group->ssh);
            link(in, uuid, QStringLiteral("ssh:") + uuid, *configId, links, group->ssh);
        }
        group->trashedAt = readTime(o, "sv_trashed_at");
        group->trashedHosts = readTextList(o, "sv_trashed_hosts");
        group->trashedGroups = readTextList(o, "sv_trashed_groups");
        if (const Json *cloud = JsonFields::find(o, "sv_cloud")) group->cloud = CloudLink::fromVault(*cloud);
        (group->trashedAt ? trash(in.data()) : live(in.data())).push_back(group);
        in.remember(uuid, uuid, std::move(o));
    }
}

// --- hosts ---

namespace {

constexpr std::size_t kMapPerThread = 1000;

// A host as its own entity and its configuration describe it, and the links its entity names,
// before they are followed.
struct HostRead {
    std::shared_ptr<Host> host;
    std::optional<QString> configId;
    QString configKey;
    ConfigLinks configLinks;
    std::optional<QString> telnetId; // only one in the host's vault
    // Without a protocol of its own, a host with a Telnet configuration and none for SSH is a
    // Telnet host.
    bool telnetIfFound = false;
};

HostRead hostFrom(const EntityLoader &in, const QString &uuid, const Json &o)
{
    HostRead read;
    read.host = std::make_shared<Host>(uuid);
    Host *host = read.host.get();
    host->vaultId = in.vaultOf(uuid);
    host->address = readText(o, "address");
    host->label = readText(o, "label");
    host->groupId = readOptText(o, "group");
    host->environment = readOptText(o, "sv_environment");
    host->backspaceCtrlH = readText(o, "backspace") == QLatin1String("ctrl_h");
    if (const Json *last = JsonFields::find(o, "last_connected"); last && last->is_string())
        host->lastConnected = JsonFields::parseTime(JsonFields::fromJsonText(*last));
    host->rootPassword = readOptText(o, "sv_root_password");
    const Json *serial = JsonFields::find(o, "sv_serial");
    host->serial = SerialConfig::fromJson(serial && serial->is_object() ? *serial : Json());
    host->trashedAt = readTime(o, "sv_trashed_at");
    if (const Json *os = JsonFields::find(o, "sv_os")) host->os = ServerOs::fromJson(*os);
    if (const auto choice = OsChoice::byId(readOptText(o, "os_name"))) host->osChoice = choice->id;
    host->createdAt = readTime(o, "sv_created");
    if (const Json *cloud = JsonFields::find(o, "sv_cloud")) host->cloud = CloudOrigin::fromVault(*cloud);
    read.configId = readOptText(o, "ssh_config");
    read.configLinks = findLinks(in, read.configId, host->vaultId, host->ssh);
    if (read.configLinks.held) read.configKey = QStringLiteral("ssh:") + uuid;
    if (auto telnetId = readOptText(o, "telnet_config"); telnetId && in.sameVault(*telnetId, host->vaultId))
        read.telnetId = std::move(telnetId);
    const auto protocol = readOptText(o, "sv_protocol");
    if (protocol == QStringLiteral("serial")) host->protocol = HostProtocol::serial;
    else if (protocol == QStringLiteral("telnet")) host->protocol = HostProtocol::telnet;
    else read.telnetIfFound = !protocol && !JsonFields::isSet(o, "ssh_config");
    return read;
}

} // namespace

void ItemKind<Host>::render(EntityRenderer &out, int part)
{
    const ItemList<Host> &hosts = out.all<Host>();
    switch (part) {
    case 0: {
        const QDateTime now = out.data().now();
        for (const auto &host : hosts)
            if (!host->createdAt && !out.isStored(host->id)) host->createdAt = now;
        out.each<Host>(0, [&](const std::shared_ptr<Host> &host) {
            addProxy(out, host->id, host->ssh, host->vaultId);
            out.add(QStringLiteral("ssh:") + host->id, host->vaultId, "ssh_config",
                    out.sshJson(host->id, host->ssh, host->vaultId));
            if (hasTelnet(*host)) {
                Json c = objectOf(2);
                put(c, "port", port(host->telnetPort));
                put(c, "identity",
                    host->protocol == HostProtocol::telnet ? optText(out.link(host->ssh.identityId, host->vaultId))
                                                           : Json(nullptr));
                out.add(QStringLiteral("telnet:") + host->id, host->vaultId, "telnet_config", std::move(c));
            }
        });
        return;
    }
    case 1:
        out.each<Host>(1, [&](const std::shared_ptr<Host> &host) {
            Json c = objectOf(16);
            put(c, "address", text(host->address));
            put(c, "label", text(host->label));
            put(c, "backspace", host->backspaceCtrlH ? "ctrl_h" : "default");
            put(c, "group", optText(out.link(host->groupId, host->vaultId)));
            put(c, "sv_environment", optText(host->environment));
            put(c, "ssh_config", optText(out.link(QStringLiteral("ssh:") + host->id, host->vaultId)));
            put(c, "telnet_config",
                hasTelnet(*host) ? optText(out.link(QStringLiteral("telnet:") + host->id, host->vaultId))
                                 : Json(nullptr));
            put(c, "sv_protocol", host->protocol == HostProtocol::ssh ? Json(nullptr) : text(enumName(host->protocol)));
            put(c, "sv_serial", host->protocol == HostProtocol::serial ? host->serial.toJson() : Json(nullptr));
            Json lastSeen = nullptr;
            if (host->lastConnected) {
                lastSeen = JsonFields::timeUtcText(*host->lastConnected);
                // A date stored by another client in another form is not rewritten. (The same text
                // needs no parsing.)
                if (const VaultStore::Stored *stored = out.stored(host->id)) {
                    const auto storedText = stored->textField("last_connected");
                    const std::string &mine = lastSeen.get_ref<const std::string &>();
                    if (storedText && *storedText != QLatin1StringView(mine.data(), qsizetype(mine.size()))) {
                        const auto storedTime = JsonFields::parseTime(*storedText);
                        if (storedTime && *storedTime == *host->lastConnected) lastSeen = text(*storedText);
                    }
                }
            }
            put(c, "last_connected", lastSeen);
            put(c, "sv_root_password", optText(host->rootPassword));
            put(c, "sv_os", host->os ? host->os->toJson() : Json(nullptr));
            put(c, "os_name", text(host->osChoice.value_or(QString())));
            put(c, "sv_trashed_at", trashMark(host->trashedAt));
            if (host->createdAt) put(c, "sv_created", JsonFields::timeUtcText(*host->createdAt));
            put(c, "sv_cloud", host->cloud ? host->cloud->toVault() : Json(nullptr));
            out.add(host->id, host->vaultId, entityType, std::move(c));
        });
        return;
    case 2: {
        QSet<QString> tagsAdded;
        for (const auto &host : hosts)
            for (const QString &tag : std::as_const(host->tags)) {
                const QString key = VaultStore::tagKey(tag, host->vaultId);
                if (tagsAdded.contains(key)) continue;
                tagsAdded.insert(key);
                Json c = objectOf(1);
                put(c, "label", text(tag));
                out.add(key, host->vaultId, "tag", std::move(c));
            }
        out.each<Host>(2, [&](const std::shared_ptr<Host> &host) {
            for (const QString &tag : std::as_const(host->tags)) {
                const auto hostLink = out.link(host->id, host->vaultId);
                const auto tagLink = out.link(VaultStore::tagKey(tag, host->vaultId), host->vaultId);
                if (!hostLink || !tagLink) continue;
                Json c = objectOf(2);
                put(c, "host", text(*hostLink));
                put(c, "tag", text(*tagLink));
                out.add(QStringLiteral("taghost:") + host->id + QLatin1Char(':') + tag, host->vaultId, "tag_host",
                        std::move(c));
            }
        });
        return;
    }
    default:
        for (const auto &host : hosts) addChain(out, host->id, host->ssh, host->vaultId);
        return;
    }
}

// Tags and Telnet configurations are read first, tag links after the hosts they link.
QCoro::Task<void> ItemKind<Host>::load(EntityLoader &in)
{
    const auto tag = "tag";
    auto tagRows = co_await in.list(tag);
    for (auto &[uuid, o] : tagRows) {
        const QString label = readText(o, "label");
        in.tags.insert(uuid, label);
        in.remember(VaultStore::tagKey(label, in.vaultOf(uuid)), uuid, std::move(o));
    }

    const auto telnetConfig = "telnet_config";
    auto telnetRows = co_await in.list(telnetConfig);
    in.telnets.reserve(qsizetype(telnetRows.size()));
    for (auto &[uuid, o] : telnetRows) in.telnets.emplace(uuid, std::move(o));

    AppData &data = in.data();
    auto rows = co_await in.list(entityType);
    // What a host reads of its own entity and of its configuration needs nothing the linking below
    // changes (a configuration handed to the store is read there the same, no held configuration
    // moves, and the map of entities' vaults stays as it is until the tag links are taken), so a
    // large list is mapped on several threads first, down to the entries each host's links lead
    // to, and only linked on this one, in list order.
    std::vector<HostRead> mapped(rows.size());
    inChunks(rows.size(), kMapPerThread, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) mapped[i] = hostFrom(in, rows[i].first, rows[i].second);
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto &[uuid, o] = rows[i];
        HostRead &read = mapped[i];
        std::shared_ptr<Host> host = std::move(read.host);
        if (read.configLinks.held) link(in, uuid, read.configKey, *read.configId, read.configLinks, host->ssh);
        if (read.telnetId) {
            if (const auto telnet = in.telnets.constFind(*read.telnetId); telnet != in.telnets.constEnd()) {
                host->telnetPort = readWholeNumber(*telnet, "port");
                in.remember(QStringLiteral("telnet:") + uuid, *read.telnetId, *telnet);
                if (read.telnetIfFound) host->protocol = HostProtocol::telnet;
            }
        }
        (host->trashedAt ? trash(data) : live(data)).push_back(host);
        // A host's entity is in the vault the host was read in.
        in.remember(uuid, uuid, host->vaultId, std::move(o));
    }

    const auto tagHost = "tag_host";
    auto linkRows = co_await in.list(tagHost);
    // Hosts by id, a live host before a trashed one: a vault may link every one of thousands of
    // hosts to its tags, and a search of the list for each link grew with their product.
    QHash<QString, Host *> byId;
    byId.reserve(qsizetype(live(data).size() + trash(data).size()));
    for (const auto *list : {&live(data), &trash(data)})
        for (const auto &host : *list)
            if (!byId.contains(host->id)) byId.insert(host->id, host.get());
    for (auto &[uuid, o] : linkRows) {
        const auto tagId = readOptText(o, "tag");
        const auto hostId = readOptText(o, "host");
        if (!tagId || !hostId || !in.tags.contains(*tagId)) continue;
        Host *host = byId.value(*hostId);
        if (!host) continue;
        const QString tag = in.tags[*tagId];
        host->tags << tag;
        in.remember(QStringLiteral("taghost:") + host->id + QLatin1Char(':') + tag, uuid, std::move(o));
    }
}

} // namespace vault
