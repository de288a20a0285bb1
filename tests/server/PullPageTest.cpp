// The store's reused statements and row-by-row reads on both engines, revisions of pushes with
// refused items, and the pull page the server writes as it reads the rows.
#include "server/service/PageCache.h"
#include "server/service/RecentChanges.h"
#include "server/service/Sync.h"
#include "server/store/Database.h"
#include "server/store/Schema.h"
#include "support/Engines.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

using namespace qvsync;
using namespace qvsync::store;
using namespace qvsync::test;
using nlohmann::json;

namespace {

class PullPageTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!_store.make(GetParam(), whyNot)) GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot;
        _db = open();
        Schema::migrate(*_db);
    }
    std::unique_ptr<Database> open() const
    {
        return GetParam() == Engine::Postgres ? openPostgres(_store.conninfo) : openSqlite(_store.sqlitePath);
    }
    // One account with one vault and one device; items are written straight into the store, one
    // of them by a device whose row is gone.
    void seed() { seed(*_db); }
    static void seed(Database &db)
    {
        db.execute("INSERT INTO accounts (id, email, state, created_at, auth_salt, auth_verifier, kdf_ops, kdf_mem, "
                   "auth_version, public_key, sealed_keyset) VALUES ('acct', 'jo@example.com', 'active', 1, 's', "
                   "'v', 3, 67108864, 1, 'p', 'k')");
        db.execute("INSERT INTO vaults (id, kind, owner_account, created_at, revision) VALUES ('vault', "
                   "'personal', 'acct', 1, 4)");
        db.execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version) VALUES "
                   "('vault', 'acct', 'owner', 'w', 1)");
        // A name as a person types it: quotes, a backslash, a control character, non-ASCII.
        db.execute("INSERT INTO devices (id, account_id, token, name, kind, created_at, last_seen) VALUES "
                   "('d1', 'acct', 't1', $1, 0, 1, 1)",
                   {kName});
        const struct {
            const char *id;
            int64_t revision;
            const char *device;
            int64_t deleted;
        } items[] = {{"b", 2, "d1", 0}, {"a", 1, "removed-device", 0}, {"c", 3, "d1", 1}, {"d.e_f-9", 4, "d1", 0}};
        for (const auto &i : items)
            db.execute("INSERT INTO items (vault_id, id, version, revision, sealed, deleted, device_id, changed_at) "
                       "VALUES ('vault', $1, 1, $2, $3, $4, $5, $6)",
                       {std::string(i.id), i.revision, "c2VhbGVk" + std::string(i.id) + "==", i.deleted,
                        std::string(i.device), 1000 + i.revision});
    }
    json pull(int64_t since, int64_t limit)
    {
        Sync sync{Clock(false)};
        return json::parse(sync.pull(*_db, SignedIn{"acct", "d1", "jo@example.com"}, "vault", since, limit).text());
    }

    // Pushes new versions of the items (id, base version) through a server as device d1; the
    // item named `deleted` goes as a deletion.
    void pushItems(Sync &through, const std::vector<std::pair<std::string, int64_t>> &items, const std::string &deleted)
    {
        json list = json::array();
        for (const auto &[id, base] : items)
            list.push_back({{"id", id}, {"base_version", base}, {"sealed", "c2VhbGVk"}, {"deleted", id == deleted}});
        through.push(*_db, SignedIn{"acct", "d1", "jo@example.com"}, "vault", json{{"items", list}});
    }
    int64_t versionOf(const std::string &id)
    {
        const auto row = _db->one("SELECT version FROM items WHERE id = $1", {id});
        return row ? row->integer(0) : int64_t(0);
    }

    static inline const std::string kName = "Jo's \"phone\" \\ \x01 Zoë 📱";
    TestStore _store;
    std::unique_ptr<Database> _db;
};

TEST_P(PullPageTest, APageHoldsEveryFieldOfItsItemsInRevisionOrder)
{
    seed();
    const json first = pull(0, 2);
    ASSERT_EQ(first["items"].size(), 2u) << first;
    EXPECT_EQ(first["more"], true);
    EXPECT_EQ(first["revision"], 2);
    EXPECT_GT(first["server_time"].get<int64_t>(), 0);
    EXPECT_EQ(first["items"][0],
              (json{{"id", "a"},
                    {"version", 1},
                    {"revision", 1},
                    {"sealed", "c2VhbGVka=="},
                    {"deleted", false},
                    {"device", nullptr},
                    {"changed_at", 1001}}));
    EXPECT_EQ(first["items"][1]["device"], kName);

    const json rest = pull(2, 1000);
    ASSERT_EQ(rest["items"].size(), 2u) << rest;
    EXPECT_EQ(rest["items"][0]["id"], "c");
    EXPECT_EQ(rest["items"][0]["deleted"], true);
    EXPECT_EQ(rest["items"][1]["id"], "d.e_f-9");
    EXPECT_EQ(rest["more"], false);
    EXPECT_EQ(rest["revision"], 4);

    // Nothing new: no items, and the next pull starts at the vault's revision.
    const json none = pull(4, 1000);
    EXPECT_TRUE(none["items"].empty());
    EXPECT_EQ(none["more"], false);
    EXPECT_EQ(none["revision"], 4);
}

