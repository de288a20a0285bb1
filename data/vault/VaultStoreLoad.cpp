// VaultStore: reading every vault into a fresh model.

#include "data/vault/VaultStore.h"

#include "data/vault/AppData.h"
#include "data/vault/EntityLoader.h"
#include "data/vault/EntityRenderer.h"
#include "data/vault/InChunks.h"
#include "data/vault/ItemKinds.h"
#include "data/vault/LoadMarks.h"
#include "data/vault/SizedJsonReader.h"
#include "data/vault/VaultCore.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <array>
#include <coroutine>
#include <exception>
#include <functional>
#include <thread>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vault {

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

struct VaultStore::Listing {
    std::vector<wire::StoredEntity> entities;
    // Discarded where a text is no JSON; taking such an entity fails the load.
    std::vector<Json> parsed;

    // Each parse stands alone, so a large list is parsed on a few threads; this runs off the main
    // thread, which meanwhile maps the kinds listed before. No more than four: each thread's heap
    // keeps pages of what it parsed, and eight held 4-5 MiB more once the load settled, for no
    // faster start.
    void parse()
    {
        parsed.resize(entities.size());
        const auto parseRange = [this](size_t from, size_t to) {
            SizedJsonReader reader;
            for (size_t i = from; i < to; ++i) parsed[i] = reader.read(entities[i].content);
        };
        constexpr size_t kPerThread = 1000;
        const size_t threads = std::min<size_t>(
            {4, chunkThreadLimit().load(), usableCpus(), entities.size() / kPerThread});
        if (threads < 2) {
            parseRange(0, entities.size());
            return;
        }
        const size_t chunk = (entities.size() + threads - 1) / threads;
        std::vector<std::thread> workers;
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back([&, t] { parseRange(t * chunk, std::min(entities.size(), (t + 1) * chunk)); });
        parseRange(0, chunk);
        for (std::thread &worker : workers) worker.join();
    }
};

