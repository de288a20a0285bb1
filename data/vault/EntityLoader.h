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

    // A configuration as listed, until the first owner linking it is remembered: then its content
    // moves into the store and the key it went under is kept here. No entry is removed while
    // owners are linked, so an entry the mapping threads found stays where they found it.
    struct HeldConfig {
        Json content;
        QString takenAs;
    };
    const HeldConfig *heldConfig(const QString &uuid) const
    {
        const auto held = configs.constFind(uuid);
        return held == configs.constEnd() ? nullptr : &*held;
    }
    // A configuration's content, whether still held or already handed to the store.
    const Json *config(const HeldConfig &held) const
    {
        if (held.takenAs.isEmpty()) return &held.content;
        const auto stored = _store._stored.constFind(held.takenAs);
        return stored == _store._stored.constEnd() ? nullptr : &stored->content();
    }
    const Json *config(const QString &uuid) const
    {
        const HeldConfig *held = heldConfig(uuid);
        return held ? config(*held) : nullptr;
    }
    // Remembers a configuration as the entity `key` names: the first owner's moves it into the
    // store rather than copying it, a later owner's copies it from there.
    void rememberConfig(const QString &key, const QString &uuid, const HeldConfig &held,
                        const std::optional<QString> &vaultId)
    {
        // One of `configs`, found through a const lookup so that the mapping threads could.
        auto &entry = const_cast<HeldConfig &>(held);
        if (entry.takenAs.isEmpty()) {
            remember(key, uuid, vaultId, std::exchange(entry.content, Json()));
            entry.takenAs = key;
        } else if (const Json *taken = config(entry)) {
            remember(key, uuid, vaultId, Json(*taken));
        }
    }

    using Held = QHash<QString, Json>;
    Held proxies;
    Held logins;
    QHash<QString, HeldConfig> configs;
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
};

} // namespace vault
