#pragma once

#include "data/vault/AppData.h"

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <memory>

namespace vault {

class EntityLoader;
class EntityRenderer;

// The table of vault item kinds. Each kind's descriptor `ItemKind<Record>` holds, in one place,
// everything the model and the store know of that kind: its main entity type, its lists in
// AppData, whether it goes to the trash (and what trashing, restoring and purging do beside
// moving it), how it is rendered as entities and read back from them. AppData's trash and the
// VaultStore's load and render walk this table instead of naming each kind.
//
// Included only where the table is walked (AppData's trash, the store's load and render and
// their tests), not by screens.

template<class... Records> struct KindList {
    static constexpr std::size_t size = sizeof...(Records);
};

// Every kind, in the order of their links: an item links only to kinds before it (a login to its
// key, a snippet to its package, a host to its group, login and jump hosts, a rule to its host).
// Loading in this order finds each link's target already read.
using ItemKinds = KindList<SshKey, Identity, Snippet, HostGroup, Host, PortRule, KnownHost, Workgroup, CustomTheme,
                           SensitiveRuleItem>;

template<class Record> struct ItemKind;

// Calls `visit(ItemKind<Record>{})` for every kind, in table order.
template<class Visit> void forEachKind(Visit &&visit)
{
    [&]<class... Records>(KindList<Records...>) { (visit(ItemKind<Records>{}), ...); }(ItemKinds{});
}

// The same for the kinds that go to the trash.
template<class Visit> void forEachTrashableKind(Visit &&visit)
{
    forEachKind([&](auto kind) {
        if constexpr (decltype(kind)::trashable) visit(kind);
    });
}

// What a kind that never goes to the trash, or goes without side effects, does beside the move.
template<class Record> struct PlainTrash {
    // True when the item was dropped outright instead of going to the trash.
    static bool dropInstead(AppData &, const std::shared_ptr<Record> &) { return false; }
    // The live item is about to go to the trash.
    static void leaving(AppData &, const std::shared_ptr<Record> &) { }
    // The item leaves the trash for the live list.
    static void returning(AppData &, const std::shared_ptr<Record> &) { }
    // The item left the trash for good (purged or expired).
    static void purged(AppData &, const std::shared_ptr<Record> &) { }
};

// Each descriptor: `entityType` names the entity the item is stored as (a kind may own further
// entities, such as a host's configuration); `live` is its list in AppData and, for a kind that
// goes to the trash, `trash` the list of its trashed items. `renderParts` is how many places of the
// render order (kRenderOrder) its entities take; `renderCached` marks the kinds whose rendered
// entities a write keeps and reuses while the item is unchanged (the last part of a host or group,
// its jump chain, is always rendered). `render` and `load` are its JSON both ways
// (ItemKindsEntities.cpp, ItemKindsHosts.cpp); the trash hooks are in AppDataTrash.cpp.

template<> struct ItemKind<SshKey> : PlainTrash<SshKey> {
    using Record = SshKey;
    static constexpr const char *entityType = "ssh_key";
    static constexpr bool trashable = true;
    static constexpr int renderParts = 1;
    static constexpr bool renderCached = true;
    static ItemList<SshKey> &live(AppData &data) { return data.keys; }
    static ItemList<SshKey> &trash(AppData &data) { return data.trashedKeys; }
    static void render(EntityRenderer &out, int part);
    static QCoro::Task<void> load(EntityLoader &in);
};

template<> struct ItemKind<Identity> : PlainTrash<Identity> {
    using Record = Identity;
    static constexpr const char *entityType = "identity";
    static constexpr bool trashable = false;
    static constexpr int renderParts = 1;
    static constexpr bool renderCached = true;
    static ItemList<Identity> &live(AppData &data) { return data.identities; }
    static void render(EntityRenderer &out, int part);
    static QCoro::Task<void> load(EntityLoader &in);
};

template<> struct ItemKind<Snippet> : PlainTrash<Snippet> {
    using Record = Snippet;
    static constexpr const char *entityType = "snippet";
    static constexpr bool trashable = true;
    static constexpr int renderParts = 1;
    static constexpr bool renderCached = true;
    static ItemList<Snippet> &live(AppData &data) { return data.snippets; }
    static ItemList<Snippet> &trash(AppData &data) { return data.trashedSnippets; }
    static void render(EntityRenderer &out, int part);
    static QCoro::Task<void> load(EntityLoader &in);
};

// A trashed group lets its hosts and subgroups go and takes them back when restored.
template<> struct ItemKind<HostGroup> : PlainTrash<HostGroup> {
    using Record = HostGroup;
    static constexpr const char *entityType = "group";
    static constexpr bool trashable = true;
    static constexpr int renderParts = 3; // configuration and proxy; the group; its jump chain
    static constexpr bool renderCached = true;
    static ItemList<HostGroup> &live(AppData &data) { return data.groups; }
    static ItemList<HostGroup> &trash(AppData &data) { return data.trashedGroups; }
    static void leaving(AppData &data, const std::shared_ptr<HostGroup> &group);
    static void returning(AppData &data, const std::shared_ptr<HostGroup> &group);
    static void render(EntityRenderer &out, int part);
    static QCoro::Task<void> load(EntityLoader &in);
};

// A blank host is dropped rather than trashed; a host's own hidden login goes with it.
template<> struct ItemKind<Host> : PlainTrash<Host> {
    using Record = Host;
    static constexpr const char *entityType = "host";
    static constexpr bool trashable = true;
    static constexpr int renderParts = 4; // configuration, proxy and Telnet; the host; tags; jump chain
    static constexpr bool renderCached = true;
    // Each part of a host renders from the host and the stored entities alone, so a render
    // without a cache (the baseline of a load) splits a large list across threads.
    static constexpr bool renderApart = true;
    static ItemList<Host> &live(AppData &data) { return data.hosts; }
    static ItemList<Host> &trash(AppData &data) { return data.trashedHosts; }
    static bool dropInstead(AppData &data, const std::shared_ptr<Host> &host);
    static void returning(AppData &data, const std::shared_ptr<Host> &host);
    static void purged(AppData &data, const std::shared_ptr<Host> &host);
    static void render(EntityRenderer &out, int part);
    static QCoro::Task<void> load(EntityLoader &in);
};

template<> struct ItemKind<PortRule> : PlainTrash<PortRule> {
    using Record = PortRule;
    static constexpr const char *entityType = "port_rule";
    static constexpr bool trashable = false;
    static constexpr int renderParts = 1;
    static constexpr bool renderCached = false; // it takes its host's vault
    static ItemList<PortRule> &live(AppData &data) { return data.portRules; }
    static void render(EntityRenderer &out, int part);
    static QCoro::Task<void> load(EntityLoader &in);
};

template<> struct ItemKind<KnownHost> : PlainTrash<KnownHost> {
    using Record = KnownHost;
    static constexpr const char *entityType = "known_host";
    static constexpr bool trashable = false;
    static constexpr int renderParts = 1;
    static constexpr bool renderCached = false;
    static ItemList<KnownHost> &live(AppData &data) { return data.knownHosts; }
    static void render(EntityRenderer &out, int part);
    static QCoro::Task<void> load(EntityLoader &in);
};

template<> struct ItemKind<Workgroup> : PlainTrash<Workgroup> {
    using Record = Workgroup;
    static constexpr const char *entityType = "workgroup";
    static constexpr bool trashable = true;
    static constexpr int renderParts = 1;
    static constexpr bool renderCached = false; // its panes name hosts by their entities
    static ItemList<Workgroup> &live(AppData &data) { return data.workgroups; }
    static ItemList<Workgroup> &trash(AppData &data) { return data.trashedWorkgroups; }
    static void render(EntityRenderer &out, int part);
    static QCoro::Task<void> load(EntityLoader &in);
};

template<> struct ItemKind<CustomTheme> : PlainTrash<CustomTheme> {
    using Record = CustomTheme;
    static constexpr const char *entityType = "terminal_theme";
    static constexpr bool trashable = false;
    static constexpr int renderParts = 1;
    static constexpr bool renderCached = false;
    static ItemList<CustomTheme> &live(AppData &data) { return data.themes; }
    static void render(EntityRenderer &out, int part);
    static QCoro::Task<void> load(EntityLoader &in);
};

template<> struct ItemKind<SensitiveRuleItem> : PlainTrash<SensitiveRuleItem> {
    using Record = SensitiveRuleItem;
    static constexpr const char *entityType = "sensitive_rule";
    static constexpr bool trashable = false;
    static constexpr int renderParts = 1;
    static constexpr bool renderCached = false;
    static ItemList<SensitiveRuleItem> &live(AppData &data) { return data.sensitiveRules; }
    static void render(EntityRenderer &out, int part);
    static QCoro::Task<void> load(EntityLoader &in);
};

// The order of a render's entities: each link's target comes before the entity that links to
// it, so that a first write creates the targets before the entities that need their uuids. A
// kind's parts may stand apart (a host's configuration comes before its group's entity, which
// comes before the host's).
struct RenderStep {
    void (*render)(EntityRenderer &out, int part);
    int part;
};
inline constexpr RenderStep kRenderOrder[] = {
    {&ItemKind<SshKey>::render, 0},    {&ItemKind<Identity>::render, 0},    {&ItemKind<Snippet>::render, 0},
    {&ItemKind<HostGroup>::render, 0}, {&ItemKind<Host>::render, 0},        {&ItemKind<HostGroup>::render, 1},
    {&ItemKind<Host>::render, 1},      {&ItemKind<Host>::render, 2},        {&ItemKind<HostGroup>::render, 2},
    {&ItemKind<Host>::render, 3},      {&ItemKind<PortRule>::render, 0},    {&ItemKind<KnownHost>::render, 0},
    {&ItemKind<Workgroup>::render, 0}, {&ItemKind<CustomTheme>::render, 0}, {&ItemKind<SensitiveRuleItem>::render, 0},
};

// Every item of a kind: the live ones, then the trashed ones.
template<class Record> ItemList<Record> allOf(AppData &data)
{
    using Kind = ItemKind<Record>;
    ItemList<Record> all = Kind::live(data);
    if constexpr (Kind::trashable) all.insert(all.end(), Kind::trash(data).begin(), Kind::trash(data).end());
    return all;
}

} // namespace vault