// A page is made once and shared while nothing it shows has changed; a push, a renamed device or
// a vault that went and came back under its id each give the next pull a page of its own.
TEST_P(PullPageTest, APageIsSharedUntilWhatItShowsChanges)
{
    seed();
    // Pages from the store only: none put together from the recent changes.
    Sync sync{Clock(false), Sync::kPageCacheBytes, Sync::kRecentChangesBytes, 0};
    const SignedIn who{"acct", "d1", "jo@example.com"};
    const auto page = [&](int64_t since, int64_t limit) { return sync.pull(*_db, who, "vault", since, limit); };
    const auto first = page(0, 3);
    EXPECT_EQ(page(0, 3).page, first.page);
    EXPECT_NE(page(0, 2).page, first.page);
    EXPECT_NE(page(1, 3).page, first.page);

    // A new item beyond a full page leaves that page as it is, though the head moved; the last
    // page, which ends at the head, is made again with it.
    const auto last = page(2, 1000);
    sync.push(*_db, who, "vault",
              json{{"items", {{{"id", "e"}, {"base_version", 0}, {"sealed", "ZQ=="}, {"deleted", false}}}}});
    EXPECT_EQ(page(0, 3).page, first.page);
    const auto lastAfter = page(2, 1000);
    EXPECT_NE(lastAfter.page, last.page);
    EXPECT_EQ(json::parse(lastAfter.text())["items"].back()["id"], "e");
    EXPECT_EQ(json::parse(lastAfter.text())["revision"], 5);

    struct Case {
        const char *what;
        std::function<void()> change;
        std::function<void(const json &)> check;
    } cases[] = {
        {"a push moved an item",
         [&] {
             sync.push(*_db, who, "vault",
                       json{{"items", {{{"id", "a"}, {"base_version", 1}, {"sealed", "bmV3"}, {"deleted", false}}}}});
         },
         // The page keeps its end and loses only the item that left it.
         [](const json &p) {
             ASSERT_EQ(p["items"].size(), 2u) << p;
             EXPECT_EQ(p["items"][0]["id"], "b");
             EXPECT_EQ(p["items"][1]["id"], "c");
             EXPECT_EQ(p["revision"], 3);
             EXPECT_EQ(p["more"], true);
         }},
        {"the device was renamed", [&] { _db->execute("UPDATE devices SET name = 'Jo''s tablet' WHERE id = 'd1'"); },
         [](const json &p) { EXPECT_EQ(p["items"][0]["device"], "Jo's tablet") << p; }},
        {"the device is gone", [&] { _db->execute("DELETE FROM devices WHERE id = 'd1'"); },
         [](const json &p) { EXPECT_EQ(p["items"][0]["device"], nullptr) << p; }},
        {"the vault came back under its id with other items",
         [&] {
             _db->execute("DELETE FROM vaults WHERE id = 'vault'");
             _db->execute("INSERT INTO vaults (id, kind, owner_account, created_at, revision) VALUES ('vault', "
                          "'personal', 'acct', 2, 5)");
             _db->execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version) VALUES "
                          "('vault', 'acct', 'owner', 'w', 1)");
             _db->execute("INSERT INTO items (vault_id, id, version, revision, sealed, deleted, device_id, changed_at) "
                          "VALUES ('vault', 'z', 1, 1, 'eg==', 0, 'd1', 1)");
         },
         [](const json &p) {
             ASSERT_EQ(p["items"].size(), 1u) << p;
             EXPECT_EQ(p["items"][0]["id"], "z");
         }},
    };
    auto before = page(0, 3);
    for (const auto &c : cases) {
        c.change();
        const auto after = page(0, 3);
        EXPECT_NE(after.page, before.page) << c.what;
        c.check(json::parse(after.text()));
        // Served again from the cache, the page is the one just made.
        EXPECT_EQ(page(0, 3).page, after.page) << c.what;
        before = after;
    }
    // A vault the caller is no member of is refused before any page is looked up.
    EXPECT_THROW(sync.pull(*_db, SignedIn{"other", "d9", "x@example.com"}, "vault", 0, 3), Refusal);
}

