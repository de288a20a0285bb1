#include "data/sending/SendPackage.h"

#include "data/vault/AppData.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace sending {

using vault::Json;
using vault::JsonFields;
using vault::JsonReadError;

namespace {

const char *const listKeys[] = {"hosts", "groups", "identities", "keys", "snippets", "portRules"};

// Every text within the cap, every array within the entry cap, nesting within the depth cap.
bool withinCaps(const Json &value, int depth)
{
    if (depth > ReceivedPackage::maxDepth) return false;
    if (value.is_string()) {
        // UTF-8 bytes bound the characters from above; count characters only when it matters.
        const auto &text = value.get_ref<const std::string &>();
        if (qsizetype(text.size()) <= ReceivedPackage::maxTextChars) return true;
        return QString::fromStdString(text).size() <= ReceivedPackage::maxTextChars;
    }
    if (value.is_array()) {
        if (value.size() > ReceivedPackage::maxEntries) return false;
        for (const Json &entry : value)
            if (!withinCaps(entry, depth + 1)) return false;
        return true;
    }
    if (value.is_object()) {
        if (value.size() > ReceivedPackage::maxEntries) return false;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (qsizetype(it.key().size()) > ReceivedPackage::maxTextChars) return false;
            if (!withinCaps(it.value(), depth + 1)) return false;
        }
    }
    return true;
}

// Readers that take a JSON null or a missing key as no value and refuse any other wrong type.
std::optional<QString> textOf(const Json &map, const char *key)
{
    const Json *value = JsonFields::find(map, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw JsonReadError(std::string("\"") + key + "\" is not a text");
    return JsonFields::fromJsonText(*value);
}

std::optional<int> intOf(const Json &map, const char *key)
{
    const Json *value = JsonFields::find(map, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_number_integer()) throw JsonReadError(std::string("\"") + key + "\" is not a whole number");
    const auto number = value->get<long long>();
    if (number < 0 || number > 65535) throw JsonReadError(std::string("\"") + key + "\" is not a port");
    return int(number);
}

const Json *arrayOf(const Json &map, const char *key)
{
    const Json *value = JsonFields::find(map, key);
    if (!value || value->is_null()) return nullptr;
    if (!value->is_array()) throw JsonReadError(std::string("\"") + key + "\" is not a list");
    return value;
}

// A reference: a text, anything else counts as absent.
std::optional<QString> referenceOf(const Json &map, const char *key) { return JsonFields::looseString(map, key); }

class Relinker final {
public:
    void add(const Json &object)
    {
        if (const auto id = referenceOf(object, "id")) _ids.insert(*id, vault::Models::newId());
    }
    std::optional<QString> operator()(const std::optional<QString> &old) const
    {
        if (!old) return std::nullopt;
        const auto it = _ids.constFind(*old);
        if (it == _ids.constEnd()) return std::nullopt;
        return *it;
    }
    QString fresh(const Json &object) const
    {
        return (*this)(referenceOf(object, "id")).value_or(vault::Models::newId());
    }
    QStringList list(const Json *entries) const
    {
        QStringList out;
        if (!entries) return out;
        for (const Json &entry : *entries)
            if (entry.is_string())
                if (const auto id = (*this)(JsonFields::fromJsonText(entry))) out << *id;
        return out;
    }

private:
    QHash<QString, QString> _ids;
};

// The received settings with references relinked and what a stranger could make this device
// run or expose turned off.
vault::SshSettings settingsOf(const Json &object, const Relinker &relink)
{
    const Json *ssh = JsonFields::find(object, "ssh");
    if (ssh && !ssh->is_null() && !ssh->is_object()) throw JsonReadError("\"ssh\" is not a map");
    // References of another type count as absent; the settings reader would refuse them.
    Json read = ssh ? *ssh : Json(nullptr);
    if (read.is_object()) {
        for (const char *key : {"identityId", "startupSnippetId"})
            if (read.contains(key) && !read[key].is_string()) read[key] = nullptr;
        if (read.contains("chainHostIds") && read["chainHostIds"].is_array()) {
            Json texts = Json::array();
            for (const Json &entry : read["chainHostIds"])
                if (entry.is_string()) texts.push_back(entry);
            read["chainHostIds"] = std::move(texts);
        }
    }
    vault::SshSettings settings = vault::SshSettings::fromJson(read);
    settings.identityId = relink(referenceOf(ssh ? *ssh : Json::object(), "identityId"));
    settings.startupSnippetId.reset();
    if (ssh) {
        const Json *chain = arrayOf(*ssh, "chainHostIds");
        if (chain) settings.chainHostIds = relink.list(chain);
        else settings.chainHostIds.reset();
    }
    if (settings.agentForwarding) settings.agentForwarding = false;
    if (settings.agentAllKeys) settings.agentAllKeys = false;
    settings.autoCommands = false;
    settings.codeAgent.reset();
    settings.codeAgentDir.reset();
    settings.moshCommand.reset();
    return settings;
}

bool isTrue(const Json &map, const char *key) { return JsonFields::isTrue(map, key); }

bool setsText(const Json &settings, const char *key)
{
    const auto text = JsonFields::looseString(settings, key);
    return text && !text->trimmed().isEmpty();
}

} // namespace

