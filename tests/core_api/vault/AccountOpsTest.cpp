#include "VaultOpsFixture.h"

#include "core_api/modules/Enrol.h"
#include "core_api/modules/Team.h"

namespace vault_ops_test {

// While no account is signed in, every operation that needs one refuses with the code
// "not_signed_in" in the refusal line the app reads.
TEST_F(VaultOps, OperationsThatNeedAnAccountRefuseClearly)
{
    startVault();
    struct Case {
        const char *name;
        std::function<std::string()> call;
    };
    const std::vector<Case> cases = {
        {"accountStatus", [] { return failureOf(core::vault::accountStatus()); }},
        {"accountLogout", [] { return failureOf(core::vault::accountLogout()); }},
        {"accountTotpSetup", [] { return failureOf(core::vault::accountTotpSetup()); }},
        {"accountForgetSignIn", [] { return failureOf([] { core::vault::accountForgetSignIn(false); }); }},
        {"vaultSecureAccount", [] { return failureOf(core::vault::vaultSecureAccount(kPassword, "new password 1")); }},
        {"teamOverview", [] { return failureOf(core::team::teamOverview()); }},
        {"vaultMembers", [] { return failureOf(core::team::vaultMembers("v")); }},
        {"enrolRequests", [] { return failureOf(core::enrol::enrolRequests()); }},
        // A new device's sign-in needs no account; approving one and the switch do.
        {"signInAnswer", [] { return failureOf(core::enrol::signInAnswer("0000-0000-0000-0000")); }},
        {"deviceSignInEnabled", [] { return failureOf(core::enrol::deviceSignInEnabled()); }},
    };
    for (const auto &c : cases) {
        const std::string text = c.call();
        EXPECT_EQ(refusalCode(text), "not_signed_in") << c.name << ": " << text;
        EXPECT_NE(text.find("sync server"), std::string::npos) << c.name << ": " << text;
    }
}

// The sync service syncs only while linked; a sync asked for anyway is refused with a code that
// tells it there is no account to sync with, not with a failure of the server.
TEST_F(VaultOps, SyncWithoutAccountIsRefusedAsNothingToSync)
{
    startVault();
    EXPECT_FALSE(core::vault::accountIsLinked());
    const std::string text = failureOf(core::vault::vaultSync());
    EXPECT_EQ(refusalCode(text), "not_signed_in") << text;
    EXPECT_EQ(text.substr(0, text.find('|')), "0") << "a status of 500 or above would read as offline";
}

TEST_F(VaultOps, AccountStateReadsAsNeverLinked)
{
    startVault();
    EXPECT_FALSE(core::vault::accountLastSync());
    EXPECT_FALSE(core::vault::accountSignedOutByServer());
    EXPECT_FALSE(core::vault::accountWipeRefused());
    EXPECT_FALSE(core::vault::accountKeysOfDeleted());
    EXPECT_FALSE(core::vault::accountDeletedNotice(false));
    EXPECT_FALSE(core::vault::vaultMissingSecretKey());
    EXPECT_FALSE(core::vault::vaultSecretKeyChanged());
    EXPECT_EQ(core::vault::vaultSecureAccountPending(), 0);
    EXPECT_FALSE(core::team::accountServerUrl());
    EXPECT_FALSE(awaitTask(core::vault::accountPrevious()));
    EXPECT_EQ(awaitTask(core::vault::vaultWipeOrderCheck(path, localKey)), 0);
    EXPECT_FALSE(core::vault::vaultSecuredNotice(path));
    EXPECT_FALSE(awaitTask(core::vault::vaultLockedAccount(path, localKey)));
    EXPECT_FALSE(awaitTask(core::vault::vaultLockedTeamName(path, localKey)));
    EXPECT_FALSE(failureOf(core::vault::vaultLockedAccount((root / "none" / "vault.db").string(), localKey)).empty());
    core::vault::appSetLanguage("it");
}

} // namespace vault_ops_test
