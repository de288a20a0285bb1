// The transfer queue over a fake core and a test clock: refusal while locked, trimming, how done
// events end an item, speed samples and averages, retry, cancel, clearing, the sizes; conflicts
// answered by runTransfer and ConflictAnswers, and a conflict nobody answers.

#include "app/files/transfers/TransferCenter.h"
#include "app/files/transfers/ConflictQuestion.h"
#include "core_api/CoreErrors.h"
#include "tests/app/files/transfers/TransferFakes.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace transfers;
using namespace transfer_fakes;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

void drain()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class Queue : public ::testing::Test {
protected:
    void SetUp() override
    {
        center.setClock([this] { return clock.at; });
        QObject::connect(&center, &TransferCenter::changed, [this] { ++notified; });
    }
    TransferEvents download(const QString &title = QStringLiteral("a.txt"))
    {
        return center.start(QStringLiteral("/home/me"), std::nullopt, title, {QStringLiteral("/srv/a.txt")},
                            QStringLiteral("web"), 7, false);
    }
    TransferEvents upload()
    {
        return center.start(QStringLiteral("/srv"), 7, QStringLiteral("b.txt"), {QStringLiteral("/home/me/b.txt")},
                            QStringLiteral("web"), std::nullopt, true);
    }
    core::EventStream<wire::TransferEvent> &stream() { return core->streams.at(center.items().front()->toolId); }

    bool locked = false;
    std::shared_ptr<FakeTransferCore> core = std::make_shared<FakeTransferCore>();
    TestClock clock;
    TransferCenter center{[this] { return locked; }, [] { return QStringLiteral("Quorvane is locked"); }, core};
    int notified = 0;
};

TEST_F(Queue, LockedRefusesUploadsOnlyWithOneFailedEvent)
{
    locked = true;
    std::vector<wire::TransferEvent> seen;
    bool ended = false;
    upload().listen(
        &center, [&](const wire::TransferEvent &e) { seen.push_back(e); },
        [&](const std::optional<QString> &) { ended = true; });
    EXPECT_TRUE(center.items().empty());
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(core->started.empty());
    drain();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<wire::TransferEventFailed>(seen[0]));
    EXPECT_EQ(std::get<wire::TransferEventFailed>(seen[0]).message, "Quorvane is locked");
    EXPECT_TRUE(ended);

    // A download (sources on a server) starts while locked.
    download();
    ASSERT_EQ(center.items().size(), 1u);
    EXPECT_EQ(core->started.size(), 1u);
}