std::optional<ReceivedPackage> ReceivedPackage::parse(const QString &text) { return parse(text.toStdString()); }

std::optional<ReceivedPackage> ReceivedPackage::parse(const std::string &utf8)
{
    if (qsizetype(utf8.size()) > maxPackageBytes) return std::nullopt;
    auto object = std::make_shared<Json>(Json::parse(utf8, nullptr, false));
    if (object->is_discarded() || !object->is_object()) return std::nullopt;
    const auto version = object->find("v");
    if (version == object->end() || !version->is_number_integer() || version->get<long long>() >= 2)
        return std::nullopt;
    if (!withinCaps(*object, 0)) return std::nullopt;
    ReceivedPackage package;
    package._object = std::move(object);
    return package;
}

std::vector<const Json *> ReceivedPackage::list(const char *key) const
{
    std::vector<const Json *> out;
    const auto it = _object->find(key);
    if (it == _object->end() || !it->is_array()) return out;
    for (const Json &entry : *it)
        if (entry.is_object()) out.push_back(&entry);
    return out;
}

int ReceivedPackage::servers() const { return int(list("hosts").size()); }

bool ReceivedPackage::secrets() const { return isTrue(*_object, "secrets"); }

std::vector<TurnedOff> ReceivedPackage::turnedOff() const
{
    QSet<int> found;
    auto look = [&](const Json &item, bool host) {
        const Json *ssh = JsonFields::find(item, "ssh");
        if (!ssh || !ssh->is_object()) return;
        if (isTrue(*ssh, "agentForwarding") || isTrue(*ssh, "agentAllKeys"))
            found.insert(int(TurnedOff::agentForwarding));
        const Json *autoCommands = JsonFields::find(*ssh, "autoCommands");
        if (host && (!autoCommands || !autoCommands->is_boolean() || autoCommands->get<bool>()))
            found.insert(int(TurnedOff::signInCommands));
        if (setsText(*ssh, "startupSnippetId")) found.insert(int(TurnedOff::startupSnippet));
        if (setsText(*ssh, "codeAgent")) found.insert(int(TurnedOff::codeAgent));
        if (setsText(*ssh, "moshCommand")) found.insert(int(TurnedOff::moshCommand));
    };
    for (const Json *host : list("hosts")) look(*host, true);
    for (const Json *group : list("groups")) look(*group, false);
    for (const Json *rule : list("portRules")) {
        if (JsonFields::looseString(*rule, "kind") == QStringLiteral("remote")) {
            found.insert(int(TurnedOff::remoteForwards));
            continue;
        }
        const auto bind = JsonFields::looseString(*rule, "bindAddress");
        if (bind && *bind != QStringLiteral("127.0.0.1")) found.insert(int(TurnedOff::bindsHeld));
    }
    std::vector<TurnedOff> out;
    for (int kind = int(TurnedOff::agentForwarding); kind <= int(TurnedOff::remoteForwards); ++kind)
        if (found.contains(kind)) out.push_back(TurnedOff(kind));
    return out;
}