// Pulls a little behind the head are put together from the items held since the head moved past
// them; every such page must be the page the store gives, whatever changed in between and
// through whichever server process. Compared for every cursor and a few page sizes after each
// change.
TEST_P(PullPageTest, PagesFromRecentChangesAreThoseOfTheStore)
{
    seed();
    const SignedIn who{"acct", "d1", "jo@example.com"};
    // No pages kept: what is not put together from the recent changes comes from the store.
    Sync recent{Clock(false), 0, Sync::kRecentChangesBytes, 6};
    Sync sharing{Clock(false), Sync::kPageCacheBytes, Sync::kRecentChangesBytes, 6};
    Sync other{Clock(false)}; // a second server process on the same store
    const auto push = [&](Sync &through, std::vector<std::pair<std::string, int64_t>> items) {
        pushItems(through, items, "n4");
    };
    const auto version = [&](const std::string &id) { return versionOf(id); };
    const auto withoutTime = [](const std::string &text) {
        json page = json::parse(text);
        page.erase("server_time");
        return page;
    };
    struct Case {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        {"nothing yet", [] {}},
        {"new items",
         [&] {
             push(recent, {{"n1", 0}, {"n2", 0}, {"n3", 0}});
         }},
        {"an item moved twice",
         [&] {
             push(recent, {{"n1", version("n1")}});
             push(recent, {{"n1", version("n1")}, {"b", version("b")}});
         }},
        {"pushes through the other process",
         [&] {
             push(other, {{"n2", version("n2")}, {"n4", 0}});
             push(other, {{"n1", version("n1")}});
         }},
        {"a conflict and a deletion",
         [&] {
             push(recent, {{"n3", 0}, {"n4", version("n4")}, {"n2", version("n2") + 1}});
         }},
        {"the device was renamed", [&] { _db->execute("UPDATE devices SET name = 'Jo''s tablet' WHERE id = 'd1'"); }},
        {"more pushes than the window",
         [&] {
             for (int i = 0; i < 8; ++i) push(other, {{"m" + std::to_string(i), 0}});
         }},
        {"the vault came back under its id with other items",
         [&] {
             _db->execute("DELETE FROM vaults WHERE id = 'vault'");
             _db->execute("INSERT INTO vaults (id, kind, owner_account, created_at, revision) VALUES ('vault', "
                          "'personal', 'acct', 2, 2)");
             _db->execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version) VALUES "
                          "('vault', 'acct', 'owner', 'w', 1)");
             _db->execute("INSERT INTO items (vault_id, id, version, revision, sealed, deleted, device_id, changed_at) "
                          "VALUES ('vault', 'z', 1, 1, 'eg==', 0, 'd1', 1), ('vault', 'y', 1, 2, 'eQ==', 0, 'd1', 1)");
             push(recent, {{"z", 1}, {"x", 0}});
         }},
    };
    for (const auto &c : cases) {
        c.change();
        const int64_t head = _db->one("SELECT revision FROM vaults WHERE id = 'vault'")->integer(0);
        for (const int64_t limit : {1, 2, 1000})
            for (int64_t since = head + 1; since >= 0; --since) {
                Sync store{Clock(false), 0, 0, 0};
                const json fromStore = withoutTime(store.pull(*_db, who, "vault", since, limit).text());
                EXPECT_EQ(withoutTime(recent.pull(*_db, who, "vault", since, limit).text()), fromStore)
                    << c.what << ", since " << since << ", limit " << limit;
                // Inside the window, a page put together once is shared by the requests that
                // follow for the same page; neither may differ from the store's.
                if (since >= head - 6) {
                    const auto first = sharing.pull(*_db, who, "vault", since, limit);
                    const auto again = sharing.pull(*_db, who, "vault", since, limit);
                    EXPECT_EQ(again.page, first.page) << c.what << ", since " << since << ", limit " << limit;
                    EXPECT_EQ(withoutTime(first.text()), fromStore)
                        << c.what << ", since " << since << ", limit " << limit;
                }
            }
        // Held: the window behind the head, read up to it.
        const auto span = recent.recent().spanOf("vault");
        ASSERT_TRUE(span) << c.what;
        EXPECT_EQ(span->known, head) << c.what;
        EXPECT_LE(span->base, std::max<int64_t>(0, head - 6)) << c.what;
    }
}

// A full page kept past pushes keeps its end, so that the pages after it stay shared, and loses
// exactly the items that have left its range. Following the pages from any cursor must give the
// items the store gives from there, each once, in revision order, whatever moved and through
// whichever server process.
TEST_P(PullPageTest, KeptPagesKeepTheirEndsAndLoseOnlyWhatMoved)
{
    seed();
    const SignedIn who{"acct", "d1", "jo@example.com"};
    // Pages from the store and the page cache only, none from the recent changes.
    Sync kept{Clock(false), Sync::kPageCacheBytes, Sync::kRecentChangesBytes, 0};
    Sync other{Clock(false)}; // a second server process on the same store
    const auto push = [&](Sync &through, std::vector<std::pair<std::string, int64_t>> items) {
        pushItems(through, items, "n2");
    };
    const auto version = [&](const std::string &id) { return versionOf(id); };
    push(kept, {{"n1", 0}, {"n2", 0}, {"n3", 0}, {"n4", 0}, {"n5", 0}, {"n6", 0}}); // revisions 5-10
    struct Chain {
        json items = json::array();
        std::vector<int64_t> ends;
        std::vector<PageCache::Page> pages;
    };
    const auto head = [&] { return _db->one("SELECT revision FROM vaults WHERE id = 'vault'")->integer(0); };
    const auto follow = [&](Sync &sync, int64_t since, int64_t limit, const std::string &what) {
        Chain chain;
        for (int guard = 0; guard < 100; ++guard) {
            const auto answer = sync.pull(*_db, who, "vault", since, limit);
            const json page = json::parse(answer.text());
            EXPECT_LE(page["items"].size(), size_t(limit)) << what;
            for (const auto &item : page["items"]) {
                EXPECT_GT(item["revision"].get<int64_t>(), since) << what;
                EXPECT_LE(item["revision"].get<int64_t>(), page["revision"].get<int64_t>()) << what;
                chain.items.push_back(item);
            }
            // Only a pull that finds nothing new may end where it started.
            if (page["more"].get<bool>() || !page["items"].empty()) {
                EXPECT_GT(page["revision"].get<int64_t>(), since) << what;
            }
            since = page["revision"].get<int64_t>();
            chain.ends.push_back(since);
            chain.pages.push_back(answer.page);
            if (!page["more"].get<bool>()) break;
        }
        EXPECT_EQ(since, head()) << what;
        return chain;
    };
    const auto fromStore = [&](int64_t since, int64_t limit) {
        Sync store{Clock(false), 0, 0, 0};
        return follow(store, since, limit, "store").items;
    };

    const Chain before = follow(kept, 0, 3, "first"); // pages end at 3, 6, 9 and 10
    ASSERT_EQ(before.ends, (std::vector<int64_t>{3, 6, 9, 10}));
    struct Case {
        const char *what;
        std::function<void()> change;
        std::vector<int64_t> ends; // of the pages from the start, limit 3
        size_t sharedPages;        // the leading pages that are still the very ones first made
    } cases[] = {
        {"an item of the first page moved",
         [&] {
             push(kept, {{"b", version("b")}});
         },
         {3, 6, 9, 11},
         0},
        {"an item moved through the other process",
         [&] {
             push(other, {{"n1", version("n1")}});
         },
         {3, 6, 9, 12},
         0},
        {"two items of a page moved, one deleted",
         [&] {
             push(kept, {{"n2", version("n2")}, {"n3", version("n3")}});
         },
         {3, 6, 9, 12, 14},
         0},
        // Nothing moved: every page is the one made before, the last one too (the head stayed).
        {"a conflict moves nothing",
         [&] {
             push(kept, {{"a", version("a") - 1}});
         },
         {3, 6, 9, 12, 14},
         5},
        {"every item of a page moved",
         [&] {
             push(other, {{"n4", version("n4")}, {"n5", version("n5")}, {"n6", version("n6")}});
         },
         {3, 6, 9, 12, 15, 17},
         0},
    };
    Chain last = before;
    for (const auto &c : cases) {
        c.change();
        const Chain now = follow(kept, 0, 3, c.what);
        EXPECT_EQ(now.ends, c.ends) << c.what;
        for (size_t i = 0; i < c.sharedPages; ++i) EXPECT_EQ(now.pages[i], last.pages[i]) << c.what << ", page " << i;
        // A page that lost nothing is not made again.
        if (std::string(c.what) == "an item of the first page moved") {
            EXPECT_NE(now.pages[0], last.pages[0]);
            EXPECT_EQ(now.pages[1], last.pages[1]) << c.what;
            EXPECT_EQ(now.pages[2], last.pages[2]) << c.what;
        }
        for (const int64_t limit : {1, 2, 3, 1000})
            for (int64_t since = head(); since >= 0; --since)
                EXPECT_EQ(follow(kept, since, limit, c.what).items, fromStore(since, limit))
                    << c.what << ", since " << since << ", limit " << limit;
        last = now;
    }
    // The page whose items all moved is empty and still leads on.
    const json empty = json::parse(kept.pull(*_db, who, "vault", 6, 3).text());
    EXPECT_TRUE(empty["items"].empty()) << empty;
    EXPECT_EQ(empty["revision"], 9);
    EXPECT_EQ(empty["more"], true);
}

