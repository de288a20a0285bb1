// The start-over flow's rules against a seam that answers at once: a complete code checks itself
// once, the password checks in their order, the two-factor field shown first without a problem,
// a start-over whose sign-in alone failed, and a sign-in step refused for its password.
#include "app/enrolment/service/StartOverController.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace enrolment;
using testing_support::awaitTask;

namespace start_over_test {

struct Seam {
    int checks = 0, strengths = 0, startOvers = 0, signIns = 0;
    std::vector<std::string> checkFails;
    std::optional<QString> recent;
    int score = 3;
    std::optional<std::string> startOverFails;
    bool signInFailsAfter = false;
    std::optional<std::string> signInFails;

    StartOverApi api()
    {
        StartOverApi a;
        a.strength = [this](QString, QString) -> QCoro::Task<int> {
            ++strengths;
            co_return score;
        };
        a.sendCode = [](QString) -> QCoro::Task<void> { co_return; };
        a.check = [this](QString, QString, std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
            ++checks;
            if (!checkFails.empty()) {
                const std::string line = checkFails.front();
                checkFails.erase(checkFails.begin());
                testing_support::throwReply(line);
            }
            co_return recent;
        };
        a.startOver = [this](QString, QString, QString, std::optional<QString>) -> QCoro::Task<std::optional<KitInfo>> {
            ++startOvers;
            if (startOverFails) testing_support::throwReply(*startOverFails);
            if (signInFailsAfter)
                throw StartOverSignInFailed(core::Refusal(400, "totp_required", "A two-factor code is needed"));
            co_return std::nullopt;
        };
        a.signIn = [this](QString, QString, QString) -> QCoro::Task<std::optional<KitInfo>> {
            ++signIns;
            if (signInFails) testing_support::throwReply(*signInFails);
            co_return std::nullopt;
        };
        return a;
    }
};

struct Flow {
    Seam seam;
    std::unique_ptr<StartOverController> c;
    Flow() : c(std::make_unique<StartOverController>(seam.api(), QStringLiteral("mira@example.com")))
    {
        awaitTask(c->send());
    }
};

TEST(StartOverCode, SixDigitsWithBlanksAroundAreComplete)
{
    const std::vector<std::pair<const char *, bool>> cases = {{"123456", true},   {"123456 ", true},  {" 123456", true},
                                                              {"12345", false},   {"1234567", false}, {"12a456", false},
                                                              {"123 456", false}, {"", false}};
    for (const auto &[text, complete] : cases)
        EXPECT_EQ(StartOverController::codeComplete(QString::fromLatin1(text)), complete) << text;
}

TEST(StartOverFlow, ACompleteCodeChecksItselfOnceAndAnotherOneDropsTheRecentDevice)
{
    Flow f;
    ASSERT_EQ(f.c->step(), StartOverStep::confirm);
    f.seam.recent = QStringLiteral("laptop");
    f.c->codeChanged(QStringLiteral("12345"));
    EXPECT_EQ(f.seam.checks, 0);
    f.c->codeChanged(QStringLiteral("123456"));
    EXPECT_EQ(f.seam.checks, 1);
    EXPECT_EQ(f.c->recentDevice(), QStringLiteral("laptop"));
    EXPECT_FALSE(f.c->passwordStage()) << "the device is offered first";
    f.c->codeChanged(QStringLiteral("123456"));
    EXPECT_EQ(f.seam.checks, 1) << "the same code is not checked again";
    f.seam.recent.reset();
    f.c->codeChanged(QStringLiteral("123457"));
    EXPECT_EQ(f.seam.checks, 2);
    EXPECT_FALSE(f.c->recentDevice());
    EXPECT_TRUE(f.c->passwordStage());
}

TEST(StartOverFlow, PasswordsAreCheckedInTheirOrderAndTheStrengthOnlyAfterTheLength)
{
    Flow f;
    f.c->codeChanged(QStringLiteral("123456"));
    f.c->setPassword(QStringLiteral("seven77"));
    awaitTask(f.c->submit());
    EXPECT_EQ(f.c->problem(), StartOverProblem::tooShort);
    EXPECT_EQ(f.seam.strengths, 0);
    f.seam.score = 1;
    f.c->setPassword(QStringLiteral("password"));
    awaitTask(f.c->submit());
    EXPECT_EQ(f.c->problem(), StartOverProblem::weak);
    f.seam.score = 4;
    f.c->setPassword(QStringLiteral("Quince harbour before the tide"));
    f.c->setRepeat(QStringLiteral("Quince harbour before the tid"));
    awaitTask(f.c->submit());
    EXPECT_EQ(f.c->problem(), StartOverProblem::differ);
    EXPECT_EQ(f.seam.strengths, 2);
    EXPECT_EQ(f.seam.startOvers, 0);
    f.c->setRepeat(QStringLiteral("Quince harbour before the tide"));
    awaitTask(f.c->submit());
    EXPECT_EQ(f.seam.startOvers, 1);
    EXPECT_TRUE(f.c->takeDone());
    EXPECT_FALSE(f.c->takeDone()) << "taken once";
}

TEST(StartOverFlow, TheFirstTwoFactorAskShowsTheFieldWithoutAProblemAndTheSecondSaysIt)
{
    Flow f;
    f.seam.checkFails = {"400|totp_required|A two-factor code is needed", "400|invalid_totp|Wrong code"};
    f.c->codeChanged(QStringLiteral("123456"));
    EXPECT_TRUE(f.c->totpNeeded());
    EXPECT_EQ(f.c->problem(), StartOverProblem::none);
    f.c->setTotp(QStringLiteral("000000"));
    awaitTask(f.c->checkCode());
    EXPECT_EQ(f.c->problem(), StartOverProblem::totp);
    // Any other failure of the check does not block the flow.
    f.seam.checkFails = {"500|error|The server broke"};
    awaitTask(f.c->checkCode());
    EXPECT_TRUE(f.c->passwordStage());
    EXPECT_EQ(f.c->problem(), StartOverProblem::none);
}

TEST(StartOverFlow, OnlyTheSignInLeftAsksAFreshTwoFactorCodeThenThePasswordWhenRefused)
{
    Flow f;
    f.seam.signInFailsAfter = true;
    f.c->codeChanged(QStringLiteral("123456"));
    f.c->setPassword(QStringLiteral("Quince harbour before the tide"));
    f.c->setRepeat(QStringLiteral("Quince harbour before the tide"));
    awaitTask(f.c->submit());
    EXPECT_EQ(f.c->step(), StartOverStep::signIn);
    EXPECT_TRUE(f.c->totpNeeded());
    EXPECT_EQ(f.c->problem(), StartOverProblem::totp);
    awaitTask(f.c->submit());
    EXPECT_EQ(f.seam.signIns, 0) << "no code typed yet";
    f.seam.signInFails = "401|wrong_login|Not recognised";
    f.c->setTotp(QStringLiteral("123123"));
    awaitTask(f.c->submit());
    EXPECT_EQ(f.seam.signIns, 1);
    EXPECT_TRUE(f.c->passwordNeeded());
    EXPECT_TRUE(f.c->password().isEmpty());
    EXPECT_EQ(f.c->problem(), StartOverProblem::password);
    EXPECT_EQ(startOverProblemText(QStringLiteral("en"), *f.c), "Wrong password. Enter your new vault password.");
    f.seam.signInFails.reset();
    f.c->setPassword(QStringLiteral("Quince harbour before the tide"));
    awaitTask(f.c->submit());
    EXPECT_TRUE(f.c->takeDone());
}

} // namespace start_over_test