namespace {

// Awaits work run on Qt's global thread pool; the awaiting coroutine resumes on the thread of the
// application object through a queued call. (Not a QFuture: QCoro's watcher of a future that
// finishes while it is being watched can resume the coroutine twice.)
struct OnPoolThread {
    std::function<void()> work;
    std::exception_ptr failure;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        QThreadPool::globalInstance()->start([this, awaiting] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const
    {
        if (failure) std::rethrow_exception(failure);
    }
};

} // namespace

QCoro::Task<std::shared_ptr<VaultStore::Listing>> VaultStore::fetch(std::shared_ptr<VaultCore> core,
                                                                    std::string recordType,
                                                                    std::shared_ptr<std::atomic<qsizetype>> listed)
{
    const bool hosts = recordType == "host";
    // Initialised from the co_await, not assigned: g++ 12 mishandles the temporary of an assignment.
    std::vector<wire::StoredEntity> entities = co_await core->entityList(std::move(recordType));
    if (hosts) loadMark("hosts listed");
    *listed += qsizetype(entities.size());
    auto listing = std::make_shared<Listing>();
    listing->entities = std::move(entities);
    // A short list costs less to parse than to hand to another thread.
    constexpr size_t kParseHere = 64;
    if (listing->entities.size() <= kParseHere) {
        listing->parse();
    } else {
        // A named awaiter: g++ 12 may destroy a temporary awaiter of a co_await twice.
        OnPoolThread parsing{[listing] { listing->parse(); }, {}};
        co_await parsing;
    }
    if (hosts) loadMark("hosts parsed");
    co_return listing;
}

std::vector<std::pair<QString, Json>> VaultStore::take(Listing &listing, qsizetype listedSoFar)
{
    const std::vector<wire::StoredEntity> &entities = listing.entities;
    // Room for every entity listed so far at once, not growth in steps. Nearly every entity
    // listed is remembered, but those a later kind links to (configurations, proxies) only when
    // that kind is mapped. The listings arrive ahead of their turn (the hosts' usually before the
    // configurations are taken), so the maps are sized for the hosts early, while they are
    // small, instead of being grown again later, moving every entity in them into fresh memory.
    const qsizetype count = qsizetype(entities.size());
    _toRemember += count;
    const qsizetype room = std::max(_toRemember, _rememberedBefore + listedSoFar);
    if (_entityVaults.capacity() < room) _entityVaults.reserve(room);
    if (_stored.capacity() < room) _stored.reserve(room);
    if (_order.capacity() < room) _order.reserve(room);
    std::vector<std::pair<QString, Json>> out;
    out.reserve(entities.size());
    // Nearly every entity is in the personal vault: compared as the core gives it, without making
    // a string of its id for each.
    const std::string personal = _personalVaultId ? _personalVaultId->toStdString() : std::string();
    for (size_t i = 0; i < entities.size(); ++i) {
        const wire::StoredEntity &entity = entities[i];
        QString uuid = QString::fromStdString(entity.id);
        // Entities that moved items left behind are gone as far as the model is concerned.
        if (!_leftBehind.isEmpty() && _leftBehind.contains(uuid)) continue;
        // A text that is no JSON fails the load, with the parser's own message.
        if (listing.parsed[i].is_discarded()) {
            [[maybe_unused]] const Json thrown = Json::parse(entity.content);
        }
        if (entity.vaultId.empty() || (_personalVaultId && entity.vaultId == personal))
            _entityVaults.insert(uuid, std::nullopt);
        else _entityVaults.insert(uuid, QString::fromStdString(entity.vaultId));
        out.emplace_back(std::move(uuid), std::move(listing.parsed[i]));
    }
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
    // Until the baseline has matched what the load read with what the model renders, the next write
    // goes over the whole model (it deletes what no item wants and makes what is missing).
    _wholeNext = true;
    // No remembered content is compacted while a load reads and remembers them.
    ++_loading;
    _toRemember = _stored.size();
    _rememberedBefore = _stored.size();
    struct Loading {
        int &count;
        ~Loading() { --count; }
    } loading{_loading};
    // Every call of the load is asked at once, the core's calls run side by side, and the model
    // takes each listing in table order as it comes. (Tasks start when made.) The SSH keys are
    // listed again when the filling of their public keys changed any, so that the model holds them:
    // their first listing may have been read before.
    QCoro::Task<uint32_t> filling = _core->fillPublicKeys();
    QCoro::Task<std::vector<wire::VaultItem>> vaults = _core->vaultList();
    EntityLoader loader(*this, data);
    loader.listAhead();
    uint32_t filled = 0;
    try {
        filled = co_await filling;
    } catch (const std::exception &) { }
    loadMark("public keys filled");
    if (filled > 0) loader.listAgain(EntityLoader::kKeysType);
    const std::vector<wire::VaultItem> items = co_await vaults;
    applyVaults(data, items);
    loadMark("vaults listed");
    const auto loaders = []<class... Records>(KindList<Records...>) {
        return std::array{std::pair{&ItemKind<Records>::load, ItemKind<Records>::entityType}...};
    }(ItemKinds{});
    for (const auto &[load, type] : loaders) {
        co_await load(loader);
        loadMark(type);
    }
    keepLinksInTheirVault(data);
    loadMark("mapped");
    // A baseline that matched every stored entity to a rendered one leaves the whole write nothing
    // to delete or make: the edits after the load write only their items.
    if (setBaseline(data)) _wholeNext = false;
    loadMark("baseline set");
    loader.dropListings();
    settleAfterLoad();
}

void VaultStore::settleAfterLoad()
{
    // A load frees the core's replies, their texts and everything the baseline rendered: tens of MiB
    // for a large vault, scattered through the heap and the parsing threads' arenas, which glibc
    // keeps for the process. The parsed contents the store remembers are several times their
    // text. Compacting them and handing the free pages back costs tens of milliseconds and makes
    // the next allocations fault their pages in again, so both wait until loads have stopped for a
    // while, off the way to the first frame over the model.
    if (!QCoreApplication::instance()) return;
    static uint64_t lastLoad = 0;
    const uint64_t load = ++lastLoad;
    const uint64_t mine = ++_loadsDone;
    _compactedUpTo = 0;
    _compactKeys.clear();
    _compactingAgain = false;
    std::weak_ptr<bool> alive = _alive;
    QTimer::singleShot(kTrimAfterLoadMs, QCoreApplication::instance(), [this, alive, load, mine] {
        // After the compaction, so that the trim also gives back what the parsed contents held.
        auto trim = [load] {
#ifdef __GLIBC__
            if (load == lastLoad) QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#else
            (void)load;
#endif
        };
        if (alive.expired()) return trim();
        compactWhenIdle(mine, std::move(trim));
    });
}

void VaultStore::compactWhenIdle(uint64_t load, std::function<void()> done)
{
    if (load != _loadsDone) return; // a later load settles in its turn
    std::weak_ptr<bool> alive = _alive;
    const auto again = [&](int afterMs) {
        QTimer::singleShot(afterMs, QCoreApplication::instance(), [this, alive, load, done = std::move(done)] {
            if (!alive.expired()) compactWhenIdle(load, done);
        });
    };
    // A write or another load holds references into the contents: once it is done.
    if (_loading != 0 || busy()) return again(kTrimAfterLoadMs);
    // A slice at a time with the events between: at once, a large vault's compaction held the
    // main thread for several frames.
    if (!compactSlice(kCompactSliceMs)) return again(0);
    if (done) done();
}

bool VaultStore::compactSlice(qint64 budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    // The keys as the table holds them, which writes between the slices leave as they are. In the
    // table's own order, as a compaction at once goes: in the order of the load, the compact
    // texts kept 6-8 MiB more of the heap after the trim.
    if (_compactedUpTo == 0) _compactKeys = _stored.keys();
    constexpr qsizetype kBetweenChecks = 64;
    while (_compactedUpTo < _compactKeys.size()) {
        const qsizetype end = std::min(_compactKeys.size(), _compactedUpTo + kBetweenChecks);
        for (; _compactedUpTo < end; ++_compactedUpTo) {
            const auto found = _stored.find(_compactKeys[_compactedUpTo]);
            if (found != _stored.end() && !found->isCompact()) found->compact();
        }
        if (_compactedUpTo < _compactKeys.size() && clock.elapsed() >= budgetMs) return false;
    }
    _compactedUpTo = 0;
    _compactKeys.clear();
    // What a write added or read again while events ran between the slices (a write reads the
    // compact contents it compares, which parses them again): slice by slice once more, then the
    // rest at once.
    const auto &stored = std::as_const(_stored);
    const bool whole = std::all_of(stored.begin(), stored.end(), [](const Stored &s) { return s.isCompact(); });
    if (!whole && !_compactingAgain) {
        _compactingAgain = true;
        return false;
    }
    if (!whole) compactStored();
    _compactingAgain = false;
    return true;
}

void VaultStore::compactStored()
{
    // On this thread alone: the compact copies are then packed in this thread's heap, and the
    // parsed contents they replace, spread over the load's threads' heaps, leave whole pages free
    // for the trim to give back. Spread over eight threads, the copies kept about 10 MiB more
    // resident in part-used pages of eight heaps, for a compaction hardly shorter (55-85 ms
    // against 65-80 ms for 10,000 hosts).
    for (Stored &stored : _stored)
        if (!stored.isCompact()) stored.compact();
}

// The record types the kinds' loads list, in the order they list them. A type missing here is
// listed when its load asks for it.
constexpr std::array kListOrder = {
    "ssh_key",    "proxy",      "identity",  "snippet_package", "snippet",       "ssh_config",
    "host_chain", "group",      "tag",       "telnet_config",   "host",          "tag_host",
    "port_rule",  "known_host", "workgroup", "terminal_theme",  "sensitive_rule"};

void EntityLoader::listAhead()
{
    _ahead.reserve(kListOrder.size());
    for (const char *type : kListOrder) _ahead.emplace_back(type, VaultStore::fetch(_store._core, type, _listed));
}

void EntityLoader::listAgain(const char *type)
{
    for (auto &[listed, fetching] : _ahead)
        if (listed == type) fetching = VaultStore::fetch(_store._core, type, _listed);
}

QCoro::Task<std::vector<std::pair<QString, Json>>> EntityLoader::list(const char *type)
{
    const auto ahead = std::find_if(_ahead.begin(), _ahead.end(),
                                    [type](const auto &entry) { return entry.first == type; });
    if (ahead == _ahead.end()) return take(VaultStore::fetch(_store._core, type, _listed));
    auto fetching = std::move(ahead->second);
    _ahead.erase(ahead);
    return take(std::move(fetching));
}

QCoro::Task<std::vector<std::pair<QString, Json>>>
EntityLoader::take(QCoro::Task<std::shared_ptr<VaultStore::Listing>> fetching)
{
    const std::shared_ptr<VaultStore::Listing> listing = co_await fetching;
    co_return _store.take(*listing, _listed->load());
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

bool VaultStore::setBaseline(AppData &data)
{
    mapChanged();
    // Each entity is compared with what is stored as soon as it is rendered, on the thread that
    // rendered it, and its content let go there: the next entity that thread renders reuses that
    // memory instead of touching fresh pages (a cold process pays dearly for each), and the
    // rendered model is never held. Only the keys and the results are kept, in render order: the
    // lists the rendering threads made, and between them what this thread rendered.
    std::vector<std::vector<Entry>> lists;
    std::vector<Entry> entries;
    // Looked up on the rendering threads: const lookups of a map nobody changes meanwhile. Its
    // own copy first, so the results set through the pointers found touch no other map.
    _stored.detach();
    const QHash<QString, Stored> &stored = _stored;
    EntityRenderer renderer(*this, data, nullptr, ++_renders, entries);
    renderer.renderApart();
    renderer.keepListsApart(lists);
    renderer.compareAsAdded([&stored](Entry &entry) {
        const auto it = stored.constFind(entry.key);
        if (it == stored.constEnd()) {
            entry.content = Json();
            return;
        }
        entry.baseline = const_cast<Stored *>(&*it);
        // Parsing a compact entity changes it: compared on the loading thread after the step.
        if (it->isCompact()) return;
        compareWithStored(entry);
    });
    size_t compared = 0;
    for (const RenderStep &step : kRenderOrder) {
        step.render(renderer, step.part);
        if (!entries.empty()) lists.push_back(std::exchange(entries, {}));
        // What the threads left: entries of compact entities, whose content is still held.
        for (size_t i = compared; i < lists.size(); ++i)
            for (Entry &entry : lists[i])
                if (entry.baseline && !entry.content.is_null()) compareWithStored(entry);
        compared = lists.size();
    }
    // The results are set in the order of the entries, as one pass would: for a key rendered
    // twice the last one holds. The stored entities matched are counted once each.
    const uint32_t mark = ++_baselines;
    bool allStored = true;
    qsizetype matched = 0;
    for (std::vector<Entry> &list : lists)
        for (Entry &entry : list) {
            Stored *target = entry.baseline;
            if (!target) {
                allStored = false;
                continue;
            }
            if (target->baselineMark != mark) {
                target->baselineMark = mark;
                ++matched;
            }
            target->setWrittenToContent();
            if (entry.baselineMerge.empty()) continue;
            target->written = std::move(entry.baselineMerge);
            target->writtenIsContent = false;
        }
    // Freeing the keys of tens of thousands of entities needs nothing of this thread.
    auto garbage = std::make_shared<std::vector<std::vector<Entry>>>(std::move(lists));
    QThreadPool::globalInstance()->start([garbage = std::move(garbage)]() mutable { garbage.reset(); });
    return allStored && matched == stored.size();
}

void VaultStore::compareWithStored(Entry &entry)
{
    const Json &stored = entry.baseline->content();
    if (!coversAsWritten(stored, entry.content)) entry.baselineMerge = merge(stored, entry.content).dump();
    entry.content = Json();
}

} // namespace vault