// Pages are held by bytes, least recently used going first; a page larger than the whole budget
// is served without being held, and a page that could not be made is tried again next time.
TEST(PageCacheTest, HoldsPagesByBytesAndDropsTheLeastRecentlyUsed)
{
    PageCache cache(100);
    int made = 0;
    const auto page = [&](const std::string &key, size_t size) {
        return cache.get(key, [&] {
            ++made;
            return PageCache::Entry{std::string(size, 'x'), 0, false, {}};
        });
    };
    page("a", 39);
    page("b", 39);
    EXPECT_EQ(made, 2);
    page("a", 39); // a is now the most recently used
    EXPECT_EQ(made, 2);
    page("c", 39); // over the budget: b goes
    EXPECT_EQ(made, 3);
    EXPECT_EQ(cache.pages(), 2u);
    EXPECT_LE(cache.bytes(), 100u);
    page("a", 39);
    EXPECT_EQ(made, 3);
    page("b", 39);
    EXPECT_EQ(made, 4);

    const auto huge = page("huge", 500);
    EXPECT_EQ(huge->text.size(), 500u);
    EXPECT_EQ(made, 5);
    page("huge", 500);
    EXPECT_EQ(made, 6);

    EXPECT_THROW(cache.get("failing", []() -> PageCache::Entry { throw StoreError("the store went away"); }),
                 StoreError);
    EXPECT_EQ(page("failing", 10)->text.size(), 10u);

    // A page held under a second key replaces what that key held.
    cache.put("a", page("ten", 10));
    EXPECT_EQ(cache.find("a")->text.size(), 10u);
    EXPECT_EQ(cache.find("nothing"), nullptr);
}

