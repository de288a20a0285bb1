#pragma once

#include "data/vault/ItemKinds.h"
#include "data/vault/VaultStore.h"

#include <nlohmann/json.hpp>

#include <QSet>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace vault {

// What the last write rendered for one item: a copy of the item as it stood then and the keys of
// the entities rendered from it, by part.
template<class Record> struct Rendered {
    std::unique_ptr<const Record> copy;
    uint64_t render = 0; // the render that last saw the item
    bool clean = false;  // unchanged at that render
    std::array<bool, 3> visited{};
    std::array<QStringList, 3> keys;
};
template<class Record> using RenderedMap = std::unordered_map<const Record *, Rendered<Record>>;

// The store's memory of its last render, one map for each kind of the table.
class RenderCache final {
public:
    template<class Record> RenderedMap<Record> &of() { return std::get<RenderedMap<Record>>(_maps); }
    // Forgets the items any of whose entities were not written.
    void dropUnwritten(const QSet<QString> &unwritten);
    // Forgets one item, which a write of only the changed items rendered without the cache.
    template<class Record> void forget(const Record *item) { of<Record>().erase(item); }

private:
    template<class> struct MapsOf;
    template<class... Records> struct MapsOf<KindList<Records...>> {
        using type = std::tuple<RenderedMap<Records>...>;
    };
    typename MapsOf<ItemKinds>::type _maps;
};

// Some items of the model by kind, each kind's in list order (live, then trashed).
class SomeItems {
public:
    template<class Record> ItemList<Record> &of() { return std::get<ItemList<Record>>(_lists); }
    template<class Record> const ItemList<Record> &of() const { return std::get<ItemList<Record>>(_lists); }

private:
    template<class> struct ListsOf;
    template<class... Records> struct ListsOf<KindList<Records...>> {
        using type = std::tuple<ItemList<Records>...>;
    };
    typename ListsOf<ItemKinds>::type _lists;
};

// Where each item of the model stands in its kind's lists, by id, as a write last found it. A
// write of a few items finds them here, each checked at its place, instead of looking through
// every list; an id found at no place (a new item, a list that moved) has every list looked
// through again, which also finds an item removed from the model gone.
class ItemPlaces final {
public:
    SomeItems find(AppData &data, const QSet<QString> &ids);

private:
    struct Place {
        int list = 0; // live, trashed
        qsizetype at = 0;
    };
    template<class Record> struct Places {
        QHash<QString, Place> byId;
        // An id on two items of the kind: looked through every time, as a whole render takes both.
        bool repeated = false;
    };
    template<class> struct PlacesOf;
    template<class... Records> struct PlacesOf<KindList<Records...>> {
        using type = std::tuple<Places<Records>...>;
    };
    void rebuild(AppData &data);
    typename PlacesOf<ItemKinds>::type _places;
};

// One render of the model as entities: the kinds' render functions add entities through it, in
// the order of kRenderOrder. With a cache, an item of a cached kind that equals its copy there is
// not rendered again: its part's entities come as known keys.
class EntityRenderer final {
public:
    EntityRenderer(VaultStore &store, AppData &data, RenderCache *cache, uint64_t renderId,
                   std::vector<VaultStore::Entry> &out);
    EntityRenderer(const EntityRenderer &) = delete;
    EntityRenderer &operator=(const EntityRenderer &) = delete;

    AppData &data() { return _data; }

    // Every item of the kind this render renders, live then trashed, as it saw them first.
    template<class Record> const ItemList<Record> &all() { return scratch<Record>().all; }
    // Every item of the kind in the model, also where the render takes only some.
    template<class Record> const ItemList<Record> &everyItem()
    {
        auto &items = scratch<Record>();
        if (!_some) return items.all;
        if (!items.everyReady) items.every = allOf<Record>(_data);
        items.everyReady = true;
        return items.every;
    }

    // Renders one part of each item of the kind, in list order.
    template<class Record, class RenderItem> void each(int part, RenderItem &&renderItem)
    {
        auto &items = scratch<Record>();
        if constexpr (requires { ItemKind<Record>::renderApart; }) {
            if (_apart && !_cache) {
                apart(items.all.size(), [&](std::size_t i) { renderItem(items.all[i]); });
                return;
            }
        }
        for (std::size_t i = 0; i < items.all.size(); ++i) at<Record>(i, part, renderItem);
    }

    // Renders one part of the index-th item of all<Record>().
    template<class Record, class RenderItem> void at(std::size_t index, int part, RenderItem &&renderItem)
    {
        auto &items = scratch<Record>();
        if constexpr (ItemKind<Record>::renderCached) renderCachedAt(items, index, part, renderItem);
        else renderItem(items.all[index]);
    }

