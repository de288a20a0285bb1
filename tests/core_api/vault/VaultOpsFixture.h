#pragma once

// The real core through the app's typed bindings, on a private keyring (the test runs under
// tests/support/keyring/with-keyring.sh) and a throw-away application-support folder.

#include "core_api/CoreErrors.h"
#include "core_api/Refusal.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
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
    } catch (const core::Refusal &e) {
        return e.what();
    } catch (const core::CoreMessage &e) {
        return e.what();
    }
    return {};
}

inline std::string failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const core::Refusal &e) {
        return e.what();
    } catch (const core::CoreMessage &e) {
        return e.what();
    }
    return {};
}

class VaultOps : public ::testing::Test {
protected:
    static constexpr const char *kPassword = "correct horse battery staple";
    static constexpr const char *kNoAccount = "local@vault.invalid";

    // The vaults that tests start from are made before any test of the program has run, so that
    // making them never meets the state a test leaves (the open vault, the folder it taught).
    static void SetUpTestSuite()
    {
        if (!std::getenv("QV_TEST_KEYRING")) return; // each test says so
        madeVaults();
    }

    void SetUp() override
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        initCore();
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

    // Makes a new vault at `path` through the core, at the full password cost: for tests of making
    // a vault, and where a vault must be new to this device.
    wire::NewKit createVault()
    {
        return awaitTask(core::vault::vaultCreate(path, localKey, kNoAccount, kPassword), 30000);
    }

    // The open vault at `path` for a test that only works in one: a copy of one of the program's
    // made vaults, opened as this device opens a vault it knows, without the password. Vaults
    // that one test holds side by side (two devices, a vault set aside and its successor) must
    // be told apart: they start from different made vaults. The copies of one made vault share
    // its ids and kit, which no state outside the test's own folder and server keeps.
    wire::NewKit startVault(size_t which = 0)
    {
        const auto &made = madeVaults();
        if (which >= made.size()) {
            ADD_FAILURE() << "the program's vault " << which << " was not made";
            return {};
        }
        // A copy never replaces a file, as making a vault never does.
        std::filesystem::copy_file(made[which].file, path);
        awaitTask(core::vault::vaultUnlockRemembered(path, localKey, std::nullopt));
        return made[which].kit;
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

private:
    static void initCore()
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    }

    struct MadeVault {
        std::filesystem::path file;
        wire::NewKit kit;
    };

    // Locked vaults made once for the program in a folder of their own, removed at its end.
    struct MadeVaults {
        static constexpr size_t kCount = 2;

        MadeVaults()
        {
            char pattern[] = "/tmp/qv-vaultops-made.XXXXXX";
            if (!mkdtemp(pattern)) {
                ADD_FAILURE() << "no folder for the program's vaults";
                return;
            }
            folder = pattern;
            try {
                initCore();
                const auto localKey = awaitTask(core::vault::keychainLocalKeyRef());
                for (size_t i = 0; i < kCount; ++i) {
                    const auto dir = folder / std::to_string(i);
                    std::filesystem::create_directories(dir);
                    MadeVault made{dir / "vault.db", {}};
                    made.kit = awaitTask(core::vault::vaultCreate(made.file.string(), localKey, kNoAccount, kPassword),
                                         30000);
                    awaitTask(core::vault::vaultLock());
                    // Locking closed the file and emptied its log into it: the file alone is the vault.
                    EXPECT_FALSE(std::filesystem::exists(made.file.string() + "-wal")) << made.file;
                    vaults.push_back(std::move(made));
                }
            } catch (const std::exception &e) {
                ADD_FAILURE() << "making the program's vaults failed: " << e.what();
            }
        }
        ~MadeVaults()
        {
            std::error_code ec;
            if (!folder.empty()) std::filesystem::remove_all(folder, ec);
        }

        std::filesystem::path folder;
        std::vector<MadeVault> vaults;
    };

    static const std::vector<MadeVault> &madeVaults()
    {
        static const MadeVaults made;
        return made.vaults;
    }
};

} // namespace vault_ops_test
