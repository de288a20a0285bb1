// The sealed connection history: records come back whole and replace each other by id, a record
// that was moved or altered in the file is not listed (and not lost), another device key reads
// nothing, and the four operations work through the real libzelvik.so with a key from the
// keyring.

#include "zelvik/connhistory/ConnectionHistoryStore.h"
#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"

#include "tests/support/RealCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

namespace zelvik::connhistory {
namespace {

namespace fs = std::filesystem;
using wire::ConnectionKind;
using wire::ConnectionOutcome;
using wire::ConnectionRecord;

class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        _path = fs::temp_directory_path() / ("qv-connhistory-" + std::to_string(random()));
    }
    ~TempFolder() { fs::remove_all(_path); }
    const fs::path &path() const { return _path; }

private:
    fs::path _path;
};

bool sameRecord(const ConnectionRecord &a, const ConnectionRecord &b)
{
    return a.id == b.id && a.hostKey == b.hostKey && a.label == b.label && a.kind == b.kind &&
        a.startedAt == b.startedAt && a.durationMs == b.durationMs && a.outcome == b.outcome &&
        a.recorded == b.recorded;
}

ConnectionRecord record(std::string id, ConnectionOutcome outcome = ConnectionOutcome::Open)
{
    return ConnectionRecord{std::move(id), "host-1", "web \xf0\x9f\x8c\x90", ConnectionKind::Mosh, -1, std::nullopt,
                            outcome,       true};
}

const ConnectionRecord *find(const std::vector<ConnectionRecord> &records, const std::string &id)
{
    const auto it = std::find_if(records.begin(), records.end(), [&](const auto &r) { return r.id == id; });
    return it == records.end() ? nullptr : &*it;
}

class ConnectionHistoryStoreTest : public testing::Test {
protected:
    ConnectionHistoryStore open()
    {
        return ConnectionHistoryStore(_folder.path(), vault::SealedBox(_key, "connection-history"));
    }

    TempFolder _folder;
    crypto::SecureBytes _key = crypto::SecureBytes::random(32);
};

TEST_F(ConnectionHistoryStoreTest, RecordsComeBackWholeAndReplaceEachOtherById)
{
    {
        auto store = open();
        EXPECT_TRUE(store.list().empty());
        store.put(record("a"));
        store.put(record("b"));
        ConnectionRecord ended = record("a", ConnectionOutcome::AuthFailed);
        ended.durationMs = 1234;
        store.put(ended);
    }
    auto store = open(); // what was written is in the file
    const auto records = store.list();
    ASSERT_EQ(records.size(), 2u);
    ConnectionRecord expected = record("a", ConnectionOutcome::AuthFailed);
    expected.durationMs = 1234;
    ASSERT_TRUE(find(records, "a"));
    EXPECT_TRUE(sameRecord(*find(records, "a"), expected));
    EXPECT_TRUE(sameRecord(*find(records, "b"), record("b")));
    EXPECT_EQ(fs::status(_folder.path()).permissions() & fs::perms::all, fs::perms::owner_all);

    store.clear();
    EXPECT_TRUE(store.list().empty());
}

TEST_F(ConnectionHistoryStoreTest, KeepsOnlyTheNewestRecordsAsTheListDoes)
{
    auto store = open();
    const int total = ConnectionHistoryStore::kMaxRecords + 5;
    for (int i = 0; i < total; ++i) store.put(record("r" + std::to_string(i)));
    // Rewriting a kept record (its end) keeps its place.
    store.put(record("r10", ConnectionOutcome::Success));
    const auto records = store.list();
    ASSERT_EQ(records.size(), size_t(ConnectionHistoryStore::kMaxRecords));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(find(records, "r" + std::to_string(i))) << "the oldest went";
    ASSERT_TRUE(find(records, "r10"));
    EXPECT_EQ(find(records, "r10")->outcome, ConnectionOutcome::Success);
    EXPECT_TRUE(find(records, "r" + std::to_string(total - 1)));
}

