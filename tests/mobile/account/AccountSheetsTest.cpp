// The two-factor and change-password sheets over a core seam that refuses as the test says: each
// refusal's words in the footer, the wait a rate limit asks for, what is sent, and when the
// sheet closes; the seconds of such a wait on the sheet and on the account page's sign-in again,
// which leave the field typed into as it was. Screenshots phone and desktop, dark and light.
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "data/account/SignOutRun.h"
#include "data/enrolment/CodeWait.h"
#include "mobile/account/AccountPage.h"
#include "mobile/account/ChangePasswordSheet.h"
#include "mobile/account/PhoneSignOut.h"
#include "mobile/account/PhoneTwoFactorSheet.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "tests/mobile/account/StillSync.h"
#include "tests/mobile/kit/PhoneAndDesktopShots.h"
#include "tests/mobile/kit/PhoneTestSupport.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace account_sheets_test {

using mobile::accountpage::ChangePasswordSheet;
using mobile::accountpage::PhoneTwoFactorSheet;
using testing_support::spinUntil;

// Answers each call with the next scripted failure line (an empty one succeeds).
class ScriptedApi final : public account::AccountApi {
public:
    std::deque<std::string> answers;
    QString code, password, current, replacement;
    bool on = false;
    int calls = 0;
    std::optional<wire::PreviousAccount> previous;

    QCoro::Task<std::optional<wire::PreviousAccount>> previousAccount() override { co_return previous; }
    QCoro::Task<wire::TotpSetupInfo> totpSetup() override
    {
        next();
        co_return wire::TotpSetupInfo{"JBSWY3DPEHPK3PXP", "otpauth://totp/x"};
    }
    QCoro::Task<void> totpChange(QString typedPassword, QString typedCode, bool turnOn) override
    {
        password = typedPassword;
        code = typedCode;
        on = turnOn;
        next();
        co_return;
    }
    QCoro::Task<void> changePassword(QString was, QString next_) override
    {
        current = was;
        replacement = next_;
        next();
        co_return;
    }
    QCoro::Task<void> keepSecretKey() override { co_return; }
    // Changes not sent, as counted before each pass; each sync takes `sent` of them.
    int64_t unsent = 0, sent = 0;
    bool syncWorks = true;
    int syncs = 0;
    QCoro::Task<int64_t> pendingChanges() override { co_return unsent; }
    QCoro::Task<bool> syncOnce() override
    {
        ++syncs;
        if (syncWorks) unsent = std::max<int64_t>(0, unsent - sent);
        co_return syncWorks;
    }

private:
    void next()
    {
        ++calls;
        if (answers.empty()) return;
        const std::string line = answers.front();
        answers.pop_front();
        if (!line.empty()) testing_support::throwReply(line);
    }
};

void shoot(QWidget &window, const QString &name)
{
    qv::test::shootPhoneAndDesktop(window, QStringLiteral(QV_TEST_OUTPUT_DIR "/account-sheets"), name);
}

// Views replaced by a rebuild go at the next turn of the loop; the current ones show by then.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

bool shows(const QWidget &root, const QString &text)
{
    settle();
    for (const auto *block : root.findChildren<mobile::TextBlock *>())
        if (block->isVisibleTo(&root) && block->text() == text) return true;
    return false;
}

void type(QWidget &root, const char *key, const QString &text)
{
    settle();
    auto *row = root.findChild<mobile::FieldRow *>(QString::fromLatin1(key));
    ASSERT_NE(row, nullptr) << key;
    row->field()->clear();
    QTest::keyClicks(row->field(), text);
}

// The bar's action (the sheet's Done side) when it can act.
bool press(QWidget &root, const char *key)
{
    settle();
    auto *button = root.findChild<mobile::BarText *>(QString::fromLatin1(key));
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}

struct Window {
    QWidget widget;
    Window()
    {
        widget.resize(390, 844);
        widget.show();
    }
};