std::vector<std::shared_ptr<vault::Host>> applyReceived(vault::AppData &data, const ReceivedPackage &package,
                                                        const std::optional<QString> &groupId,
                                                        const std::optional<QString> &vaultId)
{
    const Json &root = package.object();
    for (const char *key : listKeys) arrayOf(root, key);

    Relinker relink;
    for (const char *key : {"hosts", "groups", "identities", "keys", "snippets"})
        for (const Json *object : package.list(key)) relink.add(*object);

    vault::ItemList<vault::SshKey> keys;
    for (const Json *object : package.list("keys")) {
        auto key = std::make_shared<vault::SshKey>();
        key->id = relink.fresh(*object);
        key->vaultId = vaultId;
        key->label = textOf(*object, "label").value_or(QString());
        key->privateKey = textOf(*object, "privateKey").value_or(QString());
        key->publicKey = textOf(*object, "publicKey").value_or(QString());
        key->passphrase = textOf(*object, "passphrase");
        key->certificate = textOf(*object, "certificate");
        keys.push_back(std::move(key));
    }
    vault::ItemList<vault::Identity> identities;
    for (const Json *object : package.list("identities")) {
        auto identity = std::make_shared<vault::Identity>();
        identity->id = relink.fresh(*object);
        identity->vaultId = vaultId;
        identity->label = textOf(*object, "label").value_or(QString());
        identity->username = textOf(*object, "username").value_or(QString());
        identity->password = textOf(*object, "password");
        identity->keyId = relink(referenceOf(*object, "keyId"));
        identity->isVisible = isTrue(*object, "isVisible");
        identities.push_back(std::move(identity));
    }
    vault::ItemList<vault::Snippet> snippets;
    for (const Json *object : package.list("snippets")) {
        auto snippet = std::make_shared<vault::Snippet>();
        snippet->id = relink.fresh(*object);
        snippet->vaultId = vaultId;
        snippet->label = textOf(*object, "label").value_or(QString());
        snippet->script = textOf(*object, "script").value_or(QString());
        snippet->targetIds = relink.list(arrayOf(*object, "targetIds"));
        snippets.push_back(std::move(snippet));
    }
    vault::ItemList<vault::HostGroup> groups;
    for (const Json *object : package.list("groups")) {
        auto group = std::make_shared<vault::HostGroup>();
        group->id = relink.fresh(*object);
        group->vaultId = vaultId;
        group->label = textOf(*object, "label").value_or(QString());
        const auto parent = relink(referenceOf(*object, "parentId"));
        group->parentId = parent ? parent : groupId;
        group->environment = textOf(*object, "environment");
        group->ssh = settingsOf(*object, relink);
        groups.push_back(std::move(group));
    }
    std::vector<std::shared_ptr<vault::Host>> hosts;
    const QDateTime now = QDateTime::currentDateTime();
    for (const Json *object : package.list("hosts")) {
        Json copy = *object;
        copy["id"] = "received";
        copy["ssh"] = nullptr; // read below, with its references
        textOf(*object, "groupId");
        const vault::Host read = vault::Host::fromJson(copy);
        auto host = std::make_shared<vault::Host>(relink.fresh(*object));
        host->vaultId = vaultId;
        host->address = read.address;
        host->label = read.label;
        host->tags = read.tags;
        host->backspaceCtrlH = read.backspaceCtrlH;
        host->protocol = read.protocol;
        host->telnetPort = read.telnetPort;
        host->serial = read.serial;
        host->osChoice = read.osChoice;
        const auto group = relink(referenceOf(*object, "groupId"));
        host->groupId = group ? group : groupId;
        host->environment = textOf(*object, "environment");
        host->rootPassword = textOf(*object, "rootPassword");
        host->ssh = settingsOf(*object, relink);
        host->createdAt = now;
        hosts.push_back(std::move(host));
    }
    vault::ItemList<vault::PortRule> rules;
    for (const Json *object : package.list("portRules")) {
        const auto host = relink(referenceOf(*object, "hostId"));
        const auto kindName = JsonFields::looseString(*object, "kind");
        const auto kind = kindName ? vault::enumByName<vault::ForwardKind>(*kindName) : std::nullopt;
        // A remote forward opens a port on the server into this device's network: not from a stranger.
        if (kind == vault::ForwardKind::remote) continue;
        auto rule = std::make_shared<vault::PortRule>();
        rule->vaultId = vaultId;
        rule->kind = kind.value_or(vault::ForwardKind::local);
        rule->label = textOf(*object, "label").value_or(QString());
        textOf(*object, "bindAddress");
        rule->bindAddress = QStringLiteral("127.0.0.1");
        rule->bindPort = intOf(*object, "bindPort").value_or(0);
        rule->destAddress = textOf(*object, "destAddress").value_or(QString());
        rule->destPort = intOf(*object, "destPort").value_or(0);
        if (!host) continue;
        rule->hostId = host;
        rules.push_back(std::move(rule));
    }

    for (auto &key : keys) data.keys.push_back(std::move(key));
    for (auto &identity : identities) data.identities.push_back(std::move(identity));
    for (auto &snippet : snippets) data.snippets.push_back(std::move(snippet));
    for (auto &group : groups) data.groups.push_back(std::move(group));
    for (const auto &host : hosts) data.hosts.push_back(host);
    for (auto &rule : rules) data.portRules.push_back(std::move(rule));
    data.changed();
    return hosts;
}