TEST_F(Queue, StartPutsTheItemAtTheHeadWithItsToolId)
{
    download(QStringLiteral("first"));
    center.start(QStringLiteral("/t"), 3, QStringLiteral("second"), {QStringLiteral("/a"), QStringLiteral("/b")},
                 QString(), 4, false, true);
    ASSERT_EQ(center.items().size(), 2u);
    EXPECT_EQ(center.items()[0]->title, QStringLiteral("second"));
    EXPECT_EQ(center.items()[0]->toolId, 42u);
    EXPECT_EQ(center.items()[1]->toolId, 41u);
    const Started &s = core->started.back();
    EXPECT_EQ(s.toolId, 42u);
    EXPECT_EQ(s.source, 4u);
    EXPECT_EQ(s.target, 3u);
    EXPECT_EQ(s.folder, "/t");
    EXPECT_EQ(s.sources, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_TRUE(s.move);
    EXPECT_EQ(center.items()[0]->state, TransferState::running);
    EXPECT_EQ(center.items()[0]->startedAt, clock.at);
    EXPECT_EQ(center.running(), 2);
    EXPECT_EQ(stateText(TransferState::cancelled), QStringLiteral("TransferState.cancelled"));
}

TEST_F(Queue, TrimsTheOldestFinishedItemsButNeverRunningOnes)
{
    for (int i = 0; i < 100; ++i) {
        download(QString::number(i));
        stream().push(doneEvent());
    }
    drain();
    ASSERT_EQ(center.items().size(), 100u);
    download(QStringLiteral("new"));
    ASSERT_EQ(center.items().size(), 100u);
    EXPECT_EQ(center.items().front()->title, QStringLiteral("new"));
    EXPECT_EQ(center.items().back()->title, QStringLiteral("1"));

    TransferCenter busy{[] { return false; }, [] { return QString(); }, core};
    for (int i = 0; i < 102; ++i)
        busy.start(QStringLiteral("/t"), std::nullopt, QString::number(i), {QStringLiteral("/a")}, {}, 1, false);
    EXPECT_EQ(busy.items().size(), 102u);
}

struct DoneCase {
    const char *name;
    std::vector<std::string> failures;
    bool cancelled;
    TransferState state;
    std::optional<QString> error;
    int64_t bytesDone;
};

TEST_F(Queue, DoneEventsEndItemsAsTheCoreSays)
{
    const DoneCase cases[] = {
        {"cancelled", {}, true, TransferState::cancelled, std::nullopt, 300},
        {"cancelled with a failure", {"x: gone"}, true, TransferState::cancelled, QStringLiteral("x: gone"), 300},
        {"two failures", {"a: denied", "b: denied"}, false, TransferState::failed, QStringLiteral("a: denied"), 300},
        {"clean", {}, false, TransferState::done, std::nullopt, 1000},
    };
    for (const DoneCase &c : cases) {
        SCOPED_TRACE(c.name);
        download();
        stream().push(progress("/srv/a.txt", 300, 1000));
        clock.advance(2000);
        stream().push(wire::TransferEventDone{0, 0, 0, c.failures, c.cancelled});
        drain();
        const auto &item = *center.items().front();
        EXPECT_EQ(item.state, c.state);
        EXPECT_EQ(item.error, c.error);
        EXPECT_EQ(item.bytesDone, c.bytesDone);
        EXPECT_EQ(item.endedAt, clock.at);
    }
}

TEST_F(Queue, FailedEventsErrorsAndEarlyEndsFailTheItem)
{
    download();
    stream().push(wire::TransferEventFailed{"no such folder"});
    drain();
    EXPECT_EQ(center.items().front()->state, TransferState::failed);
    EXPECT_EQ(center.items().front()->error, QStringLiteral("no such folder"));

    download();
    stream().fail(std::make_exception_ptr(core::CoreError("connection 9 is not open")));
    drain();
    EXPECT_EQ(center.items().front()->error, QStringLiteral("connection 9 is not open"));

    download();
    stream().close();
    drain();
    EXPECT_EQ(center.items().front()->state, TransferState::failed);
    EXPECT_EQ(center.items().front()->error, std::nullopt);
}

TEST_F(Queue, ProgressSetsTheCurrentNameAndClampsCounts)
{
    download();
    stream().push(progress("/srv/dir/photo.jpg", 5, 10, 2, UINT64_MAX));
    drain();
    const auto &item = *center.items().front();
    EXPECT_EQ(item.current, QStringLiteral("photo.jpg"));
    EXPECT_EQ(item.filesDone, 2);
    EXPECT_EQ(item.filesTotal, INT64_MAX);
    stream().push(progress("plain", 20, 10));
    drain();
    EXPECT_EQ(item.current, QStringLiteral("plain"));
    EXPECT_EQ(item.fraction(), 1.0);
}

TEST_F(Queue, SpeedIsSampledAtMostEvery700Ms)
{
    download();
    const auto &item = *center.items().front();
    EXPECT_EQ(item.fraction(), std::nullopt);
    for (const int at : {300, 600}) {
        clock.at = item.startedAt.addMSecs(at);
        stream().push(progress("/a", uint64_t(at) * 10, 100000));
        drain();
        EXPECT_EQ(item.rate, 0);
        EXPECT_EQ(item.bytesDone, at * 10);
    }
    clock.at = item.startedAt.addMSecs(900);
    stream().push(progress("/a", 900, 100000));
    drain();
    EXPECT_DOUBLE_EQ(item.rate, 1000);
    // Next sample 1000 ms later at 2000 B/s: the smoothed rate is halfway.
    clock.advance(1000);
    stream().push(progress("/a", 2900, 100000));
    drain();
    EXPECT_DOUBLE_EQ(item.rate, 1500);
    EXPECT_DOUBLE_EQ(item.speed(clock.at), 1500);
}

TEST_F(Queue, AfterTheRunTheSpeedIsTheWholeRunsAverage)
{
    download();
    const auto &item = *center.items().front();
    stream().push(progress("/a", 0, 10000000));
    clock.advance(4000);
    stream().push(doneEvent());
    drain();
    EXPECT_EQ(item.bytesDone, 10000000);
    EXPECT_DOUBLE_EQ(item.speed(clock.at.addSecs(60)), 2500000);
    EXPECT_EQ(byteSize(item.speed(clock.at)), QStringLiteral("2.4 MB"));
}

TEST_F(Queue, RetryRunsFailedItemsAgainAndSkipsExistingNames)
{
    download(QStringLiteral("old"));
    const auto item = center.items().front();
    stream().push(progress("/a", 50, 100));
    stream().push(doneEvent({"a: denied"}));
    download(QStringLiteral("newer"));
    drain();
    EXPECT_EQ(center.retry(center.items().front()), std::nullopt); // running

    clock.advance(5000);
    const auto events = center.retry(item);
    ASSERT_TRUE(events);
    EXPECT_EQ(center.items().front(), item);
    EXPECT_EQ(item->toolId, 43u);
    EXPECT_EQ(item->state, TransferState::running);
    EXPECT_EQ(item->error, std::nullopt);
    EXPECT_EQ(item->bytesDone, 0);
    EXPECT_EQ(item->bytesTotal, 100);
    EXPECT_EQ(item->startedAt, clock.at);
    stream().push(conflictEvent(7, "a.txt"));
    // The old run's late events change nothing.
    drain();
    EXPECT_EQ(core->answers, (std::vector<Answer>{{7, answerSkip, true}}));
    stream().push(doneEvent());
    drain();
    EXPECT_EQ(item->state, TransferState::done);
    EXPECT_EQ(center.retry(item), std::nullopt); // done is final
}

TEST_F(Queue, CancelAsksTheCoreAndWaitsForItsAnswer)
{
    download();
    const auto item = center.items().front();
    center.cancel(item);
    EXPECT_EQ(core->cancelled, (std::vector<uint64_t>{item->toolId}));
    EXPECT_EQ(item->state, TransferState::running);
    stream().push(doneEvent({}, true));
    drain();
    EXPECT_EQ(item->state, TransferState::cancelled);
    center.cancel(item);
    EXPECT_EQ(core->cancelled.size(), 1u);
}

TEST_F(Queue, ClearFinishedKeepsRunningItems)
{
    download(QStringLiteral("running"));
    download(QStringLiteral("ends"));
    stream().push(doneEvent());
    drain();
    const int before = notified;
    center.clearFinished();
    ASSERT_EQ(center.items().size(), 1u);
    EXPECT_EQ(center.items().front()->title, QStringLiteral("running"));
    EXPECT_EQ(notified, before + 1);
}

TEST_F(Queue, AConflictNobodyListensToStopsTheTransfer)
{
    download();
    stream().push(conflictEvent(9, "a.txt"));
    drain();
    EXPECT_EQ(core->answers, (std::vector<Answer>{{9, answerStop, true}}));
}

TEST_F(Queue, ARunningTransferIsCancelledWhenTheQueueGoes)
{
    auto *own = new TransferCenter([] { return false; }, [] { return QString(); }, core);
    own->start(QStringLiteral("/t"), std::nullopt, QStringLiteral("x"), {QStringLiteral("/a")}, {}, 1, false);
    const uint64_t id = own->items().front()->toolId;
    delete own;
    EXPECT_EQ(core->cancelled, (std::vector<uint64_t>{id}));
}

TEST(ByteSize, Table)
{
    const std::pair<double, const char *> cases[] = {
        {0, "0 B"},          {511.6, "512 B"},      {1023, "1023 B"},
        {1024, "1.0 KB"},    {1536, "1.5 KB"},      {102400, "100 KB"},
        {1048576, "1.0 MB"}, {134217728, "128 MB"}, {2048.0 * 1024 * 1024 * 1024 * 1024, "2048 TB"},
    };
    for (const auto &[n, text] : cases) EXPECT_EQ(byteSize(n), QLatin1String(text)) << n;
}

// --- runTransfer and ConflictAnswers ---

QCoro::Task<ConflictReply> answerWith(ConflictReply reply, QStringList *asked, QString name)
{
    asked->append(name);
    co_return reply;
}

TEST_F(Queue, RunTransferWithoutAQuestionStopsAtTheFirstConflict)
{
    auto task = runTransfer(center, QStringLiteral("/t"), std::nullopt, QStringLiteral("a"), {QStringLiteral("/a")},
                            QString(), 1, false);
    stream().push(conflictEvent(5, "a"));
    stream().push(doneEvent());
    EXPECT_TRUE(awaitTask(std::move(task)));
    EXPECT_EQ(core->answers, (std::vector<Answer>{{5, answerStop, true}}));
}

TEST_F(Queue, RunTransferAnswersThroughItsQuestionAndSettlesOnce)
{
    QStringList asked;
    std::shared_ptr<TransferItem> startedItem;
    RunOptions options;
    options.ask = [&asked](QString name) { return answerWith({answerKeepBoth, false}, &asked, name); };
    options.started = [&](const std::shared_ptr<TransferItem> &item) { startedItem = item; };
    auto task = runTransfer(center, QStringLiteral("/t"), std::nullopt, QStringLiteral("a"), {QStringLiteral("/a")},
                            QString(), 1, false, options);
    EXPECT_EQ(startedItem, center.items().front());
    stream().push(conflictEvent(5, "a"));
    stream().push(conflictEvent(6, "b"));
    stream().push(doneEvent({}, true));
    EXPECT_FALSE(awaitTask(std::move(task)));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(core->answers, (std::vector<Answer>{{5, answerKeepBoth, false}, {6, answerKeepBoth, false}}));
}

TEST_F(Queue, RunTransferOutcomes)
{
    struct Case {
        const char *name;
        std::function<void(core::EventStream<wire::TransferEvent> &)> end;
        bool result;
    };
    const Case cases[] = {
        {"done", [](auto &s) { s.push(doneEvent()); }, true},
        {"failures", [](auto &s) { s.push(doneEvent({"x"})); }, false},
        {"failed", [](auto &s) { s.push(wire::TransferEventFailed{"no"}); }, false},
        {"error", [](auto &s) { s.fail(std::make_exception_ptr(std::runtime_error("x"))); }, false},
        {"closed early", [](auto &s) { s.close(); }, false},
        {"first settlement counts",
         [](auto &s) {
             s.push(wire::TransferEventFailed{"no"});
             s.push(doneEvent());
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto task = runTransfer(center, QStringLiteral("/t"), std::nullopt, QStringLiteral("a"), {QStringLiteral("/a")},
                                QString(), 1, false);
        c.end(stream());
        EXPECT_EQ(awaitTask(std::move(task)), c.result);
    }
}

TEST_F(Queue, RunTransferRefusedWhileLockedNeverCallsStarted)
{
    locked = true;
    bool started = false;
    RunOptions options;
    options.started = [&](const auto &) { started = true; };
    EXPECT_FALSE(awaitTask(runTransfer(center, QStringLiteral("/srv"), 7, QStringLiteral("b"),
                                       {QStringLiteral("/home/me/b")}, QString(), std::nullopt, true, options)));
    EXPECT_FALSE(started);
}

TEST_F(Queue, RunTransferEndsWhenTheQueueGoes)
{
    auto *own = new TransferCenter([] { return false; }, [] { return QString(); }, core);
    auto task = runTransfer(*own, QStringLiteral("/t"), std::nullopt, QStringLiteral("a"), {QStringLiteral("/a")},
                            QString(), 1, false);
    delete own;
    EXPECT_FALSE(awaitTask(std::move(task), 2000));
}

TEST_F(Queue, ACoreThatCannotStartFailsTheItemAtOnce)
{
    struct Unready final : FakeTransferCore {
        uint64_t newToolId() override { throw std::logic_error("the core library is not initialised"); }
    };
    TransferCenter unready([] { return false; }, [] { return QString(); }, std::make_shared<Unready>());
    EXPECT_FALSE(awaitTask(runTransfer(unready, QStringLiteral("/t"), std::nullopt, QStringLiteral("a"),
                                       {QStringLiteral("/a")}, QString(), 1, false),
                           2000));
    ASSERT_EQ(unready.items().size(), 1u);
    EXPECT_EQ(unready.items().front()->state, TransferState::failed);
    EXPECT_EQ(unready.items().front()->error, QStringLiteral("the core library is not initialised"));
}

TEST_F(Queue, ARefusedStartReachesItsCallerWhenTheQueueHasGone)
{
    auto *own = new TransferCenter([] { return true; }, [] { return QStringLiteral("locked"); }, core);
    auto task = runTransfer(*own, QStringLiteral("/srv"), 7, QStringLiteral("b"), {QStringLiteral("/home/me/b")},
                            QString(), std::nullopt, true);
    delete own;
    EXPECT_FALSE(awaitTask(std::move(task), 2000));
}

TEST(ConflictAnswersTest, AnAnswerForAllIsRememberedForTheAction)
{
    QStringList asked;
    ConflictAnswers ticked([&asked](QString name) { return answerWith({answerKeepBoth, true}, &asked, name); });
    EXPECT_EQ(awaitTask(ticked.answer(QStringLiteral("a"))), (ConflictReply{answerKeepBoth, true}));
    EXPECT_EQ(awaitTask(ticked.answer(QStringLiteral("b"))), (ConflictReply{answerKeepBoth, true}));
    EXPECT_EQ(asked, QStringList{QStringLiteral("a")});

    asked.clear();
    ConflictAnswers once([&asked](QString name) { return answerWith({answerReplace, false}, &asked, name); });
    awaitTask(once.answer(QStringLiteral("a")));
    awaitTask(once.answer(QStringLiteral("b")));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(once.remembered, std::nullopt);
}

} // namespace
