#include "data/vault/Drafts.h"

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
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

// A new item with the same id and vault, its editable fields copied by the kind's apply.
template<class T> std::shared_ptr<T> cloned(const T &item, void (*apply)(const T &, T &))
{
    auto copy = std::make_shared<T>();
    copy->id = item.id;
    copy->vaultId = item.vaultId;
    apply(item, *copy);
    return copy;
}

template<class T, class... Field> void copyFields(const T &source, T &target, Field T::*...fields)
{
    ((target.*fields = source.*fields), ...);
}

// A secret as the follow functions compare it: its digest, never the text.
std::optional<QString> secretDigest(const std::optional<QString> &secret)
{
    if (!secret) return std::nullopt;
    const QByteArrayView bytes(reinterpret_cast<const char *>(secret->constData()), secret->size() * 2);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void digestSsh(SshSettings &ssh)
{
    if (ssh.proxy) ssh.proxy->password = secretDigest(ssh.proxy->password);
}

// Takes into the working copy each field the stored item changed since the base was taken, where
// the working copy still has the base's value; the comparisons are made on the copies whose
// secrets are digests. Answers whether any was taken.
template<class T, class... Field> bool followFields(const T &base, const T &seenWorking, const T &seenStored,
                                                    T &working, const T &stored, Field T::*...fields)
{
    bool taken = false;
    const auto one = [&](auto field) {
        if (seenWorking.*field == base.*field && seenStored.*field != base.*field) {
            working.*field = stored.*field;
            taken = true;
        }
    };
    (one(fields), ...);
    return taken;
}

// The SSH settings: the login on its own (it changes outside the form, when a password is
// remembered or a key chosen), the rest as one.
bool followSsh(const SshSettings &base, const SshSettings &seenWorking, const SshSettings &seenStored,
               SshSettings &working, const SshSettings &stored)
{
    bool taken = followFields(base, seenWorking, seenStored, working, stored, &SshSettings::identityId);
    SshSettings restBase = base.copy(), restWorking = seenWorking.copy(), restStored = seenStored.copy();
    restBase.identityId.reset();
    restWorking.identityId.reset();
    restStored.identityId.reset();
    if (restWorking == restBase && restStored != restBase) {
        const auto login = working.identityId;
        working = stored.copy();
        working.identityId = login;
        taken = true;
    }
    return taken;
}

} // namespace

std::shared_ptr<Identity> Drafts::followBase(const Identity &identity)
{
    auto copy = std::make_shared<Identity>(identity);
    copy->password = secretDigest(identity.password);
    return copy;
}

std::shared_ptr<Host> Drafts::followBase(const Host &host)
{
    auto copy = std::make_shared<Host>(host);
    copy->rootPassword = secretDigest(host.rootPassword);
    digestSsh(copy->ssh);
    return copy;
}

std::shared_ptr<HostGroup> Drafts::followBase(const HostGroup &group)
{
    auto copy = std::make_shared<HostGroup>(group);
    digestSsh(copy->ssh);
    return copy;
}

bool Drafts::followIdentity(const Identity &base, Identity &working, const Identity &stored)
{
    const auto seenWorking = followBase(working), seenStored = followBase(stored);
    return followFields(base, *seenWorking, *seenStored, working, stored, &Identity::label, &Identity::username,
                        &Identity::password, &Identity::keyId, &Identity::isVisible, &Identity::deviceOnly,
                        &Identity::elsewhere);
}

bool Drafts::followHost(const Host &base, Host &working, const Host &stored)
{
    const auto seenWorking = followBase(working), seenStored = followBase(stored);
    bool taken = followFields(base, *seenWorking, *seenStored, working, stored, &Host::address, &Host::label,
                              &Host::groupId, &Host::environment, &Host::tags, &Host::backspaceCtrlH,
                              &Host::rootPassword, &Host::protocol, &Host::telnetPort, &Host::osChoice, &Host::serial);
    taken |= followSsh(base.ssh, seenWorking->ssh, seenStored->ssh, working.ssh, stored.ssh);
    return taken;
}

bool Drafts::followGroup(const HostGroup &base, HostGroup &working, const HostGroup &stored)
{
    const auto seenWorking = followBase(working), seenStored = followBase(stored);
    bool taken = followFields(base, *seenWorking, *seenStored, working, stored, &HostGroup::label, &HostGroup::parentId,
                              &HostGroup::environment);
    taken |= followSsh(base.ssh, seenWorking->ssh, seenStored->ssh, working.ssh, stored.ssh);
    return taken;
}

namespace {

// An edit whose save adds the item to the model's list unless it is already there.
template<class T>
std::unique_ptr<EntryEdit<T>> listEdit(std::shared_ptr<T> item, ItemList<T> &list, bool isNew,
                                       void (*apply)(const T &, T &), std::shared_ptr<T> (*clone)(const T &),
                                       typename Draft<T>::Print print, typename EntryEdit<T>::Capture capture = {})
{
    auto commit = [&list](const std::shared_ptr<T> &saved) {
        if (std::find(list.begin(), list.end(), saved) == list.end()) list.push_back(saved);
    };
    return std::make_unique<EntryEdit<T>>(std::move(item), apply, clone, commit, isNew, std::move(print),
                                          std::move(capture));
}

} // namespace