TEST_F(ConnectionHistoryStoreTest, AMovedRecordIsNotListedAndStaysInTheFile)
{
    {
        auto store = open();
        store.put(record("a"));
        store.put(record("b"));
    }
    {
        // Another program swaps the sealed contents of two rows.
        storage::SqliteDatabase db(_folder.path() / ConnectionHistoryStore::kFileName,
                                   storage::SqliteDatabase::Mode::OpenExisting);
        db.exec("UPDATE connection SET id = 'x' WHERE id = 'a'");
        db.exec("UPDATE connection SET id = 'a' WHERE id = 'b'");
        db.exec("UPDATE connection SET id = 'b' WHERE id = 'x'");
    }
    auto store = open();
    EXPECT_TRUE(store.list().empty());
    storage::SqliteDatabase db(_folder.path() / ConnectionHistoryStore::kFileName,
                               storage::SqliteDatabase::Mode::OpenExisting);
    storage::SqliteStatement count(db.handle(), "SELECT count(*) FROM connection");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.columnInt(0), 2);
}

TEST_F(ConnectionHistoryStoreTest, AnotherDeviceKeyReadsNothing)
{
    open().put(record("a"));
    ConnectionHistoryStore other(_folder.path(),
                                 vault::SealedBox(crypto::SecureBytes::random(32), "connection-history"));
    EXPECT_TRUE(other.list().empty());
}

TEST_F(ConnectionHistoryStoreTest, RefusesRecordsTheAppCannotHaveMade)
{
    auto store = open();
    EXPECT_THROW(store.put(record("")), std::invalid_argument);
    ConnectionRecord bad = record("a");
    bad.kind = static_cast<ConnectionKind>(9);
    EXPECT_THROW(store.put(bad), std::invalid_argument);
    ConnectionRecord refused = record("k");
    refused.outcome = ConnectionOutcome::KeyRefused;
    EXPECT_NO_THROW(store.put(refused)) << "a key not trusted is an outcome of its own";
    EXPECT_THROW(ConnectionHistoryStore("relative/history", vault::SealedBox(_key, "x")), std::invalid_argument);
}

// --- Through the real libzelvik.so ---------------------------------------------------------------

using qv::test::RealCore;

// Calls an asynchronous operation and returns its reply.
RealCore::Message call(int32_t id, const wire::Writer &args)
{
    auto reply = RealCore::instance().next(RealCore::instance().callAsync(id, args));
    return reply.value_or(RealCore::Message{});
}

std::string errorText(const RealCore::Message &reply)
{
    if (reply.empty() || reply[0] != uint8_t(wire::ReplyAction::Error)) return {};
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    return reader.string();
}

TEST(ConnectionHistoryThroughTheCore, OpensWritesListsAndClearsTheSealedStore)
{
    RealCore &core = RealCore::instance();
    ASSERT_TRUE(core.loaded()) << core.loadError();
    if (!std::getenv("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";

    EXPECT_EQ(errorText(call(94, wire::Writer())), "the connection history is not open");

    const auto keyReply = call(166, wire::Writer());
    ASSERT_FALSE(keyReply.empty());
    ASSERT_EQ(keyReply[0], uint8_t(wire::ReplyAction::Success));
    wire::Reader keyReader(keyReply.data() + 1, keyReply.size() - 1);
    std::vector<uint8_t> keyRef;
    wire::decode(keyReader, keyRef);

    TempFolder folder;
    wire::Writer init;
    wire::encode(init, (folder.path() / "history").string());
    wire::encode(init, keyRef);
    const auto opened = call(93, init);
    ASSERT_EQ(opened.at(0), uint8_t(wire::ReplyAction::Success)) << errorText(opened);

    ConnectionRecord first = record("r1");
    first.startedAt = 1700000000123;
    for (const auto &r : {first, record("r2", ConnectionOutcome::Cancelled)}) {
        wire::Writer put;
        wire::encode(put, r);
        EXPECT_EQ(call(95, put).at(0), uint8_t(wire::ReplyAction::Success));
    }
    const auto listed = call(94, wire::Writer());
    ASSERT_EQ(listed.at(0), uint8_t(wire::ReplyAction::Success));
    wire::Reader reader(listed.data() + 1, listed.size() - 1);
    std::vector<ConnectionRecord> records;
    wire::decode(reader, records);
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(sameRecord(*find(records, "r1"), first));

    EXPECT_EQ(call(92, wire::Writer()).at(0), uint8_t(wire::ReplyAction::Success));
    const auto empty = call(94, wire::Writer());
    ASSERT_EQ(empty.at(0), uint8_t(wire::ReplyAction::Success));
    EXPECT_EQ(empty.size(), 5u); // a list of no records
}

} // namespace
} // namespace zelvik::connhistory
