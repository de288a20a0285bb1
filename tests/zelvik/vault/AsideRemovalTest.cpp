#include "VaultFixture.h"

#include "zelvik/vault/AsideVaults.h"
#include "zelvik/vault/VaultError.h"

#include <fstream>

namespace zelvik::vault::test {
namespace {

using AsideRemovalTest = VaultFixture;

// A copy that cannot be removed is told as such and stays listed; one that can goes with its place.
TEST_F(AsideRemovalTest, ARemovalThatLeavesTheCopyFailsAndOneThatDoesNotSucceeds)
{
    const NewKit kit = createVault();
    module->vaultLock();
    const auto reference = module->keychainLocalKeyRef();
    AsideVaults aside(*module, *keys);
    const std::string id = aside.setAside(vaultPath, reference, kit.secretKey);
    const std::filesystem::path place = std::filesystem::path(vaultPath.string() + ".aside") / id;
    ASSERT_TRUE(std::filesystem::is_regular_file(place / "vault.db"));

    // A folder with something in it where the log would be: no one, root included, removes it as a file.
    std::filesystem::create_directories(place / "vault.db-wal");
    std::ofstream(place / "vault.db-wal" / "held") << "x";
    try {
        aside.remove(vaultPath, id);
        FAIL() << "the removal was told as done";
    } catch (const VaultError &e) {
        EXPECT_NE(std::string(e.what()).find("could not be removed"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(place / "vault.db-wal");
    const auto listed = aside.list(vaultPath, reference);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].unreadable); // its Secret Key stayed with it
    EXPECT_NO_THROW(aside.remove(vaultPath, id));
    EXPECT_FALSE(std::filesystem::exists(place));
}

} // namespace
} // namespace zelvik::vault::test