// The recent changes read from the store only what moved since they last read, start again on a
// newer epoch or when they fell too far behind, leave pulls from before what they hold to the
// store, survive a read that failed, and keep to their byte budget.
TEST(RecentChangesTest, ReadsOnlyWhatIsNewAndStartsAgainWhenItMust)
{
    std::map<std::string, int64_t> store{{"a", 1}, {"b", 2}, {"c", 3}}; // item: its revision
    std::vector<int64_t> readsAfter;
    bool failing = false;
    const RecentChanges::Reader read = [&](int64_t after, const auto &take) {
        readsAfter.push_back(after);
        std::map<int64_t, std::string> byRevision;
        for (const auto &[id, revision] : store)
            if (revision > after) byRevision.emplace(revision, id);
        for (const auto &[revision, id] : byRevision) {
            if (failing) throw StoreError("the store went away");
            take(RecentChanges::Item{id, revision, "\"" + id + ":" + std::to_string(revision) + "\""});
        }
    };
    const auto items = [](const PageCache::Page &page) {
        if (!page) return std::string("none");
        const json p = json::parse(page->whole() + "}");
        std::string out;
        for (const auto &i : p["items"]) out += i.get<std::string>() + " ";
        return out + (p["more"].get<bool>() ? "more " : "") + "@" + std::to_string(p["revision"].get<int64_t>());
    };
    RecentChanges recent(1 << 20, 5);
    const auto page = [&](int64_t epoch, int64_t head, int64_t since, int64_t limit = 10) {
        return items(recent.page("v", epoch, head, since, limit, read));
    };

    EXPECT_EQ(page(0, 3, 0), "a:1 b:2 c:3 @3");
    EXPECT_EQ(readsAfter, (std::vector<int64_t>{0}));
    EXPECT_EQ(page(0, 3, 1, 1), "b:2 more @2");
    EXPECT_EQ(readsAfter.size(), 1u) << "nothing new: nothing read";
    store["a"] = 4;
    EXPECT_EQ(page(0, 4, 3), "a:4 @4");
    EXPECT_EQ(page(0, 4, 0), "b:2 c:3 a:4 @4");
    EXPECT_EQ(readsAfter, (std::vector<int64_t>{0, 3}));
    // A request that read an older head than what is held gets the page of its own head, which
    // ends at that head even where its item has moved on since.
    EXPECT_EQ(page(0, 3, 0), "b:2 c:3 @3");
    store["a"] = 5;
    EXPECT_EQ(page(0, 5, 4), "a:5 @5");
    EXPECT_EQ(page(0, 4, 0), "b:2 c:3 @4");

    // Far behind: the record starts again a window behind the head; pulls from before it go to
    // the store, without a read.
    for (int i = 0; i < 6; ++i) store["m" + std::to_string(i)] = 6 + i;
    EXPECT_EQ(page(0, 11, 4), "none");
    EXPECT_EQ(readsAfter.size(), 3u);
    EXPECT_EQ(page(0, 11, 8), "m3:9 m4:10 m5:11 @11");
    EXPECT_EQ(readsAfter.back(), 6);
    EXPECT_EQ(recent.spanOf("v")->base, 6);

    // A newer epoch starts again; a request that read the older one is left to the store.
    EXPECT_EQ(page(1, 11, 10), "m5:11 @11");
    EXPECT_EQ(readsAfter.back(), 6);
    EXPECT_EQ(readsAfter.size(), 5u);
    EXPECT_EQ(page(0, 11, 10), "none");

    // A read that failed reaches the caller; the next request reads again, from the start.
    store["b"] = 12;
    failing = true;
    EXPECT_THROW(page(1, 12, 10), StoreError);
    failing = false;
    EXPECT_EQ(page(1, 12, 10), "m5:11 b:12 @12");
    EXPECT_EQ(readsAfter.back(), 7);

    // Over the budget, the vault used least recently goes first.
    RecentChanges small(1000, 5);
    const auto held = [&](const char *vault) { return items(small.page(vault, 0, 12, 7, 10, read)); };
    EXPECT_EQ(held("v"), "m2:8 m3:9 m4:10 m5:11 b:12 @12");
    EXPECT_EQ(held("w"), "m2:8 m3:9 m4:10 m5:11 b:12 @12");
    EXPECT_FALSE(small.spanOf("v"));
    EXPECT_TRUE(small.spanOf("w"));
    EXPECT_LE(small.bytes(), 1000u);

    // A record that ran two windows past where it started slides on a quarter window at a time:
    // a cursor just over a window behind the head is still answered from it.
    for (int i = 0; i < 5; ++i) store["m" + std::to_string(i)] = 13 + i;
    EXPECT_EQ(page(1, 17, 12), "m0:13 m1:14 m2:15 m3:16 m4:17 @17");
    EXPECT_EQ(recent.spanOf("v")->base, 7);
    store["b"] = 18;
    EXPECT_EQ(page(1, 18, 12), "m0:13 m1:14 m2:15 m3:16 m4:17 b:18 @18");
    EXPECT_EQ(recent.spanOf("v")->base, 9);
    EXPECT_EQ(recent.spanOf("v")->items, 7u);
    EXPECT_EQ(page(1, 18, 8), "none");
    EXPECT_EQ(page(1, 18, 13), "m1:14 m2:15 m3:16 m4:17 b:18 @18");
    for (int i = 0; i < 2; ++i) store["s" + std::to_string(i)] = 19 + i;
    EXPECT_EQ(page(1, 20, 18), "s0:19 s1:20 @20");
    EXPECT_EQ(recent.spanOf("v")->base, 11);
}

