// The table of item kinds: the render and load context, and the entities of every kind but
// hosts and groups (ItemKindsHosts.cpp).

#include "data/vault/ItemKinds.h"

#include "data/vault/EntityJson.h"
#include "data/vault/EntityLoader.h"
#include "data/vault/EntityRenderer.h"
#include "data/vault/InChunks.h"
#include "data/vault/VaultCore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

namespace vault {

using namespace entity;

// --- the render cache and the contexts ---

void RenderCache::dropUnwritten(const QSet<QString> &unwritten)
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
    std::apply([&](auto &...maps) { (drop(maps), ...); }, _maps);
}

void ItemPlaces::rebuild(AppData &data)
{
    forEachKind([&](auto kind) {
        using Kind = decltype(kind);
        auto &places = std::get<Places<typename Kind::Record>>(_places);
        places.byId.clear();
        places.repeated = false;
        const auto add = [&](const auto &list, int which) {
            for (qsizetype at = 0; at < qsizetype(list.size()); ++at) {
                const qsizetype before = places.byId.size();
                places.byId.insert(list[size_t(at)]->id, Place{which, at});
                if (places.byId.size() == before) places.repeated = true;
            }
        };
        places.byId.reserve(qsizetype(Kind::live(data).size()));
        add(Kind::live(data), 0);
        if constexpr (Kind::trashable) add(Kind::trash(data), 1);
    });
}

SomeItems ItemPlaces::find(AppData &data, const QSet<QString> &ids)
{
    SomeItems found;
    for (int attempt = 0; attempt < 2; ++attempt) {
        found = SomeItems();
        bool again = false;
        forEachKind([&](auto kind) {
            using Kind = decltype(kind);
            using Record = typename Kind::Record;
            const auto &places = std::get<Places<Record>>(_places);
            const auto listOf = [&](int which) -> const ItemList<Record> & {
                if constexpr (Kind::trashable)
                    if (which == 1) return Kind::trash(data);
                return Kind::live(data);
            };
            std::vector<std::pair<Place, std::shared_ptr<Record>>> mine;
            if (places.repeated) {
                for (const int which : {0, 1}) {
                    if (which == 1 && !Kind::trashable) break;
                    const auto &list = listOf(which);
                    for (qsizetype at = 0; at < qsizetype(list.size()); ++at)
                        if (ids.contains(list[size_t(at)]->id)) mine.emplace_back(Place{which, at}, list[size_t(at)]);
                }
            } else {
                for (const QString &id : ids) {
                    const auto it = places.byId.constFind(id);
                    if (it == places.byId.constEnd()) continue;
                    const auto &list = listOf(it->list);
                    if (it->at < qsizetype(list.size()) && list[size_t(it->at)]->id == id)
                        mine.emplace_back(*it, list[size_t(it->at)]);
                    else again = true; // the list moved since
                }
            }
            std::sort(mine.begin(), mine.end(), [](const auto &a, const auto &b) {
                return std::pair(a.first.list, a.first.at) < std::pair(b.first.list, b.first.at);
            });
            for (auto &[place, item] : mine) found.of<Record>().push_back(std::move(item));
        });
        if (!again) {
            // Every id at a place in some kind, or none left to find after looking through all.
            qsizetype placed = 0;
            forEachKind([&](auto kind) { placed += qsizetype(found.of<typename decltype(kind)::Record>().size()); });
            if (placed >= ids.size() || attempt == 1) break;
        }
        rebuild(data);
    }
    return found;
}

EntityRenderer::EntityRenderer(VaultStore &store, AppData &data, RenderCache *cache, uint64_t renderId,
                               std::vector<VaultStore::Entry> &out)
    : _store(store), _data(data), _cache(cache), _renderId(renderId), _out(out)
{ }

namespace {
// Where add() puts entities on a thread rendering a chunk of apart(); else the renderer's list.
thread_local std::vector<VaultStore::Entry> *chunkOut = nullptr;
} // namespace

