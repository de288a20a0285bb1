// The stats model's phases and problems on a fake server and a clock the test moves: the look and
// its limits (the core's 10 s, the model's own 30 s, 1,048,576 characters), the Windows fallback,
// the first reading within 10 s, unusable and over-long loop blocks, and the loop stopping for the
// lock, a hidden panel and a change of process lists.

#include "app/stats/model/ServerStatsModel.h"
#include "data/stats/StatsScripts.h"
#include "tests/app/stats/StatsModelFakes.h"

#include <gtest/gtest.h>

using namespace stats;
using stats::test::FakeServer;

namespace {

class StatsModel : public ::testing::Test {
protected:
    void make(bool windows = false)
    {
        model = std::make_unique<ServerStatsModel>(windows, server.ports());
        QObject::connect(model.get(), &ServerStatsModel::changed, [this] { ++notices; });
    }
    // Watches and answers the look with `output` (and `error`).
    void look(const QString &output, std::optional<QString> error = std::nullopt)
    {
        make();
        model->watch();
        ASSERT_EQ(server.runs.size(), 1u);
        EXPECT_EQ(server.last().request.command, QStringLiteral("sh -s"));
        EXPECT_EQ(server.last().script(), statsInfoScript());
        EXPECT_EQ(server.last().request.timeout, std::chrono::seconds(10));
        if (!output.isEmpty()) server.last().output(output);
        server.last().finish(std::move(error));
    }

