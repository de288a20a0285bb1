#include "VaultOpsFixture.h"

#include "tests/support/SmallDisk.h"

#include <fstream>
#include <iterator>

namespace vault_ops_test {

namespace {

// The bytes the vault's log holds (none when it is gone).
uintmax_t logBytes(const std::string &vaultPath)
{
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(vaultPath + "-wal", ec);
    return ec ? 0 : size;
}

std::string textOfFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(VaultOps, ChangesCommittedOnAFullDiskAreDoneAndTheirLogEmptiesOnceThereIsRoom)
{
    testing_support::SmallDisk disk(root / "disk", 16u << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string newPassword = "a new and much longer password 81";
    struct Case {
        const char *name;
        // Makes the change; gives the kit that opens the vault after it.
        std::function<wire::NewKit(const wire::NewKit &)> change;
        std::string passwordAfter;
    };
    const std::vector<Case> cases = {
        {"password change",
         [&](const wire::NewKit &kit) {
             awaitTask(core::vault::vaultChangePassword(kPassword, newPassword), 30000);
             return kit;
         },
         newPassword},
        {"new recovery kit",
         [&](const wire::NewKit &) { return awaitTask(core::vault::vaultNewRecoveryKit(kPassword), 30000); },
         kPassword},
    };
    size_t folder = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path here = disk.folder() / std::to_string(folder++);
        std::filesystem::create_directories(here);
        path = (here / "vault.db").string();
        const wire::NewKit kit = startVault();
        // A large entity written and deleted leaves pages in the log that the file has no room
        // for yet (fewer than make SQLite copy them on its own): emptying the log must grow the
        // file, which the full disk refuses, while the change's own pages still fit in the log.
        const auto ids = create({{"snippet", R"({"label":"big","script":")" + std::string(1200 * 1024, 'x') + "\"}"}});
        awaitTask(core::vault::entityDelete(ids.at(0)));
        ASSERT_TRUE(disk.fill(256 * 1024));

        wire::NewKit after;
        std::string failure;
        try {
            after = c.change(kit);
        } catch (const std::exception &e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, "") << "the change is kept in the file";
        EXPECT_GT(logBytes(path), 0u) << "the log was emptied on the full disk: this case shows nothing";

        // The next call finds room and empties the log, the old ways in with it.
        disk.release();
        EXPECT_TRUE(awaitTask(core::vault::entityList("snippet")).empty());
        EXPECT_EQ(logBytes(path), 0u);

        awaitTask(core::vault::vaultLock());
        EXPECT_FALSE(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, kit.secretKey)).empty())
            << "the vault still opens as before the change";
        awaitTask(core::vault::vaultUnlock(path, localKey, c.passwordAfter, after.secretKey), 30000);
        awaitTask(core::vault::vaultLock());
        std::filesystem::remove_all(here);
    }

    // A vault that cannot be made on the full disk leaves no file that would pass for one.
    const std::filesystem::path here = disk.folder() / "new";
    std::filesystem::create_directories(here);
    path = (here / "vault.db").string();
    ASSERT_TRUE(disk.fill(0));
    EXPECT_FALSE(failureOf(core::vault::vaultCreate(path, localKey, kNoAccount, kPassword)).empty());
    EXPECT_TRUE(std::filesystem::is_empty(here));
    disk.release();
    createVault();
}

TEST_F(VaultOps, AVaultIsMadeBelowALinkedFolderAndALinkAmongItsOwnFilesIsNamed)
{
    // A home on another disk, reached through a link, with the support folder still to be made.
    std::filesystem::create_directories(root / "other-disk");
    std::filesystem::create_directory_symlink(root / "other-disk", root / "home");
    path = (root / "home" / ".local" / "vault.db").string();
    const wire::NewKit kit = createVault();
    create({{"tag", R"({"label":"kept"})"}});
    awaitTask(core::vault::vaultLock());
    awaitTask(core::vault::vaultUnlock(path, localKey, kPassword, kit.secretKey), 30000);
    EXPECT_EQ(awaitTask(core::vault::entityList("tag")).size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "other-disk" / ".local" / "vault.db"));
    awaitTask(core::vault::vaultLock());

    // A link planted beside the vault is named for what it is, not taken for damage (which would
    // offer to set the vault aside), and nothing is written through it.
    const std::filesystem::path target = root / "target";
    std::ofstream(target) << "not the vault's";
    std::filesystem::create_symlink(target, path + "-wal");
    for (const std::string &refused : {failureOf(core::vault::vaultUnlockRemembered(path, localKey, std::nullopt)),
                                       failureOf(core::vault::vaultUnlock(path, localKey, kPassword, kit.secretKey))}) {
        EXPECT_NE(refused.find("vault.db-wal is a symbolic link"), std::string::npos) << refused;
        EXPECT_NE(refusalCode(refused), "local_database_damaged") << refused;
    }
    EXPECT_EQ(textOfFile(target), "not the vault's");
    std::filesystem::remove(path + "-wal");
    awaitTask(core::vault::vaultUnlockRemembered(path, localKey, std::nullopt));
    EXPECT_EQ(awaitTask(core::vault::entityList("tag")).size(), 1u);
    awaitTask(core::vault::vaultLock());

    // A creation refused leaves no file behind, so the next one is not told a vault is there.
    path = (root / "home" / "second" / "vault.db").string();
    std::filesystem::create_directories(root / "home" / "second");
    std::filesystem::create_symlink(target, path + "-wal");
    const std::string refused = failureOf(core::vault::vaultCreate(path, localKey, kNoAccount, kPassword));
    EXPECT_NE(refused.find("vault.db-wal is a symbolic link"), std::string::npos) << refused;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    std::filesystem::remove(path + "-wal");
    createVault();
    EXPECT_TRUE(awaitTask(core::vault::entityList("tag")).empty());
}

} // namespace vault_ops_test
