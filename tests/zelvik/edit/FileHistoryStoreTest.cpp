// The sealed store of earlier file versions on its own: versions of one file on one server apart
// from those of other files and servers, newest first, contents never plain in the file; each
// limit (versions per file, days, bytes in all) dropping the oldest and never the version just
// kept; and a store sealed under another key, or changed by another program, failing to list,
// add and prune while every row stays, until it is cleared.

#include "zelvik/edit/FileHistoryStore.h"
#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace zelvik::edit {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kDay = 24LL * 60 * 60 * 1000;
constexpr int64_t kNow = 1'765'000'000'000;

class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        _path = fs::temp_directory_path() / ("qv-filehistory-" + std::to_string(random()));
    }
    ~TempFolder() { fs::remove_all(_path); }
    const fs::path &path() const { return _path; }

private:
    fs::path _path;
};

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

wire::FileHistoryLimits limits(uint32_t versions = 50, uint32_t days = 30, uint64_t total = 104'857'600)
{
    return {versions, days, total};
}

class FileHistoryStoreTest : public testing::Test {
protected:
    FileHistoryStore open() { return open(_key); }
    FileHistoryStore open(const crypto::SecureBytes &key)
    {
        return FileHistoryStore(_folder.path(), vault::SealedBox(key, FileHistoryStore::kStoreName));
    }
    int64_t rows()
    {
        storage::SqliteDatabase db(_folder.path() / FileHistoryStore::kFileName,
                                   storage::SqliteDatabase::Mode::OpenExisting);
        storage::SqliteStatement count(db.handle(), "SELECT count(*) FROM versions");
        return count.step() ? count.columnInt(0) : -1;
    }
    std::string fileBytes()
    {
        std::ifstream in(_folder.path() / FileHistoryStore::kFileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> ids(const std::vector<wire::FileVersionItem> &items)
    {
        std::vector<std::string> out;
        for (const auto &item : items) out.push_back(item.id);
        return out;
    }

    TempFolder _folder;
    crypto::SecureBytes _key = crypto::SecureBytes::random(32);
};

TEST_F(FileHistoryStoreTest, KeepsVersionsPerFileAndServerNewestFirstAndSealed)
{
    std::string first, second, otherServer, otherPath;
    {
        auto store = open();
        EXPECT_TRUE(store.list(std::nullopt, std::nullopt).empty());
        EXPECT_EQ(store.usedBytes(), 0u);
        const auto a = store.add("host-1", "web", "/etc/app.conf", bytes("port = 80\n"), kNow - 2000, limits());
        first = a.id;
        EXPECT_EQ(a.serverLabel, "web");
        EXPECT_EQ(a.savedAt, kNow - 2000);
        EXPECT_EQ(a.size, 10u);
        second = store.add("host-1", "web", "/etc/app.conf", bytes("port = 81\n"), kNow - 1000, limits()).id;
        otherServer = store.add("host-2", "db", "/etc/app.conf", bytes("x"), kNow, limits()).id;
        otherPath = store.add("host-1", "web", "/etc/other.conf", bytes("y"), kNow, limits()).id;
    }
    auto store = open(); // as after a restart
    EXPECT_EQ(ids(store.list("host-1", "/etc/app.conf")), (std::vector<std::string>{second, first}));
    EXPECT_EQ(ids(store.list("host-2", "/etc/app.conf")), (std::vector<std::string>{otherServer}));
    EXPECT_EQ(store.list(std::nullopt, std::nullopt).size(), 4u);
    EXPECT_EQ(store.list("host-1", std::nullopt).size(), 3u);
    EXPECT_EQ(store.read(first), bytes("port = 80\n"));
    EXPECT_THROW(store.read("no-such-version"), std::runtime_error);
    EXPECT_GT(store.usedBytes(), 0u);

    const std::string file = fileBytes();
    for (const char *plain : {"port = 8", "/etc/app.conf", "host-1", "web"})
        EXPECT_EQ(file.find(plain), std::string::npos) << plain;

    store.clear();
    EXPECT_TRUE(store.list(std::nullopt, std::nullopt).empty());
    EXPECT_EQ(store.usedBytes(), 0u);
    EXPECT_EQ(rows(), 0);
}

TEST_F(FileHistoryStoreTest, LimitsDropTheOldestButNeverTheVersionJustKept)
{
    auto store = open();
    // Versions per file: only the file that went over loses its oldest.
    const auto keepOther = store.add("h", "web", "/other", bytes("o"), kNow - 10, limits(2)).id;
    const auto v1 = store.add("h", "web", "/f", bytes("1"), kNow - 3, limits(2)).id;
    const auto v2 = store.add("h", "web", "/f", bytes("2"), kNow - 2, limits(2)).id;
    const auto v3 = store.add("h", "web", "/f", bytes("3"), kNow - 1, limits(2)).id;
    EXPECT_EQ(ids(store.list("h", "/f")), (std::vector<std::string>{v3, v2}));
    EXPECT_EQ(ids(store.list("h", "/other")), (std::vector<std::string>{keepOther}));

    // Days: pruning at a later time drops what is older than the limit.
    store.enforce(kNow - 10 + 30 * kDay + 5, limits(2, 30));
    EXPECT_EQ(ids(store.list(std::nullopt, std::nullopt)), (std::vector<std::string>{v3, v2}));
    store.enforce(kNow + 31 * kDay, limits(2, 30));
    EXPECT_TRUE(store.list(std::nullopt, std::nullopt).empty());

    // Bytes in all: the oldest go first; a version larger than the limit alone still stays.
    const uint64_t one = [&] {
        store.add("h", "web", "/g", std::vector<uint8_t>(1000, 'a'), kNow, limits());
        const uint64_t used = store.usedBytes();
        store.clear();
        return used;
    }();
    const auto b1 = store.add("h", "web", "/g", std::vector<uint8_t>(1000, 'a'), kNow + 1, limits(50, 30, 2 * one)).id;
    const auto b2 = store.add("h", "web", "/h", std::vector<uint8_t>(1000, 'b'), kNow + 2, limits(50, 30, 2 * one)).id;
    const auto b3 = store.add("h", "web", "/g", std::vector<uint8_t>(1000, 'c'), kNow + 3, limits(50, 30, 2 * one)).id;
    EXPECT_EQ(ids(store.list(std::nullopt, std::nullopt)), (std::vector<std::string>{b3, b2}));
    const auto big = store.add("h", "web", "/g", std::vector<uint8_t>(5000, 'd'), kNow + 4, limits(50, 30, one)).id;
    EXPECT_EQ(ids(store.list(std::nullopt, std::nullopt)), (std::vector<std::string>{big}));
    (void)b1;
}

TEST_F(FileHistoryStoreTest, AStoreThatDoesNotOpenIsNeverPrunedOrAddedToUntilCleared)
{
    open().add("h", "web", "/f", bytes("kept"), kNow, limits());
    open().add("h", "web", "/f", bytes("kept too"), kNow, limits());
    {
        auto foreign = open(crypto::SecureBytes::random(32)); // another key of this device
        EXPECT_THROW(foreign.list(std::nullopt, std::nullopt), std::runtime_error);
        EXPECT_THROW(foreign.enforce(kNow + 365 * kDay, limits(1, 1, 1)), std::runtime_error);
        EXPECT_THROW(foreign.add("h", "web", "/f", bytes("new"), kNow, limits(1)), std::runtime_error);
        EXPECT_EQ(rows(), 2);
    }
    {
        // Another program changes one sealed description.
        storage::SqliteDatabase db(_folder.path() / FileHistoryStore::kFileName,
                                   storage::SqliteDatabase::Mode::OpenExisting);
        db.exec("UPDATE versions SET about = about || x'00' WHERE seq = 1");
    }
    auto store = open();
    EXPECT_THROW(store.list(std::nullopt, std::nullopt), std::runtime_error);
    EXPECT_THROW(store.enforce(kNow + 365 * kDay, limits(1, 1, 1)), std::runtime_error);
    EXPECT_EQ(rows(), 2);
    store.clear();
    EXPECT_EQ(rows(), 0);
    store.add("h", "web", "/f", bytes("fresh"), kNow, limits());
    EXPECT_EQ(store.list(std::nullopt, std::nullopt).size(), 1u);
    EXPECT_THROW(FileHistoryStore("relative/history", vault::SealedBox(_key, "x")), std::invalid_argument);
}

} // namespace
} // namespace zelvik::edit
