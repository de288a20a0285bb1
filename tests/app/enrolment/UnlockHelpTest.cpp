// The lock screen's ways out of a locked vault without the core: recovery with the kit (the
// checks before any call, the server's answers that lead to the code step, a refused kit, a wait
// the server asked for) and the removal of the vault here, confirmed by a typed word or not.

#include "app/enrolment/UnlockHelp.h"
#include "core_api/Refusal.h"
#include "data/account/AccountErrors.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using enrolment::KitProblem;
using enrolment::RecoverController;
using enrolment::RecoverProblem;
using enrolment::RemoveLocalController;
using testing_support::awaitTask;

constexpr const char *kKitText = "RECOVERY KIT TEXT";

// A core stand-in: a kit reads as a reference only for the kit text; the recovery answers what
// the case sets and records what it was given.
struct FakeCore {
    int strength = 3;
    std::optional<QString> refusal; // a core error line, or none for success
    std::vector<QString> recoverKits;
    std::vector<std::optional<QString>> recoverCodes;
    int forgotten = 0;
    int sent = 0;
    std::optional<QString> sendRefusal;

    enrolment::UnlockHelpApi api()
    {
        enrolment::UnlockHelpApi api;
        api.strength = [this](QString, QString) -> QCoro::Task<int> { co_return strength; };
        api.readKit = [](QString text) -> std::pair<std::optional<QString>, QString> {
            if (text == QLatin1String(kKitText)) return {QStringLiteral("kit-ref-1"), QStringLiteral("ok")};
            return {std::nullopt, QStringLiteral("not_kit")};
        };
        api.forgetKit = [this](QString) { ++forgotten; };
        api.recover = [this](std::optional<QString> code, QString kit, QString) -> QCoro::Task<enrolment::KitInfo> {
            recoverKits.push_back(kit);
            recoverCodes.push_back(code);
            if (refusal) testing_support::throwReply(refusal->toStdString());
            co_return enrolment::KitInfo{QStringLiteral("Q1-NEW"), QStringLiteral("NEW-CODE"), std::nullopt};
        };
        api.sendCode = [this](QString, QString) -> QCoro::Task<void> {
            ++sent;
            if (sendRefusal) testing_support::throwReply(sendRefusal->toStdString());
            co_return;
        };
        return api;
    }
};

void fill(RecoverController &c, const QString &password = QStringLiteral("eight chars ok"))
{
    c.kitField().setText(QString::fromLatin1(kKitText));
    c.setNewPassword(password);
    c.setRepeat(password);
}

TEST(RecoverController, ChecksTheKitAndThePasswordBeforeAnyCall)
{
    struct Case {
        const char *name;
        bool kit;
        QString password, repeat;
        int strength;
        RecoverProblem problem;
    };
    const Case cases[] = {
        {"no kit pasted", false, QStringLiteral("eight chars ok"), QStringLiteral("eight chars ok"), 3,
         RecoverProblem::kit},
        {"seven characters", true, QStringLiteral("sevench"), QStringLiteral("sevench"), 3,
         RecoverProblem::shortPassword},
        {"a score of 1", true, QStringLiteral("password1"), QStringLiteral("password1"), 1, RecoverProblem::weak},
        {"eight characters, score 2, repeated differently", true, QStringLiteral("eightchr"), QStringLiteral("other"),
         2, RecoverProblem::differ},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCore core;
        core.strength = c.strength;
        RecoverController controller(core.api(), QStringLiteral("mira@example.com"), QStringLiteral("http://x"));
        if (c.kit) controller.kitField().setText(QString::fromLatin1(kKitText));
        controller.setNewPassword(c.password);
        controller.setRepeat(c.repeat);
        awaitTask(controller.submit());
        EXPECT_EQ(controller.problem(), c.problem);
        EXPECT_FALSE(controller.busy());
        EXPECT_TRUE(core.recoverKits.empty());
    }
    // Without a kit the field shows its own problem, and the page no text of its own.
    FakeCore core;
    RecoverController controller(core.api(), QString(), QStringLiteral("http://x"));
    controller.kitField().setText(QStringLiteral("not a kit at all"));
    awaitTask(controller.submit());
    EXPECT_EQ(controller.problem(), RecoverProblem::kit);
    EXPECT_TRUE(controller.kitField().shownProblem());
    EXPECT_EQ(controller.kitField().problem(), KitProblem::notAKit);
    EXPECT_EQ(enrolment::recoverProblemText(QStringLiteral("en"), controller), std::nullopt);
}