TEST(AccountSheets, TwoFactorRefusalsWaitsAndTheChange)
{
    Window window;
    auto api = std::make_shared<ScriptedApi>();
    bool closedWith = false, closed = false;
    auto run = [&]() -> QCoro::Task<void> {
        closedWith = co_await PhoneTwoFactorSheet::open(&window.widget, true, api, QStringLiteral("en"),
                                                        QStringLiteral("sync.example"));
        closed = true;
    };
    run();
    auto *sheet = window.widget.findChild<PhoneTwoFactorSheet *>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheet->ready(); }));
    EXPECT_TRUE(sheet->findChild<QWidget *>(QStringLiteral("totp-secret")));
    shoot(window.widget, "two-factor-on");

    struct Refusal {
        const char *line;
        const char *footer;
        int wait;
    };
    const Refusal refusals[] = {
        {"400|invalid_totp|The authenticator code is not right", "That authenticator code is wrong.", 0},
        {"0|otp_invalid|", "That authenticator code is wrong.", 0},
        {"0|wrong_vault_password|x", "This is not the vault password of this device.", 0},
        {"429|rate_limited|Try again in 30 seconds",
         "Too many attempts. Wait a moment before trying again. Try again in 30 s", 30},
        {"429|rate_limited|slow down", "Too many attempts. Wait a moment before trying again. Try again in 60 s", 60},
    };
    for (const Refusal &refusal : refusals) {
        sheet->wait().stop();
        api->answers = {refusal.line};
        type(*sheet, "totp-code", QStringLiteral(" 123 456 "));
        type(*sheet, "totp-password", QStringLiteral("pass word "));
        ASSERT_TRUE(press(*sheet, "totp-submit")) << refusal.line;
        ASSERT_TRUE(spinUntil([&] { return !sheet->loading(); })) << refusal.line;
        EXPECT_EQ(api->code, "123456") << "the blanks are taken out, the code trimmed";
        EXPECT_EQ(api->password, "pass word ") << "the password goes as typed";
        EXPECT_TRUE(shows(*sheet, QString::fromUtf8(refusal.footer))) << refusal.line;
        EXPECT_EQ(sheet->wait().left(), refusal.wait) << refusal.line;
        EXPECT_EQ(sheet->error().has_value(), refusal.wait == 0) << "a wait shows no error text";
        if (refusal.wait) {
            EXPECT_FALSE(press(*sheet, "totp-submit")) << "no submit while the wait runs";
            if (refusal.wait == 30) shoot(window.widget, "two-factor-wait");
        }
        EXPECT_FALSE(closed);
    }
    sheet->wait().stop();
    api->answers = {""};
    QApplication::processEvents();
    ASSERT_TRUE(press(*sheet, "totp-submit"));
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    EXPECT_TRUE(closedWith);
    EXPECT_TRUE(api->on);
}

