// The storage interface on both engines: the same schema, migrations, conflicts, limits and
// wake-ups, case by case.
#include "server/service/Limits.h"
#include "server/service/Refusal.h"
#include "server/store/Database.h"
#include "server/store/Schema.h"
#include "support/Engines.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <thread>

using namespace qvsync;
using namespace qvsync::store;
using namespace qvsync::test;

namespace {

class StorageTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!_store.make(GetParam(), whyNot)) GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot;
    }
    std::unique_ptr<Database> open() const
    {
        return GetParam() == Engine::Postgres ? openPostgres(_store.conninfo) : openSqlite(_store.sqlitePath);
    }
    TestStore _store;
};

TEST_P(StorageTest, MigrationsRunOnceEvenWhenTwoConnectionsStartTogether)
{
    auto a = open();
    auto b = open();
    int va = 0;
    int vb = 0;
    std::thread other([&] { vb = Schema::migrate(*b); });
    va = Schema::migrate(*a);
    other.join();
    EXPECT_EQ(va, Schema::latestVersion());
    EXPECT_EQ(vb, Schema::latestVersion());
    EXPECT_EQ(a->one("SELECT MAX(version) FROM schema_migrations")->integer(0), Schema::latestVersion());
    EXPECT_EQ(Schema::migrate(*a), Schema::latestVersion());

    // A store written by a newer server is refused, not written to.
    a->execute("INSERT INTO schema_migrations (version) VALUES ($1)", {int64_t(Schema::latestVersion() + 1)});
    try {
        Schema::migrate(*b);
        FAIL() << "a newer schema was accepted";
    } catch (const StoreError &e) {
        EXPECT_NE(std::string(e.what()).find("newer than this server"), std::string::npos) << e.what();
    }
}

TEST_P(StorageTest, ValuesRoundTripAsTheyStand)
{
    auto db = open();
    Schema::migrate(*db);
    const std::string tricky = "O'Brien $1 \"quoted\" ; DROP TABLE accounts; -- \xc3\xa9\xe2\x80\xae";
    db->execute("INSERT INTO server_meta (name, value) VALUES ($1, $2)", {tricky, std::string("v")});
    db->execute("INSERT INTO rate_limits (name, window_start, hits) VALUES ($1, $2, $3)",
                {std::string("n"), int64_t(-9'000'000'000'000), int64_t(0)});
    EXPECT_EQ(db->one("SELECT value FROM server_meta WHERE name = $1", {tricky})->text(0), "v");
    const auto row = db->one("SELECT window_start, hits, NULL FROM rate_limits WHERE name = 'n'");
    EXPECT_EQ(row->integer(0), -9'000'000'000'000);
    EXPECT_EQ(row->integer(1), 0);
    EXPECT_TRUE(row->isNull(2));

    // Bytes come back as they went in (NULs, every byte value, a single byte, none), read whole
    // or visited, on both engines (PostgreSQL answers them in hexadecimal).
    db->script(Schema::forDialect("CREATE TABLE blobs (k BIGINT PRIMARY KEY, v {blob})", db->dialect()));
    std::string every;
    for (int i = 0; i < 70000; ++i) every.push_back(static_cast<char>(i * 7));
    const std::vector<std::string> values = {every, std::string(1, '\0'), std::string("\xff"), std::string()};
    for (size_t k = 0; k < values.size(); ++k)
        db->execute("INSERT INTO blobs (k, v) VALUES ($1, $2)", {int64_t(k), Blob{values[k]}});
    db->execute("UPDATE blobs SET v = $2 WHERE k = $1", {int64_t(2), Blob{std::string_view("\x80\x00x", 3)}});
    const std::vector<std::string> stored = {every, std::string(1, '\0'), std::string("\x80\x00x", 3), std::string()};
    for (size_t k = 0; k < values.size(); ++k) {
        const auto read = db->one("SELECT v, length(v) FROM blobs WHERE k = $1", {int64_t(k)});
        ASSERT_TRUE(read && !read->isNull(0)) << k;
        EXPECT_EQ(read->text(0), stored[k]) << k;
        EXPECT_EQ(read->integer(1), int64_t(stored[k].size())) << k;
    }
    std::vector<std::string> visited;
    db->each("SELECT v FROM blobs ORDER BY k", {}, [&](const RowView &r) { visited.emplace_back(r.text(0)); });
    EXPECT_EQ(visited, stored);
    // The same from a PostgreSQL server set to answer bytes in the older escape form.
    if (GetParam() == Engine::Postgres) {
        db->script("SET bytea_output = 'escape'");
        for (size_t k = 0; k < values.size(); ++k)
            EXPECT_EQ(db->one("SELECT v FROM blobs WHERE k = $1", {int64_t(k)})->text(0), stored[k]) << k;
    }
}