TEST(RecoverController, PassesTheKitsReferenceAndAsksForTheMailedCodeWhenTheServerDoes)
{
    FakeCore core;
    core.refusal = QStringLiteral("403|email_code_required|A code was sent");
    RecoverController controller(core.api(), QStringLiteral("mira@example.com"), QStringLiteral("http://x"));
    fill(controller);
    awaitTask(controller.submit());
    // The core reads the recovery code through its reference: the pasted text never reaches it.
    ASSERT_EQ(core.recoverKits.size(), 1u);
    EXPECT_EQ(core.recoverKits[0], "kit-ref-1");
    EXPECT_EQ(core.recoverCodes[0], std::nullopt);
    EXPECT_TRUE(controller.emailStep());
    EXPECT_EQ(controller.emailCode(), "");
    EXPECT_EQ(controller.resendWait().left(), 60);
    EXPECT_EQ(controller.problem(), std::nullopt);

    // Typing after a wrong code clears its problem at once; the sixth digit submits.
    core.refusal = QStringLiteral("403|email_verification_failed|wrong code");
    awaitTask(controller.emailCodeChanged(QStringLiteral("123456")));
    EXPECT_EQ(controller.problem(), RecoverProblem::emailCode);
    awaitTask(controller.emailCodeChanged(QStringLiteral("12345")));
    EXPECT_EQ(controller.problem(), std::nullopt);
    core.refusal.reset();
    awaitTask(controller.emailCodeChanged(QStringLiteral(" 654321 ")));
    ASSERT_EQ(core.recoverCodes.size(), 3u);
    EXPECT_EQ(core.recoverCodes.back(), QStringLiteral("654321"));
    ASSERT_TRUE(controller.result());
    EXPECT_EQ(controller.result()->secretKey, "Q1-NEW");
    // The pasted kit is forgotten once it did its work.
    EXPECT_EQ(controller.kitField().reference(), std::nullopt);
    EXPECT_GE(core.forgotten, 1);
}

