#pragma once

#include "data/vault/JsonFields.h"
#include "data/vault/ModelStore.h"
#include "data/vault/WorkQueue.h"

#include "core_api/wire/records/TeamRecords.h"
#include "core_api/wire/records/VaultRecords.h"

// The store keeps entity contents by value.
#include <nlohmann/json.hpp>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace vault {

class AppData;
class ItemPlaces;
class RenderCache;
class SomeItems;
class VaultCore;

// Where the in-memory model meets the vault entities of the core library. One model item is
// often several entities (a host is a "host" plus its configuration, proxy, proxy login, chain,
// Telnet configuration and tag links); each is named by an entity key made from the item's id.
// A write renders the model as the entities that should exist, compares them with what was last
// written, and creates, updates and deletes until the vaults match. When the model names the
// items that changed (AppData::changed(ids)), a write renders and compares only theirs; one that
// makes or removes an entity other items may link to (an item's own, a tag, a package) then
// goes over the whole model too, as does the first write after a load that found entities no item
// wants or items whose entities are not stored. Over the whole model,
// items equal to what the last write rendered and found written are not rendered again while
// the map of entities stays as it was; anything else (a load, a create or delete, secrets set
// aside or back) renders everything. Writes, reloads and setting secrets aside and back run one
// after another through one queue.
class VaultStore final : public ModelStore {
public:
    explicit VaultStore(std::shared_ptr<VaultCore> core);
    ~VaultStore() override;

    QCoro::Task<void> load(AppData &data) override;
    QCoro::Task<void> save(AppData &data) override;
    QCoro::Task<void> reload(AppData &data) override;
    QCoro::Task<void> forgetSecrets(AppData &data) override;
    QCoro::Task<void> restoreSecrets(AppData &data) override;

    // One remembered entity. What the store last wrote for it (or the baseline a load set) is
    // nearly always the text of its content itself; that case is kept as a flag rather than a
    // second copy of the text, which also lets a write see an unchanged entity without
    // rendering its text. Once a load has settled, the content is kept as that text alone
    // (`compact`): a fraction of the parsed object's memory, parsed again where it is read.
    class Stored {
    public:
        Stored() = default;
        Stored(QString uuid, std::optional<QString> vaultId, Json content, bool writtenIsContent = false)
            : uuid(std::move(uuid)), vaultId(std::move(vaultId)), writtenIsContent(writtenIsContent),
              _content(std::move(content))
        { }
        // The content may hold secrets in the clear: it is wiped when it goes.
        ~Stored();
        Stored(const Stored &) = default;
        Stored(Stored &&) noexcept = default;
        Stored &operator=(Stored other) noexcept;

        QString uuid;
        std::optional<QString> vaultId;
        bool writtenIsContent = false;
        // The last load's baseline that rendered an entity under its key (see setBaseline).
        uint32_t baselineMark = 0;
        std::string written; // the text when it is not that of the content; empty when none was set

        // The entity's JSON object as last read or written. A compact content is parsed here and
        // kept parsed, so only the thread that owns the store may read a compact one.
        const Json &content() const;
        // The content for a change in place.
        Json &editContent();
        void setContent(Json content);
        // Keeps the content as its text only. Nothing may read the entity meanwhile.
        void compact();
        bool isCompact() const { return !_parsed; }
        // The text of the content, as the store writes it.
        std::string contentText() const;
        // True when the content is compact and this is its text: reads nothing else, so threads
        // may ask it of one entity together.
        bool compactTextIs(const std::string &text) const { return !_parsed && _text == text; }
        // A field of the content read as text, without keeping a parse: threads that only read
        // may call it on a compact entity.
        std::optional<QString> textField(const char *key) const;

        std::string writtenText() const { return writtenIsContent ? contentText() : written; }
        // True when `text` is what was last written, compared without a copy left behind.
        bool writtenIs(const std::string &text) const;
        void setWrittenToContent()
        {
            writtenIsContent = true;
            written.clear();
        }
        void clearWritten()
        {
            writtenIsContent = false;
            written.clear();
        }

