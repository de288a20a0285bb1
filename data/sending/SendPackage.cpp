#include "data/sending/SendPackage.h"

#include "data/vault/AppData.h"
#include "data/vault/ItemIndex.h"
#include "data/vault/SecretRefs.h"

#include <nlohmann/json.hpp>

#include <QSet>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sending {

using vault::Json;
using vault::JsonFields;

namespace {

constexpr int packageVersion = 1;
constexpr int noteLabelCount = 5;

QString sameId(const QString &id) { return id; }

bool hasText(const std::optional<QString> &value) { return value && !value->isEmpty(); }

// JSON text written straight from the model, as nlohmann's dump() of the same ordered tree would
// write it (compact; quotes, backslashes and control characters escaped, the rest as UTF-8): a
// send of thousands of servers spent most of its build making that tree only to write it out.
class PackageText final {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    PackageText &key(std::string_view name)
    {
        comma();
        _out += '"';
        _out += name;
        _out += "\":";
        _keyed = true;
        return *this;
    }
    // A key that may need escaping (a name the user typed).
    PackageText &escapedKey(const std::string &name)
    {
        comma();
        escaped(name);
        _out += ':';
        _keyed = true;
        return *this;
    }
    void text(const QString &value) { textUtf8(vault::JsonFields::utf8(value)); }
    void text(const std::optional<QString> &value) { value ? text(*value) : null(); }
    void textUtf8(const std::string &value)
    {
        comma();
        escaped(value);
    }
    void number(long long value)
    {
        comma();
        _out += std::to_string(value);
    }
    void number(const std::optional<int> &value) { value ? number(*value) : null(); }
    void boolean(bool value)
    {
        comma();
        _out += value ? "true" : "false";
    }
    void boolean(const std::optional<bool> &value) { value ? boolean(*value) : null(); }
    void null()
    {
        comma();
        _out += "null";
    }
    void texts(const QStringList &values)
    {
        beginArray();
        for (const QString &value : values) text(value);
        endArray();
    }
    void texts(const std::optional<QStringList> &values) { values ? texts(*values) : null(); }
    // A value made as JSON elsewhere (the few items the vault's own form writes).
    void json(const Json &value)
    {
        comma();
        _out += value.dump();
    }

