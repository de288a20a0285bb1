#include "data/vault/Drafts.h"

#include <QRegularExpression>

#include <algorithm>

namespace vault {

namespace {

Drafts::SecretSnapshot &snapshotHook()
{
    static Drafts::SecretSnapshot hook = [](const std::optional<QString> &text) { return text; };
    return hook;
}

QString printed(const Json &json) { return QString::fromStdString(json.dump()); }

template<class T> std::function<void(const std::shared_ptr<T> &)> addUnlessPresent(ItemList<T> &list)
{
    return [&list](const std::shared_ptr<T> &item) {
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    };
}

} // namespace

void Drafts::setSecretSnapshot(SecretSnapshot snapshot) { snapshotHook() = std::move(snapshot); }

std::optional<QString> Drafts::snapshotSecret(const std::optional<QString> &text)
{
    if (!text) return text;
    return snapshotHook()(text);
}

// --- keys ---

std::shared_ptr<SshKey> Drafts::cloneKey(const SshKey &key)
{
    auto copy = std::make_shared<SshKey>();
    copy->id = key.id;
    copy->vaultId = key.vaultId;
    applyKey(key, *copy);
    return copy;
}

void Drafts::applyKey(const SshKey &source, SshKey &target)
{
    target.label = source.label;
    target.privateKey = source.privateKey;
    target.publicKey = source.publicKey;
    target.passphrase = source.passphrase;
    target.certificate = source.certificate;
    target.device = source.device;
    target.deviceOnly = source.deviceOnly;
    target.elsewhere = source.elsewhere;
}

std::shared_ptr<SshKey> Drafts::captureKey(const SshKey &key)
{
    auto copy = cloneKey(key);
    copy->privateKey = snapshotSecret(copy->privateKey).value_or(QString());
    copy->passphrase = snapshotSecret(copy->passphrase);
    return copy;
}

QString Drafts::printKey(const SshKey &key) { return printed(key.toJson()); }

// --- identities ---

std::shared_ptr<Identity> Drafts::cloneIdentity(const Identity &identity)
{
    auto copy = std::make_shared<Identity>();
    copy->id = identity.id;
    copy->vaultId = identity.vaultId;
    applyIdentity(identity, *copy);
    return copy;
}

void Drafts::applyIdentity(const Identity &source, Identity &target)
{
    target.label = source.label;
    target.username = source.username;
    target.password = source.password;
    target.keyId = source.keyId;
    target.isVisible = source.isVisible;
    target.deviceOnly = source.deviceOnly;
    target.elsewhere = source.elsewhere;
}

std::shared_ptr<Identity> Drafts::captureIdentity(const Identity &identity)
{
    auto copy = cloneIdentity(identity);
    copy->password = snapshotSecret(copy->password);
    return copy;
}

QString Drafts::printIdentity(const Identity *identity)
{
    if (!identity) return {};
    Json json = identity->toJson();
    // An empty password prints like none, so clearing an empty field is no change.
    json["password"] = identity->password && !identity->password->isEmpty() ? JsonFields::text(*identity->password) : Json(nullptr);
    return printed(json);
}

// --- port rules and snippets ---

std::shared_ptr<PortRule> Drafts::cloneRule(const PortRule &rule)
{
    auto copy = std::make_shared<PortRule>();
    copy->id = rule.id;
    copy->vaultId = rule.vaultId;
    applyRule(rule, *copy);
    return copy;
}

void Drafts::applyRule(const PortRule &source, PortRule &target)
{
    target.kind = source.kind;
    target.label = source.label;
    target.hostId = source.hostId;
    target.bindAddress = source.bindAddress;
    target.bindPort = source.bindPort;
    target.destAddress = source.destAddress;
    target.destPort = source.destPort;
}

QString Drafts::printRule(const PortRule &rule) { return printed(rule.toJson()); }

std::shared_ptr<Snippet> Drafts::cloneSnippet(const Snippet &snippet)
{
    auto copy = std::make_shared<Snippet>();
    copy->id = snippet.id;
    copy->vaultId = snippet.vaultId;
    applySnippet(snippet, *copy);
    return copy;
}

void Drafts::applySnippet(const Snippet &source, Snippet &target)
{
    target.label = source.label;
    target.script = source.script;
    target.package = source.package;
    target.targetIds = source.targetIds;
}

QString Drafts::printSnippet(const Snippet &snippet) { return printed(snippet.toJson()); }

// --- hosts and groups ---

std::shared_ptr<Host> Drafts::cloneHost(const Host &host)
{
    auto copy = std::make_shared<Host>();
    copy->id = host.id;
    copy->vaultId = host.vaultId;
    copy->lastConnected = host.lastConnected;
    applyHost(host, *copy);
    return copy;
}

void Drafts::applyHost(const Host &source, Host &target)
{
    target.address = source.address;
    target.label = source.label;
    target.groupId = source.groupId;
    target.environment = source.environment;
    target.tags = source.tags;
    target.backspaceCtrlH = source.backspaceCtrlH;
    target.ssh = source.ssh.copy();
    target.rootPassword = source.rootPassword;
    target.protocol = source.protocol;
    target.telnetPort = source.telnetPort;
    target.serial = source.serial.copy();
    target.osChoice = source.osChoice;
}

std::shared_ptr<Host> Drafts::captureHost(const Host &host)
{
    auto copy = cloneHost(host);
    copy->rootPassword = snapshotSecret(copy->rootPassword);
    if (copy->ssh.proxy) copy->ssh.proxy->password = snapshotSecret(copy->ssh.proxy->password);
    return copy;
}

QString Drafts::printHost(const Host &host)
{
    Json json = host.toJson();
    json["environment"] = JsonFields::optText(host.environment);
    json["rootPassword"] = JsonFields::optText(host.rootPassword);
    json["lastConnected"] = nullptr;
    return printed(json);
}

std::shared_ptr<HostGroup> Drafts::cloneGroup(const HostGroup &group)
{
    auto copy = std::make_shared<HostGroup>();
    copy->id = group.id;
    copy->vaultId = group.vaultId;
    applyGroup(group, *copy);
    return copy;
}

void Drafts::applyGroup(const HostGroup &source, HostGroup &target)
{
    target.label = source.label;
    target.parentId = source.parentId;
    target.environment = source.environment;
    target.ssh = source.ssh.copy();
}

std::shared_ptr<HostGroup> Drafts::captureGroup(const HostGroup &group)
{
    auto copy = cloneGroup(group);
    if (copy->ssh.proxy) copy->ssh.proxy->password = snapshotSecret(copy->ssh.proxy->password);
    return copy;
}

QString Drafts::printGroup(const HostGroup &group)
{
    Json json = group.toJson();
    json["environment"] = JsonFields::optText(group.environment);
    return printed(json);
}

// --- entry edits ---

std::unique_ptr<EntryEdit<Identity>> Drafts::identityEdit(AppData &data, std::shared_ptr<Identity> identity, bool isNew)
{
    return std::make_unique<EntryEdit<Identity>>(std::move(identity), &Drafts::applyIdentity, &Drafts::cloneIdentity,
        addUnlessPresent(data.identities), isNew, [](const Identity &i) { return printIdentity(&i); }, &Drafts::captureIdentity);
}

std::unique_ptr<EntryEdit<SshKey>> Drafts::keyEdit(AppData &data, std::shared_ptr<SshKey> key, bool isNew)
{
    return std::make_unique<EntryEdit<SshKey>>(std::move(key), &Drafts::applyKey, &Drafts::cloneKey,
        addUnlessPresent(data.keys), isNew, &Drafts::printKey, &Drafts::captureKey);
}

std::unique_ptr<EntryEdit<Snippet>> Drafts::snippetEdit(AppData &data, std::shared_ptr<Snippet> snippet, bool isNew)
{
    return std::make_unique<EntryEdit<Snippet>>(std::move(snippet), &Drafts::applySnippet, &Drafts::cloneSnippet,
        addUnlessPresent(data.snippets), isNew, &Drafts::printSnippet);
}

std::unique_ptr<EntryEdit<PortRule>> Drafts::ruleEdit(AppData &data, std::shared_ptr<PortRule> rule, bool isNew)
{
    return std::make_unique<EntryEdit<PortRule>>(std::move(rule), &Drafts::applyRule, &Drafts::cloneRule,
        addUnlessPresent(data.portRules), isNew, &Drafts::printRule);
}

// --- field checks ---

bool Drafts::validAddress(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && !space.match(trimmed).hasMatch();
}

bool Drafts::validPortText(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return true;
    bool negative = false;
    if (trimmed.startsWith(QLatin1Char('+')) || trimmed.startsWith(QLatin1Char('-'))) {
        negative = trimmed.startsWith(QLatin1Char('-'));
        trimmed.remove(0, 1);
    }
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression hex(QStringLiteral("^0[xX][0-9a-fA-F]+$"));
    bool ok = false;
    qlonglong value = 0;
    if (decimal.match(trimmed).hasMatch()) value = trimmed.toLongLong(&ok, 10);
    else if (hex.match(trimmed).hasMatch()) value = trimmed.mid(2).toLongLong(&ok, 16);
    if (!ok) return false;
    if (negative) value = -value;
    return value >= 1 && value <= 65535;
}

} // namespace vault