    private:
        void parse() const;

        mutable Json _content;
        mutable std::string _text; // the content's text while it is compact
        mutable bool _parsed = true;
    };
    // One entity the model wants to exist.
    struct Entry {
        QString key;
        std::optional<QString> vaultId;
        // The record type: one of the names the kinds render, which live as long as the program.
        QLatin1String type;
        Json content;
        // Rendered the same as at the last write, which found it written: only its key is set.
        bool known = false;
        // A load's baseline compares each entity as it is rendered and lets its content go: the
        // entity stored under the key, and the text of the merge where the rendered content does
        // not already stand in it as written (empty where it does).
        Stored *baseline = nullptr;
        std::string baselineMerge;
    };

    // A load keeps the remembered contents as text and hands the heap it freed back to the
    // system once loads have stopped for this long.
    static constexpr int kTrimAfterLoadMs = 2000;
    // Loads a reload makes at most while edits keep coming in as it loads.
    static constexpr int kReloadRounds = 3;

    std::optional<QString> storedIdOf(const QString &key) const override { return uuidOf(key); }
    // For views and tests.
    const Stored *stored(const QString &key) const;
    QStringList storedKeys() const { return _order; }
    // Keeps the remembered contents as text now, as a load does once loads have stopped.
    void compactNow() { compactStored(); }
    // Keeps the remembered contents as text for about `budgetMs`, from where the last slice
    // stopped, as the idle compaction does between events; true once every content is compact.
    bool compactSlice(qint64 budgetMs);
    bool secretsAside() const { return _secretsAside; }
    // A write, reload or secrets change is queued or waiting on the core.
    bool busy() const { return !_queue.idle(); }
    const WorkQueue &queue() const { return _queue; }
    // Counts every failure the store records, so a caller can tell whether a new one came.
    uint64_t failureCount() const { return _failureCount; }
    const QString &lastError() const { return _lastError; }
    std::vector<Entry> desired(AppData &data);
    // Writes that went over the whole model, for tests to tell them from writes of named items.
    uint64_t wholeWrites() const { return _wholeWrites; }
    // Writes render again only the items that changed since the last write; off, every write
    // renders the whole model (tests compare the two).
    void setIncremental(bool on)
    {
        _incremental = on;
        _cacheEpoch = 0;
    }

    static QString tagKey(const QString &name, const std::optional<QString> &vaultId);
    static QString packageKey(const QString &name, const std::optional<QString> &vaultId);
    static Json withoutSecrets(const Json &content);

private:
    friend class EntityLoader;
    friend class EntityRenderer;

    // Renders the model in the order of the table of item kinds (kRenderOrder); with a cache, an
    // item equal to its copy there is not rendered again and its entities come as known keys, and
    // what is rendered is noted in the cache.
    std::vector<Entry> render(AppData &data, RenderCache *cache, bool apart = false);
    // Any change of the map of entities may change how items render (links, what is written).
    void mapChanged() { ++_epoch; }

    // --- load ---
    QCoro::Task<void> loadInto(AppData &data);
    // One record type's entities as the core listed them, their texts parsed off the main thread
    // (VaultStoreLoad.cpp). Fetching touches no member, so a listing asked ahead may outlive the
    // load that asked for it.
    struct Listing;
    // `listed` counts the entities of every listing that has arrived, for the store to make room
    // for them all at once.
    static QCoro::Task<std::shared_ptr<Listing>> fetch(std::shared_ptr<VaultCore> core, std::string recordType,
                                                       std::shared_ptr<std::atomic<qsizetype>> listed);
    // The listing's entities as (uuid, content), noting each entity's vault. `listedSoFar`: the
    // entities of every listing arrived so far in this load, taken or not.
    std::vector<std::pair<QString, Json>> take(Listing &listing, qsizetype listedSoFar);
    void applyVaults(AppData &data, const std::vector<wire::VaultItem> &items);
    QCoro::Task<std::optional<Json>> deviceOnly(const QString &uuid);
    void remember(const QString &key, const QString &uuid, Json content);
    void remember(const QString &key, const QString &uuid, const std::optional<QString> &vaultId, Json content);
    bool sameVault(const std::optional<QString> &uuid, const std::optional<QString> &vaultId) const;
    void keepLinksInTheirVault(AppData &data);
    // True when what it rendered and what is stored are the same entities, one for one.
    bool setBaseline(AppData &data);
    // Compares an entry of the baseline with the entity stored under its key, and lets its content go.
    static void compareWithStored(Entry &entry);
    // Once loads have stopped for a while, keeps the remembered contents as text and hands the
    // heap the load freed back to the system.
    void settleAfterLoad();
    // Compacts in slices while no load or write runs, then runs `done`; a later load's settling
    // takes over from it.
    void compactWhenIdle(uint64_t load, std::function<void()> done);
    void compactStored();
    static constexpr qint64 kCompactSliceMs = 4;

    // --- write ---
    QCoro::Task<void> flush(AppData &data);
    QCoro::Task<void> writeAll(AppData &data);
    // Writes only the entities of these items; false when the whole model must be written after.
    QCoro::Task<bool> writeItems(AppData &data, QSet<QString> ids);
    // What one pass of a write did with the entities it rendered.
    struct Pass {
        QSet<QString> wanted;
        // Wanted keys that had no entity when rendered, or whose entity moved: with them, a count
        // tells whether every remembered entity is still wanted.
        QSet<QString> notStored;
        QSet<QString> unwritten;
        QStringList created;
        bool progress = false;
    };
    QCoro::Task<void> writePass(AppData &data, std::vector<Entry> &entries, Pass &pass);
    // Deletes the entity a key names unless it is read-only or an item's move still needs it;
    // true when it went.
    QCoro::Task<bool> deleteEntity(AppData &data, QString key);
    // The keys of the entities an item owns (its own, its configuration, proxy, login of the
    // proxy, Telnet configuration, chain and tag links).
    QStringList ownedKeys(const QString &itemId);
    // `allWanted`: every remembered entity is known to be wanted, so none is looked for.
    QCoro::Task<void> deleteUnwanted(AppData &data, const QSet<QString> &wanted, bool allWanted);
    void publishRefusals(AppData &data, const QSet<QString> &wanted);
    void showRefusals(AppData &data);
    // What became of the copies of moved items, by the original's id (kCopy…).
    QCoro::Task<void> askMoves(AppData &data);
    // After a load: originals waiting for their copies stay out of `fresh`; those whose copy was
    // not stored or is refused come back, the copy listed among the refused items.
    QCoro::Task<void> settleMoves(AppData &data, AppData &fresh);
    // The moves still waiting, kept in this device's store (marks of the vault that never sync),
    // so that after a quit the next start hides the originals again and finishes or undoes them.
    QCoro::Task<void> keepMoves(AppData &data);
    // After the first load: the moves kept, of entities still stored, waiting again.
    QCoro::Task<void> restoreMoves(AppData &data);
    void refuse(const Entry &entry, const QString &reason);
    std::optional<QString> uuidOf(const QString &key) const;
    std::optional<QString> link(const std::optional<QString> &key, const std::optional<QString> &vaultId) const;
    static Json merge(const Json &stored, const Json &content);
    // True when the written text of `stored` is already what merging `content` over it gives:
    // every value of `content` stands in the stored content with the same type and form. False
    // does not mean changed; the caller then compares the merged text.
    static bool writtenCovers(const Stored &stored, const Json &content);
    // The same for a stored content whose text is the written one.
    static bool coversAsWritten(const Json &stored, const Json &content);
    bool unchangedSinceWritten(const Stored &stored, const Json &content) const;

    // --- secrets ---
    void keepReferences(AppData &data, const Entry &entry, Stored &stored);
    void swapInModel(AppData &data, const QString &key, const QString &field, const QString &plain,
                     const QString &reference);
    // `only`: the items a write takes, else all.
    QHash<QString, std::optional<QString>> wantedLocal(AppData &data, const SomeItems *only = nullptr) const;
    QCoro::Task<void> keepDeviceOnly(AppData &data, bool clearUnwanted, const SomeItems *only = nullptr);
    std::optional<QString> keepLocalReferences(AppData &data, const QString &id, const QString &uuid,
                                               const QString &copy);
    QSet<QString> unsaved(AppData &data);
    QCoro::Task<void> doForget(AppData &data);
    QCoro::Task<void> doRestore(AppData &data);

    void forget(const QString &key);
    void recordFailure(const QString &text);
    // Deletes again the entities that moved items left behind.
    QCoro::Task<void> deleteLeftBehind();

    struct State {
        QStringList order;
        QHash<QString, Stored> stored;
        QHash<QString, std::optional<QString>> entityVaults;
        QSet<QString> readOnlyVaults;
        std::optional<QString> personalVaultId;
        QHash<QString, QString> localCopies;
    };
    State saveState() const;
    void restoreState(State state);

    std::shared_ptr<VaultCore> _core;
    WorkQueue _queue;
    QStringList _order;
    QHash<QString, Stored> _stored;
    QHash<QString, std::optional<QString>> _entityVaults;
    QSet<QString> _readOnlyVaults;
    std::optional<QString> _personalVaultId;
    QString _lastError;
    uint64_t _failureCount = 0;
    QStringList _refusalOrder;
    QHash<QString, QString> _refusals;
    static constexpr uint8_t kCopyWaiting = 0, kCopyTaken = 1, kCopyRefused = 2;
    QHash<QString, uint8_t> _moveStates;
    // The waiting moves as last kept ("<original uuid> <copy uuid>" lines, sorted), and in how
    // many marks.
    QStringList _keptMoves;
    int _keptMoveMarks = 0;
    QHash<QString, QString> _localCopies;
    QSet<QString> _setAside;
    // Uuids of entities whose item moved to another vault but whose delete failed. The store no
    // longer remembers them under the item's key, so each write tries the delete again and loads
    // leave them out until it succeeds; otherwise the item would come back in its old vault.
    QSet<QString> _leftBehind;
    bool _secretsAside = false;
    // An unlock asked for the secrets back; until a restore succeeds, each write tries it again.
    bool _restoreWanted = false;
    bool _incremental = true;
    // The next write goes over the whole model: after one that failed, or the first after a load
    // whose baseline found entities the model does not render or renders but are not stored.
    bool _wholeNext = true;
    uint32_t _baselines = 0;
    uint64_t _wholeWrites = 0;
    std::unique_ptr<ItemPlaces> _places;
    // Tag links by the host they belong to, for the map as it stood at _tagLinksEpoch.
    QHash<QString, QStringList> _tagLinks;
    uint64_t _tagLinksEpoch = 0;
    // The cache holds for the map as it stood at _cacheEpoch; epochs start at 1.
    uint64_t _epoch = 1;
    uint64_t _cacheEpoch = 0;
    uint64_t _renders = 0;
    std::unique_ptr<RenderCache> _cache;
    int _loading = 0;                // loads running into this store
    qsizetype _toRemember = 0;       // the entities remembered and taken so far by the running load
    qsizetype _rememberedBefore = 0; // the entities remembered when the running load began
    uint64_t _loadsDone = 0;         // a settling waits for the last of them
    QStringList _compactKeys;        // what a compaction goes over, slice by slice
    qsizetype _compactedUpTo = 0;    // where in `_compactKeys` the next slice starts
    bool _compactingAgain = false;   // the slices go over the keys a second time
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Ends a model and the store it writes through. A write still waiting on the core goes on with
// both; they go once the store is idle, on the next turn of the event loop (the coroutines of the
// write are then unwound).
void retire(std::unique_ptr<AppData> data, std::unique_ptr<VaultStore> store);

} // namespace vault