    FakeServer server;
    std::unique_ptr<ServerStatsModel> model;
    int notices = 0;
};

TEST_F(StatsModel, LooksThatFailGiveTheirProblem)
{
    struct Case {
        const char *name;
        QString output;
        std::optional<QString> error;
        QString problem;
    };
    const QString big(ServerStatsModel::outputCap + 1, QLatin1Char('x'));
    const Case cases[] = {
        {"a login that failed", {}, QStringLiteral("login"), QStringLiteral("login")},
        {"out of time with nothing said", {}, QStringLiteral("timed out"), problems::slow},
        {"a refused channel",
         {},
         QStringLiteral("Failed to open channel: administratively prohibited"),
         problems::noChannel},
        {"too much output", big, std::nullopt, problems::tooMuch},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        model.reset();
        server = FakeServer();
        look(k.output, k.error);
        EXPECT_EQ(model->phase(), StatsPhase::failed);
        EXPECT_EQ(model->problem(), k.problem);
        EXPECT_FALSE(model->looking());
        EXPECT_FALSE(model->loopRunId()) << "no loop without a look";
    }
    EXPECT_EQ(server.cancelled, std::vector<uint64_t>{100}) << "the over-full look was cancelled";
}

TEST_F(StatsModel, OutputWinsOverAnErrorAndTheLoopStarts)
{
    look(stats::test::linuxLook(), QStringLiteral("timed out"));
    EXPECT_EQ(model->phase(), StatsPhase::reading);
    ASSERT_TRUE(model->info());
    EXPECT_EQ(model->info()->system, StatsOs::Linux);
    ASSERT_EQ(server.runs.size(), 2u) << "the loop runs after the look";
    EXPECT_EQ(server.last().script(), statsLoopScript(false));
    EXPECT_EQ(server.last().request.timeout, std::chrono::seconds(21600));
    EXPECT_EQ(model->loopRunId(), server.last().request.runId);
    // A pass split anywhere still reads.
    const QString pass = stats::test::linuxPass();
    server.last().output(pass.left(40));
    EXPECT_EQ(model->phase(), StatsPhase::reading);
    server.last().output(pass.mid(40));
    EXPECT_EQ(model->phase(), StatsPhase::ready);
    EXPECT_EQ(model->stats().latest->ramTotal, 1024000);
}

TEST_F(StatsModel, TheModelsOwnThirtySecondsEndALook)
{
    make();
    model->watch();
    server.clock->advance(29999);
    EXPECT_TRUE(model->looking());
    server.clock->advance(1);
    stats::test::FakeRun::pump();
    EXPECT_EQ(model->phase(), StatsPhase::failed);
    EXPECT_EQ(model->problem(), problems::slow);
    EXPECT_EQ(server.cancelled, std::vector<uint64_t>{100});
}

TEST_F(StatsModel, AHostThatIsNoPosixOneIsAskedAsWindows)
{
    make();
    model->watch();
    server.last().output(QStringLiteral("'sh' is not recognized as an internal or external command\r\n"));
    server.last().finish(QStringLiteral("exit"));
    ASSERT_EQ(server.runs.size(), 2u);
    EXPECT_EQ(server.last().request.command, statsWindowsCommand());
    EXPECT_EQ(server.last().script(), statsWindowsInfoScript());
    server.last().output(QStringLiteral("@@wsys\r\ncaption=Microsoft Windows Server 2022\r\nhost=WIN\r\n@@end\r\n"));
    server.last().finish();
    EXPECT_TRUE(model->windows());
    ASSERT_EQ(server.runs.size(), 3u);
    EXPECT_EQ(server.last().request.command, statsWindowsCommand());
    EXPECT_EQ(server.last().script(), statsWindowsLoopScript(false));

    // A Windows look that fails leaves the POSIX answer: restricted.
    model.reset();
    server = FakeServer();
    make();
    model->watch();
    server.last().output(QStringLiteral("This account is restricted.\n"));
    server.last().finish();
    server.last().finish(QStringLiteral("login"));
    EXPECT_EQ(model->phase(), StatsPhase::failed);
    EXPECT_EQ(model->problem(), problems::restricted);
    EXPECT_FALSE(model->windows());
}

TEST_F(StatsModel, UnsupportedSystems)
{
    look(QStringLiteral("@@uname\nSunOS\n@@unsupported\nSunOS\n@@end\n"));
    EXPECT_EQ(model->phase(), StatsPhase::unsupported);
    EXPECT_EQ(model->info()->unsupportedName, QStringLiteral("Solaris"));
    EXPECT_EQ(server.runs.size(), 1u) << "no loop for a system the scripts do not cover";
}

TEST_F(StatsModel, LoopBlocksThatCannotBeRead)
{
    struct Case {
        const char *name;
        QStringList blocks;
        std::optional<QString> problem;
        StatsPhase phase;
    };
    const QString junk = QStringLiteral("junk\nQV-STATS-END\n");
    const QString hidden = QStringLiteral("@@stat\n@@net\nQV-STATS-END\n");
    const Case cases[] = {
        {"two blocks of no system", {junk, junk}, problems::unexpected, StatsPhase::failed},
        {"two blocks without figures", {hidden, hidden}, problems::hidden, StatsPhase::failed},
        {"one bad block then a good one", {junk, stats::test::linuxPass()}, std::nullopt, StatsPhase::ready},
        {"a bad block after a reading is ignored",
         {stats::test::linuxPass(), junk, junk},
         std::nullopt,
         StatsPhase::ready},
        {"an unfinished block over the cap",
         {QString(ServerStatsModel::outputCap + 1, QLatin1Char('x'))},
         problems::tooMuch,
         StatsPhase::failed},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        model.reset();
        server = FakeServer();
        look(stats::test::linuxLook());
        ASSERT_EQ(server.runs.size(), 2u);
        const uint64_t loopId = server.last().request.runId;
        for (const QString &block : k.blocks) server.runs[1]->output(block);
        EXPECT_EQ(model->phase(), k.phase);
        EXPECT_EQ(model->problem(), k.problem);
        if (k.problem) {
            EXPECT_EQ(server.cancelled, std::vector<uint64_t>{loopId});
            EXPECT_TRUE(model->stopped());
        } else {
            EXPECT_TRUE(server.cancelled.empty());
        }
    }
}

TEST_F(StatsModel, TheFirstReadingIsDueWithinTenSeconds)
{
    look(stats::test::linuxLook());
    const uint64_t loopId = server.last().request.runId;
    server.clock->advance(9999);
    EXPECT_EQ(model->phase(), StatsPhase::reading);
    server.clock->advance(1);
    EXPECT_EQ(model->phase(), StatsPhase::failed);
    EXPECT_EQ(model->problem(), problems::slow);
    EXPECT_TRUE(model->stopped());
    EXPECT_EQ(server.cancelled, std::vector<uint64_t>{loopId});

    // A loop that ends by itself before any reading, with no error: restricted. Retry starts over.
    model.reset();
    server = FakeServer();
    look(stats::test::linuxLook());
    server.last().finish();
    EXPECT_EQ(model->phase(), StatsPhase::failed);
    EXPECT_EQ(model->problem(), problems::restricted);
    model->retry();
    EXPECT_EQ(model->phase(), StatsPhase::reading);
    EXPECT_FALSE(model->problem());
    EXPECT_EQ(server.last().script(), statsInfoScript());
}

TEST_F(StatsModel, TheLoopRunsOnlyWhileOpenVisibleAndWanted)
{
    look(stats::test::linuxLook());
    server.last().output(stats::test::linuxPass());
    const uint64_t first = *model->loopRunId();

    server.locked = true;
    model->lockChanged();
    EXPECT_EQ(server.cancelled, std::vector<uint64_t>{first});
    EXPECT_FALSE(model->loopRunId());
    EXPECT_FALSE(model->stopped()) << "locking stops the loop without marking it stopped";
    EXPECT_EQ(model->phase(), StatsPhase::ready);
    server.locked = false;
    model->lockChanged();
    ASSERT_TRUE(model->loopRunId());
    const uint64_t second = *model->loopRunId();
    EXPECT_NE(second, first);

    model->setVisible(false);
    EXPECT_EQ(server.cancelled, (std::vector<uint64_t>{first, second}));
    model->setVisible(true);
    const uint64_t third = *model->loopRunId();

    model->sortByMemory(true);
    EXPECT_EQ(model->loopRunId(), third) << "the order needs no new loop";
    model->setProcesses(true);
    EXPECT_EQ(server.cancelled.back(), third);
    EXPECT_EQ(server.last().script(), statsLoopScript(true));

    const size_t runs = server.runs.size();
    const uint64_t fourth = *model->loopRunId();
    model->dispose();
    EXPECT_EQ(server.cancelled.back(), fourth) << "disposing cancels the loop";
    server.clock->advance(60000);
    EXPECT_EQ(server.runs.size(), runs);
}

TEST_F(StatsModel, ALoopThatEndsAfterReadingsIsStoppedAndARefreshRestartsIt)
{
    look(stats::test::linuxLook());
    server.last().output(stats::test::linuxPass(100));
    server.last().finish(QStringLiteral("closed"));
    EXPECT_EQ(model->phase(), StatsPhase::ready);
    EXPECT_TRUE(model->stopped());
    EXPECT_FALSE(model->problem());
    model->refresh();
    model->refresh(); // a second look while one runs does nothing
    ASSERT_EQ(server.runs.size(), 3u);
    server.last().output(stats::test::linuxLook());
    server.last().finish();
    EXPECT_FALSE(model->stopped());
    ASSERT_EQ(server.runs.size(), 4u) << "the loop starts afresh";
    EXPECT_EQ(server.last().script(), statsLoopScript(false));
}

} // namespace