    std::string take() { return std::move(_out); }

private:
    void open(char bracket)
    {
        comma();
        _out += bracket;
        _first = true;
    }
    void close(char bracket)
    {
        _out += bracket;
        _first = false;
    }
    // Before a key or a value: a comma unless it opens its object or array, or follows its key.
    void comma()
    {
        if (_keyed) _keyed = false;
        else if (!_first) _out += ',';
        _first = false;
    }
    void escaped(const std::string &value)
    {
        static constexpr char hex[] = "0123456789abcdef";
        _out += '"';
        size_t plainFrom = 0;
        for (size_t i = 0; i < value.size(); ++i) {
            const auto byte = static_cast<unsigned char>(value[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
            _out.append(value, plainFrom, i - plainFrom);
            plainFrom = i + 1;
            switch (byte) {
            case '"':
                _out += "\\\"";
                break;
            case '\\':
                _out += "\\\\";
                break;
            case '\b':
                _out += "\\b";
                break;
            case '\f':
                _out += "\\f";
                break;
            case '\n':
                _out += "\\n";
                break;
            case '\r':
                _out += "\\r";
                break;
            case '\t':
                _out += "\\t";
                break;
            default:
                _out += "\\u00";
                _out += hex[byte >> 4];
                _out += hex[byte & 0xf];
            }
        }
        _out.append(value, plainFrom, std::string::npos);
        _out += '"';
    }

    std::string _out;
    bool _first = true;
    bool _keyed = false;
};

// The settings of an item whose parent is not in the package: each field it leaves unset taken
// from the nearest ancestor that sets it.
template<class T> void inherit(std::optional<T> &mine, const std::optional<T> &theirs)
{
    if (!mine && theirs) mine = theirs;
}

vault::SshSettings flattenedSettings(const vault::ItemIndex &index, const vault::SshSettings &own,
                                     const std::optional<QString> &parentId, bool parentInPackage)
{
    vault::SshSettings settings = own;
    if (parentInPackage) return settings;
    for (const vault::HostGroup *ancestor : index.ancestors(parentId)) {
        const vault::SshSettings &theirs = ancestor->ssh;
        inherit(settings.port, theirs.port);
        inherit(settings.identityId, theirs.identityId);
        inherit(settings.agentForwarding, theirs.agentForwarding);
        inherit(settings.agentAllKeys, theirs.agentAllKeys);
        inherit(settings.agentConfirm, theirs.agentConfirm);
        inherit(settings.proxy, theirs.proxy);
        inherit(settings.startupSnippetId, theirs.startupSnippetId);
        inherit(settings.chainHostIds, theirs.chainHostIds);
        inherit(settings.themeName, theirs.themeName);
        inherit(settings.charset, theirs.charset);
        inherit(settings.env, theirs.env);
        inherit(settings.keepaliveSecs, theirs.keepaliveSecs);
        inherit(settings.useMosh, theirs.useMosh);
        inherit(settings.moshCommand, theirs.moshCommand);
        inherit(settings.moshPredict, theirs.moshPredict);
        inherit(settings.termType, theirs.termType);
        inherit(settings.kex, theirs.kex);
        inherit(settings.codeAgent, theirs.codeAgent);
        inherit(settings.codeAgentDir, theirs.codeAgentDir);
        inherit(settings.autoCommands, theirs.autoCommands);
    }
    return settings;
}

// The vault's form of the settings (their toJson(): the same keys in the same order).
void writeSettings(PackageText &out, const vault::SshSettings &ssh)
{
    out.beginObject();
    out.key("port").number(ssh.port);
    out.key("identityId").text(ssh.identityId);
    out.key("agentForwarding").boolean(ssh.agentForwarding);
    out.key("agentAllKeys").boolean(ssh.agentAllKeys);
    out.key("agentConfirm").boolean(ssh.agentConfirm);
    out.key("proxy");
    if (const auto &proxy = ssh.proxy) {
        out.beginObject();
        out.key("kind").text(vault::enumName(proxy->kind));
        out.key("host").text(proxy->host);
        out.key("port").number(proxy->port);
        out.key("username").text(proxy->username);
        out.key("password").text(proxy->password);
        out.key("remoteDns").boolean(proxy->remoteDns);
        out.endObject();
    } else {
        out.null();
    }
    out.key("startupSnippetId").text(ssh.startupSnippetId);
    out.key("chainHostIds").texts(ssh.chainHostIds);
    out.key("themeName").text(ssh.themeName);
    out.key("charset").text(ssh.charset);
    out.key("env");
    if (ssh.env) {
        // Names as the vault's map keeps them: one entry per name, where it first stood.
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto &[name, value] : ssh.env->entries()) {
            std::string utf8Name = name.toStdString();
            const auto same = std::find_if(entries.begin(), entries.end(),
                                           [&](const auto &entry) { return entry.first == utf8Name; });
            if (same != entries.end()) same->second = value.toStdString();
            else entries.emplace_back(std::move(utf8Name), value.toStdString());
        }
        out.beginObject();
        for (const auto &[name, value] : entries) {
            out.escapedKey(name);
            out.textUtf8(value);
        }
        out.endObject();
    } else {
        out.null();
    }
    out.key("keepaliveSecs").number(ssh.keepaliveSecs);
    out.key("useMosh").boolean(ssh.useMosh);
    out.key("moshCommand").text(ssh.moshCommand);
    out.key("moshPredict").text(ssh.moshPredict);
    out.key("termType").text(ssh.termType);
    out.key("kex").text(ssh.kex);
    out.key("codeAgent").text(ssh.codeAgent);
    out.key("codeAgentDir").text(ssh.codeAgentDir);
    if (ssh.autoCommands) out.key("autoCommands").boolean(*ssh.autoCommands);
    out.endObject();
}

void writeSerial(PackageText &out, const vault::SerialConfig &serial)
{
    out.beginObject();
    out.key("baud_rate").number(serial.baudRate);
    out.key("data_bits").number(serial.dataBits);
    out.key("parity").text(vault::enumName(serial.parity));
    out.key("stop_bits").number(serial.stopBits);
    out.key("flow_control").text(vault::enumName(serial.flowControl));
    out.key("line_ending").text(vault::enumName(serial.lineEnding));
    out.key("local_echo").boolean(serial.localEcho);
    out.endObject();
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
            vault::SshSettings settings = flattenedSettings(_index, host->ssh, host->groupId, groupIn);
            if (settings.chainHostIds)
                for (const QString &hop : *settings.chainHostIds)
                    if (_index.host(hop)) addHost(hop);
            _hostSettings.push_back({host, std::move(settings)});
        }
        for (const QString &id : _groupIds) {
            const auto group = _index.group(id);
            if (!group) continue;
            const bool parentIn = group->parentId && _groupSet.contains(*group->parentId);
            _groupSettings.push_back({group, flattenedSettings(_index, group->ssh, group->parentId, parentIn)});
        }
        for (auto &[host, settings] : _hostSettings) finishSettings(settings);
        for (auto &[group, settings] : _groupSettings) finishSettings(settings);
    }

