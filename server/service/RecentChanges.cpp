#include "server/service/RecentChanges.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace qvsync {

namespace {

// Pages smaller than this are copied into one text: a send of a few gathered pieces costs more
// than the copy.
constexpr size_t kCopiedPageBytes = 16 * 1024;

// Each run of a vault has room for twice what the one before it had, up to this much, so that a
// vault that changes often keeps its items in few runs and one that changes seldom keeps little
// room.
constexpr size_t kRunBytes = 1 << 20;
constexpr size_t kFirstRunBytes = 4 * 1024;

// What an entry costs beside its text, which its run counts.
template<typename Held> size_t entryBytes(const Held &item) { return item.id.size() + 64; }

} // namespace

PageCache::Page RecentChanges::page(const std::string &vaultId, int64_t epoch, int64_t head, int64_t since,
                                    int64_t limit, const Reader &read)
{
    std::shared_ptr<Vault> vault;
    {
        std::lock_guard lock(_mutex);
        auto &slot = _vaults[vaultId];
        if (!slot) {
            // Only a pull the new record can answer starts one.
            if (since < std::max<int64_t>(0, head - _window)) {
                _vaults.erase(vaultId);
                return nullptr;
            }
            slot = std::make_shared<Vault>();
        }
        vault = slot;
        vault->lastUse = ++_ticks;
    }
    PageCache::Entry entry;
    {
        std::unique_lock lock(vault->mutex);
        if (vault->dropped) return nullptr;
        // A request that read the epoch before the record moved on to a newer one is answered
        // from the store.
        if (epoch < vault->epoch && vault->known >= vault->base) return nullptr;
        // Pulls from further back (the pages of a first sync) do not make the record read.
        if (since < (restarts(*vault, epoch, head) ? std::max<int64_t>(0, head - _window) : vault->base))
            return nullptr;
        try {
            catchUp(*vault, lock, epoch, head, read);
        } catch (...) {
            // What was read so far is kept only when it is whole: start over next time.
            clear(*vault, 0);
            vault->known = -1;
            account(*vault);
            throw;
        }
        account(*vault);
        // The record may have slid past the request's cursor as it caught up, or, while the store
        // was read, started again (under a newer epoch, or behind this request's head).
        if (vault->dropped || epoch < vault->epoch || vault->known < head || since < vault->base) return nullptr;

        // The items' texts stay where they are held: runs of them go out as slices.
        entry.text = R"({"items":[)";
        auto at = vault->byRevision.upper_bound(since);
        int64_t count = 0, next = since;
        size_t bytes = 0;
        for (; at != vault->byRevision.end() && at->first <= head && count < limit; ++at, ++count) {
            const Held &item = at->second;
            std::string_view text(item.run->bytes.get() + item.begin, item.end - item.begin);
            if (count == 0) text.remove_prefix(1); // no comma before the first
            auto &slices = entry.slices;
            if (!slices.empty() && slices.back().owner.get() == item.run.get() &&
                slices.back().bytes.data() + slices.back().bytes.size() == text.data())
                slices.back().bytes = std::string_view(slices.back().bytes.data(),
                                                       slices.back().bytes.size() + text.size());
            else slices.push_back({item.run, text});
            bytes += text.size();
            next = at->first;
        }
        entry.more = at != vault->byRevision.end() && at->first <= head;
        if (!entry.more) next = std::max(next, head);
        entry.after = entry.more ? R"(],"more":true,"revision":)" : R"(],"more":false,"revision":)";
        char digits[24];
        entry.after.append(digits, std::to_chars(digits, digits + sizeof digits, next).ptr);
        entry.lastRevision = next;
        if (bytes < kCopiedPageBytes) {
            entry.text = entry.whole();
            entry.slices.clear();
            entry.after.clear();
        }
    }
    bool over = false;
    {
        std::lock_guard global(_mutex);
        over = _bytes > _capacity;
    }
    if (over) trim(vault);
    return std::make_shared<const PageCache::Entry>(std::move(entry));
}

