// VaultStore: secret references, device-only copies, and setting secrets aside and back.

#include "data/vault/VaultStore.h"

#include "data/vault/AppData.h"
#include "data/vault/EntityRenderer.h"
#include "data/vault/SecretRefs.h"
#include "data/vault/SecretWipe.h"
#include "data/vault/VaultCore.h"

#include <nlohmann/json.hpp>

#include <QDebug>

#include <array>

namespace vault {

namespace {

template<class T> std::shared_ptr<T> findIn(const ItemList<T> &live, const ItemList<T> &trashed, const QString &id)
{
    for (const auto *list : {&live, &trashed})
        for (const auto &item : *list)
            if (item->id == id) return item;
    return nullptr;
}

template<class T> std::shared_ptr<T> findIn(const ItemList<T> &list, const QString &id)
{
    for (const auto &item : list)
        if (item->id == id) return item;
    return nullptr;
}

const char *const kIdentityFields[] = {"password"};
const char *const kKeyFields[] = {"private_key", "passphrase"};
const char *const kHostFields[] = {"sv_root_password"};
const char *const kGroupFields[] = {"sv_cloud.token"};

} // namespace

void VaultStore::keepReferences(AppData &data, const Entry &entry, Stored &stored)
{
    std::vector<const char *> fields;
    if (entry.type == QLatin1String("identity")) fields.assign(std::begin(kIdentityFields), std::end(kIdentityFields));
    else if (entry.type == QLatin1String("ssh_key")) fields.assign(std::begin(kKeyFields), std::end(kKeyFields));
    else if (entry.type == QLatin1String("host")) fields.assign(std::begin(kHostFields), std::end(kHostFields));
    else if (entry.type == QLatin1String("group")) fields.assign(std::begin(kGroupFields), std::end(kGroupFields));
    bool changed = false;
    for (const char *field : fields) {
        const QStringList path = QString::fromLatin1(field).split(QLatin1Char('.'));
        Json *at = &stored.editContent();
        for (qsizetype i = 0; i + 1 < path.size() && at; ++i) {
            if (!at->is_object() || !at->contains(path[i].toStdString()) || !(*at)[path[i].toStdString()].is_object())
                at = nullptr;
            else at = &(*at)[path[i].toStdString()];
        }
        if (!at || !at->is_object()) continue;
        const std::string last = path.last().toStdString();
        auto value = JsonFields::looseString(*at, last.c_str());
        if (!value || value->isEmpty()) continue;
        const auto reference = _core->secretReference(stored.uuid.toStdString(), field);
        if (!reference) {
            SecretWipe::wipe(value);
            continue;
        }
        const QString ref = QString::fromStdString(*reference);
        if (ref == *value) continue;
        // The render cache shares the plain text with the model; it is not trusted after a swap.
        _cache.reset();
        _cacheEpoch = 0;
        SecretWipe::wipe((*at)[last]);
        (*at)[last] = ref.toStdString();
        swapInModel(data, entry.key, QString::fromLatin1(field), *value, ref);
        SecretWipe::wipe(value);
        changed = true;
    }
    if (changed) {
        stored.setWrittenToContent();
        mapChanged();
    }
}

void VaultStore::swapInModel(AppData &data, const QString &key, const QString &field, const QString &plain,
                             const QString &reference)
{
    // Only a value that still equals what was written is replaced: an edit made meanwhile stays.
    const auto swap = [&](std::optional<QString> &value) {
        if (value != plain) return;
        SecretWipe::wipe(value);
        value = reference;
    };
    const auto swapText = [&](QString &value) {
        if (value != plain) return;
        SecretWipe::wipe(value);
        value = reference;
    };
    if (key.startsWith(QLatin1String("proxyid:"))) {
        const QString owner = key.mid(8);
        if (auto host = findIn(data.hosts, data.trashedHosts, owner)) {
            if (host->ssh.proxy) swap(host->ssh.proxy->password);
        } else if (auto group = findIn(data.groups, data.trashedGroups, owner)) {
            if (group->ssh.proxy) swap(group->ssh.proxy->password);
        }
        return;
    }
    if (field == QLatin1String("password")) {
        if (auto identity = findIn(data.identities, key)) swap(identity->password);
    } else if (field == QLatin1String("private_key")) {
        if (auto sshKey = findIn(data.keys, data.trashedKeys, key)) swapText(sshKey->privateKey);
    } else if (field == QLatin1String("passphrase")) {
        if (auto sshKey = findIn(data.keys, data.trashedKeys, key)) swap(sshKey->passphrase);
    } else if (field == QLatin1String("sv_root_password")) {
        if (auto host = findIn(data.hosts, data.trashedHosts, key)) swap(host->rootPassword);
    } else if (field == QLatin1String("sv_cloud.token")) {
        if (auto group = findIn(data.groups, data.trashedGroups, key); group && group->cloud)
            swapText(group->cloud->token);
    }
}

QHash<QString, std::optional<QString>> VaultStore::wantedLocal(AppData &data, const SomeItems *only) const
{
    QHash<QString, std::optional<QString>> wanted;
    const ItemList<SshKey> noKeys;
    using KeyLists = std::array<const ItemList<SshKey> *, 2>;
    const KeyLists keyLists = only ? KeyLists{&only->of<SshKey>(), &noKeys} : KeyLists{&data.keys, &data.trashedKeys};
    for (const auto *list : keyLists)
        for (const auto &key : *list) {
            if (key->device || key->elsewhere) continue;
            if (!key->deviceOnly) {
                wanted.insert(key->id, std::nullopt);
                continue;
            }
            Json copy = Json::object();
            copy["private_key"] = JsonFields::text(key->privateKey);
            copy["passphrase"] = JsonFields::optText(key->passphrase);
            wanted.insert(key->id, QString::fromStdString(copy.dump()));
        }
    for (const auto &identity : only ? only->of<Identity>() : data.identities) {
        if (identity->elsewhere) continue;
        if (!identity->deviceOnly) {
            wanted.insert(identity->id, std::nullopt);
            continue;
        }
        Json copy = Json::object();
        copy["password"] = JsonFields::optText(identity->password);
        wanted.insert(identity->id, QString::fromStdString(copy.dump()));
    }
    return wanted;
}

QCoro::Task<void> VaultStore::keepDeviceOnly(AppData &data, bool clearUnwanted, const SomeItems *only)
{
    const auto wanted = wantedLocal(data, only);
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
        const Stored *s = stored(it.key());
        if (!s) continue;
        const QString uuid = s->uuid;
        const QString id = it.key();
        if (it.value()) {
            if (_localCopies.value(id) == *it.value() && _localCopies.contains(id)) continue;
            const std::string entity = uuid.toStdString();
            const std::optional<std::string> copy = it.value()->toStdString();
            co_await _core->deviceOnlySet(entity, copy); // a failure fails the write
            _localCopies.insert(id, keepLocalReferences(data, id, uuid, *it.value()).value_or(*it.value()));
        } else if (clearUnwanted && _localCopies.contains(id)) {
            const std::string entity = uuid.toStdString();
            co_await _core->deviceOnlySet(entity, std::nullopt);
            _localCopies.remove(id);
        }
    }
}