    void collectReferences()
    {
        auto walk = [this](const vault::SshSettings &settings) {
            if (const auto &id = settings.identityId)
                if (_index.identity(*id) && !_identitySet.contains(*id)) {
                    _identitySet.insert(*id);
                    _identityIds << *id;
                }
            if (const auto &id = settings.startupSnippetId)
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

    // The package's text. Its lists are written before the secrets mark that heads them, which
    // is known only once they are: they go to a text of their own first.
    std::string package()
    {
        PackageText lists;
        lists.beginObject();
        QSet<QString> written;
        std::vector<std::pair<const vault::SshKey *, QString>> keys;
        if (_secrets) {
            for (const QString &id : _keyIds) {
                const auto key = _index.key(id);
                if (key->deviceOnly || key->elsewhere || key->device) continue;
                QString privateKey = _reveal(key->privateKey);
                if (privateKey.isEmpty()) continue;
                keys.emplace_back(key, std::move(privateKey));
                written.insert(key->id);
            }
        }
        lists.key("hosts").beginArray();
        for (const auto &[host, settings] : _hostSettings) {
            const bool groupIn = host->groupId && _groupSet.contains(*host->groupId);
            lists.beginObject();
            lists.key("id").text(host->id);
            lists.key("address").text(host->address);
            lists.key("label").text(host->label);
            lists.key("groupId").text(groupIn ? host->groupId : std::nullopt);
            lists.key("tags").texts(host->tags);
            lists.key("backspaceCtrlH").boolean(host->backspaceCtrlH);
            lists.key("ssh");
            writeSettings(lists, settings);
            lists.key("protocol").text(vault::enumName(host->protocol));
            lists.key("telnetPort").number(host->telnetPort);
            lists.key("serial");
            writeSerial(lists, host->serial);
            if (host->osChoice) lists.key("osChoice").text(*host->osChoice);
            lists.key("environment").text(inheritedEnvironment(_index, host->environment, host->groupId, groupIn));
            if (_secrets && host->rootPassword) {
                const QString root = _reveal(*host->rootPassword);
                if (!root.isEmpty()) {
                    lists.key("rootPassword").text(root);
                    _anySecret = true;
                }
            }
            lists.endObject();
        }
        lists.endArray();
        lists.key("groups").beginArray();
        for (const auto &[group, settings] : _groupSettings) {
            const bool parentIn = group->parentId && _groupSet.contains(*group->parentId);
            lists.beginObject();
            lists.key("id").text(group->id);
            lists.key("label").text(group->label);
            lists.key("parentId").text(parentIn ? group->parentId : std::nullopt);
            lists.key("environment").text(inheritedEnvironment(_index, group->environment, group->parentId, parentIn));
            lists.key("ssh");
            writeSettings(lists, settings);
            lists.endObject();
        }
        lists.endArray();
        lists.key("identities").beginArray();
        for (const QString &id : _identityIds) {
            const auto identity = _index.identity(id);
            std::optional<QString> password;
            if (_secrets && !identity->deviceOnly && !identity->elsewhere && identity->password)
                password = _reveal(*identity->password);
            if (hasText(password)) _anySecret = true;
            lists.beginObject();
            lists.key("id").text(identity->id);
            lists.key("label").text(identity->label);
            lists.key("username").text(identity->username);
            lists.key("password").text(password);
            lists.key("keyId").text(identity->keyId && written.contains(*identity->keyId) ? identity->keyId
                                                                                          : std::nullopt);
            lists.key("isVisible").boolean(identity->isVisible);
            lists.endObject();
        }
        lists.endArray();
        lists.key("keys").beginArray();
        for (const auto &[key, privateKey] : keys) {
            lists.beginObject();
            lists.key("id").text(key->id);
            lists.key("label").text(key->label);
            lists.key("privateKey").text(privateKey);
            lists.key("publicKey").text(key->publicKey);
            lists.key("passphrase")
                .text(key->passphrase ? std::optional<QString>(_reveal(*key->passphrase)) : std::nullopt);
            lists.key("certificate").text(key->certificate);
            lists.endObject();
            _anySecret = true;
        }
        lists.endArray();
        lists.key("snippets").beginArray();
        for (const QString &id : _snippetIds) {
            const auto snippet = _index.snippet(id);
            lists.beginObject();
            lists.key("id").text(snippet->id);
            lists.key("label").text(snippet->label);
            lists.key("script").text(snippet->script);
            lists.key("targetIds").beginArray();
            for (const QString &target : snippet->targetIds.value_or(QStringList()))
                if (_hostSet.contains(target) && _index.host(target)) lists.text(target);
            lists.endArray();
            lists.endObject();
        }
        lists.endArray();
        lists.key("portRules").beginArray();
        for (const auto &rule : _data.portRules)
            if (rule->hostId && _hostSet.contains(*rule->hostId)) lists.json(rule->toJson());
        lists.endArray();
        lists.endObject();

        PackageText head;
        head.beginObject();
        head.key("v").number(packageVersion);
        head.key("secrets").boolean(_anySecret);
        std::string text = head.take();
        const std::string rest = lists.take();
        // The lists' object without its opening brace, after the head's comma.
        text += ',';
        text.append(rest, 1, std::string::npos);
        return text;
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

    void finishSettings(vault::SshSettings &settings) const
    {
        if (settings.proxy) {
            auto &password = settings.proxy->password;
            if (!_secrets) {
                password.reset();
            } else if (password) {
                password = _reveal(*password);
                if (!password->isEmpty()) _anySecret = true;
            }
        }
        if (settings.chainHostIds) {
            QStringList kept;
            for (const QString &hop : *settings.chainHostIds)
                if (_hostSet.contains(hop)) kept << hop;
            settings.chainHostIds = std::move(kept);
        }
    }

    const vault::AppData &_data;
    const vault::ItemIndex _index;
    bool _secrets;
    Reveal _reveal;
    mutable bool _anySecret = false;
    QStringList _hostIds, _groupIds, _identityIds, _snippetIds, _keyIds;
    QSet<QString> _hostSet, _groupSet, _walked, _identitySet, _snippetSet, _keySet;
    std::vector<std::pair<const vault::Host *, vault::SshSettings>> _hostSettings;
    std::vector<std::pair<const vault::HostGroup *, vault::SshSettings>> _groupSettings;
};

} // namespace

SendPackage buildSendPackage(const vault::AppData &data, const vault::TransferSelection &selection, bool move,
                             bool secrets, const BuildOptions &options)
{
    PackageBuilder builder(data, secrets, options);
    builder.collectHostsAndGroups(selection);
    builder.makeSettings();
    builder.collectReferences();
    const IdOf idOf = options.idOf ? options.idOf : IdOf(sameId);
    SendPackage result;
    result.package = builder.package();
    result.note = builder.note(selection, move, idOf).toJson();
    result.hostCount = builder.hostCount();
    result.groupCount = builder.groupCount();
    return result;
}

} // namespace sending
