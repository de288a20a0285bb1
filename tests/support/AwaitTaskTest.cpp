// awaitTask gives up on a task that does not finish in time; the task may still finish later and
// must then find its state alive (run under AddressSanitizer, a write into the gone caller's
// frame is a stack-use-after-return).

#include "tests/support/AwaitTask.h"

#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

// A timer that fires only when fire() is called: until then the tasks awaiting it wait.
struct Trigger {
    QTimer timer;
    Trigger()
    {
        timer.setSingleShot(true);
        timer.start(std::chrono::hours(1));
    }
    void fire() { timer.start(0); }
};

// Finishes when the trigger fires, with a value big enough to live on the heap.
QCoro::Task<std::string> finishesOn(Trigger &trigger, bool &finished)
{
    co_await trigger.timer;
    finished = true;
    co_return std::string(256, 'x');
}

QCoro::Task<void> failsOn(Trigger &trigger, bool &finished)
{
    co_await trigger.timer;
    finished = true;
    throw std::logic_error("late failure");
}

TEST(AwaitTask, ATaskThatFinishesAfterTheTimeOutLeavesTheGoneWaiterAlone)
{
    for (const bool fails : {false, true}) {
        Trigger trigger;
        bool finished = false;
        if (fails) EXPECT_THROW(awaitTask(failsOn(trigger, finished), 1), std::runtime_error);
        else EXPECT_THROW(awaitTask(finishesOn(trigger, finished), 1), std::runtime_error);
        ASSERT_FALSE(finished);
        trigger.fire();
        ASSERT_TRUE(spinUntil([&] { return finished; }));
    }
    // A time-out does not spoil later waits.
    Trigger trigger;
    trigger.fire();
    bool finished = false;
    EXPECT_EQ(awaitTask(finishesOn(trigger, finished)), std::string(256, 'x'));
}

// Processor time this thread has used, in milliseconds.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// A condition that no event announces (here the clock itself) is still noticed, and waiting for it
// sleeps instead of keeping a core busy: tests run two at a time beside the code they test.
TEST(AwaitTask, WaitingNoticesAConditionWithoutEventsAndLeavesTheProcessorFree)
{
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = threadCpuMs();
    ASSERT_TRUE(spinUntil([&] { return clock.hasExpired(300); }, 5000));
    const double waitedMs = double(clock.elapsed());
    const double cpuMs = threadCpuMs() - cpuBefore;
    EXPECT_LT(cpuMs, waitedMs / 2) << "waited " << waitedMs << " ms";

    // A condition that does not come in time gives up at its time-out.
    clock.restart();
    EXPECT_FALSE(spinUntil([] { return false; }, 50));
    EXPECT_GE(clock.elapsed(), 50);
}

} // namespace