std::optional<QString> VaultStore::keepLocalReferences(AppData &data, const QString &id, const QString &uuid,
                                                       const QString &copy)
{
    const Json stored = Json::parse(copy.toStdString(), nullptr, false);
    const auto turn = [&](std::optional<QString> &value, const char *field) {
        if (!value || value->isEmpty() || SecretRefs::isSecretRef(value)) return;
        if (JsonFields::looseString(stored, field) != value) return;
        if (const auto ref = _core->secretReference(uuid.toStdString(), std::string("local.") + field))
            value = QString::fromStdString(*ref);
    };
    if (auto key = findIn(data.keys, data.trashedKeys, id)) {
        std::optional<QString> privateKey = key->privateKey;
        turn(privateKey, "private_key");
        key->privateKey = privateKey.value_or(QString());
        turn(key->passphrase, "passphrase");
        Json out = Json::object();
        out["private_key"] = JsonFields::text(key->privateKey);
        out["passphrase"] = JsonFields::optText(key->passphrase);
        return QString::fromStdString(out.dump());
    }
    if (auto identity = findIn(data.identities, id)) {
        turn(identity->password, "password");
        Json out = Json::object();
        out["password"] = JsonFields::optText(identity->password);
        return QString::fromStdString(out.dump());
    }
    return std::nullopt;
}

QSet<QString> VaultStore::unsaved(AppData &data)
{
    QSet<QString> keys;
    for (const Entry &entry : desired(data)) {
        const Stored *s = stored(entry.key);
        if (!s || !unchangedSinceWritten(*s, entry.content)) keys.insert(entry.key);
    }
    const auto wanted = wantedLocal(data);
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it)
        if (it.value() !=
            (_localCopies.contains(it.key()) ? std::optional<QString>(_localCopies.value(it.key())) : std::nullopt))
            keys.insert(it.key());
    return keys;
}

