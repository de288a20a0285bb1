// The device's sealed texts (the answer cache, the command history), each in its own file: the
// text comes back unchanged after the store is opened again (as after a restart), nothing of it is
// plain in the folder, a text altered in the file, sealed under another device key or for another
// store fails to load and stays (nothing replaces it behind the app's back), a wipe leaves nothing.

#include "zelvik/assist/AskCacheStore.h"
#include "zelvik/history/CommandHistoryStore.h"
#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <vector>

namespace zelvik::vault {
namespace {

namespace fs = std::filesystem;

class SealedTextFolder {
public:
    SealedTextFolder()
    {
        std::random_device random;
        _path = fs::temp_directory_path() / ("qv-sealedtext-" + std::to_string(random()));
    }
    ~SealedTextFolder() { fs::remove_all(_path); }
    const fs::path &path() const { return _path; }

private:
    fs::path _path;
};

// What each store keeps and a fragment of it that must never be plain in its folder.
struct AskCase {
    using Store = assist::AskCacheStore;
    static constexpr const char *kTable = "answers";
    static constexpr const char *kText =
        R"({"v":1,"e":[{"k":"linux|en|free disk space on the root volume","t":1700000000000,"r":{"s":"unavailable"}}]})";
    static constexpr const char *kFragment = "free disk space";
    static constexpr const char *kOtherStore = history::CommandHistoryStore::kStoreName;
};

struct HistoryCase {
    using Store = history::CommandHistoryStore;
    static constexpr const char *kTable = "history";
    static constexpr const char *kText = R"([{"s":"h1","n":"web","c":"ls -la","t":1700000000000,"k":2,"y":true}])";
    static constexpr const char *kFragment = "ls -la";
    static constexpr const char *kOtherStore = assist::AskCacheStore::kStoreName;
};

template<class Case> class SealedTextStoreTest : public testing::Test {
protected:
    using Store = typename Case::Store;

    Store open(const fs::path &folder, const crypto::SecureBytes &key, const char *storeName = Store::kStoreName)
    {
        return Store(folder, SealedBox(key, storeName));
    }
    Store open() { return open(_folder.path(), _key); }
    void exec(const std::string &sql)
    {
        storage::SqliteDatabase db(_folder.path() / Store::kFileName, storage::SqliteDatabase::Mode::OpenExisting);
        db.exec(sql);
    }
    // Flips the lowest bit of the sealed text's last byte: a change whatever that byte was.
    void flipLastBit()
    {
        storage::SqliteDatabase db(_folder.path() / Store::kFileName, storage::SqliteDatabase::Mode::OpenExisting);
        int64_t row = 0;
        std::vector<uint8_t> sealed;
        {
            storage::SqliteStatement read(db.handle(), std::string("SELECT rowid, sealed FROM ") + Case::kTable);
            ASSERT_TRUE(read.step());
            row = read.columnInt(0);
            const auto blob = read.columnBlob(1);
            sealed.assign(blob.begin(), blob.end());
        }
        ASSERT_FALSE(sealed.empty());
        sealed.back() ^= 0x01;
        storage::SqliteStatement write(db.handle(),
                                       std::string("UPDATE ") + Case::kTable + " SET sealed = ?1 WHERE rowid = ?2");
        write.bind(1, std::span<const uint8_t>(sealed)).bind(2, row).run();
    }
    int64_t rows()
    {
        storage::SqliteDatabase db(_folder.path() / Store::kFileName, storage::SqliteDatabase::Mode::OpenExisting);
        storage::SqliteStatement count(db.handle(), std::string("SELECT count(*) FROM ") + Case::kTable);
        return count.step() ? count.columnInt(0) : -1;
    }
    // Every file of the folder, the database's log included.
    std::string folderBytes()
    {
        std::string all;
        for (const auto &entry : fs::directory_iterator(_folder.path())) {
            std::ifstream in(entry.path(), std::ios::binary);
            all += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    }

    SealedTextFolder _folder;
    crypto::SecureBytes _key = crypto::SecureBytes::random(32);
};

using Cases = testing::Types<AskCase, HistoryCase>;
TYPED_TEST_SUITE(SealedTextStoreTest, Cases);

TYPED_TEST(SealedTextStoreTest, KeptAcrossARestartSealedAndWiped)
{
    const std::string text = TypeParam::kText;
    {
        auto store = this->open();
        EXPECT_EQ(store.load(), std::nullopt);
        store.save("{}");
        store.save(text);
    }
    auto store = this->open();
    EXPECT_EQ(store.load(), text);
    EXPECT_EQ(this->rows(), 1);
    EXPECT_EQ(this->folderBytes().find(TypeParam::kFragment), std::string::npos); // sealed, never plain
    EXPECT_EQ(fs::status(this->_folder.path()).permissions() & fs::perms::all, fs::perms::owner_all);

    store.wipe();
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_EQ(this->rows(), 0);
    EXPECT_EQ(this->folderBytes().find(text.substr(0, 20)), std::string::npos);
}

TYPED_TEST(SealedTextStoreTest, ATamperedForeignOrMisplacedTextFailsToLoadAndStays)
{
    const std::string text = TypeParam::kText;
    const std::string table = TypeParam::kTable;
    // Another program changes the sealed text: a bit of its last byte, or a byte more.
    for (const bool flip : {true, false}) {
        SCOPED_TRACE(flip ? "a bit of the last byte flipped" : "a byte appended");
        this->open().save(text);
        if (flip) {
            this->flipLastBit();
        } else {
            this->exec("UPDATE " + table + " SET sealed = sealed || x'00'");
        }
        EXPECT_THROW(this->open().load(), std::runtime_error);
        EXPECT_EQ(this->rows(), 1);
    }

    SealedTextFolder other;
    this->open(other.path(), this->_key).save(text);
    auto foreign = this->open(other.path(), crypto::SecureBytes::random(32));
    EXPECT_THROW(foreign.load(), std::runtime_error);
    // Sealed for another store of the same device: does not open here either.
    auto otherStore = this->open(other.path(), this->_key, TypeParam::kOtherStore);
    EXPECT_THROW(otherStore.load(), std::runtime_error);

    EXPECT_THROW(this->open("relative/texts", this->_key), std::invalid_argument);
}

} // namespace
} // namespace zelvik::vault
