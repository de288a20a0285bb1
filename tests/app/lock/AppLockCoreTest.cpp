// The app lock through the real core: a PIN set on the open vault, the app locked (the device no
// longer opens the vault by itself), wrong PINs typed on the quick-unlock view until the core makes
// the user wait, a try during the wait refused, and the right PIN opening once the wait has passed
// on the test clock.

#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/lock/LockTexts.h"
#include "app/lock/QuickUnlockFlow.h"
#include "app/lock/QuickUnlockView.h"
#include "app/lock/service/AppLock.h"
#include "app/shell/PhoneLock.h"
#include "app/shell/RootGates.h"
#include "app/shell/VaultLocation.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using testing_support::awaitTask;
using testing_support::spinUntil;

class AppLockThroughTheCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        char pattern[] = "/tmp/qv-applock-app.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        qputenv("QUORVANE_APP_SUPPORT", QByteArray::fromStdString(root.string()));
        clockFile = root / "clock";
        setClock(1'800'000'000'000);
        qputenv("QUORVANE_TEST_CLOCK_FILE", QByteArray::fromStdString(clockFile.string()));
        path = QString::fromStdString((root / "vault.db").string());
        const std::vector<uint8_t> localKey = awaitTask(core::vault::keychainLocalKeyRef());
        awaitTask(core::vault::vaultCreate(path.toStdString(), localKey, "local@vault.invalid", kPassword), 30000);
    }
    void TearDown() override
    {
        awaitTask(core::vault::vaultLock());
        qunsetenv("QUORVANE_TEST_CLOCK_FILE");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void setClock(int64_t ms)
    {
        now = ms;
        std::ofstream(clockFile) << ms;
    }
    std::unique_ptr<app::AppLock> makeLock()
    {
        auto backend = std::make_unique<app::ZelvAppLockBackend>(
            path, []() -> QCoro::Task<std::vector<uint8_t>> { co_return co_await core::vault::keychainLocalKeyRef(); });
        return std::make_unique<app::AppLock>(std::move(backend), nullptr);
    }
    void typePin(app::QuickUnlockView &view, const char *pin)
    {
        for (const char *d = pin; *d; ++d)
            view.findChild<QAbstractButton *>(QStringLiteral("pin-key-") + QLatin1Char(*d))->click();
        ASSERT_TRUE(spinUntil([&] { return !view.flow().busy(); }, 30000));
    }

    static constexpr const char *kPassword = "correct horse battery staple";
    std::filesystem::path root;
    std::filesystem::path clockFile;
    QString path;
    int64_t now = 0;
};

TEST_F(AppLockThroughTheCore, SetPinLockWrongPinsWaitAndTheRightPinOpens)
{
#ifndef QV_APPLOCK_TEST_CLOCK
    GTEST_SKIP() << "the wait passes on the test clock of test builds (QV_TEST_BUILD)";
#endif
    auto lock = makeLock();
    EXPECT_EQ(app::lockSecurityValue(lock.get(), QStringLiteral("en")), std::nullopt) << "no lock set up";
    awaitTask(lock->enable(false, QStringLiteral("482019")), 30000);
    ASSERT_TRUE(lock->info());
    EXPECT_TRUE(lock->info()->pinOn);
    // The profile tab's security row tells how the lock opens.
    EXPECT_EQ(app::lockSecurityValue(lock.get(), QStringLiteral("en")), QStringLiteral("Unlock with a PIN"));
    awaitTask(lock->lockNow(), 30000);
    ASSERT_TRUE(lock->locked());

    // With the lock on, nothing opens the vault by itself on this device.
    const std::vector<uint8_t> localKey = awaitTask(core::vault::keychainLocalKeyRef());
    const std::optional<std::string> noSecretKey;
    EXPECT_THROW(awaitTask(core::vault::vaultUnlockRemembered(path.toStdString(), localKey, noSecretKey), 30000),
                 std::exception);

    kit::T::usePalette(kit::Brightness::light);
    kit::buildTheme();
    app::QuickUnlockView view(
        *lock, std::nullopt, [] {}, {}, true);
    view.resize(420, 760);
    view.show();
    ASSERT_TRUE(view.pinMode());
    for (int i = 0; i < 3; ++i) typePin(view, "111111");
    EXPECT_EQ(view.messageLine(), "Wrong PIN. 7 tries left.");
    EXPECT_FALSE(view.flow().waiting());
    typePin(view, "111111");
    EXPECT_EQ(view.messageLine(), "Wrong PIN. 6 tries left. Try again in 30 seconds.");
    EXPECT_TRUE(view.flow().waiting());
    EXPECT_FALSE(view.findChild<app::PinPad *>("pin-pad")->padEnabled());
    EXPECT_TRUE(view.grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath("quick-unlock-waiting.png")));

    // During the wait the core does not try even the right PIN.
    const app::PinOutcome waiting = awaitTask(lock->unlockWithPin(QStringLiteral("482019")), 30000);
    EXPECT_EQ(waiting.result, app::PinResult::wait);
    EXPECT_TRUE(lock->locked());

    setClock(now + 30'000);
    const app::PinOutcome opened = awaitTask(lock->unlockWithPin(QStringLiteral("482019")), 30000);
    EXPECT_EQ(opened.result, app::PinResult::opened);
    EXPECT_FALSE(lock->locked());
    ASSERT_TRUE(lock->info());
    EXPECT_TRUE(lock->info()->pinOn);
    EXPECT_EQ(lock->info()->waitSeconds, 0u);

    // Turned off, the device opens the vault by itself again.
    awaitTask(lock->setPin(std::nullopt), 30000);
    EXPECT_FALSE(lock->enabled()) << "nothing left on turns the lock off";
    awaitTask(core::vault::vaultLock());
    awaitTask(core::vault::vaultUnlockRemembered(path.toStdString(), localKey, noSecretKey), 30000);
}

TEST_F(AppLockThroughTheCore, TheLockScreenAtStartOffersThePinAndOpensTheVaultWithIt)
{
    auto lock = makeLock();
    awaitTask(lock->enable(false, QStringLiteral("482019")), 30000);
    awaitTask(core::vault::vaultLock());

    // As at the next start: the vault does not open by itself, the PIN pad shows.
    auto lockScreen = makeLock();
    std::unique_ptr<shell::OpenedVault> opened;
    bool shown = false;
    shell::PhoneLock gate(
        shell::VaultLocation::in(QString::fromStdString(root.string())),
        [&](std::unique_ptr<shell::OpenedVault> vault) { opened = std::move(vault); }, [&] { shown = true; }, false);
    gate.setAppLock(lockScreen.get());
    gate.resize(420, 760);
    gate.show();
    ASSERT_TRUE(spinUntil([&] { return gate.step() == "quick"; }, 30000)) << gate.step().toStdString();
    EXPECT_TRUE(shown);
    app::QuickUnlockView *view = gate.quickView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->pinMode());
    typePin(*view, "222222");
    EXPECT_EQ(view->messageLine(), "Wrong PIN. 9 tries left.");
    EXPECT_EQ(opened, nullptr);
    typePin(*view, "482019");
    ASSERT_TRUE(spinUntil([&] { return opened != nullptr; }, 30000)) << view->messageLine().toStdString();
}

} // namespace