QCoro::Task<void> VaultStore::doForget(AppData &data)
{
    if (_secretsAside) co_return;
    const QSet<QString> pending = unsaved(data);
    const auto aside = [&](const QString &key) {
        if (pending.contains(key) || _setAside.contains(key)) return false;
        _setAside.insert(key);
        return true;
    };
    for (const auto &identity : data.identities)
        if (aside(identity->id)) identity->password.reset();
    for (const auto *list : {&data.keys, &data.trashedKeys})
        for (const auto &key : *list)
            if (aside(key->id)) {
                key->privateKey.clear();
                key->passphrase.reset();
            }
    for (const auto *list : {&data.hosts, &data.trashedHosts})
        for (const auto &host : *list) {
            if (aside(host->id)) host->rootPassword.reset();
            if (host->ssh.proxy && aside(QStringLiteral("proxyid:") + host->id)) host->ssh.proxy->password.reset();
        }
    for (const auto *list : {&data.groups, &data.trashedGroups})
        for (const auto &group : *list) {
            if (group->cloud && aside(group->id)) group->cloud->token.clear();
            if (group->ssh.proxy && aside(QStringLiteral("proxyid:") + group->id)) group->ssh.proxy->password.reset();
        }
    mapChanged();
    for (Stored &s : _stored) {
        s.setContent(withoutSecrets(s.content()));
        s.clearWritten();
    }
    _localCopies.clear();
    _secretsAside = true;
    _restoreWanted = false;
}

QCoro::Task<void> VaultStore::doRestore(AppData &data)
{
    if (!_secretsAside) {
        _restoreWanted = false;
        co_return;
    }
    const State previous = saveState();
    mapChanged();
    _order.clear();
    _stored.clear();
    _localCopies.clear();
    AppData scratch;
    try {
        co_await loadInto(scratch);
    } catch (...) {
        // Still aside: the next write or unlock tries again.
        restoreState(previous);
        throw;
    }

    // Items made in the app since the last load still carry their app ids, while the fresh map
    // knows their entities by uuid: give each of those entities its old key back, so their
    // secrets come back and the next write updates them instead of making them anew.
    QHash<QString, QString> keyOfUuid;
    for (const QString &key : _order) keyOfUuid.insert(_stored[key].uuid, key);
    QHash<QString, QString> uuidOfId;
    for (const QString &oldKey : previous.order) {
        const Stored &old = previous.stored[oldKey];
        uuidOfId.insert(oldKey, old.uuid);
        const QString newKey = keyOfUuid.value(old.uuid);
        if (newKey.isEmpty() || newKey == oldKey || _stored.contains(oldKey)) continue;
        const qsizetype at = _order.indexOf(newKey);
        _order[at] = oldKey;
        _stored.insert(oldKey, _stored.take(newKey));
        if (_localCopies.contains(newKey)) _localCopies.insert(oldKey, _localCopies.take(newKey));
    }
    const auto scratchId = [&](const QString &id) { return uuidOfId.value(id, id); };

    for (const auto &identity : data.identities) {
        if (!_setAside.contains(identity->id)) continue;
        const auto fresh = findIn(scratch.identities, scratchId(identity->id));
        identity->password = fresh ? fresh->password : std::nullopt;
    }
    for (const auto *list : {&data.keys, &data.trashedKeys})
        for (const auto &key : *list) {
            if (!_setAside.contains(key->id)) continue;
            const auto fresh = findIn(scratch.keys, scratch.trashedKeys, scratchId(key->id));
            key->privateKey = fresh ? fresh->privateKey : QString();
            key->passphrase = fresh ? fresh->passphrase : std::nullopt;
        }
    for (const auto *list : {&data.hosts, &data.trashedHosts})
        for (const auto &host : *list) {
            const auto fresh = findIn(scratch.hosts, scratch.trashedHosts, scratchId(host->id));
            if (_setAside.contains(host->id)) host->rootPassword = fresh ? fresh->rootPassword : std::nullopt;
            if (host->ssh.proxy && _setAside.contains(QStringLiteral("proxyid:") + host->id))
                host->ssh.proxy->password = fresh && fresh->ssh.proxy ? fresh->ssh.proxy->password : std::nullopt;
        }
    for (const auto *list : {&data.groups, &data.trashedGroups})
        for (const auto &group : *list) {
            const auto fresh = findIn(scratch.groups, scratch.trashedGroups, scratchId(group->id));
            if (_setAside.contains(group->id) && group->cloud)
                group->cloud->token = fresh && fresh->cloud ? fresh->cloud->token : QString();
            if (group->ssh.proxy && _setAside.contains(QStringLiteral("proxyid:") + group->id))
                group->ssh.proxy->password = fresh && fresh->ssh.proxy ? fresh->ssh.proxy->password : std::nullopt;
        }
    // The baseline stays the scratch model's (what is stored): edits made before the lock that
    // were not written yet are still seen as changes by the next write.
    _setAside.clear();
    _secretsAside = false;
    _restoreWanted = false;
}

} // namespace vault
