#pragma once

#include "core_api/Refusal.h"
#include "data/vault/VaultCore.h"

#include <QObject>

#include <qcoro/qcorosignal.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// An in-memory core: vaults, entities by uuid in creation order, device-only copies and field
// references, with switches that make operations fail.
class FakeVaultCore final : public vault::VaultCore {
public:
    struct Entity {
        std::string vaultId;
        std::string type;
        std::string content;
    };

    std::vector<wire::VaultItem> vaults{{"personal-id", "personal", "Personal", "Owner", 0, std::nullopt, false}};
    std::map<std::string, Entity> entities;
    std::vector<std::string> order;
    std::map<std::string, std::string> deviceOnly;
    std::set<std::string> refusedTypesIn; // "<vault>/<type>" creates that are refused
    int listFailures = 0;
    int deleteFailures = 0; // the next deletes that fail
    int creates = 0, updates = 0, deletes = 0;
    std::vector<std::string> log;

    std::function<void()> onFillPublicKeys;
    // While set, filling the public keys waits until its object name changes.
    QObject *fillGate = nullptr;
    std::vector<std::string> listedTypes; // in the order they were asked for
    // While set, creates wait until its object name changes (a signal any QObject has).
    QObject *createGate = nullptr;
    bool createWaiting = false;

    // Fills one key when onFillPublicKeys is set.
    QCoro::Task<uint32_t> fillPublicKeys() override
    {
        if (QObject *gate = fillGate) co_await qCoro(gate, &QObject::objectNameChanged);
        if (!onFillPublicKeys) co_return 0u;
        onFillPublicKeys();
        co_return 1u;
    }
    // A copy: g++ 12 moves from a member named in co_return.
    QCoro::Task<std::vector<wire::VaultItem>> vaultList() override
    {
        std::vector<wire::VaultItem> copy = vaults;
        co_return copy;
    }
    QCoro::Task<std::vector<wire::StoredEntity>> entityList(std::string type) override
    {
        listedTypes.push_back(type);
        if (listFailures > 0) {
            --listFailures;
            throw core::Refusal(0, "network", "offline");
        }
        std::vector<wire::StoredEntity> out;
        for (const std::string &id : order)
            if (entities[id].type == type) out.push_back({id, entities[id].vaultId, entities[id].content});
        co_return out;
    }
    QCoro::Task<std::vector<wire::CreatedEntity>> entityCreateMany(std::optional<std::string> vaultId,
                                                                   std::vector<wire::NewEntity> list) override
    {
        if (QObject *gate = createGate) {
            createWaiting = true;
            co_await qCoro(gate, &QObject::objectNameChanged);
            createWaiting = false;
        }
        std::vector<wire::CreatedEntity> out;
        const std::string vault = vaultId.value_or("personal-id");
        for (const auto &entity : list) {
            if (refusedTypesIn.count(vault + "/" + entity.recordType)) {
                out.push_back({std::nullopt, std::string("refused")});
                continue;
            }
            ++creates;
            const std::string id = newUuid();
            entities[id] = Entity{vault, entity.recordType, entity.content};
            order.push_back(id);
            log.push_back("create " + entity.recordType + " in " + vault);
            out.push_back({id, std::nullopt});
        }
        co_return out;
    }
    QCoro::Task<std::vector<std::optional<std::string>>>
    entityUpdateMany(std::vector<wire::EntityChange> changes) override
    {
        std::vector<std::optional<std::string>> out;
        for (const auto &change : changes) {
            ++updates;
            entities[change.id].content = change.content;
            log.push_back("update " + change.recordType);
            out.push_back(std::nullopt);
        }
        co_return out;
    }
    QCoro::Task<void> entityDelete(std::string id) override
    {
        if (deleteFailures > 0) {
            --deleteFailures;
            throw core::Refusal(0, "storage", "disk I/O error");
        }
        ++deletes;
        log.push_back("delete " + entities[id].type + " in " + entities[id].vaultId);
        entities.erase(id);
        std::erase(order, id);
        co_return;
    }
    // What the server answers of entities: `taken` (1) unless the test says otherwise.
    uint8_t taken = 1;
    QCoro::Task<std::vector<uint8_t>> entitiesTaken(std::vector<std::string> ids) override
    {
        std::vector<uint8_t> out;
        out.assign(ids.size(), taken);
        co_return out;
    }
    QCoro::Task<std::optional<std::string>> deviceOnlyGet(std::string id) override
    {
        const auto it = deviceOnly.find(id);
        co_return it == deviceOnly.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    QCoro::Task<void> deviceOnlySet(std::string id, std::optional<std::string> value) override
    {
        if (value) deviceOnly[id] = *value;
        else deviceOnly.erase(id);
        co_return;
    }
    std::optional<std::string> secretReference(const std::string &id, const std::string &field) override
    {
        return "\x01qvsec:e:" + id + ":" + field;
    }
    std::optional<std::string> publicFromPrivate(const std::string &, const std::optional<std::string> &) override
    {
        return std::nullopt;
    }

    int countOf(const std::string &type) const
    {
        int n = 0;
        for (const auto &[id, e] : entities) n += e.type == type;
        return n;
    }
    std::string onlyIdOf(const std::string &type) const
    {
        for (const auto &[id, e] : entities)
            if (e.type == type) return id;
        return {};
    }

private:
    std::string newUuid()
    {
        char text[40];
        const unsigned n = ++_next;
        std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", n, n);
        return text;
    }
    unsigned _next = 0;
};
