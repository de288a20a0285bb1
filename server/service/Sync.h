#pragma once

#include "server/service/Accounts.h"
#include "server/service/PageCache.h"
#include "server/service/RecentChanges.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qvsync {

// Sync of sealed items per vault. The server keeps, per item, the client's sealed bytes, a
// version that rises by one with every accepted change, and the vault revision at which it
// changed; it reads none of the contents. A change names the version it was made on: the
// server takes it only when that is still the item's version, and otherwise answers with the
// version it holds, so that the client keeps both and shows the conflict.
class Sync {
public:
    // `recentWindow`: how many revisions behind the head a pull may start and still be put
    // together from the recent changes held; 0 answers every pull from the store's pages.
    explicit Sync(Clock clock, size_t pageCacheBytes = kPageCacheBytes, size_t recentBytes = kRecentChangesBytes,
                  int64_t recentWindow = kRecentWindow)
        : _clock(clock), _pages(pageCacheBytes), _recent(recentBytes, recentWindow), _recentWindow(recentWindow)
    { }

    static constexpr const char *kWakeChannel = "qv_vault";
    // An account's own wake-ups on that channel (a new device asks to be let in): this prefix and
    // the account id, where a vault's carry its id.
    static constexpr const char *kAccountWakePrefix = "account:";
    // Wakes the watches of an account's devices through its personal vault, when the transaction
    // commits: what the server holds for it beside its vaults changed (its team, its copies), and
    // the sync that follows reads it again.
    static void wakeAccount(store::Database &db, const std::string &accountId);
    static constexpr size_t kMaxItemsPerPush = 500;
    static constexpr size_t kMaxSealedBytes = 256 * 1024;
    // A pull's page: the default and the most (a larger ask gets this many).
    static constexpr int64_t kMaxPullItems = 1000;
    // How far behind the head a device may be and still be answered from the recent changes: a
    // device that stays in sync catches up on some hundreds of changes at a time, whatever the
    // page size.
    static constexpr int64_t kRecentWindow = 1000;
    // About a hundred full pages (of 1,000 items of a few hundred bytes each).
    static constexpr size_t kPageCacheBytes = 64u << 20;
    // The items vaults changed lately, for the pulls of devices that stay in sync.
    static constexpr size_t kRecentChangesBytes = 32u << 20;

    // A pull answer in two parts: the page, shared by every request for it while the vault stays
    // as it is, then what belongs to this request alone (the server's time).
    struct PullAnswer {
        PageCache::Page page;
        std::string tail;
        std::string text() const { return page->whole() + tail; }
    };

    nlohmann::json vaults(store::Database &db, const SignedIn &who);
    // A push's answer, or why it failed; handed over once.
    using PushDone = std::function<void(std::exception_ptr failure, nlohmann::json answer)>;
    // Queues the push at its vault. The first push to find the vault's queue idle applies it,
    // group after group, until it is empty, and hands each push its answer as its group commits
    // (so `done` may run on another thread, before or after this returns); a push that finds
    // the queue being applied returns at once and holds no thread while it waits. A malformed
    // push throws here, and nothing of it is queued.
    void push(store::Database &db, const SignedIn &who, const std::string &vaultId, const nlohmann::json &body,
              PushDone done);
    // The same, waiting for the answer.
    nlohmann::json push(store::Database &db, const SignedIn &who, const std::string &vaultId,
                        const nlohmann::json &body);
    // The page as JSON text: {"items": [...], "more": bool, "revision": n, "server_time": ms}.
    PullAnswer pull(store::Database &db, const SignedIn &who, const std::string &vaultId, int64_t since, int64_t limit);
    // The same, for a vault whose head and epoch the caller read with the session check (none:
    // the caller is no member).
    PullAnswer pull(store::Database &db, const std::optional<Accounts::VaultHead> &vault, const std::string &vaultId,
                    int64_t since, int64_t limit);
    const PageCache &pages() const { return _pages; }
    const RecentChanges &recent() const { return _recent; }
    // Whether a group of pushes to the vault is being applied, and how many wait for the next.
    struct Queue {
        bool applying = false;
        size_t waiting = 0;
    };
    Queue queueOf(const std::string &vaultId);

private:
    struct Change {
        std::string id;
        int64_t baseVersion;
        std::string sealed;
        bool deleted;
    };
    // A push waiting for its turn at the vault; answered by whoever applies it.
    struct PendingPush {
        SignedIn who;
        std::vector<Change> changes;
        PushDone done;
        std::optional<nlohmann::json> answer;
        std::exception_ptr failure;
        // The version of the vault key the items were sealed under (0: not told, a personal vault).
        int64_t keyVersion = 0;
    };
    struct Group {
        std::deque<std::shared_ptr<PendingPush>> waiting;
        bool leading = false;
    };
    static constexpr size_t kMaxGroupedPushes = 64;

    // The group in one batch of statements, inside the open transaction: every push allowed and
    // every item taken as it comes (the usual case) sets the answers and returns true; anything
    // else returns false, and the caller rolls back and applies the group statement by statement,
    // which answers each push as it would be answered alone.
    // `first`: the revision of the group's first item.
    bool applyWhole(store::Database &db, const std::string &vaultId, const std::vector<PendingPush *> &batch,
                    int64_t now, int64_t &first);
    // Hands the recent changes what a group taken whole wrote, from revision `first` on, as a
    // page shows it, so that pulls in this process need not read it back from the store.
    void holdCommitted(const std::string &vaultId, const std::vector<PendingPush *> &batch, int64_t first, int64_t now);
    // Applies the pushes in one transaction and answers each; never throws.
    void applyGroup(store::Database &db, const std::string &vaultId, const std::vector<PendingPush *> &batch);
    // What the pushes applied in one transaction share: the revisions reserved for all of their
    // items at once, the last of them handed out, and the roles already looked up.
    struct Turn {
        int64_t planned = 0; // items of the pushes of the turn
        bool reserved = false;
        int64_t last = 0;    // the last revision handed out
        int64_t highest = 0; // the last revision reserved
        std::unordered_map<std::string, std::string> roles;
        std::unordered_map<std::string, int64_t> keyVersions;
    };
    // One push inside the open transaction; its answer, or a Refusal before it wrote anything.
    nlohmann::json applyOne(store::Database &db, const SignedIn &who, const std::string &vaultId,
                            const std::vector<Change> &changes, int64_t keyVersion, int64_t now, Turn &turn);
    // Gives back the revisions the turn reserved and did not hand out.
    static void endTurn(store::Database &db, const std::string &vaultId, const Turn &turn);
    // The page with the request's own tail after it.
    PullAnswer answerWith(PageCache::Page page, store::Database &db) const;
    // The caller's role in the vault; "not_found" when the caller is no member.
    std::string roleIn(store::Database &db, const SignedIn &who, const std::string &vaultId,
                       int64_t *keyVersion = nullptr);

    // The full page `held` without the items that have left its range since it was written
    // (`still` are left), with the same end; nullptr when it cannot be made from the spans of its items.
    PageCache::Page keptWithoutMoved(store::Database &db, const std::string &vaultId, int64_t since,
                                     const std::string &fullKey, const PageCache::Page &held, int64_t still);
    // The items of revisions (since, head], at most `limit`, up to the answer's revision.
    PageCache::Entry writePage(store::Database &db, const std::string &vaultId, int64_t since, int64_t limit,
                               int64_t head);

    Clock _clock;
    PageCache _pages;
    RecentChanges _recent;
    int64_t _recentWindow;
    std::mutex _groupsMutex;
    std::unordered_map<std::string, Group> _groups;
};

} // namespace qvsync
