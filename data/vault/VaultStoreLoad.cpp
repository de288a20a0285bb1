// VaultStore: reading every vault into a fresh model.

#include "data/vault/VaultStore.h"

#include "data/vault/AppData.h"
#include "data/vault/OsChoice.h"
#include "data/vault/VaultCore.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <thread>

namespace vault {

namespace {

using Held = QHash<QString, Json>;

QString text(const Json &object, const char *key) { return JsonFields::looseString(object, key).value_or(QString()); }
std::optional<QString> optText(const Json &object, const char *key) { return JsonFields::looseString(object, key); }

std::optional<int> wholeNumber(const Json &object, const char *key)
{
    const Json *value = JsonFields::find(object, key);
    if (!value || !value->is_number()) return std::nullopt;
    return int(value->get<double>());
}

std::optional<bool> flag(const Json &object, const char *key)
{
    const Json *value = JsonFields::find(object, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<QDateTime> textTime(const Json &object, const char *key)
{
    const auto value = optText(object, key);
    return value ? JsonFields::parseTime(*value) : std::nullopt;
}

QStringList textList(const Json &object, const char *key)
{
    return JsonFields::looseStringList(object, key).value_or(QStringList());
}

SshSettings sshFrom(const Json *config)
{
    SshSettings ssh;
    if (!config) return ssh;
    const Json &c = *config;
    ssh.port = wholeNumber(c, "port");
    ssh.identityId = optText(c, "identity");
    ssh.agentForwarding = flag(c, "agent_forwarding");
    ssh.agentAllKeys = flag(c, "sv_agent_all_keys");
    ssh.agentConfirm = flag(c, "sv_agent_confirm");
    if (JsonFields::isTrue(c, "sv_no_proxy")) ssh.proxy = ProxySetting{};
    ssh.charset = optText(c, "charset");
    ssh.themeName = optText(c, "color_scheme");
    ssh.startupSnippetId = optText(c, "startup_snippet");
    ssh.keepaliveSecs = wholeNumber(c, "keepalive_secs");
    ssh.useMosh = flag(c, "use_mosh");
    ssh.moshCommand = optText(c, "mosh_server_command");
    ssh.moshPredict = optText(c, "sv_mosh_predict");
    ssh.termType = optText(c, "sv_term_type");
    ssh.kex = optText(c, "sv_kex");
    ssh.codeAgent = optText(c, "sv_code_agent");
    ssh.codeAgentDir = optText(c, "sv_code_agent_dir");
    ssh.autoCommands = flag(c, "sv_auto_commands");
    if (JsonFields::isTrue(c, "sv_direct")) ssh.chainHostIds = QStringList();
    if (const Json *vars = JsonFields::find(c, "env_variables"); vars && vars->is_array()) {
        EnvVars env;
        for (const Json &pair : *vars)
            if (const auto name = optText(pair, "name")) env.set(*name, text(pair, "value"));
        ssh.env = env;
    }
    return ssh;
}

} // namespace

QCoro::Task<void> VaultStore::loadVaults(AppData &data)
{
    const std::vector<wire::VaultItem> items = co_await _core->vaultList();
    applyVaults(data, items);
}

void VaultStore::applyVaults(AppData &data, const std::vector<wire::VaultItem> &items)
{
    std::vector<VaultRef> vaults;
    mapChanged();
    _personalVaultId.reset();
    _readOnlyVaults.clear();
    for (const wire::VaultItem &item : items) {
        VaultRef ref;
        ref.id = QString::fromStdString(item.id);
        ref.kind = QString::fromStdString(item.kind);
        ref.name = QString::fromStdString(item.name);
        ref.role = QString::fromStdString(item.role);
        ref.count = item.count;
        if (item.field5) ref.teamId = QString::fromStdString(*item.field5);
        if (ref.isPersonal() && !_personalVaultId) _personalVaultId = ref.id;
        if (!ref.canWrite()) _readOnlyVaults.insert(ref.id);
        vaults.push_back(ref);
    }
    data.setVaults(std::move(vaults));
}

QCoro::Task<std::vector<std::pair<QString, Json>>> VaultStore::list(const QString &type)
{
    const std::string recordType = type.toStdString();
    const std::vector<wire::StoredEntity> entities = co_await _core->entityList(recordType);
    co_return decodeEntities(entities);
}

std::vector<std::pair<QString, Json>> VaultStore::decodeEntities(const std::vector<wire::StoredEntity> &entities)
{
    // Room for the whole list at once, not growth in steps (most of its entities are remembered).
    const qsizetype count = qsizetype(entities.size());
    if (_entityVaults.capacity() < _entityVaults.size() + count) _entityVaults.reserve(_entityVaults.size() + count);
    if (_stored.capacity() < _stored.size() + count) _stored.reserve(_stored.size() + count);
    std::vector<QString> uuids;
    uuids.reserve(entities.size());
    // Entities that moved items left behind are gone as far as the model is concerned.
    std::vector<wire::StoredEntity> kept;
    const std::vector<wire::StoredEntity> *listed = &entities;
    if (!_leftBehind.isEmpty()) {
        for (const wire::StoredEntity &entity : entities)
            if (!_leftBehind.contains(QString::fromStdString(entity.id))) kept.push_back(entity);
        listed = &kept;
    }
    for (const wire::StoredEntity &entity : *listed) {
        const QString uuid = QString::fromStdString(entity.id);
        const QString vaultId = QString::fromStdString(entity.vaultId);
        if (vaultId.isEmpty() || vaultId == _personalVaultId) _entityVaults.insert(uuid, std::nullopt);
        else _entityVaults.insert(uuid, vaultId);
        uuids.push_back(uuid);
    }
    // A text that is no JSON fails the load. Large lists are parsed on a few threads: each
    // parse stands alone, and decoding was a fifth of a large vault's load.
    std::vector<Json> parsed(listed->size());
    const auto parseRange = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) parsed[i] = Json::parse((*listed)[i].content);
    };
    constexpr size_t kPerThread = 2000;
    const size_t threads = std::min<size_t>(
        {4, std::max(1u, std::thread::hardware_concurrency()), listed->size() / kPerThread});
    if (threads < 2) {
        parseRange(0, listed->size());
    } else {
        const size_t chunk = (listed->size() + threads - 1) / threads;
        std::vector<std::exception_ptr> failures(threads);
        std::vector<std::thread> workers;
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back([&, t] {
                try {
                    parseRange(t * chunk, std::min(listed->size(), (t + 1) * chunk));
                } catch (...) {
                    failures[t] = std::current_exception();
                }
            });
        try {
            parseRange(0, chunk);
        } catch (...) {
            failures[0] = std::current_exception();
        }
        for (std::thread &worker : workers) worker.join();
        for (const std::exception_ptr &failure : failures)
            if (failure) std::rethrow_exception(failure);
    }
    std::vector<std::pair<QString, Json>> out;
    out.reserve(listed->size());
    for (size_t i = 0; i < listed->size(); ++i) out.emplace_back(std::move(uuids[i]), std::move(parsed[i]));
    return out;
}

QCoro::Task<std::optional<Json>> VaultStore::deviceOnly(const QString &uuid)
{
    try {
        const std::string entity = uuid.toStdString();
        const auto copy = co_await _core->deviceOnlyGet(entity);
        if (!copy) co_return std::nullopt;
        Json object = Json::parse(*copy);
        if (!object.is_object()) co_return std::nullopt;
        co_return object;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> VaultStore::loadInto(AppData &data)
{
    try {
        co_await _core->fillPublicKeys();
    } catch (const std::exception &) { }
    co_await loadVaults(data);
    const auto vaultOf = [this](const QString &uuid) { return _entityVaults.value(uuid, std::nullopt); };

    auto ssh_keyRows = co_await list(QStringLiteral("ssh_key"));
    for (auto &[uuid, o] : ssh_keyRows) {
        auto key = std::make_shared<SshKey>();
        key->id = uuid;
        key->vaultId = vaultOf(uuid);
        key->label = text(o, "label");
        key->privateKey = text(o, "private_key");
        key->publicKey = text(o, "public_key");
        key->passphrase = optText(o, "passphrase");
        key->certificate = optText(o, "certificate");
        if (const Json *device = JsonFields::find(o, "sv_device_key")) key->device = DeviceKeyInfo::fromJson(*device);
        key->trashedAt = textTime(o, "sv_trashed_at");
        key->deviceOnly = JsonFields::isTrue(o, "sv_device_only");
        if (key->deviceOnly) {
            const auto copy = co_await deviceOnly(uuid);
            if (copy) {
                key->privateKey = text(*copy, "private_key");
                key->passphrase = optText(*copy, "passphrase");
                _localCopies.insert(uuid, QString::fromStdString(copy->dump()));
                if (key->publicKey.trimmed().isEmpty() && !key->privateKey.isEmpty()) {
                    const auto pass = key->passphrase ? std::optional<std::string>(key->passphrase->toStdString())
                                                      : std::nullopt;
                    const auto derived = _core->publicFromPrivate(key->privateKey.toStdString(), pass);
                    key->publicKey = derived ? QString::fromStdString(*derived) : QString();
                }
            } else {
                key->elsewhere = true;
            }
        }
        (key->trashedAt ? data.trashedKeys : data.keys).push_back(key);
        remember(uuid, uuid, std::move(o));
    }

    Held proxies;
    auto proxyRows = co_await list(QStringLiteral("proxy"));
    // emplace, not insert: QHash::insert copies the object.
    proxies.reserve(qsizetype(proxyRows.size()));
    for (auto &[uuid, o] : proxyRows) proxies.emplace(uuid, std::move(o));

    Held logins;
    QSet<QString> proxyLogins;
    for (auto it = proxies.constBegin(); it != proxies.constEnd(); ++it)
        if (const auto login = optText(*it, "identity"); login && sameVault(*login, vaultOf(it.key())))
            proxyLogins.insert(*login);
    auto identityRows = co_await list(QStringLiteral("identity"));
    logins.reserve(qsizetype(identityRows.size()));
    for (auto &[uuid, o] : identityRows) {
        logins.insert(uuid, o);
        if (proxyLogins.contains(uuid)) continue;
        auto identity = std::make_shared<Identity>();
        identity->id = uuid;
        identity->vaultId = vaultOf(uuid);
        identity->label = text(o, "label");
        identity->username = text(o, "username");
        identity->password = optText(o, "password");
        identity->keyId = optText(o, "ssh_key");
        identity->isVisible = JsonFields::isTrue(o, "is_visible");
        identity->deviceOnly = JsonFields::isTrue(o, "sv_device_only");
        if (identity->deviceOnly) {
            const auto copy = co_await deviceOnly(uuid);
            if (copy) {
                identity->password = optText(*copy, "password");
                _localCopies.insert(uuid, QString::fromStdString(copy->dump()));
            } else {
                identity->elsewhere = true;
            }
        }
        data.identities.push_back(identity);
        remember(uuid, uuid, std::move(o));
    }

    QHash<QString, QString> packages;
    auto snippet_packageRows = co_await list(QStringLiteral("snippet_package"));
    for (auto &[uuid, o] : snippet_packageRows) {
        const QString label = text(o, "label");
        packages.insert(uuid, label);
        remember(packageKey(label, vaultOf(uuid)), uuid, std::move(o));
    }

    auto snippetRows = co_await list(QStringLiteral("snippet"));
    for (auto &[uuid, o] : snippetRows) {
        auto snippet = std::make_shared<Snippet>();
        snippet->id = uuid;
        snippet->vaultId = vaultOf(uuid);
        snippet->label = text(o, "label");
        snippet->script = text(o, "script");
        if (const auto package = optText(o, "package"); package && packages.contains(*package))
            snippet->package = packages[*package];
        snippet->targetIds = JsonFields::looseStringList(o, "sv_targets");
        snippet->trashedAt = textTime(o, "sv_trashed_at");
        (snippet->trashedAt ? data.trashedSnippets : data.snippets).push_back(snippet);
        remember(uuid, uuid, std::move(o));
    }

    Held configs;
    auto ssh_configRows = co_await list(QStringLiteral("ssh_config"));
    configs.reserve(qsizetype(ssh_configRows.size()));
    for (auto &[uuid, o] : ssh_configRows) configs.emplace(uuid, std::move(o));
    QHash<QString, std::pair<QString, Json>> chains;
    auto host_chainRows = co_await list(QStringLiteral("host_chain"));
    for (auto &[uuid, o] : host_chainRows) {
        const auto config = optText(o, "ssh_config");
        if (config && sameVault(*config, vaultOf(uuid))) chains.emplace(*config, uuid, std::move(o));
    }

    // Follows the links of an owner's configuration: the configuration itself, its proxy with
    // the proxy's login, and its jump chain; never into another vault.
    const auto attach = [&](const QString &ownerId, const std::optional<QString> &ownerVault,
                            const std::optional<QString> &configId, SshSettings &ssh) {
        if (!configId || !sameVault(*configId, ownerVault)) return;
        const auto config = configs.constFind(*configId);
        if (config == configs.constEnd()) return;
        remember(QStringLiteral("ssh:") + ownerId, *configId, *config);
        if (const auto proxyId = optText(*config, "proxy"); proxyId && sameVault(*proxyId, vaultOf(*configId))) {
            if (const auto proxy = proxies.constFind(*proxyId); proxy != proxies.constEnd()) {
                remember(QStringLiteral("proxy:") + ownerId, *proxyId, *proxy);
                ProxySetting setting;
                setting.kind = text(*proxy, "type").toLower() == QLatin1String("http") ? ProxyKind::http
                                                                                       : ProxyKind::socks5;
                setting.host = text(*proxy, "hostname");
                setting.port = wholeNumber(*proxy, "port");
                setting.remoteDns = flag(*proxy, "sv_remote_dns").value_or(true);
                if (const auto loginId = optText(*proxy, "identity");
                    loginId && sameVault(*loginId, vaultOf(*proxyId))) {
                    if (const auto login = logins.constFind(*loginId); login != logins.constEnd()) {
                        remember(QStringLiteral("proxyid:") + ownerId, *loginId, *login);
                        setting.username = text(*login, "username");
                        setting.password = optText(*login, "password");
                    }
                }
                ssh.proxy = setting;
            }
        }
        if (const auto chain = chains.constFind(*configId); chain != chains.constEnd()) {
            remember(QStringLiteral("chain:") + ownerId, chain->first, chain->second);
            ssh.chainHostIds = textList(chain->second, "hosts_chain");
        }
    };
    const auto settingsOf = [&](const Json &o, const std::optional<QString> &ownerVault) {
        const auto configId = optText(o, "ssh_config");
        if (!configId || !sameVault(*configId, ownerVault)) return SshSettings();
        const auto config = configs.constFind(*configId);
        return sshFrom(config == configs.constEnd() ? nullptr : &*config);
    };

    auto groupRows = co_await list(QStringLiteral("group"));
    for (auto &[uuid, o] : groupRows) {
        auto group = std::make_shared<HostGroup>();
        group->id = uuid;
        group->vaultId = vaultOf(uuid);
        group->label = text(o, "label");
        group->parentId = optText(o, "parent_group");
        group->environment = optText(o, "sv_environment");
        group->ssh = settingsOf(o, group->vaultId);
        attach(uuid, group->vaultId, optText(o, "ssh_config"), group->ssh);
        group->trashedAt = textTime(o, "sv_trashed_at");
        group->trashedHosts = textList(o, "sv_trashed_hosts");
        group->trashedGroups = textList(o, "sv_trashed_groups");
        if (const Json *cloud = JsonFields::find(o, "sv_cloud")) group->cloud = CloudLink::fromVault(*cloud);
        (group->trashedAt ? data.trashedGroups : data.groups).push_back(group);
        remember(uuid, uuid, std::move(o));
    }

    QHash<QString, QString> tags;
    auto tagRows = co_await list(QStringLiteral("tag"));
    for (auto &[uuid, o] : tagRows) {
        const QString label = text(o, "label");
        tags.insert(uuid, label);
        remember(tagKey(label, vaultOf(uuid)), uuid, std::move(o));
    }

    Held telnets;
    auto telnet_configRows = co_await list(QStringLiteral("telnet_config"));
    telnets.reserve(qsizetype(telnet_configRows.size()));
    for (auto &[uuid, o] : telnet_configRows) telnets.emplace(uuid, std::move(o));

    auto hostRows = co_await list(QStringLiteral("host"));
    for (auto &[uuid, o] : hostRows) {
        auto host = std::make_shared<Host>();
        host->id = uuid;
        host->vaultId = vaultOf(uuid);
        host->address = text(o, "address");
        host->label = text(o, "label");
        host->groupId = optText(o, "group");
        host->environment = optText(o, "sv_environment");
        host->backspaceCtrlH = text(o, "backspace") == QLatin1String("ctrl_h");
        if (const Json *last = JsonFields::find(o, "last_connected"); last && last->is_string())
            host->lastConnected = JsonFields::parseTime(JsonFields::fromJsonText(*last));
        host->rootPassword = optText(o, "sv_root_password");
        const Json *serial = JsonFields::find(o, "sv_serial");
        host->serial = SerialConfig::fromJson(serial && serial->is_object() ? *serial : Json());
        host->trashedAt = textTime(o, "sv_trashed_at");
        if (const Json *os = JsonFields::find(o, "sv_os")) host->os = ServerOs::fromJson(*os);
        if (const auto choice = OsChoice::byId(optText(o, "os_name"))) host->osChoice = choice->id;
        host->createdAt = textTime(o, "sv_created");
        if (const Json *cloud = JsonFields::find(o, "sv_cloud")) host->cloud = CloudOrigin::fromVault(*cloud);
        host->ssh = settingsOf(o, host->vaultId);
        attach(uuid, host->vaultId, optText(o, "ssh_config"), host->ssh);
        bool telnetFound = false;
        if (const auto telnetId = optText(o, "telnet_config"); telnetId && sameVault(*telnetId, host->vaultId)) {
            if (const auto telnet = telnets.constFind(*telnetId); telnet != telnets.constEnd()) {
                telnetFound = true;
                host->telnetPort = wholeNumber(*telnet, "port");
                remember(QStringLiteral("telnet:") + uuid, *telnetId, *telnet);
            }
        }
        const auto protocol = optText(o, "sv_protocol");
        if (protocol == QStringLiteral("serial")) host->protocol = HostProtocol::serial;
        else if (protocol == QStringLiteral("telnet")) host->protocol = HostProtocol::telnet;
        else if (!protocol && telnetFound && !JsonFields::isSet(o, "ssh_config")) host->protocol = HostProtocol::telnet;
        (host->trashedAt ? data.trashedHosts : data.hosts).push_back(host);
        remember(uuid, uuid, std::move(o));
    }

    auto tag_hostRows = co_await list(QStringLiteral("tag_host"));
    for (auto &[uuid, o] : tag_hostRows) {
        const auto tagId = optText(o, "tag");
        const auto hostId = optText(o, "host");
        if (!tagId || !hostId || !tags.contains(*tagId)) continue;
        std::shared_ptr<Host> host = data.host(*hostId);
        if (!host)
            for (const auto &trashed : data.trashedHosts)
                if (trashed->id == *hostId) host = trashed;
        if (!host) continue;
        const QString tag = tags[*tagId];
        host->tags << tag;
        remember(QStringLiteral("taghost:") + host->id + QLatin1Char(':') + tag, uuid, std::move(o));
    }

    auto port_ruleRows = co_await list(QStringLiteral("port_rule"));
    for (auto &[uuid, o] : port_ruleRows) {
        auto rule = std::make_shared<PortRule>();
        rule->id = uuid;
        rule->vaultId = vaultOf(uuid);
        const QString type = text(o, "pf_type");
        rule->kind = type == QLatin1String("Remote Rule") ? ForwardKind::remote
            : type == QLatin1String("Dynamic Rule")       ? ForwardKind::dynamic
                                                          : ForwardKind::local;
        rule->label = text(o, "label");
        rule->hostId = optText(o, "host");
        rule->bindAddress = optText(o, "bound_address").value_or(QStringLiteral("127.0.0.1"));
        rule->destAddress = text(o, "hostname");
        const int local = wholeNumber(o, "local_port").value_or(0);
        const int remote = wholeNumber(o, "remote_port").value_or(0);
        rule->bindPort = rule->kind == ForwardKind::remote ? remote : local;
        rule->destPort = rule->kind == ForwardKind::remote ? local : remote;
        data.portRules.push_back(rule);
        remember(uuid, uuid, std::move(o));
    }

    auto known_hostRows = co_await list(QStringLiteral("known_host"));
    for (auto &[uuid, o] : known_hostRows) {
        auto known = std::make_shared<KnownHost>();
        known->id = uuid;
        known->vaultId = vaultOf(uuid);
        known->host = optText(o, "sv_host").value_or(text(o, "hostnames"));
        known->port = wholeNumber(o, "sv_port").value_or(22);
        known->algorithm = text(o, "sv_algorithm");
        known->fingerprint = text(o, "sv_fingerprint");
        known->openssh = text(o, "key");
        data.knownHosts.push_back(known);
        remember(uuid, uuid, std::move(o));
    }

    auto workgroupRows = co_await list(QStringLiteral("workgroup"));
    for (auto &[uuid, o] : workgroupRows) {
        auto workgroup = std::make_shared<Workgroup>();
        workgroup->id = uuid;
        workgroup->label = text(o, "label");
        if (const Json *windows = JsonFields::find(o, "windows"))
            workgroup->windows = Workgroup::windowsFromJson(*windows);
        workgroup->trashedAt = textTime(o, "sv_trashed_at");
        (workgroup->trashedAt ? data.trashedWorkgroups : data.workgroups).push_back(workgroup);
        remember(uuid, uuid, std::move(o));
    }

    QStringList themeNames;
    auto terminal_themeRows = co_await list(QStringLiteral("terminal_theme"));
    for (auto &[uuid, o] : terminal_themeRows) {
        auto theme = CustomTheme::fromVault(uuid, o);
        if (!theme) continue;
        theme->name = CustomTheme::uniqueThemeName(theme->name, themeNames);
        themeNames << theme->name;
        data.themes.push_back(std::make_shared<CustomTheme>(*theme));
        remember(uuid, uuid, std::move(o));
    }

    auto sensitive_ruleRows = co_await list(QStringLiteral("sensitive_rule"));
    for (auto &[uuid, o] : sensitive_ruleRows) {
        const auto rule = optText(o, "rule");
        if (!rule || rule->isEmpty()) continue;
        remember(uuid, uuid, std::move(o));
        const bool duplicate = std::any_of(data.sensitiveRules.begin(), data.sensitiveRules.end(),
                                           [&](const auto &item) { return item->rule == *rule; });
        if (duplicate) continue;
        auto item = std::make_shared<SensitiveRuleItem>();
        item->id = uuid;
        item->rule = *rule;
        data.sensitiveRules.push_back(item);
    }

    keepLinksInTheirVault(data);
    setBaseline(data);
}

void VaultStore::keepLinksInTheirVault(AppData &data)
{
    const auto keep = [this](std::optional<QString> &link, const std::optional<QString> &vault) {
        if (link && !sameVault(*link, vault)) link.reset();
    };
    const auto settings = [&](SshSettings &ssh, const std::optional<QString> &vault) {
        keep(ssh.identityId, vault);
        keep(ssh.startupSnippetId, vault);
        if (ssh.chainHostIds) {
            QStringList kept;
            for (const QString &id : *ssh.chainHostIds)
                if (sameVault(id, vault)) kept << id;
            if (kept.isEmpty() && !ssh.chainHostIds->isEmpty()) ssh.chainHostIds.reset();
            else ssh.chainHostIds = kept;
        }
    };
    for (auto *list : {&data.groups, &data.trashedGroups})
        for (const auto &group : *list) {
            keep(group->parentId, group->vaultId);
            settings(group->ssh, group->vaultId);
        }
    for (auto *list : {&data.hosts, &data.trashedHosts})
        for (const auto &host : *list) {
            keep(host->groupId, host->vaultId);
            settings(host->ssh, host->vaultId);
        }
    for (const auto &identity : data.identities) keep(identity->keyId, identity->vaultId);
    for (const auto &rule : data.portRules) keep(rule->hostId, rule->vaultId);
}

void VaultStore::setBaseline(AppData &data)
{
    mapChanged();
    for (const Entry &entry : desired(data)) {
        const auto it = _stored.find(entry.key);
        if (it == _stored.end()) continue;
        it->setWrittenToContent();
        if (writtenCovers(*it, entry.content)) continue;
        it->written = merge(it->content, entry.content).dump();
        it->writtenIsContent = false;
    }
}

} // namespace vault
