#pragma once

#include "data/vault/ItemKinds.h"
#include "data/vault/VaultStore.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vault {

// One load of every vault into a fresh model: the kinds' load functions read their entities
// through it, in table order, and leave here the entities that later kinds link to (proxies and
// their logins, configurations, jump chains, packages, tags, Telnet configurations).
class EntityLoader final {
public:
    EntityLoader(VaultStore &store, AppData &data) : _store(store), _data(data) { }
    EntityLoader(const EntityLoader &) = delete;
    EntityLoader &operator=(const EntityLoader &) = delete;

    AppData &data() { return _data; }

    // Asks the core at once for every listing the kinds' loads make, in the order they make them:
    // the core lists and the texts are parsed while the app maps the kinds before.
    void listAhead();
    // Asks for a listing asked ahead once more, in place of the first answer (which is dropped).
    void listAgain(const char *type);
    static constexpr const char *kKeysType = "ssh_key";
    // Forgets the listings asked ahead that no load took (a kind that lists fewer types).
    void dropListings() { _ahead.clear(); }
    // Every entity of the type, as (uuid, content).
    QCoro::Task<std::vector<std::pair<QString, Json>>> list(const char *type);
    std::optional<QString> vaultOf(const QString &uuid) const { return _store._entityVaults.value(uuid, std::nullopt); }
    bool sameVault(const std::optional<QString> &uuid, const std::optional<QString> &vaultId) const
    {
        return _store.sameVault(uuid, vaultId);
    }
    // Notes the entity as the one the key names, with its content as the baseline of writes.
    void remember(const QString &key, const QString &uuid, Json content)
    {
        _store.remember(key, uuid, std::move(content));
    }
    // The same for an entity whose vault the caller already read (vaultOf(uuid)).
    void remember(const QString &key, const QString &uuid, const std::optional<QString> &vaultId, Json content)
    {
        _store.remember(key, uuid, vaultId, std::move(content));
    }
    // The device-only copy of an entity's secrets, or none.
    QCoro::Task<std::optional<Json>> deviceOnly(const QString &uuid) { return _store.deviceOnly(uuid); }
    void keepLocalCopy(const QString &uuid, const Json &copy)
    {
        _store._localCopies.insert(uuid, QString::fromStdString(copy.dump()));
    }
    std::optional<std::string> publicFromPrivate(const std::string &privateKey,
                                                 const std::optional<std::string> &passphrase);

    // A configuration by uuid, whether still held or already handed to the store.
    const Json *config(const QString &uuid) const
    {
        if (const auto held = configs.constFind(uuid); held != configs.constEnd()) return &*held;
        const auto taken = _configsTaken.constFind(uuid);
        if (taken == _configsTaken.constEnd()) return nullptr;
        const auto stored = _store._stored.constFind(*taken);
        return stored == _store._stored.constEnd() ? nullptr : &stored->content();
    }
    // Remembers a held configuration as the entity `key` names, moving it into the store rather
    // than copying it; an owner that links the same configuration later reads it there.
    void rememberConfig(const QString &key, const QString &uuid)
    {
        if (const auto held = configs.find(uuid); held != configs.end()) {
            // Nearly every configuration is taken: room for all at once, not growth in steps.
            if (_configsTaken.isEmpty()) _configsTaken.reserve(configs.size());
            Json content = std::move(*held);
            configs.erase(held);
            remember(key, uuid, std::move(content));
            _configsTaken.insert(uuid, key);
        } else if (const Json *taken = config(uuid)) {
            remember(key, uuid, Json(*taken));
        }
    }

    using Held = QHash<QString, Json>;
    Held proxies;
    Held logins;
    Held configs;
    Held telnets;
    QHash<QString, std::pair<QString, Json>> chains; // by configuration uuid
    QHash<QString, QString> packages;                // uuid to label
    QHash<QString, QString> tags;                    // uuid to label

private:
    QCoro::Task<std::vector<std::pair<QString, Json>>> take(QCoro::Task<std::shared_ptr<VaultStore::Listing>> fetching);

    VaultStore &_store;
    AppData &_data;
    std::vector<std::pair<std::string, QCoro::Task<std::shared_ptr<VaultStore::Listing>>>> _ahead;
    // Shared with the fetches, which may outlive the loader.
    std::shared_ptr<std::atomic<qsizetype>> _listed = std::make_shared<std::atomic<qsizetype>>(0);
    QHash<QString, QString> _configsTaken; // configuration uuid to the key it was remembered under
};

} // namespace vault
