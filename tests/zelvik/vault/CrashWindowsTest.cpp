#include "VaultFixture.h"

#include "zelvik/vault/AsideVaults.h"
#include "zelvik/vault/CrashPoints.h"
#include "zelvik/vault/SecretStore.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace zelvik::vault::test {
namespace {

// Runs `work` in a child process that dies without any clean-up, at the crash point `point`
// when it names one, else when `work` returns. The parent then reopens the files as they are.
class CrashWindowsTest : public VaultFixture {
protected:
    void dieIn(const char *point, const std::function<void()> &work)
    {
        static const char *s_point = nullptr;
        s_point = point;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (s_point)
                CrashPoints::setHook([](std::string_view reached) {
                    if (reached == s_point) ::_exit(42);
                });
            try {
                work();
            } catch (const std::exception &e) {
                std::fprintf(stderr, "child failed: %s\n", e.what());
                ::_exit(1);
            }
            ::_exit(point ? 2 : 42); // a crash point that was never reached is a failure
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 42) << "the child did not die where it should";
    }

    crypto::SecureBytes localKey() { return keys->resolve(module->keychainLocalKeyRef()); }
};

TEST_F(CrashWindowsTest, TheKitSeenLastOpensTheVaultUntilItsReplacementHasBeenSeen)
{
    const NewKit first = createVault();
    module->openVault()->kitSeen();
    const crypto::SecureBytes key = localKey();
    module->vaultLock();

    // The replacement is committed, but the process dies before anyone saw the new kit.
    dieIn(nullptr, [&] {
        SecretStore secrets;
        auto vault = Vault::unlock(vaultPath, key, kPassword, first.secretKey, secrets);
        vault->newRecoveryKit(kPassword);
    });

    // Quick unlock is off and the password needs the Secret Key nobody saw: the kit held opens.
    const NewKit second = module->vaultRecover(vaultPath, module->keychainLocalKeyRef(), first.recoveryCode,
                                               first.secretKey, "a new password");
    ASSERT_TRUE(module->openVault()->unseenKit());
    EXPECT_EQ(module->openVault()->unseenKit()->secretKey, second.secretKey);
    // Until the new kit is seen, the one the owner holds still serves.
    module->vaultLock();
    EXPECT_NO_THROW(module->vaultRecover(vaultPath, module->keychainLocalKeyRef(), first.recoveryCode, first.secretKey,
                                         "a new password"));
    const NewKit third = module->openVault()->unseenKit().value();
    module->openVault()->kitSeen();
    module->vaultLock();
    try {
        module->vaultRecover(vaultPath, module->keychainLocalKeyRef(), first.recoveryCode, first.secretKey,
                             "another password");
        ADD_FAILURE() << "the kit of before opened the vault after its replacement was seen";
    } catch (const VaultError &e) {
        EXPECT_EQ(e.code(), "secret_key_other_account");
    }
    EXPECT_NO_THROW(module->vaultUnlock(vaultPath, module->keychainLocalKeyRef(), "a new password", third.secretKey));
}

TEST_F(CrashWindowsTest, AVaultSetAsideWhileAConnectionIsOpenKeepsEveryCommittedChange)
{
    const NewKit kit = createVault();
    module->openVault()->kitSeen();
    module->vaultLock();
    const auto reference = module->keychainLocalKeyRef();

    dieIn("aside-file-moved", [&] {
        VaultModule vaults(*keys);
        vaults.vaultUnlock(vaultPath, reference, kPassword, kit.secretKey);
        vaults.entityCreateMany({}, {{"identity", R"({"label":"kept","username":"u","password":"p"})"}});
        // An operation still holds the vault (and its connection) while it is set aside.
        const auto inFlight = vaults.openVaultOrNull();
        vaults.setLongestCallEnd(std::chrono::milliseconds(0)); // it ends only with this scope
        AsideVaults aside(vaults, *keys);
        aside.setAside(vaultPath, reference, std::nullopt);
    });

    EXPECT_FALSE(std::filesystem::exists(vaultPath));
    AsideVaults aside(*module, *keys);
    const auto listed = aside.list(vaultPath, reference);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].entities, 1u);
    aside.putBack(vaultPath, reference, listed[0].id);
    module->vaultUnlock(vaultPath, reference, kPassword, kit.secretKey);
    ASSERT_EQ(module->entityList("identity").size(), 1u);
}

} // namespace
} // namespace zelvik::vault::test
