#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultModule.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zelvik::vault::test {
namespace {

// Runs with a session bus address that leads nowhere, as on a machine without a keyring.
TEST(NoKeyringTest, TheLocalKeyIsRefusedClearlyAndNothingIsStored)
{
    LocalKeyStore keys("qvtest-no-keyring");
    try {
        keys.reference();
        FAIL() << "a local key was made without a keyring";
    } catch (const VaultError &e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("no system keyring is available")) << e.what();
    }

    char pattern[] = "/tmp/qv-vault-nokeyring.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path vault = std::filesystem::path(pattern) / "vault.db";
    VaultModule module(keys);
    const std::string ref = "zelvik-local-key:1:qvtest-no-keyring:00112233445566778899aabbccddeeff";
    try {
        module.vaultCreate(vault, {reinterpret_cast<const uint8_t *>(ref.data()), ref.size()}, "local@vault.invalid",
                           "password");
        FAIL() << "a vault was made without a keyring";
    } catch (const VaultError &e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("no system keyring is available")) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(vault));
    std::filesystem::remove_all(pattern);
}

} // namespace
} // namespace zelvik::vault::test
