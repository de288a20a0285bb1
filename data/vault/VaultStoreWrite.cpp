// VaultStore: rendering the model as entities and writing the difference.

#include "data/vault/VaultStore.h"

#include "data/vault/AppData.h"
#include "data/vault/VaultCore.h"

#include <QDebug>
#include <QRegularExpression>

#include <stdexcept>

namespace vault {

namespace {

Json text(const QString &value) { return JsonFields::text(value); }
Json optText(const std::optional<QString> &value) { return JsonFields::optText(value); }
Json optBool(const std::optional<bool> &value) { return value ? Json(*value) : Json(nullptr); }
Json optInt(const std::optional<int> &value) { return value ? Json(*value) : Json(nullptr); }
Json port(const std::optional<int> &value)
{
    return value && *value >= 1 && *value <= 65535 ? Json(*value) : Json(nullptr);
}
Json trashMark(const std::optional<QDateTime> &time) { return JsonFields::optTimeUtc(time); }

// An empty object with room for its keys: ordered_json's keys are const, so each growth of its
// vector copies every key and value already in it.
Json objectOf(size_t keys)
{
    Json object = Json::object();
    object.get_ref<Json::object_t &>().reserve(keys);
    return object;
}

// Appends a key that the object does not hold yet. Entities are rendered for every item at every
// write, and ordered_json's operator[] would search the keys before each one.
void put(Json &object, const char *key, Json value)
{
    if (!object.is_object()) object = Json::object();
    object.get_ref<Json::object_t &>().emplace_back(key, std::move(value));
}

// The locked vault refuses writes with this state error.
class VaultLocked final : public std::logic_error {
public:
    VaultLocked() : std::logic_error("vault locked") { }
};

} // namespace

std::optional<QString> VaultStore::uuidOf(const QString &key) const
{
    if (const auto it = _stored.constFind(key); it != _stored.constEnd()) return it->uuid;
    static const QRegularExpression uuidForm(QStringLiteral("^[0-9a-f]{8}-"));
    if (uuidForm.match(key).hasMatch()) return key;
    return std::nullopt;
}

std::optional<QString> VaultStore::link(const std::optional<QString> &key, const std::optional<QString> &vaultId) const
{
    if (!key) return std::nullopt;
    if (const auto it = _stored.constFind(*key); it != _stored.constEnd()) {
        if (it->vaultId != vaultId) return std::nullopt;
        return it->uuid;
    }
    return uuidOf(*key);
}

Json VaultStore::sshJson(const QString &ownerId, const SshSettings &ssh, const std::optional<QString> &vaultId) const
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

std::vector<VaultStore::Entry> VaultStore::desired(AppData &data) { return render(data, nullptr); }

std::vector<VaultStore::Entry> VaultStore::render(AppData &data, RenderCache *cache)
{
    std::vector<Entry> out;
    out.reserve(size_t(_order.size()) + 256);
    const uint64_t renderId = ++_renders;
    // Renders one part of an item's entities, or, when the item equals what the last write
    // rendered, repeats that part's keys as known ones.
    const auto sectionIn = [&](auto *found, const auto &item, int part, auto &&renderPart) {
        if (!found) {
            renderPart();
            return;
        }
        using T = typename std::decay_t<decltype(item)>::element_type;
        auto &slot = *found;
        const auto at = size_t(part);
        if (slot.render != renderId) {
            slot.render = renderId;
            slot.clean = slot.copy && *slot.copy == *item;
            if (!slot.clean) {
                slot.copy = std::make_unique<const T>(*item);
                slot.visited = {};
                slot.keys = {};
            }
        }
        if (slot.clean && slot.visited[at]) {
            for (const QString &key : std::as_const(slot.keys[at]))
                out.push_back(Entry{key, std::nullopt, QString(), Json(), true});
            return;
        }
        slot.visited[at] = true;
        slot.keys[at].clear();
        const size_t from = out.size();
        renderPart();
        for (size_t i = from; i < out.size(); ++i) slot.keys[at] << out[i].key;
    };
    const auto slotOf = [&](auto member, const auto &item) { return cache ? &(cache->*member)[item.get()] : nullptr; };
    const auto section = [&](auto member, const auto &item, int part, auto &&renderPart) {
        sectionIn(slotOf(member, item), item, part, renderPart);
    };
    const auto add = [&](QString key, std::optional<QString> vault, const char *type, Json content) {
        out.push_back(Entry{std::move(key), std::move(vault), QString::fromLatin1(type), std::move(content)});
    };
    const auto uuids = [this](const QStringList &ids) {
        Json list = Json::array();
        for (const QString &id : ids)
            if (const auto uuid = uuidOf(id)) list.push_back(text(*uuid));
        return list;
    };

    ItemList<SshKey> allKeys = data.keys;
    allKeys.insert(allKeys.end(), data.trashedKeys.begin(), data.trashedKeys.end());
    for (const auto &key : allKeys)
        section(&RenderCache::keys, key, 0, [&] {
            const bool local = key->deviceOnly && !key->device;
            Json c = objectOf(8);
            put(c, "label", text(key->label));
            put(c, "private_key", key->device || local ? text(QString()) : text(key->privateKey));
            put(c, "public_key", text(key->publicKey));
            put(c, "passphrase", local ? Json(nullptr) : optText(key->passphrase));
            put(c, "certificate", optText(key->certificate));
            put(c, "sv_trashed_at", trashMark(key->trashedAt));
            if (key->device) put(c, "sv_device_key", key->device->toJson());
            put(c, "sv_device_only", local ? Json(true) : Json(nullptr));
            add(key->id, key->vaultId, "ssh_key", std::move(c));
        });

    for (const auto &identity : data.identities)
        section(&RenderCache::identities, identity, 0, [&] {
            Json c = objectOf(6);
            put(c, "label", text(identity->label));
            put(c, "username", text(identity->username));
            put(c, "password", identity->deviceOnly ? Json(nullptr) : optText(identity->password));
            put(c, "is_visible", identity->isVisible);
            put(c, "ssh_key", optText(link(identity->keyId, identity->vaultId)));
            put(c, "sv_device_only", identity->deviceOnly ? Json(true) : Json(nullptr));
            add(identity->id, identity->vaultId, "identity", std::move(c));
        });

    ItemList<Snippet> allSnippets = data.snippets;
    allSnippets.insert(allSnippets.end(), data.trashedSnippets.begin(), data.trashedSnippets.end());
    QSet<QString> packagesAdded;
    for (const auto &snippet : allSnippets) {
        if (!snippet->package) continue;
        const QString key = packageKey(*snippet->package, snippet->vaultId);
        if (packagesAdded.contains(key)) continue;
        packagesAdded.insert(key);
        Json c = objectOf(1);
        put(c, "label", text(*snippet->package));
        add(key, snippet->vaultId, "snippet_package", std::move(c));
    }
    for (const auto &snippet : allSnippets)
        section(&RenderCache::snippets, snippet, 0, [&] {
            Json c = objectOf(5);
            put(c, "label", text(snippet->label));
            put(c, "script", text(snippet->script));
            put(c, "package",
                snippet->package ? optText(link(packageKey(*snippet->package, snippet->vaultId), snippet->vaultId))
                                 : Json(nullptr));
            put(c, "sv_trashed_at", trashMark(snippet->trashedAt));
            const Json targets = uuids(snippet->targetIds.value_or(QStringList()));
            put(c, "sv_targets", targets.empty() ? Json(nullptr) : targets);
            add(snippet->id, snippet->vaultId, "snippet", std::move(c));
        });

    const auto addProxy = [&](const QString &ownerId, const SshSettings &ssh, const std::optional<QString> &vault) {
        if (!ssh.proxy || ssh.proxy->kind == ProxyKind::none) return;
        const ProxySetting &proxy = *ssh.proxy;
        const bool hasLogin = !proxy.username.isEmpty() || (proxy.password && !proxy.password->isEmpty());
        if (hasLogin) {
            Json login = objectOf(4);
            put(login, "label", text(QString()));
            put(login, "username", text(proxy.username));
            put(login, "password", optText(proxy.password));
            put(login, "is_visible", false);
            add(QStringLiteral("proxyid:") + ownerId, vault, "identity", std::move(login));
        }
        Json c = objectOf(5);
        put(c, "hostname", text(proxy.host.trimmed()));
        put(c, "port", port(proxy.port));
        put(c, "type", proxy.kind == ProxyKind::http ? "http" : "socks");
        put(c, "identity", hasLogin ? optText(link(QStringLiteral("proxyid:") + ownerId, vault)) : Json(nullptr));
        put(c, "sv_remote_dns", proxy.kind == ProxyKind::socks5 ? Json(proxy.remoteDns) : Json(nullptr));
        add(QStringLiteral("proxy:") + ownerId, vault, "proxy", std::move(c));
    };

    ItemList<HostGroup> allGroups = data.groups;
    allGroups.insert(allGroups.end(), data.trashedGroups.begin(), data.trashedGroups.end());
    ItemList<Host> allHosts = data.hosts;
    allHosts.insert(allHosts.end(), data.trashedHosts.begin(), data.trashedHosts.end());
    const QDateTime now = data.now();
    for (const auto &host : allHosts)
        if (!host->createdAt && !_stored.contains(host->id)) host->createdAt = now;

    for (const auto &group : allGroups)
        section(&RenderCache::groups, group, 0, [&] {
            addProxy(group->id, group->ssh, group->vaultId);
            add(QStringLiteral("ssh:") + group->id, group->vaultId, "ssh_config",
                sshJson(group->id, group->ssh, group->vaultId));
        });
    const auto hasTelnet = [](const Host &host) {
        return host.protocol == HostProtocol::telnet || host.telnetPort.has_value();
    };
    // Each host's slot is looked up once for its three parts.
    std::vector<Rendered<Host> *> hostSlots;
    hostSlots.reserve(allHosts.size());
    for (const auto &host : allHosts) hostSlots.push_back(slotOf(&RenderCache::hosts, host));
    for (size_t h = 0; h < allHosts.size(); ++h)
        sectionIn(hostSlots[h], allHosts[h], 0, [&, &host = allHosts[h]] {
            addProxy(host->id, host->ssh, host->vaultId);
            add(QStringLiteral("ssh:") + host->id, host->vaultId, "ssh_config",
                sshJson(host->id, host->ssh, host->vaultId));
            if (hasTelnet(*host)) {
                Json c = objectOf(2);
                put(c, "port", port(host->telnetPort));
                put(c, "identity",
                    host->protocol == HostProtocol::telnet ? optText(link(host->ssh.identityId, host->vaultId))
                                                           : Json(nullptr));
                add(QStringLiteral("telnet:") + host->id, host->vaultId, "telnet_config", std::move(c));
            }
        });

    // Parents before their children, each group once.
    QHash<QString, ItemList<HostGroup>> groupsById;
    for (const auto &group : allGroups) groupsById[group->id].push_back(group);
    QSet<QString> groupsAdded;
    std::function<void(const std::shared_ptr<HostGroup> &, QSet<QString> &)> addGroup =
        [&](const std::shared_ptr<HostGroup> &group, QSet<QString> &visiting) {
            if (groupsAdded.contains(group->id) || visiting.contains(group->id)) return;
            visiting.insert(group->id);
            if (group->parentId)
                for (const auto &parent : groupsById.value(*group->parentId)) addGroup(parent, visiting);
            groupsAdded.insert(group->id);
            section(&RenderCache::groups, group, 1, [&] {
                Json c = objectOf(8);
                put(c, "label", text(group->label));
                put(c, "parent_group", optText(link(group->parentId, group->vaultId)));
                put(c, "ssh_config", optText(link(QStringLiteral("ssh:") + group->id, group->vaultId)));
                put(c, "sv_environment", optText(group->environment));
                put(c, "sv_trashed_at", trashMark(group->trashedAt));
                put(c, "sv_trashed_hosts", group->trashedHosts.isEmpty() ? Json(nullptr) : uuids(group->trashedHosts));
                put(c, "sv_trashed_groups",
                    group->trashedGroups.isEmpty() ? Json(nullptr) : uuids(group->trashedGroups));
                put(c, "sv_cloud", group->cloud ? group->cloud->toVault() : Json(nullptr));
                add(group->id, group->vaultId, "group", std::move(c));
            });
        };
    for (const auto &group : allGroups) {
        QSet<QString> visiting;
        addGroup(group, visiting);
    }

    for (size_t h = 0; h < allHosts.size(); ++h)
        sectionIn(hostSlots[h], allHosts[h], 1, [&, &host = allHosts[h]] {
            Json c = objectOf(16);
            put(c, "address", text(host->address));
            put(c, "label", text(host->label));
            put(c, "backspace", host->backspaceCtrlH ? "ctrl_h" : "default");
            put(c, "group", optText(link(host->groupId, host->vaultId)));
            put(c, "sv_environment", optText(host->environment));
            put(c, "ssh_config", optText(link(QStringLiteral("ssh:") + host->id, host->vaultId)));
            put(c, "telnet_config",
                hasTelnet(*host) ? optText(link(QStringLiteral("telnet:") + host->id, host->vaultId)) : Json(nullptr));
            put(c, "sv_protocol", host->protocol == HostProtocol::ssh ? Json(nullptr) : text(enumName(host->protocol)));
            put(c, "sv_serial", host->protocol == HostProtocol::serial ? host->serial.toJson() : Json(nullptr));
            Json lastSeen = nullptr;
            if (host->lastConnected) {
                const QString mine = JsonFields::timeUtc(*host->lastConnected);
                lastSeen = text(mine);
                // A date stored by another client in another form is not rewritten. (The same text
                // needs no parsing.)
                if (const Stored *stored = this->stored(host->id)) {
                    const auto storedText = JsonFields::looseString(stored->content, "last_connected");
                    if (storedText && *storedText != mine) {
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
            if (host->createdAt) put(c, "sv_created", text(JsonFields::timeUtc(*host->createdAt)));
            put(c, "sv_cloud", host->cloud ? host->cloud->toVault() : Json(nullptr));
            add(host->id, host->vaultId, "host", std::move(c));
        });

    QSet<QString> tagsAdded;
    for (const auto &host : allHosts)
        for (const QString &tag : std::as_const(host->tags)) {
            const QString key = tagKey(tag, host->vaultId);
            if (tagsAdded.contains(key)) continue;
            tagsAdded.insert(key);
            Json c = objectOf(1);
            put(c, "label", text(tag));
            add(key, host->vaultId, "tag", std::move(c));
        }
    for (size_t h = 0; h < allHosts.size(); ++h)
        sectionIn(hostSlots[h], allHosts[h], 2, [&, &host = allHosts[h]] {
            for (const QString &tag : std::as_const(host->tags)) {
                const auto hostLink = link(host->id, host->vaultId);
                const auto tagLink = link(tagKey(tag, host->vaultId), host->vaultId);
                if (!hostLink || !tagLink) continue;
                Json c = objectOf(2);
                put(c, "host", text(*hostLink));
                put(c, "tag", text(*tagLink));
                add(QStringLiteral("taghost:") + host->id + QLatin1Char(':') + tag, host->vaultId, "tag_host",
                    std::move(c));
            }
        });

    const auto addChain = [&](const QString &ownerId, const SshSettings &ssh, const std::optional<QString> &vault) {
        if (!ssh.chainHostIds) return;
        Json chain = Json::array();
        for (const QString &id : *ssh.chainHostIds)
            if (const auto uuid = link(id, vault)) chain.push_back(text(*uuid));
        const auto config = link(QStringLiteral("ssh:") + ownerId, vault);
        if (chain.empty() || !config) return;
        Json c = objectOf(2);
        put(c, "ssh_config", text(*config));
        put(c, "hosts_chain", chain);
        add(QStringLiteral("chain:") + ownerId, vault, "host_chain", std::move(c));
    };
    for (const auto &group : allGroups) addChain(group->id, group->ssh, group->vaultId);
    for (const auto &host : allHosts) addChain(host->id, host->ssh, host->vaultId);

    // Hosts by id, once, rather than a scan of every host for each rule (the last of equal ids wins).
    QHash<QString, std::shared_ptr<Host>> hostsById;
    if (!data.portRules.empty()) {
        hostsById.reserve(qsizetype(allHosts.size()));
        for (const auto &host : allHosts) hostsById.insert(host->id, host);
    }
    for (const auto &rule : data.portRules) {
        const std::shared_ptr<Host> ruleHost = rule->hostId ? hostsById.value(*rule->hostId) : nullptr;
        const std::optional<QString> vault = ruleHost && ruleHost->vaultId ? ruleHost->vaultId : rule->vaultId;
        const auto hostLink = link(rule->hostId, vault);
        if (!hostLink) continue;
        const auto rulePort = [](int value) { return value >= 0 && value <= 65535 ? Json(value) : Json(nullptr); };
        const bool remote = rule->kind == ForwardKind::remote;
        Json c = objectOf(8);
        put(c, "pf_type",
            rule->kind == ForwardKind::remote        ? "Remote Rule"
                : rule->kind == ForwardKind::dynamic ? "Dynamic Rule"
                                                     : "Local Rule");
        put(c, "bound_address", text(rule->bindAddress));
        put(c, "local_port", rulePort(remote ? rule->destPort : rule->bindPort));
        put(c, "remote_port", rulePort(remote ? rule->bindPort : rule->destPort));
        put(c, "hostname", text(rule->destAddress));
        put(c, "label", text(rule->label));
        put(c, "host", text(*hostLink));
        add(rule->id, vault, "port_rule", std::move(c));
    }

    for (const auto &known : data.knownHosts) {
        Json c = objectOf(6);
        put(c, "hostnames",
            text(known->port == 22
                     ? known->host
                     : QLatin1Char('[') + known->host + QStringLiteral("]:") + QString::number(known->port)));
        put(c, "key", text(known->openssh));
        put(c, "sv_host", text(known->host));
        put(c, "sv_port", known->port);
        put(c, "sv_algorithm", text(known->algorithm));
        put(c, "sv_fingerprint", text(known->fingerprint));
        add(known->id, known->vaultId, "known_host", std::move(c));
    }

    ItemList<Workgroup> allWorkgroups = data.workgroups;
    allWorkgroups.insert(allWorkgroups.end(), data.trashedWorkgroups.begin(), data.trashedWorkgroups.end());
    for (const auto &workgroup : allWorkgroups) {
        QStringList distinct;
        for (const QString &id : workgroup->hostIds())
            if (!distinct.contains(id)) distinct << id;
        Json c = objectOf(4);
        put(c, "label", text(workgroup->label));
        put(c, "hosts", uuids(distinct));
        Json windows = Json::array();
        for (const SavedWindow &window : workgroup->windows)
            windows.push_back(window.toJson([this](const QString &id) { return uuidOf(id); }));
        put(c, "windows", windows);
        put(c, "sv_trashed_at", trashMark(workgroup->trashedAt));
        add(workgroup->id, std::nullopt, "workgroup", std::move(c));
    }
    for (const auto &theme : data.themes) add(theme->id, std::nullopt, "terminal_theme", theme->toVaultJson());
    for (const auto &rule : data.sensitiveRules) {
        Json c = objectOf(1);
        put(c, "rule", text(rule->rule));
        add(rule->id, std::nullopt, "sensitive_rule", std::move(c));
    }
    return out;
}

void VaultStore::refuse(const Entry &entry, const QString &reason)
{
    if (!_refusals.contains(entry.key)) _refusalOrder << entry.key;
    _refusals.insert(entry.key, entry.type + QStringLiteral(": ") + reason);
    recordFailure(reason);
    qDebug().noquote() << QStringLiteral("Vault write of ") + entry.type + QStringLiteral(" failed: ") + reason;
}

QCoro::Task<void> VaultStore::flush(AppData &data)
{
    if (_secretsAside) {
        // After an unlock whose restore failed, every write tries it again first instead of
        // refusing until the next lock.
        if (!_restoreWanted) throw VaultLocked();
        co_await doRestore(data);
    }
    co_await deleteLeftBehind();
    co_await keepDeviceOnly(data, false);

    QSet<QString> wanted;
    // Wanted keys that had no entity when rendered, or whose entity moved: with them, a count
    // tells whether every remembered entity is still wanted.
    QSet<QString> notStored;
    for (int pass = 0; pass < 4; ++pass) {
        wanted.clear();
        notStored.clear();
        wanted.reserve(_order.size());
        bool progress = false;
        // Only a created entity gives the next pass a new uuid to link to; after a pass that
        // created nothing, another would render the same entities again and find them written.
        bool createdAny = false;
        struct Pending {
            Entry entry;
            Json merged;
            std::string text;
        };
        std::vector<Pending> updates;
        QList<std::optional<QString>> createVaults;
        std::vector<std::vector<Pending>> creates;
        QHash<QString, Stored> movedFrom;
        // The last write's render holds while the map of entities is the one it saw. Items whose
        // entities are not all written afterwards are rendered again by the next write.
        const uint64_t epoch = _epoch;
        if (_cacheEpoch != epoch) _cache = RenderCache();
        // Untrusted until this pass has seen what got written (a throw leaves it so).
        _cacheEpoch = 0;
        QSet<QString> unwritten;
        std::vector<Entry> entries = render(data, _incremental ? &_cache : nullptr);
        for (Entry &entry : entries) {
            wanted.insert(entry.key);
            if (entry.known) continue;
            if (entry.vaultId && _readOnlyVaults.contains(*entry.vaultId)) continue;
            const Stored *remembered = stored(entry.key);
            if (remembered && remembered->vaultId == entry.vaultId && writtenCovers(*remembered, entry.content)) {
                if (_refusals.remove(entry.key) > 0) _refusalOrder.removeOne(entry.key);
                continue;
            }
            Json merged = merge(remembered ? remembered->content : Json::object(), entry.content);
            std::string mergedText = merged.dump();
            if (!remembered || remembered->vaultId != entry.vaultId) notStored.insert(entry.key);
            if (remembered && remembered->vaultId != entry.vaultId) {
                // The item moved: its entity is created in the new vault first, and the old one
                // is deleted only once that create succeeded.
                movedFrom.insert(entry.key, *remembered);
                forget(entry.key);
                remembered = nullptr;
            }
            const bool written = remembered && remembered->writtenText() == mergedText;
            if (!written) unwritten.insert(entry.key);
            if (!remembered) {
                qsizetype index = createVaults.indexOf(entry.vaultId);
                if (index < 0) {
                    createVaults << entry.vaultId;
                    creates.emplace_back();
                    index = createVaults.size() - 1;
                }
                creates[size_t(index)].push_back(Pending{std::move(entry), std::move(merged), std::move(mergedText)});
            } else if (written) {
                if (_refusals.remove(entry.key) > 0) _refusalOrder.removeOne(entry.key);
            } else {
                updates.push_back(Pending{std::move(entry), std::move(merged), std::move(mergedText)});
            }
        }

        if (!updates.empty()) {
            std::vector<wire::EntityChange> changes;
            for (const Pending &p : updates)
                changes.push_back(
                    wire::EntityChange{stored(p.entry.key)->uuid.toStdString(), p.entry.type.toStdString(), p.text});
            std::vector<std::optional<std::string>> results;
            QString batchFailure;
            try {
                results = co_await _core->entityUpdateMany(changes);
            } catch (const std::exception &error) {
                batchFailure = QString::fromUtf8(error.what());
            }
            for (size_t i = 0; i < updates.size(); ++i) {
                const Pending &p = updates[i];
                if (!batchFailure.isEmpty()) {
                    refuse(p.entry, batchFailure);
                } else if (i >= results.size()) {
                    refuse(p.entry, QStringLiteral("not saved"));
                } else if (results[i]) {
                    refuse(p.entry, QString::fromStdString(*results[i]));
                } else {
                    Stored &s = _stored[p.entry.key];
                    s.content = p.merged;
                    s.setWrittenToContent();
                    keepReferences(data, p.entry, s);
                    unwritten.remove(p.entry.key);
                    if (_refusals.remove(p.entry.key) > 0) _refusalOrder.removeOne(p.entry.key);
                    progress = true;
                }
            }
        }

        for (qsizetype v = 0; v < createVaults.size(); ++v) {
            const auto &batch = creates[size_t(v)];
            const auto vault = createVaults[v];
            std::vector<wire::NewEntity> entities;
            for (const Pending &p : batch) entities.push_back(wire::NewEntity{p.entry.type.toStdString(), p.text});
            std::vector<wire::CreatedEntity> results;
            QString batchFailure;
            std::optional<std::string> vaultArgument;
            if (vault) vaultArgument = vault->toStdString();
            try {
                results = co_await _core->entityCreateMany(vaultArgument, entities);
            } catch (const std::exception &error) {
                batchFailure = QString::fromUtf8(error.what());
            }
            for (size_t i = 0; i < batch.size(); ++i) {
                const Pending &p = batch[i];
                const bool created = batchFailure.isEmpty() && i < results.size() && results[i].id;
                if (!created) {
                    // (if/else, not ?:, with class temporaries inside a coroutine: g++ 12 miscompiles those)
                    QString reason = QStringLiteral("not created");
                    if (!batchFailure.isEmpty()) reason = batchFailure;
                    else if (i < results.size() && results[i].error) reason = QString::fromStdString(*results[i].error);
                    refuse(p.entry, reason);
                    // A refused move keeps the old entity where it was: nothing is deleted.
                    if (const auto old = movedFrom.constFind(p.entry.key); old != movedFrom.constEnd()) {
                        mapChanged();
                        _order << p.entry.key;
                        _stored.insert(p.entry.key, *old);
                    }
                    continue;
                }
                const QString uuid = QString::fromStdString(*results[i].id);
                mapChanged();
                _order << p.entry.key;
                _stored.insert(p.entry.key, Stored{uuid, p.entry.vaultId, p.merged, true, {}});
                keepReferences(data, p.entry, _stored[p.entry.key]);
                if (_refusals.remove(p.entry.key) > 0) _refusalOrder.removeOne(p.entry.key);
                progress = true;
                createdAny = true;
                if (const auto old = movedFrom.constFind(p.entry.key); old != movedFrom.constEnd()) {
                    if (old->vaultId && _readOnlyVaults.contains(*old->vaultId)) continue;
                    const std::string oldUuid = old->uuid.toStdString();
                    try {
                        co_await _core->entityDelete(oldUuid);
                    } catch (const std::exception &error) {
                        _leftBehind.insert(old->uuid);
                        recordFailure(QString::fromUtf8(error.what()));
                        qDebug().noquote() << QStringLiteral("Vault delete failed: ") + QString::fromUtf8(error.what());
                    }
                }
            }
        }
        if (_incremental) {
            if (_epoch == epoch) {
                if (!unwritten.isEmpty()) dropUnwritten(_cache, unwritten);
                _cacheEpoch = epoch;
            } else {
                _cache = RenderCache();
                _cacheEpoch = 0;
            }
        }
        if (!progress || !createdAny) break;
    }

    co_await keepDeviceOnly(data, true);
    qsizetype missing = 0;
    for (const QString &key : std::as_const(notStored))
        if (!_stored.contains(key)) ++missing;
    co_await deleteUnwanted(data, wanted, wanted.size() - missing == _stored.size());
    publishRefusals(data, wanted);
}

QCoro::Task<void> VaultStore::deleteLeftBehind()
{
    const QList<QString> uuids = _leftBehind.values();
    for (const QString &uuid : uuids) {
        const std::string id = uuid.toStdString();
        try {
            co_await _core->entityDelete(id);
            _leftBehind.remove(uuid);
        } catch (const std::exception &error) {
            recordFailure(QString::fromUtf8(error.what()));
            qDebug().noquote() << QStringLiteral("Vault delete failed: ") + QString::fromUtf8(error.what());
        }
    }
}

void VaultStore::dropUnwritten(RenderCache &cache, const QSet<QString> &unwritten)
{
    const auto drop = [&](auto &map) {
        for (auto it = map.begin(); it != map.end();) {
            const bool any = std::any_of(it->second.keys.begin(), it->second.keys.end(), [&](const QStringList &keys) {
                return std::any_of(keys.begin(), keys.end(),
                                   [&](const QString &key) { return unwritten.contains(key); });
            });
            it = any ? map.erase(it) : std::next(it);
        }
    };
    drop(cache.hosts);
    drop(cache.groups);
    drop(cache.keys);
    drop(cache.identities);
    drop(cache.snippets);
}

QCoro::Task<void> VaultStore::deleteUnwanted(AppData &data, const QSet<QString> &wanted, bool allWanted)
{
    QStringList order;
    if (!allWanted) order = _order;
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        const QString key = order[i];
        if (wanted.contains(key)) continue;
        const Stored *s = stored(key);
        if (!s || (s->vaultId && _readOnlyVaults.contains(*s->vaultId))) continue;
        // An item moved to another vault keeps its old entities until its new one exists.
        const auto owner = RefusedItem::fromEntry(key, QString(), QString()).itemId;
        if (owner && data.movedItems.contains(*owner) && !_stored.contains(data.movedItems.value(*owner))) continue;
        const std::string uuid = s->uuid.toStdString();
        try {
            co_await _core->entityDelete(uuid);
            forget(key);
        } catch (const std::exception &error) {
            recordFailure(QString::fromUtf8(error.what()));
            qDebug().noquote() << QStringLiteral("Vault delete failed: ") + QString::fromUtf8(error.what());
        }
    }
    // Moves whose old entities are all gone need no watching any more.
    for (auto it = data.movedItems.begin(); it != data.movedItems.end();) {
        const QString oldId = it.key();
        const bool left = std::any_of(_order.begin(), _order.end(), [&](const QString &key) {
            return RefusedItem::fromEntry(key, QString(), QString()).itemId == oldId;
        });
        it = left ? std::next(it) : data.movedItems.erase(it);
    }
}

void VaultStore::publishRefusals(AppData &data, const QSet<QString> &wanted)
{
    for (qsizetype i = _refusalOrder.size() - 1; i >= 0; --i) {
        if (wanted.contains(_refusalOrder[i])) continue;
        _refusals.remove(_refusalOrder[i]);
        _refusalOrder.removeAt(i);
    }
    std::vector<RefusedItem> items;
    for (const QString &key : _refusalOrder) {
        const QString value = _refusals.value(key);
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        items.push_back(RefusedItem::fromEntry(key, value.left(colon), colon < 0 ? QString() : value.mid(colon + 1)));
    }
    data.setRefused(std::move(items));
}

} // namespace vault
