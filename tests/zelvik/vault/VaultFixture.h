#pragma once

#include "zelvik/crypto/Sodium.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/VaultModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace zelvik::vault::test {

// A private application-support folder and a vault module on the private keyring that
// tests/support/keyring/with-keyring.sh provides. Tests refuse to run outside that launcher so
// that they never touch the keyring of the person running them.
class VaultFixture : public ::testing::Test {
protected:
    static constexpr const char *kPassword = "correct horse battery staple";

    void SetUp() override
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        char pattern[] = "/tmp/qv-vault-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        supportFolder = root / "support" / "quorvane";
        vaultPath = supportFolder / "vault.db";
        keys = std::make_unique<LocalKeyStore>("qvtest-" + crypto::Sodium::hex(crypto::Sodium::randomBytes(4)));
        module = std::make_unique<VaultModule>(*keys);
        module->setPasswordCost(crypto::Sodium::lightCost());
    }

    void TearDown() override
    {
        module.reset();
        if (keys) keys->remove();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    NewKit createVault()
    {
        return module->vaultCreate(vaultPath, module->keychainLocalKeyRef(), "local@vault.invalid", kPassword);
    }

    static std::string fileBytes(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path root;
    std::filesystem::path supportFolder;
    std::filesystem::path vaultPath;
    std::unique_ptr<LocalKeyStore> keys;
    std::unique_ptr<VaultModule> module;
};

} // namespace zelvik::vault::test
