// Waiting for a signal that is emitted twice before the event loop delivers the first emission:
// the waiter resumes once, with the first emission's values, and the second delivery finds its
// frame gone without touching it (QCoro 0.8's qCoro wrote into the freed frame: the vault's write
// queue corrupted the heap when two writes ended in one turn). Run under AddressSanitizer in the
// app's sanitizer build, a write into the freed frame fails the test there.
#include "data/NextEmission.h"
#include "data/vault/WorkQueue.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class EmissionPinger : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void pinged(int value, QString word);
    void opened();
};

QCoro::Task<void> awaitPing(EmissionPinger *pinger, std::shared_ptr<std::vector<int>> seen)
{
    const auto [value, word] = co_await appdata::nextEmission(pinger, &EmissionPinger::pinged);
    seen->push_back(value);
    EXPECT_EQ(word, QStringLiteral("first"));
}

QCoro::Task<void> awaitOpened(EmissionPinger *gate) { co_await appdata::nextEmission(gate, &EmissionPinger::opened); }

void drainEvents()
{
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
}

TEST(NextEmission, TwoEmissionsQueuedBeforeDeliveryResumeTheWaiterOnceWithTheFirst)
{
    EmissionPinger pinger;
    auto seen = std::make_shared<std::vector<int>>();
    awaitPing(&pinger, seen);
    Q_EMIT pinger.pinged(1, QStringLiteral("first"));
    Q_EMIT pinger.pinged(2, QStringLiteral("second"));
    EXPECT_TRUE(seen->empty()) << "resumed from the event loop, not inside the emission";
    drainEvents();
    EXPECT_EQ(*seen, std::vector<int>{1});
    // A later emission reaches no waiter.
    Q_EMIT pinger.pinged(3, QStringLiteral("third"));
    drainEvents();
    EXPECT_EQ(*seen, std::vector<int>{1});
}

// The vault's write queue: the first write waits, the next two end at once. The first end wakes
// both waiters; the second write's end wakes the third again before its first wake-up came.
TEST(NextEmission, WorkQueueRunsWritesThatEndInOneTurnInOrder)
{
    vault::WorkQueue queue;
    EmissionPinger gate;
    std::vector<int> order;
    std::vector<QCoro::Task<void>> runs;
    runs.push_back(queue.run([&]() -> QCoro::Task<void> {
        co_await awaitOpened(&gate);
        order.push_back(1);
    }));
    for (int n : {2, 3})
        runs.push_back(queue.run([&order, n]() -> QCoro::Task<void> {
            order.push_back(n);
            co_return;
        }));
    drainEvents();
    EXPECT_TRUE(order.empty());
    Q_EMIT gate.opened();
    ASSERT_TRUE(testing_support::spinUntil([&] { return queue.idle(); }));
    drainEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

} // namespace

#include "NextEmissionTest.moc"