void EntityRenderer::add(QString key, std::optional<QString> vaultId, const char *type, Json content)
{
    VaultStore::Entry entry{std::move(key), std::move(vaultId), QLatin1String(type), std::move(content)};
    if (_settle) _settle(entry);
    (chunkOut ? *chunkOut : _out).push_back(std::move(entry));
}

void EntityRenderer::apart(std::size_t count, const std::function<void(std::size_t)> &renderOne)
{
    constexpr std::size_t kPerThread = 1000;
    std::mutex lock;
    std::vector<std::pair<std::size_t, std::vector<VaultStore::Entry>>> chunks;
    inChunks(count, kPerThread, [&](std::size_t from, std::size_t to) {
        std::vector<VaultStore::Entry> mine;
        mine.reserve(to - from);
        chunkOut = &mine;
        try {
            for (std::size_t i = from; i < to; ++i) renderOne(i);
        } catch (...) {
            chunkOut = nullptr;
            throw;
        }
        chunkOut = nullptr;
        const std::lock_guard guard(lock);
        chunks.emplace_back(from, std::move(mine));
    });
    std::sort(chunks.begin(), chunks.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    if (_lists) {
        if (!_out.empty()) _lists->push_back(std::exchange(_out, {}));
        for (auto &chunk : chunks) _lists->push_back(std::move(chunk.second));
        return;
    }
    std::size_t total = _out.size();
    for (const auto &chunk : chunks) total += chunk.second.size();
    _out.reserve(total);
    for (auto &chunk : chunks) std::move(chunk.second.begin(), chunk.second.end(), std::back_inserter(_out));
}

Json EntityRenderer::uuids(const QStringList &ids) const
{
    Json list = Json::array();
    for (const QString &id : ids)
        if (const auto uuid = uuidOf(id)) list.push_back(text(*uuid));
    return list;
}

std::optional<std::string> EntityLoader::publicFromPrivate(const std::string &privateKey,
                                                           const std::optional<std::string> &passphrase)
{
    return _store._core->publicFromPrivate(privateKey, passphrase);
}

// --- SSH keys ---

void ItemKind<SshKey>::render(EntityRenderer &out, int part)
{
    out.each<SshKey>(part, [&](const std::shared_ptr<SshKey> &key) {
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
        out.add(key->id, key->vaultId, entityType, std::move(c));
    });
}

QCoro::Task<void> ItemKind<SshKey>::load(EntityLoader &in)
{
    auto rows = co_await in.list(entityType);
    for (auto &[uuid, o] : rows) {
        auto key = std::make_shared<SshKey>();
        key->id = uuid;
        key->vaultId = in.vaultOf(uuid);
        key->label = readText(o, "label");
        key->privateKey = readText(o, "private_key");
        key->publicKey = readText(o, "public_key");
        key->passphrase = readOptText(o, "passphrase");
        key->certificate = readOptText(o, "certificate");
        if (const Json *device = JsonFields::find(o, "sv_device_key")) key->device = DeviceKeyInfo::fromJson(*device);
        key->trashedAt = readTime(o, "sv_trashed_at");
        key->deviceOnly = JsonFields::isTrue(o, "sv_device_only");
        if (key->deviceOnly) {
            const auto copy = co_await in.deviceOnly(uuid);
            if (copy) {
                key->privateKey = readText(*copy, "private_key");
                key->passphrase = readOptText(*copy, "passphrase");
                in.keepLocalCopy(uuid, *copy);
                if (key->publicKey.trimmed().isEmpty() && !key->privateKey.isEmpty()) {
                    const auto pass = key->passphrase ? std::optional<std::string>(key->passphrase->toStdString())
                                                      : std::nullopt;
                    const auto derived = in.publicFromPrivate(key->privateKey.toStdString(), pass);
                    key->publicKey = derived ? QString::fromStdString(*derived) : QString();
                }
            } else {
                key->elsewhere = true;
            }
        }
        (key->trashedAt ? trash(in.data()) : live(in.data())).push_back(key);
        in.remember(uuid, uuid, std::move(o));
    }
}

// --- logins ---

void ItemKind<Identity>::render(EntityRenderer &out, int part)
{
    out.each<Identity>(part, [&](const std::shared_ptr<Identity> &identity) {
        Json c = objectOf(6);
        put(c, "label", text(identity->label));
        put(c, "username", text(identity->username));
        put(c, "password", identity->deviceOnly ? Json(nullptr) : optText(identity->password));
        put(c, "is_visible", identity->isVisible);
        put(c, "ssh_key", optText(out.link(identity->keyId, identity->vaultId)));
        put(c, "sv_device_only", identity->deviceOnly ? Json(true) : Json(nullptr));
        out.add(identity->id, identity->vaultId, entityType, std::move(c));
    });
}

// Proxies are read first: a proxy's login is an identity entity too, but belongs to the host or
// group of the proxy and is no item of its own.
QCoro::Task<void> ItemKind<Identity>::load(EntityLoader &in)
{
    const auto proxy = "proxy";
    auto proxyRows = co_await in.list(proxy);
    // emplace, not insert: QHash::insert copies the object.
    in.proxies.reserve(qsizetype(proxyRows.size()));
    for (auto &[uuid, o] : proxyRows) in.proxies.emplace(uuid, std::move(o));

    QSet<QString> proxyLogins;
    for (auto it = in.proxies.constBegin(); it != in.proxies.constEnd(); ++it)
        if (const auto login = readOptText(*it, "identity"); login && in.sameVault(*login, in.vaultOf(it.key())))
            proxyLogins.insert(*login);
    auto rows = co_await in.list(entityType);
    in.logins.reserve(qsizetype(rows.size()));
    for (auto &[uuid, o] : rows) {
        in.logins.insert(uuid, o);
        if (proxyLogins.contains(uuid)) continue;
        auto identity = std::make_shared<Identity>();
        identity->id = uuid;
        identity->vaultId = in.vaultOf(uuid);
        identity->label = readText(o, "label");
        identity->username = readText(o, "username");
        identity->password = readOptText(o, "password");
        identity->keyId = readOptText(o, "ssh_key");
        identity->isVisible = JsonFields::isTrue(o, "is_visible");
        identity->deviceOnly = JsonFields::isTrue(o, "sv_device_only");
        if (identity->deviceOnly) {
            const auto copy = co_await in.deviceOnly(uuid);
            if (copy) {
                identity->password = readOptText(*copy, "password");
                in.keepLocalCopy(uuid, *copy);
            } else {
                identity->elsewhere = true;
            }
        }
        live(in.data()).push_back(identity);
        in.remember(uuid, uuid, std::move(o));
    }
}

// --- snippets and their packages ---

void ItemKind<Snippet>::render(EntityRenderer &out, int part)
{
    QSet<QString> packagesAdded;
    for (const auto &snippet : out.all<Snippet>()) {
        if (!snippet->package) continue;
        const QString key = VaultStore::packageKey(*snippet->package, snippet->vaultId);
        if (packagesAdded.contains(key)) continue;
        packagesAdded.insert(key);
        Json c = objectOf(1);
        put(c, "label", text(*snippet->package));
        out.add(key, snippet->vaultId, "snippet_package", std::move(c));
    }
    out.each<Snippet>(part, [&](const std::shared_ptr<Snippet> &snippet) {
        Json c = objectOf(5);
        put(c, "label", text(snippet->label));
        put(c, "script", text(snippet->script));
        put(c, "package",
            snippet->package
                ? optText(out.link(VaultStore::packageKey(*snippet->package, snippet->vaultId), snippet->vaultId))
                : Json(nullptr));
        put(c, "sv_trashed_at", trashMark(snippet->trashedAt));
        const Json targets = out.uuids(snippet->targetIds.value_or(QStringList()));
        put(c, "sv_targets", targets.empty() ? Json(nullptr) : targets);
        out.add(snippet->id, snippet->vaultId, entityType, std::move(c));
    });
}

QCoro::Task<void> ItemKind<Snippet>::load(EntityLoader &in)
{
    const auto snippetPackage = "snippet_package";
    auto packageRows = co_await in.list(snippetPackage);
    for (auto &[uuid, o] : packageRows) {
        const QString label = readText(o, "label");
        in.packages.insert(uuid, label);
        in.remember(VaultStore::packageKey(label, in.vaultOf(uuid)), uuid, std::move(o));
    }

    auto rows = co_await in.list(entityType);
    for (auto &[uuid, o] : rows) {
        auto snippet = std::make_shared<Snippet>();
        snippet->id = uuid;
        snippet->vaultId = in.vaultOf(uuid);
        snippet->label = readText(o, "label");
        snippet->script = readText(o, "script");
        if (const auto package = readOptText(o, "package"); package && in.packages.contains(*package))
            snippet->package = in.packages[*package];
        snippet->targetIds = JsonFields::looseStringList(o, "sv_targets");
        snippet->trashedAt = readTime(o, "sv_trashed_at");
        (snippet->trashedAt ? trash(in.data()) : live(in.data())).push_back(snippet);
        in.remember(uuid, uuid, std::move(o));
    }
}

// --- port rules ---

void ItemKind<PortRule>::render(EntityRenderer &out, int part)
{
    // Hosts by id, once, rather than a scan of every host for each rule (the last of equal ids wins).
    QHash<QString, std::shared_ptr<Host>> hostsById;
    if (!out.all<PortRule>().empty()) {
        // Every host: a rule takes its host's vault also where only the rule is rendered.
        const auto &hosts = out.everyItem<Host>();
        hostsById.reserve(qsizetype(hosts.size()));
        for (const auto &host : hosts) hostsById.insert(host->id, host);
    }
    out.each<PortRule>(part, [&](const std::shared_ptr<PortRule> &rule) {
        const std::shared_ptr<Host> ruleHost = rule->hostId ? hostsById.value(*rule->hostId) : nullptr;
        const std::optional<QString> vault = ruleHost && ruleHost->vaultId ? ruleHost->vaultId : rule->vaultId;
        const auto hostLink = out.link(rule->hostId, vault);
        if (!hostLink) return;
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
        out.add(rule->id, vault, entityType, std::move(c));
    });
}

QCoro::Task<void> ItemKind<PortRule>::load(EntityLoader &in)
{
    auto rows = co_await in.list(entityType);
    for (auto &[uuid, o] : rows) {
        auto rule = std::make_shared<PortRule>();
        rule->id = uuid;
        rule->vaultId = in.vaultOf(uuid);
        const QString type = readText(o, "pf_type");
        rule->kind = type == QLatin1String("Remote Rule") ? ForwardKind::remote
            : type == QLatin1String("Dynamic Rule")       ? ForwardKind::dynamic
                                                          : ForwardKind::local;
        rule->label = readText(o, "label");
        rule->hostId = readOptText(o, "host");
        rule->bindAddress = readOptText(o, "bound_address").value_or(QStringLiteral("127.0.0.1"));
        rule->destAddress = readText(o, "hostname");
        const int local = readWholeNumber(o, "local_port").value_or(0);
        const int remote = readWholeNumber(o, "remote_port").value_or(0);
        rule->bindPort = rule->kind == ForwardKind::remote ? remote : local;
        rule->destPort = rule->kind == ForwardKind::remote ? local : remote;
        live(in.data()).push_back(rule);
        in.remember(uuid, uuid, std::move(o));
    }
}

// --- accepted host keys ---

void ItemKind<KnownHost>::render(EntityRenderer &out, int part)
{
    out.each<KnownHost>(part, [&](const std::shared_ptr<KnownHost> &known) {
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
        out.add(known->id, known->vaultId, entityType, std::move(c));
    });
}

QCoro::Task<void> ItemKind<KnownHost>::load(EntityLoader &in)
{
    auto rows = co_await in.list(entityType);
    for (auto &[uuid, o] : rows) {
        auto known = std::make_shared<KnownHost>();
        known->id = uuid;
        known->vaultId = in.vaultOf(uuid);
        known->host = readOptText(o, "sv_host").value_or(readText(o, "hostnames"));
        known->port = readWholeNumber(o, "sv_port").value_or(22);
        known->algorithm = readText(o, "sv_algorithm");
        known->fingerprint = readText(o, "sv_fingerprint");
        known->openssh = readText(o, "key");
        live(in.data()).push_back(known);
        in.remember(uuid, uuid, std::move(o));
    }
}

// --- workgroups ---

void ItemKind<Workgroup>::render(EntityRenderer &out, int part)
{
    out.each<Workgroup>(part, [&](const std::shared_ptr<Workgroup> &workgroup) {
        QStringList distinct;
        for (const QString &id : workgroup->hostIds())
            if (!distinct.contains(id)) distinct << id;
        Json c = objectOf(4);
        put(c, "label", text(workgroup->label));
        put(c, "hosts", out.uuids(distinct));
        Json windows = Json::array();
        for (const SavedWindow &window : workgroup->windows)
            windows.push_back(window.toJson([&out](const QString &id) { return out.uuidOf(id); }));
        put(c, "windows", windows);
        put(c, "sv_trashed_at", trashMark(workgroup->trashedAt));
        out.add(workgroup->id, std::nullopt, entityType, std::move(c));
    });
}

QCoro::Task<void> ItemKind<Workgroup>::load(EntityLoader &in)
{
    auto rows = co_await in.list(entityType);
    for (auto &[uuid, o] : rows) {
        auto workgroup = std::make_shared<Workgroup>();
        workgroup->id = uuid;
        workgroup->label = readText(o, "label");
        if (const Json *windows = JsonFields::find(o, "windows"))
            workgroup->windows = Workgroup::windowsFromJson(*windows);
        workgroup->trashedAt = readTime(o, "sv_trashed_at");
        (workgroup->trashedAt ? trash(in.data()) : live(in.data())).push_back(workgroup);
        in.remember(uuid, uuid, std::move(o));
    }
}

// --- terminal themes ---

void ItemKind<CustomTheme>::render(EntityRenderer &out, int part)
{
    out.each<CustomTheme>(part, [&](const std::shared_ptr<CustomTheme> &theme) {
        out.add(theme->id, std::nullopt, entityType, theme->toVaultJson());
    });
}

QCoro::Task<void> ItemKind<CustomTheme>::load(EntityLoader &in)
{
    QStringList themeNames;
    auto rows = co_await in.list(entityType);
    for (auto &[uuid, o] : rows) {
        auto theme = CustomTheme::fromVault(uuid, o);
        if (!theme) continue;
        theme->name = CustomTheme::uniqueThemeName(theme->name, themeNames);
        themeNames << theme->name;
        live(in.data()).push_back(std::make_shared<CustomTheme>(*theme));
        in.remember(uuid, uuid, std::move(o));
    }
}

// --- sensitive-text rules ---

void ItemKind<SensitiveRuleItem>::render(EntityRenderer &out, int part)
{
    out.each<SensitiveRuleItem>(part, [&](const std::shared_ptr<SensitiveRuleItem> &rule) {
        Json c = objectOf(1);
        put(c, "rule", text(rule->rule));
        out.add(rule->id, std::nullopt, entityType, std::move(c));
    });
}

// A rule read twice is remembered (so its entity stays known) but kept once.
QCoro::Task<void> ItemKind<SensitiveRuleItem>::load(EntityLoader &in)
{
    auto rows = co_await in.list(entityType);
    auto &rules = live(in.data());
    for (auto &[uuid, o] : rows) {
        const auto rule = readOptText(o, "rule");
        if (!rule || rule->isEmpty()) continue;
        in.remember(uuid, uuid, std::move(o));
        const bool duplicate = std::any_of(rules.begin(), rules.end(),
                                           [&](const auto &item) { return item->rule == *rule; });
        if (duplicate) continue;
        auto item = std::make_shared<SensitiveRuleItem>();
        item->id = uuid;
        item->rule = *rule;
        rules.push_back(item);
    }
}

} // namespace vault