TEST(RecoverController, RefusalsOfTheServerBecomeTheirProblems)
{
    struct Case {
        const char *line;
        std::optional<RecoverProblem> problem;
        KitProblem kit;
        bool kitKept;
    };
    const Case cases[] = {
        {"400|recovery_code_invalid|typo", RecoverProblem::kit, KitProblem::recoveryTypo, false},
        {"400|recovery_kit_missing|gone", RecoverProblem::kit, KitProblem::again, false},
        {"403|recovery_code_wrong|no", RecoverProblem::code, KitProblem::none, true},
        {"403|wrong_login|no", RecoverProblem::code, KitProblem::none, true},
        {"403|secret_key_invalid|no", RecoverProblem::key, KitProblem::none, true},
        {"400|weak_password|no", RecoverProblem::weak, KitProblem::none, true},
        {"0|network|down", RecoverProblem::server, KitProblem::none, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        FakeCore core;
        core.refusal = QString::fromLatin1(c.line);
        RecoverController controller(core.api(), QStringLiteral("mira@example.com"), QStringLiteral("http://x"));
        fill(controller);
        awaitTask(controller.submit());
        EXPECT_EQ(controller.problem(), c.problem);
        EXPECT_FALSE(controller.emailStep());
        EXPECT_EQ(controller.kitField().reference().has_value(), c.kitKept);
        if (!c.kitKept) {
            EXPECT_EQ(controller.kitField().problem(), c.kit);
        }
    }
    FakeCore core;
    core.refusal = QStringLiteral("0|network|down");
    RecoverController controller(core.api(), QStringLiteral("mira@example.com"), QStringLiteral("http://x"));
    fill(controller);
    awaitTask(controller.submit());
    EXPECT_EQ(enrolment::recoverProblemText(QStringLiteral("en"), controller), "The server cannot be reached.");
}

TEST(RecoverController, AWaitTheServerAskedForHoldsTheButtonUntilItEnds)
{
    FakeCore core;
    core.refusal = QStringLiteral("429|rate_limited|Try again in 30 seconds.");
    RecoverController controller(core.api(), QStringLiteral("mira@example.com"), QStringLiteral("http://x"));
    fill(controller);
    awaitTask(controller.submit());
    EXPECT_EQ(controller.problem(), RecoverProblem::server);
    EXPECT_EQ(controller.serverWait().left(), 30);
    EXPECT_EQ(enrolment::recoverProblemText(QStringLiteral("en"), controller),
              "Too many attempts. Wait a moment before trying again.");
    // While it runs nothing is sent.
    awaitTask(controller.submit());
    EXPECT_EQ(core.recoverKits.size(), 1u);
    controller.serverWait().take(30);
    core.refusal.reset();
    awaitTask(controller.submit());
    EXPECT_EQ(core.recoverKits.size(), 2u);
    EXPECT_TRUE(controller.result());
}

TEST(RemoveLocalController, TheWordConfirmsInAnyCaseAndBlanksAroundIt)
{
    struct Case {
        const char *language;
        const char *typed;
        bool confirmed;
    };
    const Case cases[] = {
        {"en", "", false},         {"en", "delete", true},   {"en", "  DELETE ", true},
        {"en", "DELET", false},    {"es", "borrar", true},   {"es", "DELETE", false},
        {"fr", "supprimer", true}, {"it", "Cancella", true}, {"de", "DELETE", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.typed);
        int removed = 0;
        RemoveLocalController controller(
            [&]() -> QCoro::Task<void> {
                ++removed;
                co_return;
            },
            enrolment::wipeWord(QString::fromLatin1(c.language)));
        controller.type(QString::fromLatin1(c.typed));
        EXPECT_EQ(controller.confirmed(), c.confirmed);
        awaitTask(controller.remove());
        EXPECT_EQ(removed, c.confirmed ? 1 : 0);
        EXPECT_EQ(controller.removed(), c.confirmed);
    }
}

TEST(RemoveLocalController, WithoutAWordItRunsOnceAndAFailureKeepsTheVault)
{
    int calls = 0;
    bool fail = true;
    RemoveLocalController controller(
        [&]() -> QCoro::Task<void> {
            ++calls;
            if (fail) throw core::Refusal(500, "server_error", "no");
            co_return;
        },
        std::nullopt);
    EXPECT_TRUE(controller.confirmed());
    awaitTask(controller.remove());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(controller.removed());
    EXPECT_FALSE(controller.busy());
    ASSERT_TRUE(controller.error());
    EXPECT_EQ(enrolment::accountErrorText(QStringLiteral("en"), *controller.error()),
              account::errorText(QStringLiteral("en"), *controller.error()))
        << "the account error texts, one table for every screen";
    fail = false;
    awaitTask(controller.remove());
    EXPECT_TRUE(controller.removed());
    EXPECT_EQ(calls, 2);
    // Removed once: a further call does nothing.
    awaitTask(controller.remove());
    EXPECT_EQ(calls, 2);
}

TEST(RemoveLocalController, ASecondRemoveWhileTheFirstRunsDoesNothing)
{
    int calls = 0;
    // The removal ends when the case fires this timer.
    QTimer release;
    release.setSingleShot(true);
    RemoveLocalController controller(
        [&]() -> QCoro::Task<void> {
            ++calls;
            co_await qCoro(&release, &QTimer::timeout);
        },
        std::nullopt);
    QCoro::Task<void> running = controller.remove();
    EXPECT_TRUE(controller.busy());
    awaitTask(controller.remove());
    EXPECT_EQ(calls, 1);
    release.start(0);
    awaitTask(std::move(running));
    EXPECT_TRUE(controller.removed());
    EXPECT_FALSE(controller.busy());
}

} // namespace

TEST(UnlockErrorText, ARefusalReadsAsTheWrongPasswordUnlessTheSecretKeyHasWordsOfItsOwn)
{
    const QString wrong = QStringLiteral("Wrong password, or the vault cannot be opened.");
    struct Case {
        const char *name;
        std::exception_ptr error;
        bool ownWords;
    };
    const Case cases[] = {
        {"a wrong login", std::make_exception_ptr(core::Refusal(0, "wrong_login", "no")), false},
        {"a file the core cannot open", std::make_exception_ptr(std::runtime_error("vault.db is a symbolic link")),
         true},
        {"an unknown refusal", std::make_exception_ptr(core::Refusal(0, "something_new", "internal detail")), false},
        {"a Secret Key of another account", std::make_exception_ptr(core::Refusal(0, "secret_key_other_account", "x")),
         true},
    };
    for (const Case &c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception &error) {
            const QString text = enrolment::unlockErrorText(QStringLiteral("en"), error, wrong);
            if (c.ownWords) {
                EXPECT_NE(text, wrong) << c.name;
            } else {
                EXPECT_EQ(text, wrong) << c.name;
            }
            EXPECT_FALSE(text.contains(QStringLiteral("detail"))) << c.name;
        }
    }
}
