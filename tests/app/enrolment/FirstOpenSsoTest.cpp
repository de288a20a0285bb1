// The first-open wizard's single sign-on run against a browser stand-in that answers when the
// test says: how each way a run can end leaves the wizard (cancelled, no answer in time, the
// person back in the app with no callback, a callback that came, the browser's and the server's
// refusals, the network), that a late answer of an ended run changes nothing, and that the
// wizard going away ends the browser wait.
#include "app/enrolment/service/FirstOpenController.h"
#include "app/enrolment/service/FirstOpenTexts.h"
#include "data/account/GoogleSignIn.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"

#include <QObject>

#include <gtest/gtest.h>

#include <variant>

using namespace enrolment;
using testing_support::spinUntil;

namespace first_open_sso_test {

// The browser's side of one run: it ends with an answer, an SsoFailed, or a core error line.
class Browser final : public QObject {
    Q_OBJECT

public:
    using Ending = std::variant<SsoOutcome, account::SsoFailed, std::string>;
    void end(Ending ending)
    {
        if (_ending) return;
        _ending = std::move(ending);
        Q_EMIT ended();
    }
    bool waiting() const { return !_ending.has_value(); }
    const std::optional<Ending> &ending() const { return _ending; }
    void reset() { _ending.reset(); }
    int cancels = 0;
    int callbacks = 0;

Q_SIGNALS:
    void ended();

private:
    std::optional<Ending> _ending;
};

FirstOpenApi apiOver(Browser &browser)
{
    FirstOpenApi api;
    api.server = [] { return QStringLiteral("https://sync.example.org"); };
    api.sso.google = [&browser]() -> QCoro::Task<SsoOutcome> {
        browser.reset();
        if (browser.waiting()) co_await qCoro(&browser, &Browser::ended);
        const Browser::Ending ending = *browser.ending();
        if (const auto *failed = std::get_if<account::SsoFailed>(&ending)) throw *failed;
        if (const auto *line = std::get_if<std::string>(&ending)) testing_support::throwReply(*line);
        co_return std::get<SsoOutcome>(ending);
    };
    // As the real wait: a cancel fails the pending run with "cancelled".
    api.sso.cancel = [&browser] {
        ++browser.cancels;
        browser.end(account::SsoFailed(QStringLiteral("cancelled")));
    };
    api.sso.callbacks = [&browser] { return browser.callbacks; };
    api.sso.limit = std::chrono::milliseconds(300);
    api.sso.resumeGrace = std::chrono::milliseconds(20);
    return api;
}

SsoOutcome signInAnswer()
{
    SsoOutcome answer;
    answer.action = QStringLiteral("sign-in");
    answer.email = QStringLiteral(" mira@example.com ");
    return answer;
}

QString problemOf(const FirstOpenController &c)
{
    return firstOpenProblemText(QStringLiteral("en"), c).value_or(QString());
}

TEST(FirstOpenSso, EachEndingOfARunLeavesTheWizardAsItShould)
{
    enum class Act { cancel, limit, backWithoutCallback, failed, serverRefusal, network };
    struct Case {
        const char *name;
        Act act;
        std::optional<Browser::Ending> ending;
        FirstOpenProblem problem;
        const char *text;
        int cancels;
    };
    const std::vector<Case> cases = {
        {"cancel", Act::cancel, std::nullopt, FirstOpenProblem::none, "", 1},
        {"no answer in time", Act::limit, std::nullopt, FirstOpenProblem::sso, "No answer in time. Try again.", 1},
        {"back in the app, the browser never answered", Act::backWithoutCallback, std::nullopt, FirstOpenProblem::none,
         "", 1},
        {"the provider refused", Act::failed, account::SsoFailed(QStringLiteral("access_denied")),
         FirstOpenProblem::sso, "Google sign-in did not finish. Try again.", 0},
        {"the browser cancelled", Act::failed, account::SsoFailed(QStringLiteral("cancelled")), FirstOpenProblem::none,
         "", 0},
        {"the server refused the trade", Act::serverRefusal,
         std::string("409|identity_conflict|This address is linked to another Google account"), FirstOpenProblem::sso,
         "This email is linked to a different Google account. Continue with email instead.", 0},
        {"the network failed", Act::network, std::string("0|network|connection refused"), FirstOpenProblem::server,
         "The server cannot be reached.", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Browser browser;
        FirstOpenController wizard(apiOver(browser));
        wizard.continueWithGoogle();
        ASSERT_TRUE(wizard.ssoWaiting());
        ASSERT_TRUE(wizard.busy());
        switch (c.act) {
        case Act::cancel:
            wizard.cancelSso();
            break;
        case Act::limit:
            break;
        case Act::backWithoutCallback:
            wizard.appStateChanged(Qt::ApplicationInactive);
            wizard.appStateChanged(Qt::ApplicationActive);
            break;
        case Act::failed:
        case Act::serverRefusal:
        case Act::network:
            browser.end(*c.ending);
            break;
        }
        ASSERT_TRUE(spinUntil([&] { return !wizard.busy(); }, 5000));
        EXPECT_FALSE(wizard.ssoWaiting());
        EXPECT_EQ(wizard.problem(), c.problem);
        EXPECT_EQ(problemOf(wizard), QString::fromUtf8(c.text));
        EXPECT_EQ(browser.cancels, c.cancels);
        EXPECT_EQ(wizard.step(), FirstOpenStep::welcome);
    }
}

TEST(FirstOpenSso, ACallbackThatCameKeepsTheRunAndTheAnswerConfirmsTheEmail)
{
    Browser browser;
    FirstOpenController wizard(apiOver(browser));
    wizard.continueWithGoogle();
    // A second tap while the run waits is refused.
    wizard.continueWithGoogle();
    wizard.appStateChanged(Qt::ApplicationHidden);
    ++browser.callbacks;
    wizard.appStateChanged(Qt::ApplicationActive);
    browser.end(signInAnswer());
    ASSERT_TRUE(spinUntil([&] { return wizard.step() == FirstOpenStep::signIn; }, 5000));
    EXPECT_FALSE(wizard.busy());
    EXPECT_EQ(browser.cancels, 0);
    EXPECT_TRUE(wizard.ssoConfirmed());
    EXPECT_EQ(wizard.email(), QStringLiteral("mira@example.com"));
    EXPECT_EQ(wizard.path(), FirstOpenPath::signIn);
    // Back to the welcome screen forgets it.
    wizard.back();
    EXPECT_FALSE(wizard.ssoConfirmed());
}

TEST(FirstOpenSso, AnEndedRunsLateAnswerChangesNothingAndGoingAwayEndsTheWait)
{
    Browser browser;
    // The browser ignores the cancel here: its answer comes later.
    FirstOpenApi api = apiOver(browser);
    api.sso.cancel = [&browser] { ++browser.cancels; };
    FirstOpenController wizard(api);
    wizard.continueWithGoogle();
    wizard.cancelSso();
    EXPECT_FALSE(wizard.busy());
    browser.end(signInAnswer());
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard.step(), FirstOpenStep::welcome);
    EXPECT_FALSE(wizard.ssoConfirmed());

    Browser second;
    {
        FirstOpenController leaving(apiOver(second));
        leaving.continueWithGoogle();
        ASSERT_TRUE(second.waiting());
    }
    EXPECT_EQ(second.cancels, 1);
}

} // namespace first_open_sso_test

#include "FirstOpenSsoTest.moc"