std::optional<SendNote> SendNote::parse(const std::optional<QString> &text)
{
    if (!text) return std::nullopt;
    const Json object = Json::parse(text->toStdString(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    SendNote note;
    note.move = isTrue(object, "move");
    const std::pair<const char *, QStringList *> lists[] = {{"hosts", &note.hosts},           {"groups", &note.groups},
                                                            {"identities", &note.identities}, {"keys", &note.keys},
                                                            {"snippets", &note.snippets},     {"labels", &note.labels}};
    for (const auto &[key, target] : lists) {
        const Json *value = JsonFields::find(object, key);
        if (!value || value->is_null()) continue;
        if (!value->is_array()) return std::nullopt;
        for (const Json &entry : *value)
            if (entry.is_string()) *target << JsonFields::fromJsonText(entry);
    }
    return note;
}

QString SendNote::toJson() const
{
    Json object = Json::object();
    object["v"] = 1;
    object["move"] = move;
    object["hosts"] = JsonFields::textList(hosts);
    object["groups"] = JsonFields::textList(groups);
    object["identities"] = JsonFields::textList(identities);
    object["keys"] = JsonFields::textList(keys);
    object["snippets"] = JsonFields::textList(snippets);
    object["labels"] = JsonFields::textList(labels);
    return QString::fromStdString(object.dump());
}

void finishMove(vault::AppData &data, const SendNote &note, const IdOf &idOf)
{
    const QSet<QString> hostIds(note.hosts.begin(), note.hosts.end());
    const QSet<QString> groupIds(note.groups.begin(), note.groups.end());
    vault::ItemList<vault::Host> hosts;
    for (const auto &host : data.hosts)
        if (hostIds.contains(idOf(host->id))) hosts.push_back(host);
    for (const auto &host : hosts) data.trash(host);
    vault::ItemList<vault::HostGroup> groups;
    for (const auto &group : data.groups)
        if (groupIds.contains(idOf(group->id))) groups.push_back(group);
    for (const auto &group : groups) data.trash(group);
}

} // namespace sending
