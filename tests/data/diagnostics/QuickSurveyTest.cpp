// The nudges that pace the quick survey and the survey itself: when it is due, what the state
// file keeps, the steps from a score to a text, closes counted, answers kept or dropped by the
// server's answer, and one answer through the real core to quorvane-sync.
#include "data/diagnostics/QuickSurvey.h"
#include "core_api/Zelvik.h"
#include "data/diagnostics/Nudges.h"
#include "data/diagnostics/Product.h"
#include "support/ServerProcess.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"
#include "tests/support/QStringPrint.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using product::Nudges;
using product::QuickSurvey;
using product::SurveyStep;
using testing_support::awaitTask;

namespace {

struct World {
    QTemporaryDir support;
    QDateTime clock = QDateTime(QDate(2026, 12, 1), QTime(12, 0));
    Nudges nudges;
    product::ProductService product{[] { return false; }, [] { return QStringLiteral("http://sync.test"); }};
    QuickSurvey survey{product, nudges};
    std::vector<QString> failures; // errors the sends throw in turn; none: success
    std::vector<QJsonObject> sent;

    World()
    {
        product::AppInfo::versionFile() = [] { return QStringLiteral("version: 1.0.2+50\n"); };
        product::AppInfo::load();
        nudges.file = [this] { return support.filePath(QStringLiteral("nudges.json")); };
        nudges.now = [this] { return clock; };
        survey.settleMs = 0;
        survey.mayShow = [] { return std::optional<bool>(true); };
        survey.quiet = [] { return true; };
        survey.send = [this](QByteArray json) -> QCoro::Task<void> {
            if (!failures.empty()) {
                const QString failure = failures.front();
                failures.erase(failures.begin());
                if (!failure.isEmpty()) testing_support::throwReply(failure.toStdString());
            }
            sent.push_back(QJsonDocument::fromJson(json).object());
            co_return;
        };
    }
    // A user of two weeks with five good connections.
    void seasoned()
    {
        awaitTask(nudges.load());
        clock = clock.addDays(14);
        for (int i = 0; i < 5; ++i) awaitTask(nudges.connectionWorked());
    }
    void bringUp()
    {
        survey.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return survey.settled(); }));
        awaitTask(survey.consider());
    }
};

TEST(Nudges, TheSurveyIsDueOnlyForASeasonedCalmUser)
{
    World w;
    awaitTask(w.nudges.load());
    EXPECT_TRUE(QFile::exists(w.support.filePath(QStringLiteral("nudges.json")))) << "the first use is kept";
    w.clock = w.clock.addDays(6);
    for (int i = 0; i < 4; ++i) awaitTask(w.nudges.connectionWorked());
    EXPECT_FALSE(w.nudges.surveyDue()) << "day 6, four connections";
    w.clock = w.clock.addDays(1);
    EXPECT_FALSE(w.nudges.surveyDue()) << "four connections";
    awaitTask(w.nudges.connectionWorked());
    EXPECT_TRUE(w.nudges.surveyDue());
    awaitTask(w.nudges.surveyClosed());
    awaitTask(w.nudges.surveyClosed());
    EXPECT_FALSE(w.nudges.surveyDue()) << "two closes unanswered";
    awaitTask(w.nudges.feedbackSent());
    EXPECT_EQ(w.nudges.state().surveyCloses, 0);
    EXPECT_FALSE(w.nudges.surveyDue()) << "a new 90-day pause";
    w.clock = w.clock.addDays(90);
    EXPECT_TRUE(w.nudges.surveyDue());
    w.nudges.connectionFailed();
    EXPECT_FALSE(w.nudges.surveyDue()) << "not after a failure in this run";

    for (int i = 0; i < 6; ++i) awaitTask(w.nudges.queueAnswer(QJsonObject{{QStringLiteral("n"), i}}));
    ASSERT_EQ(w.nudges.state().surveyQueue.size(), 5);
    EXPECT_EQ(w.nudges.state().surveyQueue[0].toObject()[QStringLiteral("id")].toInt(), 2);
    awaitTask(w.nudges.answerDone(6));
    EXPECT_EQ(awaitTask(w.nudges.queueAnswer({})), 6) << "ids count on from the largest left";

    const auto read = product::NudgeState::fromJson(
        QJsonDocument::fromJson(
            R"({"connections": "9", "surveyCloses": 1, "firstUseAt": "not a date",
            "surveyQueue": [{"id": "1", "body": {}}, {"id": 4, "body": {"a": 1}}, {"id": 5, "body": 2}]})")
            .object());
    EXPECT_EQ(read.connections, 0);
    EXPECT_EQ(read.surveyCloses, 1);
    EXPECT_FALSE(read.firstUseAt);
    ASSERT_EQ(read.surveyQueue.size(), 1);
    EXPECT_EQ(read.surveyQueue[0].toObject()[QStringLiteral("id")].toInt(), 4);
}