// An item that moves on leaves its older text in its run, which lives on while another item of
// it is held: the budget counts those runs whole. A vault where one large item is edited over and
// over, beside small items edited once each, keeps every run alive with one small item; counted
// by the items held alone, it stayed far under the budget while holding several times the budget.
TEST(RecentChangesTest, RunsKeptAliveByOneItemCountInFull)
{
    std::map<std::string, int64_t> store; // item: its revision
    const std::string large(8 * 1024, 'x');
    const RecentChanges::Reader read = [&](int64_t after, const auto &take) {
        std::map<int64_t, std::string> byRevision;
        for (const auto &[id, revision] : store)
            if (revision > after) byRevision.emplace(revision, id);
        for (const auto &[revision, id] : byRevision)
            take(RecentChanges::Item{id, revision, "\"" + (id == "large" ? large : id) + "\""});
    };
    constexpr size_t kBudget = 2 << 20;
    RecentChanges recent(kBudget, 100'000);
    int64_t head = 0;
    int64_t startedAgainAt = 0;
    for (int i = 0; i < 400; ++i) {
        store["small" + std::to_string(i)] = ++head;
        store["large"] = ++head;
        const auto page = recent.page("v", 0, head, head - 2, 10, read);
        ASSERT_TRUE(page);
        const json p = json::parse(page->whole() + "}");
        ASSERT_EQ(p["items"].size(), 2u);
        EXPECT_EQ(p["items"][0], "small" + std::to_string(i));
        EXPECT_EQ(p["items"][1].get<std::string>().size(), large.size());
        EXPECT_LE(recent.bytes(), kBudget);
        startedAgainAt = std::max(startedAgainAt, recent.spanOf("v")->base);
    }
    // 400 large texts written (3.2 MB): over the budget, the record started again at its head.
    EXPECT_GT(startedAgainAt, 0);
}

// The store is read without the vault's lock: a pull the record already answers is answered
// meanwhile, a pull with a newer head reads the gap itself, and when both reads are taken every
// item is held once, at its latest revision.
TEST(RecentChangesTest, PullsAreAnsweredWhileAnotherReadsTheStore)
{
    std::map<std::string, int64_t> store{{"a", 1}, {"b", 2}}; // item: its revision
    std::function<void()> during;
    int reads = 0;
    const RecentChanges::Reader read = [&](int64_t after, const auto &take) {
        ++reads;
        std::map<int64_t, std::string> byRevision; // the store as the read's statement sees it
        for (const auto &[id, revision] : store)
            if (revision > after) byRevision.emplace(revision, id);
        if (auto meanwhile = std::exchange(during, nullptr)) meanwhile();
        for (const auto &[revision, id] : byRevision)
            take(RecentChanges::Item{id, revision, "\"" + id + ":" + std::to_string(revision) + "\""});
    };
    RecentChanges recent(1 << 20, 100);
    const auto page = [&](int64_t head, int64_t since) {
        const auto held = recent.page("v", 0, head, since, 10, read);
        if (!held) return std::string("none");
        const json p = json::parse(held->whole() + "}");
        std::string out;
        for (const auto &i : p["items"]) out += i.get<std::string>() + " ";
        return out + "@" + std::to_string(p["revision"].get<int64_t>());
    };

    EXPECT_EQ(page(2, 0), "a:1 b:2 @2");
    store["c"] = 3;
    store["a"] = 4;
    std::string answered, newer;
    during = [&] {
        answered = page(2, 1);
        store["b"] = 5; // a push after the first read's statement
        newer = page(5, 2);
    };
    EXPECT_EQ(page(4, 2), "c:3 a:4 @4");
    EXPECT_EQ(answered, "b:2 @2");
    EXPECT_EQ(newer, "c:3 a:4 b:5 @5");
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(page(5, 0), "c:3 a:4 b:5 @5");
    EXPECT_EQ(recent.spanOf("v")->items, 3u);
    EXPECT_EQ(reads, 3);
}

// Requests that ask for a page while it is being made wait for that one rather than making it
// again.
TEST(PageCacheTest, APageIsMadeOnceForRequestsThatAskAtTheSameTime)
{
    PageCache cache(1 << 20);
    std::atomic<int> made{0};
    std::mutex gate;
    std::unique_lock closed(gate);
    std::vector<std::thread> askers;
    std::vector<PageCache::Page> got(8);
    std::atomic<int> started{0};
    for (size_t i = 0; i < got.size(); ++i)
        askers.emplace_back([&, i] {
            ++started;
            got[i] = cache.get("page", [&] {
                ++made;
                std::lock_guard wait(gate); // held until every asker has started
                return PageCache::Entry{"page", 0, false, {}};
            });
        });
    while (started.load() < int(got.size())) std::this_thread::yield();
    closed.unlock();
    for (auto &t : askers) t.join();
    EXPECT_EQ(made.load(), 1);
    for (const auto &p : got) EXPECT_EQ(p, got.front());
}

TEST_P(PullPageTest, RefusedItemsOfAPushLeaveNoGapInTheRevisions)
{
    seed();
    Sync sync{Clock(false)};
    const SignedIn who{"acct", "d1", "jo@example.com"};
    const auto item = [](const char *id, int64_t base) {
        return json{{"id", id}, {"base_version", base}, {"sealed", "c2VhbGVk"}, {"deleted", false}};
    };
    // One new item taken, one on a version never given out refused, one conflict.
    const json answer = sync.push(*_db, who, "vault", json{{"items", {item("new", 0), item("b", 9), item("a", 0)}}});
    EXPECT_EQ(answer["revision"], 5) << answer;
    EXPECT_EQ(answer["results"][0]["revision"], 5);
    EXPECT_EQ(answer["results"][1]["status"], "refused");
    EXPECT_EQ(answer["results"][2]["status"], "conflict");
    EXPECT_EQ(_db->one("SELECT revision FROM vaults WHERE id = 'vault'")->integer(0), 5);
    // Nothing taken: the revision stays.
    EXPECT_EQ(sync.push(*_db, who, "vault", json{{"items", {item("b", 9)}}})["revision"], 5);
    EXPECT_EQ(_db->one("SELECT revision FROM vaults WHERE id = 'vault'")->integer(0), 5);
    // The next push goes on from there.
    EXPECT_EQ(sync.push(*_db, who, "vault", json{{"items", {item("b", 1), item("c", 1)}}})["revision"], 7);
    EXPECT_EQ(pull(4, 1000)["revision"], 7);
}

// Pushes that wait while the vault is taken are applied together, one transaction for the lot,
// and each is answered exactly as it would be on its own, in the order they came: a conflict, a
// refused item or a refused push touches only its own answer.
TEST_P(PullPageTest, GroupedPushesAreAnsweredAsLonePushesWouldBe)
{
    seed();
    _db->execute("INSERT INTO accounts (id, email, state, created_at, auth_salt, auth_verifier, kdf_ops, kdf_mem, "
                 "auth_version, public_key, sealed_keyset) VALUES ('viewer', 'vi@example.com', 'active', 1, 's', "
                 "'v', 3, 67108864, 1, 'p', 'k')");
    _db->execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version) VALUES "
                 "('vault', 'viewer', 'member', 'w', 1)");
    const SignedIn owner{"acct", "d1", "jo@example.com"}, viewer{"viewer", "d1", "vi@example.com"};
    const auto item = [](const char *id, int64_t base) {
        return json{{"id", id}, {"base_version", base}, {"sealed", "c2VhbGVk"}, {"deleted", false}};
    };
    const struct {
        const SignedIn &who;
        json body;
    } pushes[] = {
        {owner, {{"items", {item("a", 1)}}}},                     // applied alone, while the rest wait
        {owner, {{"items", {item("b", 1)}}}},                     // accepted
        {owner, {{"items", {item("b", 1), item("new", 0)}}}},     // a conflict and a new item
        {viewer, {{"items", {item("c", 1)}}}},                    // refused whole: view only
        {owner, {{"items", {item("d.e_f-9", 7), item("c", 1)}}}}, // a version never given out, then taken
    };
    const auto answerOf = [](const std::function<json()> &push) {
        try {
            // Times differ between the two runs; everything else is compared.
            json answer = push();
            answer.erase("server_time");
            for (auto &result : answer["results"])
                if (result.contains("current")) result["current"].erase("changed_at");
            return answer;
        } catch (const Refusal &r) {
            return json{{"refused", r.code}};
        }
    };

    // As lone pushes, one after the other, on a store of their own.
    TestStore lone;
    std::string whyNot;
    ASSERT_TRUE(lone.make(GetParam(), whyNot)) << whyNot;
    auto loneDb = GetParam() == Engine::Postgres ? openPostgres(lone.conninfo) : openSqlite(lone.sqlitePath);
    Schema::migrate(*loneDb);
    seed(*loneDb);
    loneDb->execute("INSERT INTO accounts (id, email, state, created_at, auth_salt, auth_verifier, kdf_ops, kdf_mem, "
                    "auth_version, public_key, sealed_keyset) VALUES ('viewer', 'vi@example.com', 'active', 1, 's', "
                    "'v', 3, 67108864, 1, 'p', 'k')");
    loneDb->execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version) VALUES "
                    "('vault', 'viewer', 'member', 'w', 1)");
    std::vector<json> expected;
    {
        Sync sync{Clock(false)};
        for (const auto &p : pushes)
            expected.push_back(answerOf([&] { return sync.push(*loneDb, p.who, "vault", p.body); }));
    }

    // The same pushes while another connection holds the vault: the first takes its turn and
    // waits for the vault; the others queue behind it, in order, and go in as one group.
    Sync sync{Clock(false)};
    auto holder = open();
    holder->begin();
    holder->execute("UPDATE vaults SET revision = revision WHERE id = 'vault'");
    std::vector<json> answers(std::size(pushes));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(pushes); ++i) {
        threads.emplace_back([&, i] {
            auto db = open();
            answers[i] = answerOf([&] { return sync.push(*db, pushes[i].who, "vault", pushes[i].body); });
        });
        // The first is applying; each later one is queued before the next starts.
        for (;;) {
            const auto queue = sync.queueOf("vault");
            if (queue.applying && queue.waiting == i) break;
            std::this_thread::yield();
        }
    }
    holder->rollback();
    for (auto &t : threads) t.join();

    for (size_t i = 0; i < std::size(pushes); ++i) EXPECT_EQ(answers[i], expected[i]) << "push " << i;
    EXPECT_EQ(expected[2]["results"][0]["status"], "conflict");
    EXPECT_EQ(expected[3], (json{{"refused", "read_only"}}));
    EXPECT_EQ(expected[4]["results"][0]["code"], "wrong_version");
    const std::string state = "SELECT id, version, revision FROM items ORDER BY id";
    const auto rows = [](Database &db, const std::string &sql) {
        std::string out;
        for (const auto &r : db.query(sql)) out += r.text(0) + "@" + r.text(1) + "#" + r.text(2) + " ";
        return out;
    };
    EXPECT_EQ(rows(*_db, state), rows(*loneDb, state));
    EXPECT_EQ(_db->one("SELECT revision FROM vaults")->integer(0),
              loneDb->one("SELECT revision FROM vaults")->integer(0));
    EXPECT_EQ(sync.queueOf("vault").waiting, 0u);
}