TEST(AccountSheets, TurningOffNeedsNoSetupAndCancelChangesNothing)
{
    Window window;
    auto api = std::make_shared<ScriptedApi>();
    bool closed = false, closedWith = true;
    auto run = [&]() -> QCoro::Task<void> {
        closedWith = co_await PhoneTwoFactorSheet::open(&window.widget, false, api, QStringLiteral("en"), {});
        closed = true;
    };
    run();
    auto *sheet = window.widget.findChild<PhoneTwoFactorSheet *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->ready());
    EXPECT_EQ(sheet->findChild<QWidget *>(QStringLiteral("totp-secret")), nullptr);
    EXPECT_TRUE(shows(*sheet, "Enter a code from your authenticator app and your vault password to turn it off."));
    shoot(window.widget, "two-factor-off");
    auto *cancel = sheet->findChild<mobile::BarText *>(QStringLiteral("totp-cancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    EXPECT_FALSE(closedWith);
    EXPECT_EQ(api->calls, 0);
}

TEST(AccountSheets, TheSetupFailingLeavesOnlyCancel)
{
    Window window;
    auto api = std::make_shared<ScriptedApi>();
    api->answers = {"0|network|no route"};
    auto run = [&]() -> QCoro::Task<void> {
        co_await PhoneTwoFactorSheet::open(&window.widget, true, api, QStringLiteral("en"), {});
    };
    run();
    auto *sheet = window.widget.findChild<PhoneTwoFactorSheet *>();
    ASSERT_TRUE(spinUntil([&] { return !sheet->loading(); }));
    EXPECT_FALSE(sheet->ready());
    EXPECT_TRUE(shows(*sheet, "The server cannot be reached."));
    EXPECT_FALSE(press(*sheet, "totp-submit"));
}

// The seconds of a code wait are the test's to tell: its timer is held still from before the wait.
void heldStill(enrolment::CodeWait &wait) { wait.timer().setVisible(false); }

// A wait of 30 s runs on `page`, which shows the field `key` typed into. A second changes the
// count alone, and the field stays the same widget with its focus, cursor and text, so typing goes
// on where it was; the end makes the page again with what was typed kept.
void secondsKeepTheField(QWidget &window, QWidget &page, const char *key, enrolment::CodeWait &wait,
                         const std::function<bool(int seconds)> &showsCount)
{
    ASSERT_EQ(wait.left(), 30);
    ASSERT_FALSE(wait.timer().armed());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    settle();
    const QPointer<mobile::FieldRow> row = page.findChild<mobile::FieldRow *>(QString::fromLatin1(key));
    ASSERT_FALSE(row.isNull()) << key;
    QLineEdit *field = row->field();
    field->setFocus();
    field->setCursorPosition(2);
    QTest::keyClicks(field, QStringLiteral("x"));
    const QString typed = field->text();
    ASSERT_TRUE(showsCount(30));

    wait.take(1);
    settle();
    ASSERT_FALSE(row.isNull()) << "a second made the field again";
    EXPECT_EQ(page.findChild<mobile::FieldRow *>(QString::fromLatin1(key)), row.data());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->cursorPosition(), 3);
    EXPECT_EQ(field->text(), typed);
    EXPECT_TRUE(showsCount(29));
    QTest::keyClicks(field, QStringLiteral("y"));
    EXPECT_EQ(field->text(), typed.left(3) + QLatin1Char('y') + typed.mid(3)) << "typed at the cursor";

    wait.take(29);
    settle();
    EXPECT_FALSE(showsCount(0) || showsCount(1)) << "no count once the wait is over";
    auto *after = page.findChild<mobile::FieldRow *>(QString::fromLatin1(key));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->field()->text(), typed.left(3) + QLatin1Char('y') + typed.mid(3));
}

TEST(CodeWaitSeconds, OnTheTwoFactorSheet)
{
    Window window;
    auto api = std::make_shared<ScriptedApi>();
    bool closed = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await PhoneTwoFactorSheet::open(&window.widget, false, api, QStringLiteral("en"), {});
        closed = true;
    };
    run();
    auto *sheet = window.widget.findChild<PhoneTwoFactorSheet *>();
    ASSERT_NE(sheet, nullptr);
    api->answers = {"429|rate_limited|Try again in 30 seconds"};
    heldStill(sheet->wait());
    type(*sheet, "totp-code", QStringLiteral("123456"));
    type(*sheet, "totp-password", QStringLiteral("pass word"));
    ASSERT_TRUE(press(*sheet, "totp-submit"));
    ASSERT_TRUE(spinUntil([&] { return !sheet->loading(); }));
    ASSERT_NO_FATAL_FAILURE(
        secondsKeepTheField(window.widget, *sheet, "totp-password", sheet->wait(), [&](int seconds) {
            return shows(
                *sheet,
                QStringLiteral("Too many attempts. Wait a moment before trying again. Try again in %1 s").arg(seconds));
        }));
    EXPECT_TRUE(press(*sheet, "totp-cancel"));
    ASSERT_TRUE(spinUntil([&] { return closed; }));
}