TEST(QuickSurvey, AScoreAndItsTextGoInOneAnswer)
{
    World w;
    w.seasoned();
    w.survey.mayShow = [] { return std::optional<bool>(false); };
    w.bringUp();
    EXPECT_FALSE(w.survey.step()) << "not where it may not show";
    w.survey.mayShow = [] { return std::optional<bool>(true); };
    awaitTask(w.survey.consider());
    ASSERT_EQ(w.survey.step(), SurveyStep::ask);
    awaitTask(w.survey.rate(3));
    EXPECT_EQ(w.survey.step(), SurveyStep::improve);
    awaitTask(w.survey.rate(5));
    EXPECT_EQ(w.survey.step(), SurveyStep::improve) << "a score is taken at the first step only";
    EXPECT_TRUE(w.sent.empty()) << "the answer waits for its text";
    awaitTask(w.survey.sendText(QStringLiteral("  More themes  ")));
    EXPECT_FALSE(w.survey.step());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.sent.size() == size_t(1); }));
    EXPECT_EQ(w.sent[0][QStringLiteral("kind")].toString(), QStringLiteral("quick"));
    EXPECT_EQ(w.sent[0][QStringLiteral("rating")].toInt(), 3);
    EXPECT_EQ(w.sent[0][QStringLiteral("message")].toString(), QStringLiteral("More themes"));
    EXPECT_TRUE(w.nudges.state().surveyQueue.isEmpty());
    EXPECT_FALSE(w.nudges.surveyDue()) << "a rating counts as feedback";
}

TEST(QuickSurvey, ClosesAndRefusalsAsTheServerAnswers)
{
    World w;
    w.seasoned();
    w.bringUp();
    ASSERT_EQ(w.survey.step(), SurveyStep::ask);
    awaitTask(w.survey.close());
    EXPECT_EQ(w.nudges.state().surveyCloses, 1);
    EXPECT_TRUE(w.nudges.state().surveyQueue.isEmpty()) << "nothing rated, nothing queued";

    // Two answers queued while the server is away; a 429 keeps both, a 400 drops the first only.
    w.clock = w.clock.addDays(91);
    w.failures = {QStringLiteral("503|unavailable|down")};
    w.survey.resumed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.survey.settled(); }));
    awaitTask(w.survey.consider());
    ASSERT_EQ(w.survey.step(), SurveyStep::ask);
    awaitTask(w.survey.rate(5));
    awaitTask(w.survey.sendText(QStringLiteral("   ")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.failures.empty(); }));
    ASSERT_EQ(w.nudges.state().surveyQueue.size(), 1);
    EXPECT_TRUE(w.nudges.state()
                    .surveyQueue[0]
                    .toObject()[QStringLiteral("body")]
                    .toObject()[QStringLiteral("message")]
                    .toString()
                    .isEmpty())
        << "blanks add no text";
    awaitTask(w.nudges.queueAnswer(QJsonObject{{QStringLiteral("kind"), QStringLiteral("quick")}}));
    w.failures = {QStringLiteral("429|rate_limited|")};
    awaitTask(w.survey.flush());
    EXPECT_EQ(w.nudges.state().surveyQueue.size(), 2);
    w.failures = {QStringLiteral("400|invalid_form|")};
    awaitTask(w.survey.flush());
    EXPECT_TRUE(w.nudges.state().surveyQueue.isEmpty());
    EXPECT_EQ(w.sent.size(), 1u);
    EXPECT_EQ(product::statusOf(QStringLiteral("network down")), 0);
    EXPECT_EQ(product::statusOf(QStringLiteral("x 503|y")), 503);
}

TEST(QuickSurvey, AnAnswerReachesTheSyncServerThroughTheCore)
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    QTemporaryDir data;
    qvsync::test::ServerProcess server(
        {"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", data.filePath("sync.db").toStdString()});
    ASSERT_GT(server.port(), 0) << server.banner();
    World w;
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    product::ProductService product([] { return false; }, [base] { return base; });
    QuickSurvey survey(product, w.nudges);
    awaitTask(w.nudges.load());
    awaitTask(w.nudges.queueAnswer(QJsonObject{{QStringLiteral("rating"), 4},
                                               {QStringLiteral("kind"), QStringLiteral("quick")},
                                               {QStringLiteral("message"), QStringLiteral("Fast")},
                                               {QStringLiteral("email"), QString()},
                                               {QStringLiteral("app_version"), QStringLiteral("1.0.2")},
                                               {QStringLiteral("app_build"), QStringLiteral("50")},
                                               {QStringLiteral("platform"), QStringLiteral("linux")},
                                               {QStringLiteral("os_version"), QStringLiteral("Debian 12")},
                                               {QStringLiteral("publish"), false},
                                               {QStringLiteral("public_name"), QString()}}));
    awaitTask(survey.flush());
    EXPECT_TRUE(w.nudges.state().surveyQueue.isEmpty());
    const auto stored = server.get("/test/v1/feedback").json()["feedback"];
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["kind"], "quick");
    EXPECT_EQ(stored[0]["rating"], 4);
    EXPECT_EQ(stored[0]["message"], "Fast");
}

} // namespace