TEST_P(StorageTest, ADuplicateKeyIsAConflictAndTheTransactionLeavesNothing)
{
    auto db = open();
    Schema::migrate(*db);
    const auto insert = [&](const std::string &name) {
        db->execute("INSERT INTO server_meta (name, value) VALUES ($1, 'x')", {name});
    };
    EXPECT_THROW(inTransaction(*db,
                               [&] {
                                   insert("first");
                                   insert("second");
                                   insert("second");
                               }),
                 ConflictError);
    EXPECT_EQ(db->one("SELECT COUNT(*) FROM server_meta")->integer(0), 0);
    // The connection is usable afterwards.
    insert("first");
    EXPECT_EQ(db->one("SELECT COUNT(*) FROM server_meta")->integer(0), 1);

    // The transaction's very first statement refused, and one that changed nothing: both leave
    // the store as it was and the connection usable, and a read in a transaction sees its writes.
    EXPECT_THROW(inTransaction(*db, [&] { insert("first"); }), ConflictError);
    inTransaction(*db, [] {});
    EXPECT_EQ(inTransaction(*db,
                            [&] {
                                insert("third");
                                return db->one("SELECT COUNT(*) FROM server_meta")->integer(0);
                            }),
              2);
    db->begin();
    insert("fourth");
    db->rollback();
    const auto names = db->query("SELECT name FROM server_meta ORDER BY name");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].text(0), "first");
    EXPECT_EQ(names[1].text(0), "third");

    // A caller that commits after a refused statement: either the writes before it are kept or
    // the commit fails, never a success that wrote nothing.
    db->begin();
    insert("fifth");
    EXPECT_THROW(insert("first"), ConflictError);
    bool committed = true;
    try {
        db->commit();
    } catch (const StoreError &) {
        committed = false;
    }
    EXPECT_EQ(db->one("SELECT COUNT(*) FROM server_meta WHERE name = 'fifth'")->integer(0), committed ? 1 : 0);
    insert("sixth");
    EXPECT_EQ(db->one("SELECT COUNT(*) FROM server_meta WHERE name = 'sixth'")->integer(0), 1);

    // A script that fails as a transaction's first statement is rolled back with the rest, and the
    // next transaction starts clean.
    db->begin();
    EXPECT_THROW(db->script("INSERT INTO server_meta (name, value) VALUES ('seventh', 'x'); SELECT no_such_function()"),
                 StoreError);
    db->rollback();
    inTransaction(*db, [&] { insert("eighth"); });
    EXPECT_EQ(db->one("SELECT COUNT(*) FROM server_meta WHERE name IN ('seventh', 'eighth')")->integer(0), 1);
}