// Signing in again refused for a while by the server.
class WaitingCore final : public testing_support::StubSyncCore {
public:
    WaitingCore() { linked = false; }
    QCoro::Task<void> signInAgain(std::string, std::string, std::optional<std::string>, std::optional<std::string>,
                                  std::string, std::string) override
    {
        testing_support::throwReply("429|rate_limited|Try again in 30 seconds");
        co_return;
    }
};

TEST(CodeWaitSeconds, OnTheAccountPagesSignInAgain)
{
    Window window;
    vault::AppData data;
    auto core = std::make_shared<WaitingCore>();
    vault::SyncService sync(data, core);
    account_fakes::FakeVault vault(data, sync);
    auto api = std::make_shared<ScriptedApi>();
    api->previous = wire::PreviousAccount{{}, "mara@example.com", true, false};
    mobile::accountpage::AccountPage page(vault, QStringLiteral("en"), api, &window.widget);
    page.resize(window.widget.size());
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.loaded(); }));
    ASSERT_EQ(page.view(), mobile::accountpage::AccountPage::View::signInAgain);
    const auto submit = [&] {
        settle();
        return page.findChild<mobile::ActionRow *>(QStringLiteral("again-submit"));
    };
    heldStill(page.wait());
    type(page, "again-password", QStringLiteral("not yet"));
    ASSERT_NE(submit(), nullptr);
    submit()->click();
    ASSERT_TRUE(spinUntil([&] { return !page.busy() && page.wait().left() > 0; }));
    EXPECT_FALSE(page.error()) << "a wait shows no error text";
    ASSERT_NO_FATAL_FAILURE(secondsKeepTheField(window.widget, page, "again-password", page.wait(), [&](int seconds) {
        return submit()->text() == QStringLiteral("Try again in %1 s").arg(seconds);
    }));
    EXPECT_EQ(submit()->text(), "Sign in again");
    EXPECT_TRUE(submit()->isEnabled());
}

TEST(AccountSheets, ChangePasswordRefusals)
{
    Window window;
    auto api = std::make_shared<ScriptedApi>();
    bool closed = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await ChangePasswordSheet::open(&window.widget, api, QStringLiteral("en"));
        closed = true;
    };
    run();
    auto *sheet = window.widget.findChild<ChangePasswordSheet *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(shows(*sheet, "From now on, your vault opens with the new password."));

    // Nothing is trimmed: a trailing blank is a mismatch, and the core is not asked.
    type(*sheet, "password-old", QStringLiteral("old one"));
    type(*sheet, "password-new", QStringLiteral("copper lantern"));
    type(*sheet, "password-repeat", QStringLiteral("copper lantern "));
    ASSERT_TRUE(press(*sheet, "password-change"));
    EXPECT_TRUE(shows(*sheet, "The passwords do not match."));
    EXPECT_EQ(api->calls, 0);
    shoot(window.widget, "change-password-mismatch");
    type(*sheet, "password-repeat", QStringLiteral("copper lantern"));

    const std::pair<const char *, const char *> refusals[] = {
        {"0|wrong_vault_password|x", "This is not the vault password of this device."},
        {"400|weak_password|x", "Too easy to guess. Try three or four unrelated words."},
        {"409|password_changed_elsewhere|x", "The password was just changed on another device. Use the new password."},
        {"0|recovery_kit_not_made|The new password is set",
         "The new password is set, but the new recovery kit was not made. When you are online, lock the vault, "
         "choose Forgot your password? and type the same recovery code with a new password: you get a new kit at "
         "the end."},
    };
    for (const auto &[line, text] : refusals) {
        api->answers = {line};
        ASSERT_TRUE(press(*sheet, "password-change")) << line;
        ASSERT_TRUE(spinUntil([&] { return !sheet->busy(); })) << line;
        EXPECT_TRUE(shows(*sheet, QString::fromUtf8(text))) << line;
        EXPECT_EQ(api->current, "old one");
        EXPECT_EQ(api->replacement, "copper lantern");
        EXPECT_FALSE(closed) << "the sheet stays open with its fields";
    }
    shoot(window.widget, "change-password-refused");
    api->answers = {""};
    ASSERT_TRUE(press(*sheet, "password-change"));
    ASSERT_TRUE(spinUntil([&] { return closed; }));
}

