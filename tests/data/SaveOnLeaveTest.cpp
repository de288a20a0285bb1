#include "FakeStore.h"

#include "data/vault/SaveOnLeave.h"
#include "data/vault/SyncSender.h"

#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

using namespace vault;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

class FakeSync final : public SyncSender {
public:
    bool due = false;
    int sends = 0;
    bool hasChangesToSend() const override { return due; }
    QCoro::Task<void> sendPendingNow() override
    {
        ++sends;
        due = false;
        co_return;
    }
};

QCoro::Task<bool> yes() { co_return true; }
QCoro::Task<bool> no() { co_return false; }

} // namespace

TEST(SaveOnLeave, LeaveEventsWriteAndHidingSends)
{
    FakeStore store;
    AppData data(&store);
    FakeSync sync;
    SaveOnLeave leave([&] { return &data; }, yes, [&] { return &sync; }, {});

    data.changed();
    leave.onLifecycle(Lifecycle::inactive);
    ASSERT_TRUE(spinUntil([&] { return store.saves == 1; }));
    EXPECT_EQ(sync.sends, 0);
    leave.onLifecycle(Lifecycle::hide);
    ASSERT_TRUE(spinUntil([&] { return sync.sends == 1; }));

    leave.onLifecycle(Lifecycle::show);
    leave.onLifecycle(Lifecycle::hide);
    ASSERT_TRUE(spinUntil([&] { return store.saves == 3; }));
    EXPECT_EQ(sync.sends, 1) << "nothing changed and no sync due";

    leave.onLifecycle(Lifecycle::show);
    sync.due = true;
    leave.onLifecycle(Lifecycle::hide);
    ASSERT_TRUE(spinUntil([&] { return sync.sends == 2; }));
}

TEST(SaveOnLeave, QuitWaitsForTheQuestionAndTheWrite)
{
    FakeStore store;
    AppData data(&store);
    SaveOnLeave refused([&] { return &data; }, no, [] { return nullptr; }, {});
    EXPECT_FALSE(awaitTask(refused.exitRequested()));
    EXPECT_EQ(store.saves, 0);

    SaveOnLeave allowed([&] { return &data; }, yes, [] { return nullptr; }, {});
    EXPECT_TRUE(awaitTask(allowed.exitRequested()));
    EXPECT_EQ(store.saves, 1);

    SaveOnLeave noVault([] { return nullptr; }, yes, [] { return nullptr; }, {});
    EXPECT_TRUE(awaitTask(noVault.exitRequested()));
}

TEST(SaveOnLeave, AFailedFinalWriteIsNotReportedAsSuccess)
{
    FakeStore store;
    AppData data(&store);
    std::vector<FailedQuitChoice> answers;
    int asked = 0;
    SaveOnLeave leave([&] { return &data; }, yes, [] { return nullptr; },
                      [&]() -> QCoro::Task<FailedQuitChoice> { co_return answers[asked++]; });

    store.failuresLeft = 1;
    answers = {FailedQuitChoice::stay};
    EXPECT_FALSE(awaitTask(leave.exitRequested())) << "the user chose to stay";

    store.failuresLeft = 1;
    asked = 0;
    answers = {FailedQuitChoice::retry};
    EXPECT_TRUE(awaitTask(leave.exitRequested())) << "the retried write succeeded";
    EXPECT_EQ(asked, 1);

    store.failuresLeft = 5;
    asked = 0;
    answers = {FailedQuitChoice::retry, FailedQuitChoice::quitAnyway};
    EXPECT_TRUE(awaitTask(leave.exitRequested())) << "quitting knowingly";
    EXPECT_EQ(asked, 2);

    SaveOnLeave unasked([&] { return &data; }, yes, [] { return nullptr; }, {});
    store.failuresLeft = 1;
    EXPECT_FALSE(awaitTask(unasked.exitRequested())) << "without anyone to ask, the app stays open";
}
