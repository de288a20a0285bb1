#include "data/sending/SendPackage.h"

#include "data/vault/AppData.h"
#include "data/vault/ItemIndex.h"
#include "data/vault/SecretRefs.h"

#include <nlohmann/json.hpp>

#include <QSet>

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace sending {

using vault::Json;
using vault::JsonFields;

namespace {

constexpr int packageVersion = 1;
constexpr int noteLabelCount = 5;
const QString loopback = QStringLiteral("127.0.0.1");

QString sameId(const QString &id) { return id; }

bool hasText(const std::optional<QString> &value) { return value && !value->isEmpty(); }

// The settings object of an item whose parent is not in the package: its own top-level keys, each
// missing or null one taken from the nearest ancestor that sets it.
using GroupSettings = std::function<const Json &(const vault::HostGroup &)>;

Json flattenedSettings(const vault::ItemIndex &index, const GroupSettings &groupSettings, const vault::SshSettings &own,
                       const std::optional<QString> &parentId, bool parentInPackage)
{
    Json settings = own.toJson();
    if (parentInPackage) return settings;
    for (const vault::HostGroup *ancestor : index.ancestors(parentId)) {
        const Json &theirs = groupSettings(*ancestor);
        for (auto it = theirs.begin(); it != theirs.end(); ++it) {
            if (it.value().is_null()) continue;
            const auto mine = settings.find(it.key());
            if (mine == settings.end() || mine->is_null()) settings[it.key()] = it.value();
        }
    }
    return settings;
}

std::optional<QString> inheritedEnvironment(const vault::ItemIndex &index, const std::optional<QString> &own,
                                            const std::optional<QString> &parentId, bool parentInPackage)
{
    if (own || parentInPackage) return own;
    for (const vault::HostGroup *ancestor : index.ancestors(parentId))
        if (ancestor->environment) return ancestor->environment;
    return std::nullopt;
}

class PackageBuilder final {
public:
    PackageBuilder(const vault::AppData &data, bool secrets, const BuildOptions &options)
        : _data(data), _index(data), _secrets(secrets),
          _reveal(options.reveal ? options.reveal
                                 : [](const QString &value) { return vault::SecretRefs::reveal(value); })
    { }

    void collectHostsAndGroups(const vault::TransferSelection &selection)
    {
        for (const QString &id : selection.hostIds) addHost(id);
        for (const QString &id : selection.groupIds) addGroup(id);
        for (const QString &id : selection.groupIds) addContents(id);
    }

    void makeSettings()
    {
        // Jump hosts join until the set stops growing; each host's settings are made once.
        for (qsizetype i = 0; i < _hostIds.size(); ++i) {
            const auto host = _index.host(_hostIds[i]);
            if (!host) continue;
            const bool groupIn = host->groupId && _groupSet.contains(*host->groupId);
            Json settings = flattenedSettings(_index, _groupJson, host->ssh, host->groupId, groupIn);
            for (const QString &hop : textEntries(settings, "chainHostIds"))
                if (_index.host(hop)) addHost(hop);
            _hostSettings.push_back({host, std::move(settings)});
        }
        for (const QString &id : _groupIds) {
            const auto group = _index.group(id);
            if (!group) continue;
            const bool parentIn = group->parentId && _groupSet.contains(*group->parentId);
            _groupSettings.push_back(
                {group, flattenedSettings(_index, _groupJson, group->ssh, group->parentId, parentIn)});
        }
        for (auto &[host, settings] : _hostSettings) finishSettings(settings);
        for (auto &[group, settings] : _groupSettings) finishSettings(settings);
    }

    void collectReferences()
    {
        auto walk = [this](const Json &settings) {
            if (const auto id = JsonFields::looseString(settings, "identityId"))
                if (_index.identity(*id) && !_identitySet.contains(*id)) {
                    _identitySet.insert(*id);
                    _identityIds << *id;
                }
            if (const auto id = JsonFields::looseString(settings, "startupSnippetId"))
                if (_index.snippet(*id) && !_snippetSet.contains(*id)) {
                    _snippetSet.insert(*id);
                    _snippetIds << *id;
                }
        };
        for (const auto &[host, settings] : _hostSettings) walk(settings);
        for (const auto &[group, settings] : _groupSettings) walk(settings);
        for (const QString &id : _identityIds) {
            const auto identity = _index.identity(id);
            if (identity->keyId && _index.key(*identity->keyId) && !_keySet.contains(*identity->keyId)) {
                _keySet.insert(*identity->keyId);
                _keyIds << *identity->keyId;
            }
        }
    }

    Json package()
    {
        Json keys = Json::array();
        QSet<QString> written;
        if (_secrets) {
            for (const QString &id : _keyIds) {
                const auto key = _index.key(id);
                if (key->deviceOnly || key->elsewhere || key->device) continue;
                const QString privateKey = _reveal(key->privateKey);
                if (privateKey.isEmpty()) continue;
                Json object = Json::object();
                object["id"] = JsonFields::text(key->id);
                object["label"] = JsonFields::text(key->label);
                object["privateKey"] = JsonFields::text(privateKey);
                object["publicKey"] = JsonFields::text(key->publicKey);
                object["passphrase"] = key->passphrase ? JsonFields::text(_reveal(*key->passphrase)) : Json(nullptr);
                object["certificate"] = JsonFields::optText(key->certificate);
                keys.push_back(std::move(object));
                written.insert(key->id);
                _anySecret = true;
            }
        }
        Json identities = Json::array();
        for (const QString &id : _identityIds) {
            const auto identity = _index.identity(id);
            Json object = Json::object();
            object["id"] = JsonFields::text(identity->id);
            object["label"] = JsonFields::text(identity->label);
            object["username"] = JsonFields::text(identity->username);
            std::optional<QString> password;
            if (_secrets && !identity->deviceOnly && !identity->elsewhere && identity->password)
                password = _reveal(*identity->password);
            if (hasText(password)) _anySecret = true;
            object["password"] = JsonFields::optText(password);
            object["keyId"] = identity->keyId && written.contains(*identity->keyId) ? JsonFields::text(*identity->keyId)
                                                                                    : Json(nullptr);
            object["isVisible"] = identity->isVisible;
            identities.push_back(std::move(object));
        }
        Json snippets = Json::array();
        for (const QString &id : _snippetIds) {
            const auto snippet = _index.snippet(id);
            Json object = Json::object();
            object["id"] = JsonFields::text(snippet->id);
            object["label"] = JsonFields::text(snippet->label);
            object["script"] = JsonFields::text(snippet->script);
            Json targets = Json::array();
            for (const QString &target : snippet->targetIds.value_or(QStringList()))
                if (_hostSet.contains(target) && _index.host(target)) targets.push_back(JsonFields::text(target));
            object["targetIds"] = std::move(targets);
            snippets.push_back(std::move(object));
        }
        Json groups = Json::array();
        for (auto &[group, settings] : _groupSettings) {
            const bool parentIn = group->parentId && _groupSet.contains(*group->parentId);
            Json object = Json::object();
            object["id"] = JsonFields::text(group->id);
            object["label"] = JsonFields::text(group->label);
            object["parentId"] = parentIn ? JsonFields::text(*group->parentId) : Json(nullptr);
            object["environment"] = JsonFields::optText(
                inheritedEnvironment(_index, group->environment, group->parentId, parentIn));
            object["ssh"] = std::move(settings);
            groups.push_back(std::move(object));
        }
        Json hosts = Json::array();
        for (auto &[host, settings] : _hostSettings) {
            const bool groupIn = host->groupId && _groupSet.contains(*host->groupId);
            Json object = host->toJson();
            object.erase("lastConnected");
            object.erase("createdAt");
            object["groupId"] = groupIn ? JsonFields::text(*host->groupId) : Json(nullptr);
            object["ssh"] = std::move(settings);
            object["environment"] = JsonFields::optText(
                inheritedEnvironment(_index, host->environment, host->groupId, groupIn));
            if (_secrets && host->rootPassword) {
                const QString root = _reveal(*host->rootPassword);
                if (!root.isEmpty()) {
                    object["rootPassword"] = JsonFields::text(root);
                    _anySecret = true;
                }
            }
            hosts.push_back(std::move(object));
        }
        Json rules = Json::array();
        for (const auto &rule : _data.portRules)
            if (rule->hostId && _hostSet.contains(*rule->hostId)) rules.push_back(rule->toJson());

        Json package = Json::object();
        package["v"] = packageVersion;
        package["secrets"] = _anySecret;
        package["hosts"] = std::move(hosts);
        package["groups"] = std::move(groups);
        package["identities"] = std::move(identities);
        package["keys"] = std::move(keys);
        package["snippets"] = std::move(snippets);
        package["portRules"] = std::move(rules);
        return package;
    }

    SendNote note(const vault::TransferSelection &selection, bool move, const IdOf &idOf) const
    {
        const vault::TransferPlan plan = vault::VaultTransfer::planTransfer(_data, selection, true);
        const QSet<QString> kept(plan.stillUsedIds.begin(), plan.stillUsedIds.end());
        const QSet<QString> selectedGroups(selection.groupIds.begin(), selection.groupIds.end());
        SendNote note;
        note.move = move;
        QSet<QString> listed;
        auto addHostId = [&](const QString &id) {
            if (kept.contains(id) || listed.contains(id)) return;
            listed.insert(id);
            note.hosts << idOf(id);
        };
        for (const QString &id : selection.hostIds) addHostId(id);
        const QSet<QString> selectedHosts(selection.hostIds.begin(), selection.hostIds.end());
        for (const QString &id : _hostIds) {
            if (selectedHosts.contains(id)) continue;
            const auto host = _index.host(id);
            if (!host) continue;
            const auto line = _index.ancestors(host->groupId);
            if (std::any_of(line.begin(), line.end(),
                            [&](const auto &group) { return selectedGroups.contains(group->id); }))
                addHostId(id);
        }
        for (const QString &id : _groupIds)
            if (!kept.contains(id)) note.groups << idOf(id);
        for (const QString &id : _identityIds) {
            const auto identity = _index.identity(id);
            if (identity && !identity->isVisible && !kept.contains(id)) note.identities << idOf(id);
        }
        QStringList labels;
        for (const QString &id : selection.groupIds) {
            const auto group = _index.group(id);
            labels << (group ? group->label : QString());
        }
        for (const QString &id : selection.hostIds) {
            const auto host = _index.host(id);
            labels << (host ? host->title() : QString());
        }
        for (const QString &label : labels) {
            if (label.isEmpty()) continue;
            if (note.labels.size() == noteLabelCount) break;
            note.labels << label;
        }
        return note;
    }

    int hostCount() const { return int(_hostSettings.size()); }
    int groupCount() const { return int(_groupSettings.size()); }

private:
    static QStringList textEntries(const Json &settings, const char *key)
    {
        return JsonFields::looseStringList(settings, key).value_or(QStringList());
    }

    void addHost(const QString &id)
    {
        if (_hostSet.contains(id)) return;
        _hostSet.insert(id);
        _hostIds << id;
    }

    bool addGroup(const QString &id)
    {
        if (_groupSet.contains(id)) return false;
        _groupSet.insert(id);
        _groupIds << id;
        return true;
    }

    // A group's hosts, then its subgroups and theirs, depth first; a group already in the set is
    // not walked again, so a loop of parents ends.
    void addContents(const QString &groupId)
    {
        if (_walked.contains(groupId)) return;
        _walked.insert(groupId);
        for (const vault::Host *host : _index.hostsIn(groupId)) addHost(host->id);
        for (const vault::HostGroup *group : _index.groupsIn(groupId)) {
            addGroup(group->id);
            addContents(group->id);
        }
    }

    void finishSettings(Json &settings) const
    {
        if (!_secrets) {
            const auto proxy = settings.find("proxy");
            if (proxy != settings.end() && proxy->is_object()) (*proxy)["password"] = nullptr;
        } else {
            const auto proxy = settings.find("proxy");
            if (proxy != settings.end() && proxy->is_object()) {
                if (const auto password = JsonFields::looseString(*proxy, "password")) {
                    const QString clear = _reveal(*password);
                    (*proxy)["password"] = JsonFields::text(clear);
                    if (!clear.isEmpty()) _anySecret = true;
                }
            }
        }
        const auto chain = settings.find("chainHostIds");
        if (chain != settings.end() && chain->is_array()) {
            Json kept = Json::array();
            for (const Json &entry : *chain)
                if (entry.is_string() && _hostSet.contains(JsonFields::fromJsonText(entry))) kept.push_back(entry);
            *chain = std::move(kept);
        }
    }

    const vault::AppData &_data;
    const vault::ItemIndex _index;
    // Each group's own settings as JSON, made once: every server under it inherits from them.
    std::unordered_map<const vault::HostGroup *, Json> _groupSettingsJson;
    GroupSettings _groupJson = [this](const vault::HostGroup &group) -> const Json & {
        auto it = _groupSettingsJson.find(&group);
        if (it == _groupSettingsJson.end()) it = _groupSettingsJson.emplace(&group, group.ssh.toJson()).first;
        return it->second;
    };
    bool _secrets;
    Reveal _reveal;
    mutable bool _anySecret = false;
    QStringList _hostIds, _groupIds, _identityIds, _snippetIds, _keyIds;
    QSet<QString> _hostSet, _groupSet, _walked, _identitySet, _snippetSet, _keySet;
    std::vector<std::pair<const vault::Host *, Json>> _hostSettings;
    std::vector<std::pair<const vault::HostGroup *, Json>> _groupSettings;
};

} // namespace

SendPackage buildSendPackage(const vault::AppData &data, const vault::TransferSelection &selection, bool move,
                             bool secrets, const BuildOptions &options)
{
    PackageBuilder builder(data, secrets, options);
    builder.collectHostsAndGroups(selection);
    builder.makeSettings();
    builder.collectReferences();
    const Json package = builder.package();
    const IdOf idOf = options.idOf ? options.idOf : IdOf(sameId);
    SendPackage result;
    result.package = QString::fromStdString(package.dump());
    result.note = builder.note(selection, move, idOf).toJson();
    result.hostCount = builder.hostCount();
    result.groupCount = builder.groupCount();
    return result;
}

} // namespace sending