    // `type` is a record type's name as a literal: entries keep it without a copy.
    void add(QString key, std::optional<QString> vaultId, const char *type, Json content);

    // Renders only these items (each with every entity it owns, and the tags and packages it
    // names), for a write of the items that changed. Set before the first render.
    void onlyItems(const SomeItems &items) { _some = &items; }

    // Lets each() split the items of a kind that allows it across threads. Only for a render
    // that changes nothing while it runs: the items' render functions then read the model and
    // the store alone.
    void renderApart() { _apart = true; }
    // Has each entity handed to `settle` as it is added, on the thread that rendered it, before
    // it is put in the list: what the entry holds afterwards is what the list keeps.
    void compareAsAdded(std::function<void(VaultStore::Entry &)> settle) { _settle = std::move(settle); }
    // Has apart() keep the lists its threads made as they are, each after what was added before
    // (moved here first), instead of moving their entries into the renderer's list: for a large
    // vault that list is megabytes of fresh memory the calling thread would fault in page by page.
    void keepListsApart(std::vector<std::vector<VaultStore::Entry>> &lists) { _lists = &lists; }

    // The uuid of the entity a key names, if it stands in the same vault.
    std::optional<QString> link(const std::optional<QString> &key, const std::optional<QString> &vaultId) const
    {
        return _store.link(key, vaultId);
    }
    std::optional<QString> uuidOf(const QString &key) const { return _store.uuidOf(key); }
    // The uuids of the items' entities, as a list; ids without one are left out.
    Json uuids(const QStringList &ids) const;
    const VaultStore::Stored *stored(const QString &key) const { return _store.stored(key); }
    bool isStored(const QString &key) const { return _store._stored.contains(key); }
    // A host's or group's configuration entity.
    Json sshJson(const QString &ownerId, const SshSettings &ssh, const std::optional<QString> &vaultId) const;

private:
    template<class Record> struct Scratch {
        bool ready = false;
        ItemList<Record> all;
        std::vector<Rendered<Record> *> memory; // empty without a cache or for a kind not cached
        bool everyReady = false;
        ItemList<Record> every; // every item of the model, for a render of only some
    };
    template<class> struct ScratchOf;
    template<class... Records> struct ScratchOf<KindList<Records...>> {
        using type = std::tuple<Scratch<Records>...>;
    };

    // An item of a cached kind: rendered again only when it changed since the last render.
    template<class Record, class RenderItem>
    void renderCachedAt(Scratch<Record> &items, std::size_t index, int part, RenderItem &renderItem)
    {
        const std::shared_ptr<Record> &item = items.all[index];
        Rendered<Record> *slot = items.memory.empty() ? nullptr : items.memory[index];
        if (!slot) {
            renderItem(item);
            return;
        }
        if (slot->render != _renderId) {
            slot->render = _renderId;
            slot->clean = slot->copy && *slot->copy == *item;
            if (!slot->clean) {
                slot->copy = std::make_unique<const Record>(*item);
                slot->visited = {};
                slot->keys = {};
            }
        }
        const auto where = std::size_t(part);
        if (slot->clean && slot->visited[where]) {
            for (const QString &key : std::as_const(slot->keys[where]))
                _out.push_back(VaultStore::Entry{key, std::nullopt, QLatin1String(), Json(), true});
            return;
        }
        slot->visited[where] = true;
        slot->keys[where].clear();
        const std::size_t from = _out.size();
        renderItem(item);
        for (std::size_t i = from; i < _out.size(); ++i) slot->keys[where] << _out[i].key;
    }

    // Renders items [0, count) in chunks on several threads, each chunk's entities added in item
    // order to a list of its own; the lists are appended in chunk order, as one thread would.
    void apart(std::size_t count, const std::function<void(std::size_t)> &renderOne);

    template<class Record> Scratch<Record> &scratch()
    {
        auto &items = std::get<Scratch<Record>>(_scratch);
        if (items.ready) return items;
        items.ready = true;
        items.all = _some ? _some->of<Record>() : allOf<Record>(_data);
        if constexpr (ItemKind<Record>::renderCached) {
            if (!_cache) return items;
            auto &map = _cache->of<Record>();
            items.memory.reserve(items.all.size());
            for (const auto &item : items.all) items.memory.push_back(&map[item.get()]);
        }
        return items;
    }

    VaultStore &_store;
    AppData &_data;
    const SomeItems *_some = nullptr;
    RenderCache *_cache;
    uint64_t _renderId;
    std::vector<VaultStore::Entry> &_out;
    std::vector<std::vector<VaultStore::Entry>> *_lists = nullptr;
    bool _apart = false;
    std::function<void(VaultStore::Entry &)> _settle;
    typename ScratchOf<ItemKinds>::type _scratch;
};

} // namespace vault
