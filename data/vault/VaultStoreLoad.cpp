// VaultStore: reading every vault into a fresh model.

#include "data/vault/VaultStore.h"

#include "data/vault/AppData.h"
#include "data/vault/EntityLoader.h"
#include "data/vault/ItemKinds.h"
#include "data/vault/VaultCore.h"

#include <nlohmann/json.hpp>

#include <QDebug>

#include <algorithm>
#include <array>
#include <exception>
#include <thread>

namespace vault {

QCoro::Task<void> VaultStore::loadVaults(AppData &data)
{
    const std::vector<wire::VaultItem> items = co_await _core->vaultList();
    applyVaults(data, items);
}

void VaultStore::applyVaults(AppData &data, const std::vector<wire::VaultItem> &items)
{
    std::vector<VaultRef> vaults;
    mapChanged();
    _personalVaultId.reset();
    _readOnlyVaults.clear();
    for (const wire::VaultItem &item : items) {
        VaultRef ref;
        ref.id = QString::fromStdString(item.id);
        ref.kind = QString::fromStdString(item.kind);
        ref.name = QString::fromStdString(item.name);
        ref.role = QString::fromStdString(item.role);
        ref.count = item.count;
        if (item.field5) ref.teamId = QString::fromStdString(*item.field5);
        if (ref.isPersonal() && !_personalVaultId) _personalVaultId = ref.id;
        if (!ref.canWrite()) _readOnlyVaults.insert(ref.id);
        vaults.push_back(ref);
    }
    data.setVaults(std::move(vaults));
}

QCoro::Task<std::vector<std::pair<QString, Json>>> VaultStore::list(const QString &type)
{
    const std::string recordType = type.toStdString();
    const std::vector<wire::StoredEntity> entities = co_await _core->entityList(recordType);
    co_return decodeEntities(entities);
}

std::vector<std::pair<QString, Json>> VaultStore::decodeEntities(const std::vector<wire::StoredEntity> &entities)
{
    // Room for the whole list at once, not growth in steps (most of its entities are remembered).
    const qsizetype count = qsizetype(entities.size());
    if (_entityVaults.capacity() < _entityVaults.size() + count) _entityVaults.reserve(_entityVaults.size() + count);
    if (_stored.capacity() < _stored.size() + count) _stored.reserve(_stored.size() + count);
    std::vector<QString> uuids;
    uuids.reserve(entities.size());
    // Entities that moved items left behind are gone as far as the model is concerned.
    std::vector<wire::StoredEntity> kept;
    const std::vector<wire::StoredEntity> *listed = &entities;
    if (!_leftBehind.isEmpty()) {
        for (const wire::StoredEntity &entity : entities)
            if (!_leftBehind.contains(QString::fromStdString(entity.id))) kept.push_back(entity);
        listed = &kept;
    }
    for (const wire::StoredEntity &entity : *listed) {
        const QString uuid = QString::fromStdString(entity.id);
        const QString vaultId = QString::fromStdString(entity.vaultId);
        if (vaultId.isEmpty() || vaultId == _personalVaultId) _entityVaults.insert(uuid, std::nullopt);
        else _entityVaults.insert(uuid, vaultId);
        uuids.push_back(uuid);
    }
    // A text that is no JSON fails the load. Large lists are parsed on a few threads: each
    // parse stands alone, and decoding was a fifth of a large vault's load.
    std::vector<Json> parsed(listed->size());
    const auto parseRange = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) parsed[i] = Json::parse((*listed)[i].content);
    };
    constexpr size_t kPerThread = 2000;
    const size_t threads = std::min<size_t>(
        {4, std::max(1u, std::thread::hardware_concurrency()), listed->size() / kPerThread});
    if (threads < 2) {
        parseRange(0, listed->size());
    } else {
        const size_t chunk = (listed->size() + threads - 1) / threads;
        std::vector<std::exception_ptr> failures(threads);
        std::vector<std::thread> workers;
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back([&, t] {
                try {
                    parseRange(t * chunk, std::min(listed->size(), (t + 1) * chunk));
                } catch (...) {
                    failures[t] = std::current_exception();
                }
            });
        try {
            parseRange(0, chunk);
        } catch (...) {
            failures[0] = std::current_exception();
        }
        for (std::thread &worker : workers) worker.join();
        for (const std::exception_ptr &failure : failures)
            if (failure) std::rethrow_exception(failure);
    }
    std::vector<std::pair<QString, Json>> out;
    out.reserve(listed->size());
    for (size_t i = 0; i < listed->size(); ++i) out.emplace_back(std::move(uuids[i]), std::move(parsed[i]));
    return out;
}

QCoro::Task<std::optional<Json>> VaultStore::deviceOnly(const QString &uuid)
{
    try {
        const std::string entity = uuid.toStdString();
        const auto copy = co_await _core->deviceOnlyGet(entity);
        if (!copy) co_return std::nullopt;
        Json object = Json::parse(*copy);
        if (!object.is_object()) co_return std::nullopt;
        co_return object;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Each kind reads its entities in table order, so that a link's target is read before the
// entities that link to it.
QCoro::Task<void> VaultStore::loadInto(AppData &data)
{
    try {
        co_await _core->fillPublicKeys();
    } catch (const std::exception &) { }
    co_await loadVaults(data);
    EntityLoader loader(*this, data);
    const auto loaders = []<class... Records>(KindList<Records...>) {
        return std::array{&ItemKind<Records>::load...};
    }(ItemKinds{});
    for (const auto load : loaders) co_await load(loader);
    keepLinksInTheirVault(data);
    setBaseline(data);
}

void VaultStore::keepLinksInTheirVault(AppData &data)
{
    const auto keep = [this](std::optional<QString> &link, const std::optional<QString> &vault) {
        if (link && !sameVault(*link, vault)) link.reset();
    };
    const auto settings = [&](SshSettings &ssh, const std::optional<QString> &vault) {
        keep(ssh.identityId, vault);
        keep(ssh.startupSnippetId, vault);
        if (ssh.chainHostIds) {
            QStringList kept;
            for (const QString &id : *ssh.chainHostIds)
                if (sameVault(id, vault)) kept << id;
            if (kept.isEmpty() && !ssh.chainHostIds->isEmpty()) ssh.chainHostIds.reset();
            else ssh.chainHostIds = kept;
        }
    };
    for (auto *list : {&data.groups, &data.trashedGroups})
        for (const auto &group : *list) {
            keep(group->parentId, group->vaultId);
            settings(group->ssh, group->vaultId);
        }
    for (auto *list : {&data.hosts, &data.trashedHosts})
        for (const auto &host : *list) {
            keep(host->groupId, host->vaultId);
            settings(host->ssh, host->vaultId);
        }
    for (const auto &identity : data.identities) keep(identity->keyId, identity->vaultId);
    for (const auto &rule : data.portRules) keep(rule->hostId, rule->vaultId);
}

void VaultStore::setBaseline(AppData &data)
{
    mapChanged();
    for (const Entry &entry : desired(data)) {
        const auto it = _stored.find(entry.key);
        if (it == _stored.end()) continue;
        it->setWrittenToContent();
        if (writtenCovers(*it, entry.content)) continue;
        it->written = merge(it->content, entry.content).dump();
        it->writtenIsContent = false;
    }
}

} // namespace vault
