// The app lock's timing without the core: leaving and coming back for each auto-lock choice by
// the wall clock and the since-boot clock, a wall clock set back, system locks, no lock info; and
// the quick-unlock flow's rule for PINs too easy to guess and its wait texts.

#include "app/lock/service/AppLock.h"
#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/lock/LockTexts.h"
#include "app/lock/QuickUnlockFlow.h"
#include "data/DevicePrefs.h"
#include "tests/support/AwaitTask.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

namespace {

using appdata::AutoLock;
using namespace std::chrono_literals;

class FixedBackend final : public app::AppLockBackend {
public:
    explicit FixedBackend(std::optional<wire::AppLockInfo> info) : _info(info) { }
    QCoro::Task<std::optional<wire::AppLockInfo>> status() override { co_return _info; }
    QCoro::Task<void> unlockPassword(QString) override { throw std::runtime_error("not here"); }
    QCoro::Task<wire::PinAnswer> unlockPin(QString) override { throw std::runtime_error("not here"); }
    QCoro::Task<void> unlockBiometric(std::vector<uint8_t>) override { throw std::runtime_error("not here"); }
    QCoro::Task<void> forgetBiometric() override { co_return; }

private:
    std::optional<wire::AppLockInfo> _info;
};

struct Clocks {
    QDateTime wall = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    std::chrono::microseconds boot{5'000'000'000};
    app::AppLockClocks seam()
    {
        return {[this] { return wall; }, [this] { return boot; }};
    }
    void pass(std::chrono::seconds wallTime, std::chrono::seconds bootTime)
    {
        wall = wall.addSecs(wallTime.count());
        boot += bootTime;
    }
};

void choose(AutoLock choice)
{
    static const char *const names[] = {"immediately", "minute1",    "minutes5", "minutes15",
                                        "hour1",       "systemLock", "never"};
    appdata::DevicePrefs::shared().autoLockName = QString::fromLatin1(names[int(choice)]);
}

std::unique_ptr<app::AppLock> lockWith(Clocks &clocks, bool setUp)
{
    std::optional<wire::AppLockInfo> info;
    if (setUp) info = wire::AppLockInfo{true, false, 0, 0, false, false};
    auto lock = std::make_unique<app::AppLock>(std::make_unique<FixedBackend>(info), nullptr, clocks.seam());
    // The backend answers at once: the load is done when it returns.
    lock->load();
    return lock;
}

TEST(AppLockTiming, EachChoiceLocksAfterItsDelayByEitherClock)
{
    struct Case {
        AutoLock choice;
        std::chrono::seconds wall, boot;
        bool locks;
    };
    const Case cases[] = {
        {AutoLock::minute1, 59s, 59s, false},
        {AutoLock::minute1, 60s, 60s, true},
        // Away six minutes while the wall clock was set back by two: the since-boot clock counts.
        {AutoLock::minutes5, 240s, 360s, true},
        {AutoLock::minutes5, 299s, 299s, false},
        {AutoLock::minutes15, 900s, 10s, true},
        {AutoLock::hour1, 3599s, 3599s, false},
        // A wall clock set back further than the time away locks for any choice with a delay.
        {AutoLock::hour1, -7200s, 5s, true},
        {AutoLock::systemLock, 100000s, 100000s, false},
        {AutoLock::never, -7200s, 100000s, false},
    };
    for (const Case &c : cases) {
        choose(c.choice);
        Clocks clocks;
        auto lock = lockWith(clocks, true);
        ASSERT_TRUE(lock->enabled());
        lock->wentAway();
        clocks.pass(c.wall, c.boot);
        EXPECT_EQ(lock->lockDue(), c.locks) << int(c.choice) << " " << c.wall.count();
        lock->cameBack();
        EXPECT_EQ(lock->locked(), c.locks) << int(c.choice) << " " << c.wall.count();
    }
}

TEST(AppLockTiming, ImmediatelyLocksOnLeavingAndSystemLocksFollowTheChoice)
{
    Clocks clocks;
    choose(AutoLock::immediately);
    auto at = lockWith(clocks, true);
    EXPECT_TRUE(at->coverOnLeave());
    at->wentAway();
    EXPECT_TRUE(at->locked());

    for (const auto &[choice, locks] :
         {std::pair{AutoLock::hour1, true}, std::pair{AutoLock::systemLock, true}, std::pair{AutoLock::never, false}}) {
        choose(choice);
        auto lock = lockWith(clocks, true);
        lock->systemLocked();
        EXPECT_EQ(lock->locked(), locks) << int(choice);
    }
}

TEST(AppLockTiming, WithoutLockInfoOnlyTheLockCommandLocks)
{
    Clocks clocks;
    choose(AutoLock::immediately);
    auto lock = lockWith(clocks, false);
    EXPECT_FALSE(lock->enabled());
    lock->wentAway();
    clocks.pass(-100s, 100000s);
    EXPECT_FALSE(lock->lockDue());
    lock->cameBack();
    lock->systemLocked();
    EXPECT_FALSE(lock->locked());
    lock->lockNow();
    EXPECT_TRUE(lock->locked());
    EXPECT_TRUE(lock->lockDue());
}

TEST(AppLockTiming, TheHostsSystemLockEventLocksAWatchingLock)
{
    // The host's end sends "systemLocked" on the app-lock channel; the app's end runs the lock.
    channels::BinaryMessenger hostEnd, appEnd;
    channels::BinaryMessenger::pair(hostEnd, appEnd);
    channels::MethodChannel(&hostEnd, QStringLiteral("quorvane/applock"))
        .setMethodCallHandler([](const channels::MethodCall &call, channels::MethodResult result) {
            if (call.method == QLatin1String("biometry")) return result.success(QStringLiteral("none"));
            result.success();
        });
    app::SystemBiometricKeychain::setMessenger(&appEnd);
    Clocks clocks;
    choose(AutoLock::systemLock);
    auto lock = lockWith(clocks, true);
    lock->watch();
    const channels::MethodChannel host(&hostEnd, QStringLiteral("quorvane/applock"));
    const QString event = QStringLiteral("systemLocked");
    testing_support::awaitTask(host.invokeMethod(event));
    EXPECT_TRUE(lock->locked());
    EXPECT_EQ(testing_support::awaitTask(app::SystemBiometricKeychain().kind()), app::Biometry::none);
    app::SystemBiometricKeychain::setMessenger(nullptr);
}

// A backend whose state comes only once the test lets it through.
class HeldBackend final : public app::AppLockBackend {
public:
    QTimer gate;
    HeldBackend() { gate.setSingleShot(true); }
    QCoro::Task<std::optional<wire::AppLockInfo>> status() override
    {
        co_await qCoro(&gate, &QTimer::timeout);
        co_return wire::AppLockInfo{true, false, 0, 0, false, false};
    }
    QCoro::Task<void> unlockPassword(QString) override { throw std::runtime_error("not here"); }
    QCoro::Task<wire::PinAnswer> unlockPin(QString) override { throw std::runtime_error("not here"); }
    QCoro::Task<void> unlockBiometric(std::vector<uint8_t>) override { throw std::runtime_error("not here"); }
    QCoro::Task<void> forgetBiometric() override { co_return; }
};

TEST(AppLockTiming, AStateThatDoesNotComeInTimeCountsAsNoLock)
{
    auto owned = std::make_unique<HeldBackend>();
    HeldBackend *backend = owned.get();
    app::AppLock lock(std::move(owned), nullptr);
    app::AppLock::setLoadLimit(std::chrono::milliseconds(20));
    testing_support::awaitTask(lock.load());
    app::AppLock::setLoadLimit(std::chrono::seconds(15));
    EXPECT_FALSE(lock.enabled());
    // The late answer changes nothing.
    backend->gate.start(0);
    testing_support::spinUntil([&] { return !backend->gate.isActive(); });
    QCoreApplication::processEvents();
    EXPECT_FALSE(lock.enabled());
}

TEST(QuickUnlockRules, PinsTooEasyToGuessAndWaitTexts)
{
    for (const char *easy : {"111111", "123456", "890123", "987654", "210987", "12345", "1234567", ""})
        EXPECT_TRUE(app::QuickUnlockFlow::pinTooSimple(QString::fromLatin1(easy))) << easy;
    for (const char *fine : {"135790", "482019", "123457", "909090"})
        EXPECT_FALSE(app::QuickUnlockFlow::pinTooSimple(QString::fromLatin1(fine))) << fine;

    const app::LockTexts &en = app::LockTexts::of(QStringLiteral("en"));
    EXPECT_EQ(en.waitText(1), "Try again in 1 second.");
    EXPECT_EQ(en.waitText(61), "Try again in 61 seconds.");
    EXPECT_EQ(en.waitText(119), "Try again in 119 seconds.");
    EXPECT_EQ(en.waitText(120), "Try again in 2 minutes.");
    EXPECT_EQ(en.waitText(121), "Try again in 3 minutes.");
    EXPECT_EQ(en.wrongPin(1), "Wrong PIN. 1 try left.");
    EXPECT_EQ(en.wrongPin(2), "Wrong PIN. 2 tries left.");
    EXPECT_EQ(app::LockTexts::of(QStringLiteral("fr")).wrongPin(2), "PIN erroné. 2 essais restants.");
}

} // namespace