TEST(AccountSheets, EmptyFieldsStillAskTheCore)
{
    Window window;
    auto api = std::make_shared<ScriptedApi>();
    api->answers = {"0|wrong_vault_password|x"};
    auto run = [&]() -> QCoro::Task<void> { co_await ChangePasswordSheet::open(&window.widget, api, {}); };
    run();
    auto *sheet = window.widget.findChild<ChangePasswordSheet *>();
    ASSERT_TRUE(press(*sheet, "password-change"));
    ASSERT_TRUE(spinUntil([&] { return !sheet->busy(); }));
    EXPECT_EQ(api->calls, 1);
    EXPECT_TRUE(shows(*sheet, "This is not the vault password of this device."));
}

// The run's passes, over steps that answer as each case says.
TEST(SignOutRun, ThePasses)
{
    using account::SignOutPending;
    struct Case {
        const char *name;
        int64_t pending;
        std::optional<SignOutPending> answer;
        bool confirm, loss;
        int64_t sentPerSync;
        bool syncWorks;
        bool signedOut;
        int asks, syncs, failures;
    };
    const Case cases[] = {
        {"nothing pending: one plain question", 0, std::nullopt, true, false, 0, true, true, 1, 0, 0},
        {"nothing pending, declined", 0, std::nullopt, false, false, 0, true, false, 1, 0, 0},
        {"three pending, synced away: the plain question next", 3, SignOutPending::syncNow, true, false, 3, true, true,
         2, 1, 0},
        {"never clearing: five syncs and no sixth question", 2, SignOutPending::syncNow, true, false, 0, false, false,
         5, 5, 5},
        {"one pending, signed out anyway", 1, SignOutPending::signOutAnyway, false, true, 0, true, true, 2, 0, 0},
        {"one pending, the loss declined", 1, SignOutPending::signOutAnyway, false, false, 0, true, false, 2, 0, 0},
        {"the question dismissed", 1, std::nullopt, false, false, 0, true, false, 1, 0, 0},
    };
    for (const Case &c : cases) {
        int64_t unsent = c.pending;
        int asks = 0, syncs = 0, failures = 0, signOuts = 0;
        account::SignOutSteps steps;
        steps.countPending = [&]() -> QCoro::Task<int64_t> { co_return unsent; };
        steps.askPending = [&](int64_t) -> QCoro::Task<std::optional<SignOutPending>> {
            ++asks;
            co_return c.answer;
        };
        steps.confirm = [&]() -> QCoro::Task<bool> {
            ++asks;
            co_return c.confirm;
        };
        steps.confirmLoss = [&](int64_t) -> QCoro::Task<bool> {
            ++asks;
            co_return c.loss;
        };
        steps.syncBefore = [&]() -> QCoro::Task<bool> {
            ++syncs;
            if (c.syncWorks) unsent = std::max<int64_t>(0, unsent - c.sentPerSync);
            co_return c.syncWorks;
        };
        steps.syncFailed = [&] { ++failures; };
        steps.signOut = [&]() -> QCoro::Task<void> {
            ++signOuts;
            co_return;
        };
        EXPECT_EQ(testing_support::awaitTask(account::runSignOut(steps)), c.signedOut) << c.name;
        EXPECT_EQ(asks, c.asks) << c.name;
        EXPECT_EQ(syncs, c.syncs) << c.name;
        EXPECT_EQ(failures, c.failures) << c.name;
        EXPECT_EQ(signOuts, c.signedOut ? 1 : 0) << c.name;
    }
}

