// The one place core refusals become words: codes, the reference, the wait of a rate limit,
// a detail that may hold an address, and every language.
#include "data/account/AccountErrors.h"
#include "data/account/AccountTexts.h"
#include "tests/support/CoreFailures.h"

#include <gtest/gtest.h>

namespace account_errors_test {

using account::errorText;
using testing_support::replyFailure;

struct Case {
    const char *line;
    const char *english;
};

TEST(AccountErrors, EachLineGivesItsSentence)
{
    const Case cases[] = {
        {"0|internal|No vault switch in this app|ref=QV-4001", "That did not work (QV-4001). Try again."},
        {"400|weak_password|ref=QV-1234", "Too easy to guess. Try three or four unrelated words."},
        {"0|network|anything|ref=QV-1111", "The server cannot be reached."},
        {"429|rate_limited|Try again in 30 seconds", "Too many attempts. Try again in 30 seconds."},
        {"429|rate_limited|slow down", "That did not work (QV-5429). Try again."},
        {"401|wrong_login|bad credentials|ref=QV-2001", "Email or password not recognized."},
        {"401|invalid_proof|x", "Email or password not recognized."},
        {"503|server_error|Service unavailable", "That did not work (QV-5503). Try again."},
        {"503|server_error|see https://status.example.com", "The server cannot be reached."},
        {"0|internal|x|ref=QV-12", "That did not work. Try again."},
        {"0| otp_invalid|x", "That did not work. Try again."},
        {"0|OTP_INVALID|x", "That did not work. Try again."},
        {"a plain failure", "That did not work. Try again."},
        {"404|not_found", "That did not work. Try again."},
        {"0|otp_invalid|", "That authenticator code is wrong."},
        {"400|invalid_totp|The authenticator code is not right", "That authenticator code is wrong."},
        {"401|totp_required|", "That did not work (QV-5401). Try again."},
        {"0|wrong_vault_password|", "This is not the vault password of this device."},
        {"409|password_changed_elsewhere|", "The password was just changed on another device. Use the new password."},
        {"0|recovery_kit_not_made|x",
         "The new password is set, but the new recovery kit was not made. When you are online, lock the vault, "
         "choose Forgot your password? and type the same recovery code with a new password: you get a new kit at "
         "the end."},
        {"0|user_already_exists|",
         "This code is wrong or has expired. Use the code in the latest email, or send a new one."},
        {"0|invalid_team_name|", "This name cannot be used. Try a shorter one."},
        {"401|unauthorized|", "This device was signed out. Sign in again."},
        {"0|generic|x", "That did not work. Try again."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorText(QStringLiteral("en"), replyFailure(c.line)), QString::fromUtf8(c.english)) << c.line;
    EXPECT_EQ(errorText(QStringLiteral("en"), replyFailure(std::string(512, 'x'))), "That did not work. Try again.");
    EXPECT_EQ(errorText(QStringLiteral("en"), replyFailure(std::string(513, 'x'))), "The server cannot be reached.");
    EXPECT_EQ(errorText(QStringLiteral("en"), replyFailure("0|internal|" + std::string(513, 'x'))),
              "The server cannot be reached.")
        << "a refusal's detail is judged as the server's text";
}

TEST(AccountErrors, TheReferenceAndTheLanguages)
{
    EXPECT_EQ(account::errorRef(replyFailure("0|a|b|ref=QV-1234")).value_or(""), "QV-1234");
    EXPECT_EQ(account::errorRef(replyFailure("0|a|ref=QV-1234|c")), std::nullopt) << "a reference is the last field";
    EXPECT_FALSE(account::errorRef(replyFailure("0|a|b|ref=QV-12345")));
    EXPECT_TRUE(account::isLoginNotRecognized(replyFailure("401|wrong_login|ref=QV-2001")));
    EXPECT_TRUE(account::isLoginNotRecognized(core::Failure{{}, core::Refusal(401, "invalid_proof", "")}));
    EXPECT_FALSE(account::isLoginNotRecognized(replyFailure("wrong_login")));
    // Every language has its own words; an unknown one reads English.
    const core::Failure line = replyFailure("429|rate_limited|Try again in 12 seconds");
    EXPECT_EQ(errorText(QStringLiteral("es"), line), "Demasiados intentos. Vuelve a intentarlo en 12 segundos.");
    EXPECT_EQ(errorText(QStringLiteral("fr"), line), "Trop de tentatives. Réessayez dans 12 secondes.");
    EXPECT_EQ(errorText(QStringLiteral("it"), line), "Troppi tentativi. Riprova tra 12 secondi.");
    EXPECT_EQ(errorText(QStringLiteral("de"), line), "Too many attempts. Try again in 12 seconds.");
    // The delete sheet reads a wrong login as the vault's password.
    EXPECT_EQ(account::deleteAccountProblem(QStringLiteral("en"), replyFailure("401|wrong_login|x")),
              "This is not the vault password of this device.");
    EXPECT_EQ(account::deleteAccountProblem(QStringLiteral("en"), replyFailure("429|rate_limited|in 9 seconds")),
              "Too many attempts. Try again in 9 seconds.");
}

TEST(AccountTexts, CountsAndStates)
{
    const account::AccountTexts en(QStringLiteral("en")), fr(QStringLiteral("fr"));
    EXPECT_EQ(en.vaultEntries(0), "An account keeps your recovery kit, devices and sync.");
    EXPECT_EQ(en.vaultEntries(1),
              "An account keeps your recovery kit, devices and sync. The entry of this vault goes "
              "into the account.");
    EXPECT_EQ(en.vaultEntries(7),
              "An account keeps your recovery kit, devices and sync. The 7 entries of this vault go "
              "into the account.");
    EXPECT_EQ(fr.vaultEntries(0), "Un compte garde votre kit de récupération, vos appareils et la synchronisation.");
    EXPECT_EQ(en.plural("pending", 1), "1 change not sent yet");
    EXPECT_EQ(en.plural("pending", 0), "0 changes not sent yet");
    EXPECT_EQ(fr.plural("pending", 0), "0 modification pas encore envoyée") << "French counts 0 as one";
    using S = vault::SyncState;
    EXPECT_EQ(en.syncLabel(S::altered), "Sync failed");
    EXPECT_EQ(en.syncShort(S::altered), "Failed");
    EXPECT_EQ(en.syncShort(S::off), "Off");
    EXPECT_EQ(en.syncShort(S::startedOver), "Signed out");
    EXPECT_EQ(en.twoFactorWhy(QStringLiteral("sync.example")).left(80),
              "Asks for a code from your authenticator app when you sign in to your account on ");
}

} // namespace account_errors_test