TEST_P(StorageTest, LimitsCountTogetherAcrossConnectionsWithinAWindow)
{
    auto a = open();
    auto b = open();
    Schema::migrate(*a);
    const Limit limit{3, 60'000};
    const int64_t t0 = 1'000'000;
    EXPECT_FALSE(Limits::hit(*a, "k", limit, t0));
    EXPECT_FALSE(Limits::hit(*b, "k", limit, t0 + 1));
    EXPECT_FALSE(Limits::hit(*a, "k", limit, t0 + 2));
    EXPECT_FALSE(Limits::blocked(*a, "other", limit, t0 + 2));
    const auto wait = Limits::hit(*b, "k", limit, t0 + 30'000);
    ASSERT_TRUE(wait);
    EXPECT_EQ(*wait, 30);
    EXPECT_EQ(Limits::blocked(*a, "k", limit, t0 + 59'500), std::optional<int64_t>(1));
    // A new window starts afresh.
    EXPECT_FALSE(Limits::hit(*a, "k", limit, t0 + 60'000));
    EXPECT_FALSE(Limits::blocked(*b, "k", limit, t0 + 60'001));
    try {
        Limits::refuseIf(wait);
        FAIL();
    } catch (const Refusal &r) {
        EXPECT_EQ(r.status, 429);
        EXPECT_EQ(r.code, "rate_limited");
        EXPECT_EQ(r.detail, "Try again in 30 seconds");
    }
}

TEST_P(StorageTest, LimitsCountedTogetherInOneTripAreCountedAsOneByOne)
{
    auto db = open();
    Schema::migrate(*db);
    const Limit two{2, 60'000}, three{3, 60'000};
    const int64_t t0 = 1'000'000;
    EXPECT_FALSE(Limits::hit(*db, "a", two, t0));
    // In order, a name more than once, each under its own limit, inside a transaction as outside.
    const auto waits = inTransaction(*db, [&] {
        return Limits::hits(*db, {{"a", two}, {"b", three}, {"a", two}, {"b", three}, {"b", three}, {"b", three}},
                            t0 + 30'000);
    });
    const std::vector<std::optional<int64_t>> expected = {std::nullopt, std::nullopt, 30,
                                                          std::nullopt, std::nullopt, 60};
    EXPECT_EQ(waits, expected);
    EXPECT_EQ(Limits::blocked(*db, "a", two, t0 + 30'000), std::optional<int64_t>(30));
    EXPECT_EQ(Limits::blocked(*db, "b", three, t0 + 30'000), std::optional<int64_t>(60));
    EXPECT_TRUE(Limits::hits(*db, {}, t0).empty());
    // A new window starts afresh for each, also for hits in a row on one counter that pass its limit.
    EXPECT_EQ(Limits::hits(*db, {{"a", two}, {"b", three}, {"b", three}, {"b", three}, {"b", three}}, t0 + 90'000),
              (std::vector<std::optional<int64_t>>{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 60}));
    EXPECT_EQ(Limits::blocked(*db, "b", three, t0 + 100'000), std::optional<int64_t>(50));
}

TEST_P(StorageTest, AWakeUpIsHeardOnlyOnceItsTransactionCommits)
{
    auto db = open();
    Schema::migrate(*db);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> heard;
    std::unique_ptr<PostgresListener> listener;
    int subscription = 0;
    if (GetParam() == Engine::Postgres) {
        listener = std::make_unique<PostgresListener>(_store.conninfo);
        listener->listen("vault");
    } else {
        subscription = LocalNotifications::subscribe([&](const std::string &channel, const std::string &payload) {
            std::lock_guard lock(mutex);
            heard.push_back(channel + ":" + payload);
            changed.notify_all();
        });
    }
    // Waits for the next wake-up; `timeoutMs` 0 asks whether one is there now.
    const auto next = [&](int timeoutMs) -> std::optional<std::string> {
        if (listener) {
            auto n = listener->wait(timeoutMs);
            if (!n) return std::nullopt;
            return n->channel + ":" + n->payload;
        }
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !heard.empty(); });
        if (heard.empty()) return std::nullopt;
        auto first = heard.front();
        heard.erase(heard.begin());
        return first;
    };

    db->begin();
    db->notify("vault", "v1");
    EXPECT_EQ(next(0), std::nullopt);
    db->commit();
    EXPECT_EQ(next(10'000), std::optional<std::string>("vault:v1"));

    db->begin();
    db->notify("vault", "v2");
    db->rollback();
    // Payloads reach the listener as they stand, and several of one transaction in order.
    db->begin();
    db->notify("vault", "it's \\ 'v4'");
    db->notify("vault", "v5");
    db->commit();
    EXPECT_EQ(next(10'000), std::optional<std::string>("vault:it's \\ 'v4'"));
    EXPECT_EQ(next(10'000), std::optional<std::string>("vault:v5"));
    db->notify("vault", "v3"); // outside a transaction: at once
    EXPECT_EQ(next(10'000), std::optional<std::string>("vault:v3"));
    if (subscription) LocalNotifications::unsubscribe(subscription);
}

// The vault watch's listener waits without a limit and is stopped through a descriptor of its
// own: once that is readable the wait ends, ahead of what is still on the line.
TEST_P(StorageTest, AListenersWaitEndsOnceItsWakeDescriptorIsReadable)
{
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "a listener of PostgreSQL's";
    auto db = open();
    PostgresListener listener(_store.conninfo);
    listener.listen("vault");
    int wake[2];
    ASSERT_EQ(::pipe(wake), 0);
    db->notify("vault", "v1");
    const auto first = listener.wait(10'000, wake[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->payload, "v1") << "a notification while the descriptor is quiet";

    ASSERT_EQ(::write(wake[1], "x", 1), 1);
    db->notify("vault", "v2");
    EXPECT_FALSE(listener.wait(-1, wake[0]).has_value()) << "woken, not waiting on";
    char drained = 0;
    ASSERT_EQ(::read(wake[0], &drained, 1), 1);
    const auto second = listener.wait(10'000, wake[0]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->payload, "v2") << "what came meanwhile is still heard";
    ::close(wake[0]);
    ::close(wake[1]);
}

TEST_P(StorageTest, APoolOpensItsConnectionsAheadAndKeepsThoseOpenedBeforeAFailure)
{
    int opened = 0;
    int failAt = -1;
    Pool pool(
        [&]() -> std::unique_ptr<Database> {
            if (opened == failAt) throw StoreError("no more sessions");
            ++opened;
            return open();
        },
        GetParam() == Engine::Postgres ? Dialect::Postgres : Dialect::Sqlite);
    pool.keepOpen(3);
    EXPECT_EQ(opened, 3);
    {
        // Three requests at once find theirs open; a fourth opens one.
        auto a = pool.acquire(), b = pool.acquire(), c = pool.acquire();
        EXPECT_EQ(opened, 3);
        EXPECT_EQ(a->one("SELECT 1")->integer(0), 1);
        auto d = pool.acquire();
        EXPECT_EQ(opened, 4);
    }
    pool.keepOpen(2); // four idle already
    EXPECT_EQ(opened, 4);

    failAt = 5;
    EXPECT_THROW(pool.keepOpen(6), StoreError);
    EXPECT_EQ(opened, 5);
    std::vector<Pool::Lease> held;
    for (int i = 0; i < 5; ++i) held.push_back(pool.acquire());
    EXPECT_EQ(opened, 5);
    EXPECT_THROW(pool.acquire(), StoreError);
}

// A batch is one round trip on PostgreSQL (a pipeline) and statements in turn on SQLite; either
// way each statement sees the ones before it, each answers with its rows and the rows it
// changed, and a refused one stops the batch and leaves its transaction to be rolled back.
TEST_P(StorageTest, ABatchAnswersEachStatementAndStopsAtARefusedOne)
{
    auto db = open();
    auto other = open();
    db->script("CREATE TABLE t (k BIGINT PRIMARY KEY, v TEXT)");
    const std::string insert = "INSERT INTO t (k, v) VALUES ($1, $2)";
    const std::string count = "SELECT COUNT(*) FROM t";
    const auto keys = [&] {
        std::string out;
        for (const auto &row : other->query("SELECT k FROM t ORDER BY k")) out += row.text(0) + " ";
        return out;
    };

    // Outside a transaction.
    auto results = db->batch({{insert, {int64_t(1), std::string("one")}}, {insert, {int64_t(2), kNull}}, {count, {}}});
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].changed, 1);
    EXPECT_EQ(results[1].changed, 1);
    ASSERT_EQ(results[2].rows.size(), 1u);
    EXPECT_EQ(results[2].rows[0].integer(0), 2);
    EXPECT_EQ(results[2].changed, 0);
    EXPECT_EQ(keys(), "1 2 ");

    // Inside one, as its first statements: nothing is seen elsewhere before the commit; a write
    // that returns rows gives both; a statement that matches nothing changes nothing.
    db->begin();
    results = db->batch({{insert, {int64_t(3), std::string("three")}},
                         {"UPDATE t SET v = $2 WHERE k = $1 RETURNING k", {int64_t(1), std::string("uno")}},
                         {"UPDATE t SET v = $2 WHERE k = $1", {int64_t(9), std::string("none")}},
                         {"SELECT v FROM t WHERE k = $1", {int64_t(1)}}});
    EXPECT_EQ(results[0].changed, 1);
    EXPECT_EQ(results[1].changed, 1);
    ASSERT_EQ(results[1].rows.size(), 1u);
    EXPECT_EQ(results[1].rows[0].integer(0), 1);
    EXPECT_EQ(results[2].changed, 0);
    EXPECT_EQ(results[3].rows.at(0).text(0), "uno");
    EXPECT_EQ(keys(), "1 2 ");
    db->commit();
    EXPECT_EQ(keys(), "1 2 3 ");

    // A refused statement in the middle of a transaction's batch: the batch throws what refused
    // it, and the rollback leaves nothing of the transaction, before or after it.
    db->begin();
    db->execute(insert, {int64_t(4), std::string("four")});
    EXPECT_THROW(db->batch({{insert, {int64_t(5), std::string("five")}},
                            {insert, {int64_t(1), std::string("again")}},
                            {insert, {int64_t(6), std::string("six")}}}),
                 ConflictError);
    db->rollback();
    EXPECT_TRUE(db->healthy());
    EXPECT_EQ(keys(), "1 2 3 ");
    // The connection and its statements go on.
    EXPECT_EQ(db->batch({{insert, {int64_t(7), std::string("seven")}}, {count, {}}})[1].rows.at(0).integer(0), 4);
    EXPECT_TRUE(db->batch({}).empty());
    // One statement over the most a batch holds: refused before any runs.
    const std::vector<Batched> tooMany(Database::kMaxBatch + 1, Batched{insert, {int64_t(8), std::string("eight")}});
    EXPECT_THROW(db->batch(tooMany), StoreError);
    EXPECT_EQ(keys(), "1 2 3 7 ");
}

INSTANTIATE_TEST_SUITE_P(Engines, StorageTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

// A commit that takes SQLite's log past its checkpoint mark returns before the checkpoint; the
// log still reaches the file, from the store's own thread, with no further write and no close.
TEST(SqliteCheckpointTest, ALargeCommitReachesTheFileWithoutAnotherWriteOrAClose)
{
    TestStore store;
    std::string whyNot;
    ASSERT_TRUE(store.make(Engine::Sqlite, whyNot));
    const auto db = openSqlite(store.sqlitePath);
    db->script("CREATE TABLE big (v TEXT)");
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, store.sqlitePath.c_str(), IN_MODIFY), 0);
    constexpr uintmax_t kBytes = 6u << 20;
    inTransaction(*db, [&] { db->execute("INSERT INTO big (v) VALUES ($1)", {std::string(kBytes, 'x')}); });
    // Each write into the file is an event: the wait ends with the one that completes it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::filesystem::file_size(store.sqlitePath) < kBytes && std::chrono::steady_clock::now() < deadline) {
        pollfd event{watch, POLLIN, 0};
        ::poll(&event, 1, 1000);
        char drained[4096];
        while (::read(watch, drained, sizeof drained) > 0) { }
    }
    ::close(watch);
    EXPECT_GE(std::filesystem::file_size(store.sqlitePath), kBytes);
    EXPECT_EQ(db->one("SELECT length(v) FROM big")->integer(0), int64_t(kBytes));
}

} // namespace