// Taps the row of the action sheet shown over the window.
bool choose(QWidget &window, const char *key)
{
    settle();
    for (auto *row : window.findChildren<mobile::ActionSheetRow *>(QString::fromLatin1(key)))
        if (row->isVisibleTo(&window)) {
            row->click();
            return true;
        }
    return false;
}

TEST(PhoneSignOut, SyncsFirstFiveTimesAtMostAndTellsWhatTheServerDidNotHear)
{
    // The toasts stay until their pictures are taken, however long those take.
    ManualTimers heldToasts;
    Window window;
    auto api = std::make_shared<ScriptedApi>();
    api->unsent = 2;
    api->syncWorks = false;
    int signOuts = 0;
    bool heard = true;
    const auto here = [&]() -> QCoro::Task<bool> {
        ++signOuts;
        co_return heard;
    };
    std::optional<bool> result;
    auto run = [&]() -> QCoro::Task<void> {
        result = co_await mobile::accountpage::phoneSignOut(&window.widget, here, api, QStringLiteral("en"));
    };
    run();
    // A second flow while this one asks is refused at once, without a question.
    std::optional<bool> second;
    auto again = [&]() -> QCoro::Task<void> {
        second = co_await mobile::accountpage::phoneSignOut(&window.widget, here, api, QStringLiteral("en"));
    };
    again();
    ASSERT_TRUE(spinUntil([&] { return second.has_value(); }));
    EXPECT_FALSE(*second);
    for (int pass = 1; pass <= 5; ++pass) {
        if (pass == 1) {
            ASSERT_TRUE(spinUntil([&] { return shows(window.widget, "2 changes not sent yet"); }));
            shoot(window.widget, "sign-out-pending");
        }
        ASSERT_TRUE(spinUntil([&] { return choose(window.widget, "sign-out-sync"); })) << pass;
        ASSERT_TRUE(spinUntil([&] { return api->syncs == pass; })) << pass;
        auto *toast = mobile::PhoneToast::current(&window.widget);
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->request().text, "Sync did not work. The changes are still here.");
    }
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result) << "after five syncs the run stops without a sixth question";
    EXPECT_EQ(signOuts, 0);
    EXPECT_FALSE(mobile::accountpage::signOutRunning());

    // Nothing pending: the plain question, then the sign-out; the server did not hear it.
    api->unsent = 0;
    heard = false;
    result.reset();
    run();
    ASSERT_TRUE(spinUntil([&] { return choose(window.widget, "sign-out-confirm"); }));
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_EQ(signOuts, 1);
    auto *toast = mobile::PhoneToast::current(&window.widget);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->request().text,
              "Signed out on this device. The server was not reached: the sign-out is sent at the next connection.");
    shoot(window.widget, "sign-out-not-heard");
}

TEST(PhoneSignOut, WithoutTheRootsHookTheMessageSaysSo)
{
    Window window;
    auto api = std::make_shared<ScriptedApi>();
    std::optional<bool> result;
    auto run = [&]() -> QCoro::Task<void> {
        result = co_await mobile::accountpage::phoneSignOut(&window.widget, {}, api, QStringLiteral("en"));
    };
    run();
    ASSERT_TRUE(spinUntil([&] { return choose(window.widget, "sign-out-confirm"); }));
    ASSERT_TRUE(spinUntil([&] { return window.widget.findChild<mobile::AlertBox *>() != nullptr; }));
    EXPECT_TRUE(shows(window.widget, "Sign out"));
    EXPECT_TRUE(shows(window.widget, "That did not work (QV-4001). Try again."));
    shoot(window.widget, "sign-out-failed");
}

} // namespace account_sheets_test