void RecentChanges::catchUp(Vault &vault, std::unique_lock<std::mutex> &lock, int64_t epoch, int64_t head,
                            const Reader &read)
{
    // A newer epoch: what is held may name a device as it no longer is, or items of a vault
    // that was deleted. Far behind the head: reading everything in between would cost more than
    // starting again from a short way back.
    if (restarts(vault, epoch, head)) {
        clear(vault, std::max<int64_t>(0, head - _window));
        vault.epoch = epoch;
        vault.known = vault.base;
    }
    if (head <= vault.known) return;
    // The store is read without the vault's lock, so that the pulls the record already answers
    // do not wait for the round trip (with two server processes, every head the other one made
    // is read). Pulls that meet the same gap meanwhile read it too; each takes only what the
    // record does not hold yet.
    const int64_t after = vault.known;
    const uint64_t generation = vault.generation;
    int64_t last = after;
    std::vector<Item> items;
    lock.unlock();
    try {
        read(after, [&](Item &&item) {
            last = std::max(last, item.revision);
            items.push_back(std::move(item));
        });
    } catch (...) {
        lock.lock();
        throw;
    }
    lock.lock();
    // Started again meanwhile: the read may be of what the record no longer stands for.
    if (vault.dropped || vault.generation != generation) return;
    // Revisions are handed out in order, so what another read took meanwhile (at or below what
    // the record now knows) is what this one read, or older: only what lies above is new.
    items.erase(items.begin(), std::find_if(items.begin(), items.end(), [&](const Item &item) {
                    return item.revision > vault.known;
                }));
    hold(vault, std::move(items));
    // The read saw the store as it was at its start, at or past the head read before it.
    vault.known = std::max({vault.known, last, head});
    slide(vault);
}

void RecentChanges::hold(Vault &vault, std::vector<Item> &&items)
{
    if (items.empty()) return;
    size_t size = 0;
    for (const auto &item : items) size += item.text.size() + 1;
    if (!vault.open || vault.open->capacity - vault.open->used < size) {
        const size_t room = vault.open ? std::min(kRunBytes, 2 * vault.open->capacity) : kFirstRunBytes;
        // A full run goes on counting while it holds an item.
        if (vault.open && vault.open->held == 0) vault.bytes -= vault.open->capacity;
        vault.open = std::make_shared<Run>(std::max(size, room));
        vault.bytes += vault.open->capacity;
    }
    // Written past what pages may be sending from.
    Run &run = *vault.open;
    std::vector<uint32_t> ends;
    ends.reserve(items.size());
    const uint32_t start = uint32_t(run.used);
    for (const auto &item : items) {
        run.bytes[run.used++] = ',';
        std::memcpy(run.bytes.get() + run.used, item.text.data(), item.text.size());
        run.used += item.text.size();
        ends.push_back(uint32_t(run.used));
    }
    uint32_t begin = start;
    for (size_t i = 0; i < items.size(); ++i) {
        Item &item = items[i];
        // An item that moved again leaves its older place.
        if (const auto moved = vault.revisionOf.find(item.id); moved != vault.revisionOf.end()) {
            const auto old = vault.byRevision.find(moved->second);
            if (old != vault.byRevision.end()) {
                release(vault, old->second);
                vault.byRevision.erase(old);
            }
            moved->second = item.revision;
        } else {
            vault.revisionOf.emplace(item.id, item.revision);
        }
        Held held{std::move(item.id), vault.open, begin, ends[i]};
        begin = ends[i];
        ++run.held;
        vault.bytes += entryBytes(held);
        if (const auto same = vault.byRevision.find(item.revision); same != vault.byRevision.end()) {
            release(vault, same->second);
            same->second = std::move(held);
        } else {
            vault.byRevision.emplace(item.revision, std::move(held));
        }
    }
}

void RecentChanges::release(Vault &vault, const Held &item)
{
    vault.bytes -= entryBytes(item);
    if (--item.run->held == 0 && item.run != vault.open) vault.bytes -= item.run->capacity;
}

void RecentChanges::committed(const std::string &vaultId, int64_t epoch, int64_t first, std::vector<Item> items)
{
    std::shared_ptr<Vault> vault;
    {
        std::lock_guard lock(_mutex);
        const auto found = _vaults.find(vaultId);
        if (found == _vaults.end()) return;
        vault = found->second;
    }
    {
        std::lock_guard lock(vault->mutex);
        // Only a record that holds everything up to the first of these revisions, under the
        // epoch the writer read, is carried on; any other reads the store when a pull needs it.
        if (vault->dropped || vault->known < vault->base || vault->known != first - 1 || vault->epoch != epoch) return;
        for (const auto &item : items) vault->known = std::max(vault->known, item.revision);
        hold(*vault, std::move(items));
        slide(*vault);
        account(*vault);
    }
    bool over = false;
    {
        std::lock_guard global(_mutex);
        over = _bytes > _capacity;
    }
    if (over) trim(vault);
}

void RecentChanges::slide(Vault &vault)
{
    // A busy vault's record slides along behind its head rather than growing with every change,
    // a quarter of a window at a time, so that it still answers cursors nearly two windows back.
    // Slid a whole window at once, it cut off the devices just over a window behind (such as
    // all those that ended a first sync before the pushes made during it), and each of them
    // then went to the store.
    if (vault.known - vault.base > 2 * _window) {
        const int64_t base = vault.known - 2 * _window + std::max<int64_t>(1, _window / 4);
        const auto end = vault.byRevision.upper_bound(base);
        for (auto at = vault.byRevision.begin(); at != end; ++at) {
            release(vault, at->second);
            vault.revisionOf.erase(at->second.id);
        }
        vault.byRevision.erase(vault.byRevision.begin(), end);
        vault.base = base;
    }
}

bool RecentChanges::restarts(const Vault &vault, int64_t epoch, int64_t head) const
{
    return vault.known < vault.base || epoch > vault.epoch || head - vault.known > _window;
}

void RecentChanges::account(Vault &vault)
{
    // A vault's record costs something even when empty, so that many vaults pulled once each
    // are let go of in time too.
    constexpr size_t kVaultBytes = 256;
    const size_t now = vault.dropped ? 0 : vault.bytes + kVaultBytes;
    std::lock_guard lock(_mutex);
    _bytes = _bytes - vault.accounted + now;
    vault.accounted = now;
}

void RecentChanges::clear(Vault &vault, int64_t base)
{
    ++vault.generation;
    vault.open.reset();
    vault.byRevision.clear();
    vault.revisionOf.clear();
    vault.bytes = 0;
    vault.base = base;
    vault.known = base;
}

void RecentChanges::trim(const std::shared_ptr<Vault> &keep)
{
    std::vector<std::shared_ptr<Vault>> gone;
    {
        std::lock_guard lock(_mutex);
        // Down to three quarters of the budget, so that the scan is not made on every request.
        size_t planned = _bytes;
        while (planned > _capacity / 4 * 3) {
            auto oldest = _vaults.end();
            for (auto at = _vaults.begin(); at != _vaults.end(); ++at)
                if (at->second != keep && (oldest == _vaults.end() || at->second->lastUse < oldest->second->lastUse))
                    oldest = at;
            if (oldest == _vaults.end()) break;
            planned -= std::min(planned, oldest->second->accounted);
            gone.push_back(oldest->second);
            _vaults.erase(oldest);
        }
        if (planned > _capacity / 4 * 3) gone.push_back(keep);
    }
    for (const auto &vault : gone) {
        std::lock_guard lock(vault->mutex);
        if (vault == keep) {
            // The one vault left holds more than the budget: it starts again at its head.
            clear(*vault, vault->known);
        } else {
            vault->dropped = true;
            clear(*vault, 0);
        }
        account(*vault);
    }
}

size_t RecentChanges::bytes() const
{
    std::lock_guard lock(_mutex);
    return _bytes;
}

std::optional<RecentChanges::Span> RecentChanges::spanOf(const std::string &vaultId) const
{
    std::shared_ptr<Vault> vault;
    {
        std::lock_guard lock(_mutex);
        const auto found = _vaults.find(vaultId);
        if (found == _vaults.end()) return std::nullopt;
        vault = found->second;
    }
    std::lock_guard lock(vault->mutex);
    if (vault->dropped || vault->known < vault->base) return std::nullopt;
    return Span{vault->base, vault->known, vault->byRevision.size()};
}

} // namespace qvsync
