#pragma once

// The real core through the app's typed bindings, on a private keyring (the test runs under
// tests/support/keyring/with-keyring.sh) and a throw-away application-support folder.

#include "core_api/CoreErrors.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vault_ops_test {

using testing_support::awaitTask;

// The second "|"-separated field of a refusal, as the app's callers read it.
inline std::string refusalCode(const std::string &text)
{
    const size_t first = text.find('|');
    if (first == std::string::npos) return {};
    const size_t second = text.find('|', first + 1);
    return text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

// The text an operation failed with; empty when it did not fail.
template<class T> std::string failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task), 30000);
    } catch (const core::CoreMessage &e) {
        return e.what();
    }
    return {};
}

inline std::string failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const core::CoreMessage &e) {
        return e.what();
    }
    return {};
}

class VaultOps : public ::testing::Test {
protected:
    static constexpr const char *kPassword = "correct horse battery staple";
    static constexpr const char *kNoAccount = "local@vault.invalid";

    void SetUp() override
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        char pattern[] = "/tmp/qv-vaultops.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        std::filesystem::create_directories(root / "support");
        path = (root / "support" / "vault.db").string();
        localKey = awaitTask(core::vault::keychainLocalKeyRef());
    }

    void TearDown() override
    {
        awaitTask(core::vault::vaultLock());
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    wire::NewKit createVault()
    {
        return awaitTask(core::vault::vaultCreate(path, localKey, kNoAccount, kPassword), 30000);
    }

    // Creates entities in the personal vault and gives their ids, failing the test on a refusal.
    std::vector<std::string> create(const std::vector<wire::NewEntity> &entities)
    {
        const auto created = awaitTask(core::vault::entityCreateMany(std::nullopt, entities));
        std::vector<std::string> ids;
        for (const auto &c : created) {
            EXPECT_TRUE(c.id) << c.error.value_or("no answer");
            ids.push_back(c.id.value_or(""));
        }
        return ids;
    }

    std::filesystem::path root;
    std::string path;
    std::vector<uint8_t> localKey;
};

} // namespace vault_ops_test
