#pragma once

#include "server/service/PageCache.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qvsync {

// The latest state of the items each vault changed recently, encoded as a pull page shows them,
// kept per process. Devices that stay in sync pull "what changed since my last pull": each such
// page is its own (every device's cursor differs) so `PageCache` cannot share it, but the items
// in it are the same for every device. Here they are read from the store once, as the vault's
// head moves past them (or taken from this process's own pushes as they commit), and each page is
// put together from what is held: slices of the texts where they lie, not a copy.
//
// What is held for a vault covers the revisions (base, known]: every item whose current revision
// lies there, and no other. Revisions are handed out in order under the vault's row, so catching
// up from `known` reads only items that moved since; an item that moved again drops its older
// entry. A change of the pull epoch (a renamed or removed device, a deleted vault) starts the
// vault over. The store stays the truth: the caller reads the head and the epoch fresh for every
// request, so a change made through any server process is seen by the next pull.
class RecentChanges {
public:
    struct Item {
        std::string id;
        int64_t revision = 0;
        std::string text; // the item as a page shows it
    };
    // Hands `take`, in revision order, the current state of every item of the vault whose
    // revision is above `after`.
    using Reader = std::function<void(int64_t after, const std::function<void(Item &&)> &take)>;

    // `window`: how far behind the head a vault's record starts (once it covers two windows, it
    // slides on a quarter window at a time), and how far it may fall behind before it starts
    // again rather than reading everything in between.
    RecentChanges(size_t capacityBytes, int64_t window) : _capacity(capacityBytes), _window(window) { }
    RecentChanges(const RecentChanges &) = delete;
    RecentChanges &operator=(const RecentChanges &) = delete;

    // The page of the items of revisions (since, head], at most `limit`, as `Sync::writePage`
    // writes it; nullptr when `since` lies before what is held (the caller reads the store).
    // A failure of `read` reaches the caller and leaves the vault's record as it was.
    PageCache::Page page(const std::string &vaultId, int64_t epoch, int64_t head, int64_t since, int64_t limit,
                         const Reader &read);

    // The items a transaction of this process committed, revisions `first` up to the last of
    // `items` (all of them, in revision order), as the store now holds them under `epoch`: a
    // record that reaches `first` - 1 under that epoch takes them without reading the store.
    void committed(const std::string &vaultId, int64_t epoch, int64_t first, std::vector<Item> items);

    size_t bytes() const;
    // The revisions a vault's record covers, (base, known]; none when nothing is held for it.
    struct Span {
        int64_t base = 0;
        int64_t known = 0;
        size_t items = 0;
    };
    std::optional<Span> spanOf(const std::string &vaultId) const;

private:
    // Item texts (each with a comma before it) one after another, only ever appended to, so that
    // what a page sends from it never moves: items held one after another go out as one slice.
    struct Run {
        explicit Run(size_t size) : bytes(new char[size]), capacity(size) { }
        std::unique_ptr<char[]> bytes;
        size_t capacity;
        size_t used = 0;
        // Items of the record whose text lies here, under the vault's mutex. The older texts of
        // items that moved on stay where they were written, so a run costs its whole capacity
        // for as long as one item of it is held.
        size_t held = 0;
    };
    // An item as held: where its text lies in a run.
    struct Held {
        std::string id;
        std::shared_ptr<Run> run;
        uint32_t begin = 0, end = 0;
    };
    struct Vault {
        std::mutex mutex;
        bool dropped = false;
        int64_t epoch = 0;
        int64_t base = 0;
        int64_t known = -1; // below base: nothing read yet
        std::map<int64_t, Held> byRevision;
        std::unordered_map<std::string, int64_t> revisionOf;
        // The run new items go to while it has room.
        std::shared_ptr<Run> open;
        size_t bytes = 0;        // the runs that hold an item or are open, and what each item adds
        uint64_t generation = 0; // moves each time the record starts again
        size_t accounted = 0;    // what of `bytes` the total counts; under the class's mutex
        uint64_t lastUse = 0;    // under the class's mutex
    };
    // Brings the record up to `head` as far as it can: the vault's mutex, held by `lock`, is let
    // go while the store is read.
    void catchUp(Vault &vault, std::unique_lock<std::mutex> &lock, int64_t epoch, int64_t head, const Reader &read);
    // Holds the items' latest state in place of older ones, their texts appended to the open
    // run (a new one when it has no room left); the vault's mutex is held.
    void hold(Vault &vault, std::vector<Item> &&items);
    // Lets go of an item's entry; its run stops counting once it holds none and is not open.
    static void release(Vault &vault, const Held &item);
    // Lets go of the oldest quarter window once the record covers two windows.
    void slide(Vault &vault);
    // Whether the record must start again before it can answer for `head`.
    bool restarts(const Vault &vault, int64_t epoch, int64_t head) const;
    // Brings the total up to date with the vault's bytes; the vault's mutex is held.
    void account(Vault &vault);
    void clear(Vault &vault, int64_t base);
    // Lets go of the least recently used vaults while more than the budget is held.
    void trim(const std::shared_ptr<Vault> &keep);

    const size_t _capacity;
    const int64_t _window;
    mutable std::mutex _mutex;
    std::unordered_map<std::string, std::shared_ptr<Vault>> _vaults;
    size_t _bytes = 0; // under _mutex, what the vaults account for
    uint64_t _ticks = 0;
};

} // namespace qvsync