// What a group of pushes wrote goes to the recent changes as a page shows it, so that pulls in
// the same process need not read it back from the store; the pages stay the store's, byte for
// byte, whatever the device is called, and a push whose session was read before its device was
// renamed leaves the record to the store.
TEST_P(PullPageTest, PushedItemsAreHeldAsTheStoreShowsThem)
{
    seed();
    Sync sync{Clock(false)};
    // The device's name and the pull epoch as the session check reads them.
    const auto session = [&] {
        const auto row = _db->one("SELECT d.name, e.epoch FROM devices d CROSS JOIN pull_epoch e "
                                  "WHERE d.id = 'd1' AND e.id = 1");
        return SignedIn{"acct", "d1", "jo@example.com", row->optText(0), row->integer(1)};
    };
    const auto head = [&] { return _db->one("SELECT revision FROM vaults WHERE id = 'vault'")->integer(0); };
    const auto withoutTime = [](const Sync::PullAnswer &answer) {
        json page = json::parse(answer.text());
        page.erase("server_time");
        return page;
    };
    const auto samePages = [&](const std::string &what) {
        const SignedIn reader{"acct", "d1", "jo@example.com"};
        for (int64_t since = head(); since >= 0; --since) {
            Sync store{Clock(false), 0, 0, 0};
            EXPECT_EQ(withoutTime(sync.pull(*_db, reader, "vault", since, 1000)),
                      withoutTime(store.pull(*_db, reader, "vault", since, 1000)))
                << what << ", since " << since;
        }
    };
    const auto rename = [&](const char *name) {
        _db->execute("UPDATE devices SET name = $1 WHERE id = 'd1'", {std::string(name)});
    };
    samePages("before any push"); // the record starts here

    const struct {
        const char *what;
        std::function<SignedIn()> who;
        std::vector<std::pair<std::string, bool>> items; // id, deleted
        bool held;                                       // without a read of the store
    } cases[] = {
        {"new items and edits", session, {{"n1", false}, {"b", false}, {"n2", false}}, true},
        {"a deletion", session, {{"n1", true}}, true},
        {"a device renamed before its session was read",
         [&] {
             rename("Jo's \"tablet\"");
             samePages("renamed"); // the record starts again under the new epoch
             return session();
         },
         {{"b", false}},
         true},
        {"a device renamed after its session was read",
         [&] {
             const SignedIn before = session();
             rename("Jo's laptop");
             samePages("renamed"); // the record starts again under the new epoch
             return before;
         },
         {{"n2", false}, {"n3", false}},
         false},
        {"after that", session, {{"a", false}}, true},
    };
    for (const auto &c : cases) {
        const SignedIn who = c.who();
        json list = json::array();
        for (const auto &[id, deleted] : c.items)
            list.push_back({{"id", id}, {"base_version", versionOf(id)}, {"sealed", "c2VhbGVk"}, {"deleted", deleted}});
        const int64_t before = sync.recent().spanOf("vault")->known;
        const json answer = sync.push(*_db, who, "vault", json{{"items", list}});
        ASSERT_EQ(answer["revision"], head()) << c.what << ": " << answer;
        EXPECT_EQ(sync.recent().spanOf("vault")->known, c.held ? head() : before) << c.what;
        samePages(c.what);
    }
}

