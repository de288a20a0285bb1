// VaultStore: rendering the model as entities and writing the difference.

#include "data/vault/VaultStore.h"

#include "core_api/Refusal.h"
#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "data/vault/EntityRenderer.h"
#include "data/vault/InChunks.h"
#include "data/vault/ItemKinds.h"
#include "data/vault/SecretWipe.h"
#include "data/vault/VaultCore.h"

#include "core_api/wire/Wipe.h"
#include "core_api/wire/WipedDump.h"

#include <nlohmann/json.hpp>

#include <QDebug>

#include <stdexcept>

namespace vault {

namespace {

// The locked vault refuses writes with this state error.
class VaultLocked final : public std::logic_error {
public:
    VaultLocked() : std::logic_error("vault locked") { }
};

// One entity a write pass creates or updates.
struct Pending {
    VaultStore::Entry entry;
    Json merged;
    std::string text;
};

void wipePending(std::vector<Pending> &pendings)
{
    for (Pending &p : pendings) {
        SecretWipe::wipe(p.entry.content);
        SecretWipe::wipe(p.merged);
        SecretWipe::wipe(p.text);
    }
}

} // namespace

std::optional<QString> VaultStore::uuidOf(const QString &key) const
{
    if (const auto it = _stored.constFind(key); it != _stored.constEnd()) return it->uuid;
    // A key in the form of a uuid (eight lower-case hex digits and a dash) is one already. Checked
    // by hand: renders call this on several threads.
    if (key.size() < 9 || key[8] != QLatin1Char('-')) return std::nullopt;
    for (qsizetype i = 0; i < 8; ++i) {
        const char16_t c = key[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return std::nullopt;
    }
    return key;
}

std::optional<QString> VaultStore::link(const std::optional<QString> &key, const std::optional<QString> &vaultId) const
{
    if (!key) return std::nullopt;
    if (const auto it = _stored.constFind(*key); it != _stored.constEnd()) {
        if (it->vaultId != vaultId) return std::nullopt;
        return it->uuid;
    }
    return uuidOf(*key);
}

// Every entity the model wants, as a full render. Nothing changes the store or the model while it
// runs, so the kinds that allow it render on several threads.
std::vector<VaultStore::Entry> VaultStore::desired(AppData &data) { return render(data, nullptr, true); }

std::vector<VaultStore::Entry> VaultStore::render(AppData &data, RenderCache *cache, bool apart)
{
    std::vector<Entry> out;
    out.reserve(size_t(_order.size()) + 256);
    EntityRenderer renderer(*this, data, cache, ++_renders, out);
    if (apart) renderer.renderApart();
    for (const RenderStep &step : kRenderOrder) step.render(renderer, step.part);
    return out;
}

void VaultStore::refuse(const Entry &entry, const QString &reason)
{
    if (!_refusals.contains(entry.key)) _refusalOrder << entry.key;
    _refusals.insert(entry.key, QString(entry.type) + QStringLiteral(": ") + reason);
    recordFailure(reason);
    qDebug().noquote() << QStringLiteral("Vault write of ") + QString(entry.type) + QStringLiteral(" failed: ") +
            reason;
}

QCoro::Task<void> VaultStore::flush(AppData &data)
{
    ChangeSet changes = data.takeChanges();
    try {
        if (_secretsAside) {
            // After an unlock whose restore failed, every write tries it again first instead of
            // refusing until the next lock.
            if (!_restoreWanted) throw VaultLocked();
            co_await doRestore(data);
        }
        co_await deleteLeftBehind();
        // Moves between vaults wait on their old entities, which only the whole model shows.
        bool whole = !changes.onlyItems() || !_incremental || _wholeNext || !data.movedItems.isEmpty();
        if (!whole) {
            const bool settled = co_await writeItems(data, std::move(changes.items));
            whole = !settled;
        }
        if (whole) {
            ++_wholeWrites;
            _wholeNext = true;
            co_await writeAll(data);
            _wholeNext = false;
        }
    } catch (...) {
        data.giveBackChanges(std::move(changes));
        _wholeNext = true;
        throw;
    }
}

namespace {

// The part of a key before its first colon: an item's own entity has none.
QStringView prefixOf(const QString &key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    return colon < 0 ? QStringView() : QStringView(key).left(colon);
}

// An entity only its item links to: its configuration, proxy, the proxy's login, Telnet
// configuration, jump chain. (Tag links are its too, but name a tag other hosts share.)
bool onlyItsOwn(const QString &key)
{
    const QStringView prefix = prefixOf(key);
    return prefix == u"ssh" || prefix == u"proxy" || prefix == u"proxyid" || prefix == u"telnet" || prefix == u"chain";
}

} // namespace

QStringList VaultStore::ownedKeys(const QString &itemId)
{
    QStringList keys;
    for (const char *prefix : {"", "ssh:", "proxy:", "proxyid:", "telnet:", "chain:"}) {
        const QString key = QLatin1String(prefix) + itemId;
        if (_stored.contains(key)) keys << key;
    }
    if (_tagLinksEpoch != _epoch) {
        _tagLinks.clear();
        for (const QString &key : std::as_const(_order))
            if (key.startsWith(QLatin1String("taghost:")))
                if (const auto owner = RefusedItem::fromEntry(key, QString(), QString()).itemId)
                    _tagLinks[*owner] << key;
        _tagLinksEpoch = _epoch;
    }
    for (const QString &key : _tagLinks.value(itemId))
        if (_stored.contains(key)) keys << key;
    return keys;
}

QCoro::Task<bool> VaultStore::writeItems(AppData &data, QSet<QString> ids)
{
    // Refused entities are tried again with every write, as a write of the whole model does.
    for (const QString &key : std::as_const(_refusalOrder)) {
        const auto owner = RefusedItem::fromEntry(key, QString(), QString()).itemId;
        if (!owner) co_return false;
        ids.insert(*owner);
    }
    if (!_places) _places = std::make_unique<ItemPlaces>();
    const SomeItems only = _places->find(data, ids);
    co_await keepDeviceOnly(data, false, &only);
    Pass pass;
    // Another item may link to an entity made or gone here, or share it: the whole model is
    // written after.
    bool shared = false;
    bool snippets = false;
    for (int round = 0; round < 4; ++round) {
        pass = Pass();
        std::vector<Entry> entries;
        {
            EntityRenderer renderer(*this, data, nullptr, ++_renders, entries);
            renderer.onlyItems(only);
            for (const RenderStep &step : kRenderOrder) step.render(renderer, step.part);
            // The cache's copies of these items are from before the change.
            if (_cache)
                forEachKind([&](auto kind) {
                    using Record = typename decltype(kind)::Record;
                    if constexpr (decltype(kind)::renderCached)
                        for (const auto &item : renderer.all<Record>()) _cache->forget<Record>(item.get());
                });
            snippets = snippets || !renderer.all<Snippet>().empty();
        }
        co_await writePass(data, entries, pass);
        for (const QString &key : std::as_const(pass.created))
            if (!onlyItsOwn(key) && prefixOf(key) != u"taghost") shared = true;
        // Only a created entity gives the next round a new uuid to link to.
        if (!pass.progress || pass.created.isEmpty()) break;
    }
    if (shared) co_return false;

    // The entities these items no longer want, the linking ones first (the reverse of the order
    // they were made in, as a write of the whole model deletes).
    QStringList unwanted;
    for (const QString &id : std::as_const(ids))
        for (const QString &key : ownedKeys(id))
            if (!pass.wanted.contains(key)) unwanted << key;
    if (!unwanted.isEmpty()) {
        // An item's own entity may be linked by others, and a tag link may leave its tag unused.
        for (const QString &key : std::as_const(unwanted))
            if (!onlyItsOwn(key)) co_return false;
        std::sort(unwanted.begin(), unwanted.end(),
                  [this](const QString &a, const QString &b) { return _order.indexOf(a) > _order.indexOf(b); });
        for (const QString &key : std::as_const(unwanted)) co_await deleteEntity(data, key);
    }
    // A package no snippet names any more goes.
    if (snippets) {
        QSet<QString> packages;
        for (const auto *list : {&data.snippets, &data.trashedSnippets})
            for (const auto &snippet : *list)
                if (snippet->package) packages.insert(packageKey(*snippet->package, snippet->vaultId));
        for (const QString &key : std::as_const(_order))
            if (key.startsWith(QLatin1String("pkg:")) && !packages.contains(key)) co_return false;
    }
    co_await keepDeviceOnly(data, true, &only);
    publishRefusals(data, pass.wanted);
    co_return true;
}

QCoro::Task<void> VaultStore::writeAll(AppData &data)
{
    co_await keepDeviceOnly(data, false);
    Pass pass;
    for (int round = 0; round < 4; ++round) {
        pass = Pass();
        // The last write's render holds while the map of entities is the one it saw. Items whose
        // entities are not all written afterwards are rendered again by the next write.
        const uint64_t epoch = _epoch;
        if (_cacheEpoch != epoch || !_cache) _cache = std::make_unique<RenderCache>();
        // Untrusted until this pass has seen what got written (a throw leaves it so).
        _cacheEpoch = 0;
        std::vector<Entry> entries = render(data, _incremental ? _cache.get() : nullptr);
        co_await writePass(data, entries, pass);
        if (_incremental) {
            if (_epoch == epoch && _cache) {
                if (!pass.unwritten.isEmpty()) _cache->dropUnwritten(pass.unwritten);
                _cacheEpoch = epoch;
            } else {
                _cache = std::make_unique<RenderCache>();
                _cacheEpoch = 0;
            }
        }
        // Only a created entity gives the next pass a new uuid to link to; after a pass that
        // created nothing, another would render the same entities again and find them written.
        if (!pass.progress || pass.created.isEmpty()) break;
    }

    co_await keepDeviceOnly(data, true);
    qsizetype missing = 0;
    for (const QString &key : std::as_const(pass.notStored))
        if (!_stored.contains(key)) ++missing;
    co_await deleteUnwanted(data, pass.wanted, pass.wanted.size() - missing == _stored.size());
    co_await keepMoves(data);
    publishRefusals(data, pass.wanted);
}

QCoro::Task<void> VaultStore::writePass(AppData &data, std::vector<Entry> &entries, Pass &pass)
{
    pass.wanted.reserve(qsizetype(entries.size()));
    std::vector<Pending> updates;
    QList<std::optional<QString>> createVaults;
    std::vector<std::vector<Pending>> creates;
    QHash<QString, Stored> movedFrom;
    // An entity kept compact is unchanged when its rendered text is its very text. The first
    // write after a load renders every item, so that check runs on several threads first; it
    // only reads, and nothing below changes an entity before its own entry is reached.
    std::vector<char> sameText(entries.size(), 0);
    {
        std::vector<const Stored *> compact(entries.size(), nullptr);
        for (size_t i = 0; i < entries.size(); ++i)
            if (const Stored *s = entries[i].known ? nullptr : stored(entries[i].key);
                s && s->isCompact() && s->writtenIsContent && s->vaultId == entries[i].vaultId)
                compact[i] = s;
        inChunks(entries.size(), 1000, [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                if (compact[i]) {
                    std::string text = wire::wipedDump(entries[i].content);
                    sameText[i] = compact[i]->compactTextIs(text);
                    SecretWipe::wipe(text);
                }
        });
    }
    for (size_t index = 0; index < entries.size(); ++index) {
        Entry &entry = entries[index];
        pass.wanted.insert(entry.key);
        if (entry.known) continue;
        if (entry.vaultId && _readOnlyVaults.contains(*entry.vaultId)) continue;
        const Stored *remembered = stored(entry.key);
        if (remembered && remembered->vaultId == entry.vaultId &&
            (sameText[index] || writtenCovers(*remembered, entry.content))) {
            if (_refusals.remove(entry.key) > 0) _refusalOrder.removeOne(entry.key);
            continue;
        }
        Json merged = merge(remembered ? remembered->content() : Json::object(), entry.content);
        std::string mergedText = wire::wipedDump(merged);
        if (!remembered || remembered->vaultId != entry.vaultId) pass.notStored.insert(entry.key);
        if (remembered && remembered->vaultId != entry.vaultId) {
            // The item moved: its entity is created in the new vault first, and the old one
            // is deleted only once that create succeeded.
            movedFrom.insert(entry.key, *remembered);
            forget(entry.key);
            remembered = nullptr;
        }
        const bool written = remembered && remembered->writtenIs(mergedText);
        if (!written) pass.unwritten.insert(entry.key);
        if (!remembered) {
            qsizetype at = createVaults.indexOf(entry.vaultId);
            if (at < 0) {
                createVaults << entry.vaultId;
                creates.emplace_back();
                at = createVaults.size() - 1;
            }
            creates[size_t(at)].push_back(Pending{std::move(entry), std::move(merged), std::move(mergedText)});
        } else if (written) {
            if (_refusals.remove(entry.key) > 0) _refusalOrder.removeOne(entry.key);
        } else {
            updates.push_back(Pending{std::move(entry), std::move(merged), std::move(mergedText)});
        }
    }

    if (!updates.empty()) {
        std::vector<wire::EntityChange> changes;
        for (const Pending &p : updates)
            changes.push_back(wire::EntityChange{stored(p.entry.key)->uuid.toStdString(),
                                                 std::string(p.entry.type.data(), size_t(p.entry.type.size())),
                                                 p.text});
        std::vector<std::optional<std::string>> results;
        QString batchFailure;
        try {
            results = co_await _core->entityUpdateMany(std::move(changes));
        } catch (const std::exception &error) {
            batchFailure = core::shownError(error);
        }
        wire::wipe(changes);
        for (size_t i = 0; i < updates.size(); ++i) {
            const Pending &p = updates[i];
            if (!batchFailure.isEmpty()) {
                refuse(p.entry, batchFailure);
            } else if (i >= results.size()) {
                refuse(p.entry, QStringLiteral("not saved"));
            } else if (results[i]) {
                refuse(p.entry, QString::fromStdString(*results[i]));
            } else {
                Stored &s = _stored[p.entry.key];
                s.setContent(p.merged);
                s.setWrittenToContent();
                keepReferences(data, p.entry, s);
                pass.unwritten.remove(p.entry.key);
                if (_refusals.remove(p.entry.key) > 0) _refusalOrder.removeOne(p.entry.key);
                pass.progress = true;
            }
        }
    }

    for (qsizetype v = 0; v < createVaults.size(); ++v) {
        const auto &batch = creates[size_t(v)];
        const auto vault = createVaults[v];
        std::vector<wire::NewEntity> entities;
        for (const Pending &p : batch)
            entities.push_back(wire::NewEntity{std::string(p.entry.type.data(), size_t(p.entry.type.size())), p.text});
        std::vector<wire::CreatedEntity> results;
        QString batchFailure;
        std::optional<std::string> vaultArgument;
        if (vault) vaultArgument = vault->toStdString();
        try {
            results = co_await _core->entityCreateMany(vaultArgument, std::move(entities));
        } catch (const std::exception &error) {
            batchFailure = core::shownError(error);
        }
        wire::wipe(entities);
        for (size_t i = 0; i < batch.size(); ++i) {
            const Pending &p = batch[i];
            const bool created = batchFailure.isEmpty() && i < results.size() && results[i].id;
            if (!created) {
                // (if/else, not ?:, with class temporaries inside a coroutine: g++ 12 miscompiles those)
                QString reason = QStringLiteral("not created");
                if (!batchFailure.isEmpty()) reason = batchFailure;
                else if (i < results.size() && results[i].error) reason = QString::fromStdString(*results[i].error);
                refuse(p.entry, reason);
                // A refused move keeps the old entity where it was: nothing is deleted.
                if (const auto old = movedFrom.constFind(p.entry.key); old != movedFrom.constEnd()) {
                    mapChanged();
                    _order << p.entry.key;
                    _stored.insert(p.entry.key, *old);
                }
                continue;
            }
            const QString uuid = QString::fromStdString(*results[i].id);
            mapChanged();
            _order << p.entry.key;
            _stored.insert(p.entry.key, Stored(uuid, p.entry.vaultId, p.merged, true));
            keepReferences(data, p.entry, _stored[p.entry.key]);
            if (_refusals.remove(p.entry.key) > 0) _refusalOrder.removeOne(p.entry.key);
            pass.progress = true;
            pass.created << p.entry.key;
            if (const auto old = movedFrom.constFind(p.entry.key); old != movedFrom.constEnd()) {
                if (old->vaultId && _readOnlyVaults.contains(*old->vaultId)) continue;
                const std::string oldUuid = old->uuid.toStdString();
                try {
                    co_await _core->entityDelete(oldUuid);
                } catch (const std::exception &error) {
                    _leftBehind.insert(old->uuid);
                    recordFailure(QString::fromUtf8(error.what()));
                    qDebug().noquote() << QStringLiteral("Vault delete failed: ") + QString::fromUtf8(error.what());
                }
            }
        }
    }
    // The rendered and merged contents hold the items' secrets in the clear.
    for (Entry &entry : entries) SecretWipe::wipe(entry.content);
    wipePending(updates);
    for (auto &batch : creates) wipePending(batch);
}

QCoro::Task<void> VaultStore::deleteLeftBehind()
{
    const QList<QString> uuids = _leftBehind.values();
    for (const QString &uuid : uuids) {
        const std::string id = uuid.toStdString();
        try {
            co_await _core->entityDelete(id);
            _leftBehind.remove(uuid);
        } catch (const std::exception &error) {
            recordFailure(QString::fromUtf8(error.what()));
            qDebug().noquote() << QStringLiteral("Vault delete failed: ") + QString::fromUtf8(error.what());
        }
    }
}

QCoro::Task<void> VaultStore::askMoves(AppData &data)
{
    _moveStates.clear();
    QStringList asked;
    std::vector<std::string> uuids;
    for (auto it = data.movedItems.cbegin(); it != data.movedItems.cend(); ++it) {
        const Stored *copy = stored(it.value());
        if (!copy) continue;
        // Into the personal vault a stored copy is enough; into a team vault the server must
        // have taken it, which it may refuse.
        if (!copy->vaultId) _moveStates.insert(it.key(), kCopyTaken);
        else {
            asked << it.key();
            uuids.push_back(copy->uuid.toStdString());
        }
    }
    if (uuids.empty()) co_return;
    std::vector<uint8_t> states;
    try {
        auto asking = _core->entitiesTaken(std::move(uuids));
        states = co_await std::move(asking);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Moved items not checked: ") + QString::fromUtf8(error.what());
    }
    for (qsizetype i = 0; i < asked.size() && size_t(i) < states.size(); ++i) _moveStates.insert(asked[i], states[i]);
}

namespace {

// A mark holds at most 4,096 bytes: the moves spread over numbered marks (at most 256 of them,
// some 14,000 moves waiting at once; more wait in memory only).
constexpr qsizetype kMoveMarkBytes = 4000;
constexpr int kMoveMarks = 256;

std::string moveMarkKey(int index) { return "pending-moves|" + std::to_string(index); }

} // namespace

QCoro::Task<void> VaultStore::keepMoves(AppData &data)
{
    QStringList lines;
    for (auto it = data.movedItems.cbegin(); it != data.movedItems.cend(); ++it) {
        const Stored *from = stored(it.key());
        const Stored *to = stored(it.value());
        if (from && to) lines << from->uuid + QLatin1Char(' ') + to->uuid;
    }
    lines.sort();
    if (lines == _keptMoves) co_return;
    std::vector<std::string> marks;
    std::string mark;
    for (const QString &line : std::as_const(lines)) {
        const std::string text = line.toStdString();
        if (!mark.empty() && qsizetype(mark.size() + 1 + text.size()) > kMoveMarkBytes) {
            marks.push_back(std::move(mark));
            mark.clear();
        }
        if (!mark.empty()) mark += '\n';
        mark += text;
    }
    if (!mark.empty()) marks.push_back(std::move(mark));
    if (marks.size() > size_t(kMoveMarks)) marks.resize(size_t(kMoveMarks));
    // Kept at their best: a failure leaves the moves waiting in memory as before, and a later
    // write tries again.
    try {
        for (size_t i = 0; i < marks.size(); ++i) {
            auto writing = _core->deviceOnlySet(moveMarkKey(int(i)), marks[i]);
            co_await std::move(writing);
        }
        for (int i = int(marks.size()); i < _keptMoveMarks; ++i) {
            auto clearing = _core->deviceOnlySet(moveMarkKey(i), std::nullopt);
            co_await std::move(clearing);
        }
        _keptMoves = lines;
        _keptMoveMarks = int(marks.size());
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Waiting moves not kept: ") + QString::fromUtf8(error.what());
    }
}

QCoro::Task<void> VaultStore::restoreMoves(AppData &data)
{
    QStringList lines;
    try {
        for (int i = 0; i < kMoveMarks; ++i) {
            auto reading = _core->deviceOnlyGet(moveMarkKey(i));
            const std::optional<std::string> mark = co_await std::move(reading);
            if (!mark) break;
            _keptMoveMarks = i + 1;
            lines << QString::fromStdString(*mark).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Waiting moves not read: ") + QString::fromUtf8(error.what());
    }
    lines.sort();
    _keptMoves = lines;
    // Read at load, items carry their entities' ids. A move whose original is gone is over.
    for (const QString &line : std::as_const(lines)) {
        const QStringList pair = line.split(QLatin1Char(' '));
        if (pair.size() != 2 || !stored(pair[0]) || data.movedItems.contains(pair[0])) continue;
        data.movedItems.insert(pair[0], pair[1]);
    }
    if (data.movedItems.isEmpty()) co_return;
    co_await settleMoves(data, data);
}

QCoro::Task<void> VaultStore::settleMoves(AppData &data, AppData &fresh)
{
    if (data.movedItems.isEmpty()) co_return;
    co_await askMoves(data);
    QSet<QString> waiting;
    bool refused = false;
    for (auto it = data.movedItems.begin(); it != data.movedItems.end();) {
        const Stored *copy = stored(it.value());
        const uint8_t state = _moveStates.value(it.key(), kCopyWaiting);
        if (copy && state != kCopyRefused) {
            // The original stays stored until its copy is taken, and out of sight meanwhile.
            waiting.insert(it.key());
            ++it;
            continue;
        }
        // A copy that was not stored, or that the server will not take from here: the
        // original stays where it was, and the copy shows among the refused items.
        if (copy) {
            QLatin1String type("item");
            forEachKind([&](auto kind) {
                for (const auto &item : kind.live(fresh))
                    if (item->id == it.value()) type = QLatin1String(decltype(kind)::entityType);
            });
            Entry entry;
            entry.key = it.value();
            entry.vaultId = copy->vaultId;
            entry.type = type;
            // Refused as the core refuses a write to a vault of a member.
            refuse(
                entry,
                QString::fromUtf8(core::Refusal(0, "read_only", "This vault can only be viewed, not changed").what()));
            refused = true;
        }
        it = data.movedItems.erase(it);
    }
    forEachKind([&](auto kind) {
        auto &list = kind.live(fresh);
        list.erase(
            std::remove_if(list.begin(), list.end(), [&](const auto &item) { return waiting.contains(item->id); }),
            list.end());
    });
    if (refused) showRefusals(data);
}

QCoro::Task<void> VaultStore::deleteUnwanted(AppData &data, const QSet<QString> &wanted, bool allWanted)
{
    co_await askMoves(data);
    QStringList order;
    if (!allWanted) order = _order;
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        const QString key = order[i];
        if (wanted.contains(key)) continue;
        co_await deleteEntity(data, key);
    }
    // Moves whose old entities are all gone need no watching any more.
    for (auto it = data.movedItems.begin(); it != data.movedItems.end();) {
        const QString oldId = it.key();
        const bool left = std::any_of(_order.begin(), _order.end(), [&](const QString &key) {
            return RefusedItem::fromEntry(key, QString(), QString()).itemId == oldId;
        });
        it = left ? std::next(it) : data.movedItems.erase(it);
    }
}

QCoro::Task<bool> VaultStore::deleteEntity(AppData &data, QString key)
{
    const Stored *s = stored(key);
    if (!s || (s->vaultId && _readOnlyVaults.contains(*s->vaultId))) co_return false;
    // An item moved to another vault keeps its old entities until its copy is stored, and into
    // a team vault until the server took the copy.
    const auto owner = RefusedItem::fromEntry(key, QString(), QString()).itemId;
    if (owner && data.movedItems.contains(*owner) && _moveStates.value(*owner, kCopyWaiting) != kCopyTaken)
        co_return false;
    const std::string uuid = s->uuid.toStdString();
    try {
        co_await _core->entityDelete(uuid);
        forget(key);
        co_return true;
    } catch (const std::exception &error) {
        recordFailure(QString::fromUtf8(error.what()));
        qDebug().noquote() << QStringLiteral("Vault delete failed: ") + QString::fromUtf8(error.what());
    }
    co_return false;
}

void VaultStore::publishRefusals(AppData &data, const QSet<QString> &wanted)
{
    for (qsizetype i = _refusalOrder.size() - 1; i >= 0; --i) {
        if (wanted.contains(_refusalOrder[i])) continue;
        _refusals.remove(_refusalOrder[i]);
        _refusalOrder.removeAt(i);
    }
    showRefusals(data);
}

void VaultStore::showRefusals(AppData &data)
{
    std::vector<RefusedItem> items;
    for (const QString &key : _refusalOrder) {
        const QString value = _refusals.value(key);
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        items.push_back(RefusedItem::fromEntry(key, value.left(colon), colon < 0 ? QString() : value.mid(colon + 1)));
    }
    data.setRefused(std::move(items));
}

} // namespace vault