void Drafts::setSecretSnapshot(SecretSnapshot snapshot) { snapshotHook() = std::move(snapshot); }

std::optional<QString> Drafts::snapshotSecret(const std::optional<QString> &text)
{
    if (!text) return text;
    return snapshotHook()(text);
}

// --- keys ---

std::shared_ptr<SshKey> Drafts::cloneKey(const SshKey &key) { return cloned(key, &Drafts::applyKey); }

void Drafts::applyKey(const SshKey &source, SshKey &target)
{
    copyFields(source, target, &SshKey::label, &SshKey::privateKey, &SshKey::publicKey, &SshKey::passphrase,
               &SshKey::certificate, &SshKey::device, &SshKey::deviceOnly, &SshKey::elsewhere);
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
    return cloned(identity, &Drafts::applyIdentity);
}

void Drafts::applyIdentity(const Identity &source, Identity &target)
{
    copyFields(source, target, &Identity::label, &Identity::username, &Identity::password, &Identity::keyId,
               &Identity::isVisible, &Identity::deviceOnly, &Identity::elsewhere);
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
    json["password"] = identity->password && !identity->password->isEmpty() ? JsonFields::text(*identity->password)
                                                                            : Json(nullptr);
    return printed(json);
}

// --- port rules and snippets ---

std::shared_ptr<PortRule> Drafts::cloneRule(const PortRule &rule) { return cloned(rule, &Drafts::applyRule); }

void Drafts::applyRule(const PortRule &source, PortRule &target)
{
    copyFields(source, target, &PortRule::kind, &PortRule::label, &PortRule::hostId, &PortRule::bindAddress,
               &PortRule::bindPort, &PortRule::destAddress, &PortRule::destPort);
}

QString Drafts::printRule(const PortRule &rule) { return printed(rule.toJson()); }

std::shared_ptr<Snippet> Drafts::cloneSnippet(const Snippet &snippet) { return cloned(snippet, &Drafts::applySnippet); }

void Drafts::applySnippet(const Snippet &source, Snippet &target)
{
    copyFields(source, target, &Snippet::label, &Snippet::script, &Snippet::package, &Snippet::targetIds);
}

QString Drafts::printSnippet(const Snippet &snippet) { return printed(snippet.toJson()); }

// --- hosts and groups ---

std::shared_ptr<Host> Drafts::cloneHost(const Host &host)
{
    auto copy = cloned(host, &Drafts::applyHost);
    // Both times are in the printed form: a copy without them would count as changed the moment
    // a stored host is opened.
    copy->lastConnected = host.lastConnected;
    copy->createdAt = host.createdAt;
    return copy;
}

void Drafts::applyHost(const Host &source, Host &target)
{
    copyFields(source, target, &Host::address, &Host::label, &Host::groupId, &Host::environment, &Host::tags,
               &Host::backspaceCtrlH, &Host::rootPassword, &Host::protocol, &Host::telnetPort, &Host::osChoice);
    target.ssh = source.ssh.copy();
    target.serial = source.serial.copy();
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

std::shared_ptr<HostGroup> Drafts::cloneGroup(const HostGroup &group) { return cloned(group, &Drafts::applyGroup); }

void Drafts::applyGroup(const HostGroup &source, HostGroup &target)
{
    copyFields(source, target, &HostGroup::label, &HostGroup::parentId, &HostGroup::environment);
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
    return listEdit(
        std::move(identity), data.identities, isNew, &Drafts::applyIdentity, &Drafts::cloneIdentity,
        [](const Identity &i) { return printIdentity(&i); }, &Drafts::captureIdentity);
}

std::unique_ptr<EntryEdit<SshKey>> Drafts::keyEdit(AppData &data, std::shared_ptr<SshKey> key, bool isNew)
{
    return listEdit(std::move(key), data.keys, isNew, &Drafts::applyKey, &Drafts::cloneKey, &Drafts::printKey,
                    &Drafts::captureKey);
}

std::unique_ptr<EntryEdit<Snippet>> Drafts::snippetEdit(AppData &data, std::shared_ptr<Snippet> snippet, bool isNew)
{
    return listEdit(std::move(snippet), data.snippets, isNew, &Drafts::applySnippet, &Drafts::cloneSnippet,
                    &Drafts::printSnippet);
}

std::unique_ptr<EntryEdit<PortRule>> Drafts::ruleEdit(AppData &data, std::shared_ptr<PortRule> rule, bool isNew)
{
    return listEdit(std::move(rule), data.portRules, isNew, &Drafts::applyRule, &Drafts::cloneRule, &Drafts::printRule);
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