TEST_P(PullPageTest, StatementsAreReusedAfterFailuresNestingAndRollbacks)
{
    _db->script("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)");
    const std::string insert = "INSERT INTO t (k, v) VALUES ($1, $2)";
    EXPECT_EQ(_db->execute(insert, {int64_t(1), std::string("one")}), 1);
    // The same statement refused, then run again with other values.
    EXPECT_THROW(_db->execute(insert, {int64_t(1), std::string("again")}), ConflictError);
    EXPECT_EQ(_db->execute(insert, {int64_t(2), kNull}), 1);
    // Rolled back, the statement still runs, and what it wrote is gone.
    EXPECT_THROW(inTransaction(*_db,
                               [&] {
                                   _db->execute(insert, {int64_t(3), std::string("three")});
                                   throw StoreError("undo");
                               }),
                 StoreError);
    EXPECT_EQ(_db->execute(insert, {int64_t(4), std::string("four")}), 1);

    // Reading rows one by one while the same statement runs again inside.
    const std::string select = "SELECT k, v FROM t WHERE k >= $1 ORDER BY k";
    std::vector<std::string> seen;
    _db->each(select, {int64_t(0)}, [&](const RowView &row) {
        const auto inner = _db->query(select, {row.integer(0)});
        seen.push_back(std::to_string(row.integer(0)) + ":" + std::string(row.at(1).value_or("NULL")) + "/" +
                       std::to_string(inner.size()));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1:one/3", "2:NULL/2", "4:four/1"}));

    // A statement that cannot run says why, and the connection goes on.
    EXPECT_THROW(_db->query("SELECT nothing FROM nowhere WHERE k = $1", {int64_t(1)}), StoreError);
    EXPECT_EQ(_db->one("SELECT COUNT(*) FROM t")->integer(0), 3);
}

TEST_P(PullPageTest, ConcurrentWritersInOneProcessLoseNothing)
{
    seed();
    constexpr int kThreads = 6, kPushes = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            auto db = open();
            for (int p = 0; p < kPushes; ++p)
                inTransaction(*db, [&] {
                    const int64_t revision =
                        db->one("UPDATE vaults SET revision = revision + 1 WHERE id = 'vault' RETURNING revision")
                            ->integer(0);
                    db->execute("UPDATE items SET revision = $1 WHERE vault_id = 'vault' AND id = 'a'", {revision});
                });
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(_db->one("SELECT revision FROM vaults WHERE id = 'vault'")->integer(0), 4 + kThreads * kPushes);
    EXPECT_EQ(_db->one("SELECT revision FROM items WHERE id = 'a'")->integer(0), 4 + kThreads * kPushes);
}

INSTANTIATE_TEST_SUITE_P(Engines, PullPageTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace
