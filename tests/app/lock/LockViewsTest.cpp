// The app lock's views offscreen: the quick-unlock view in PIN and password modes with its keys
// and links, the PIN choice refusing easy and different PINs, the settings section's rows by the
// lock's state, and the cover of other windows; screenshots of each, dark and light.

#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/lock/AppLockSection.h"
#include "app/lock/LockTexts.h"
#include "app/lock/QuickUnlockFlow.h"
#include "app/lock/QuickUnlockView.h"
#include "app/lock/service/AppLock.h"
#include "core_api/Refusal.h"
#include "data/account/AccountErrors.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using testing_support::spinUntil;

class InfoBackend final : public app::AppLockBackend {
public:
    InfoBackend(std::optional<wire::AppLockInfo> info, std::string refusal) : _info(info), _refusal(std::move(refusal))
    { }
    QCoro::Task<std::optional<wire::AppLockInfo>> status() override { co_return _info; }
    QCoro::Task<void> unlockPassword(QString) override
    {
        throw core::Refusal(0, _refusal, "the core's own detail", "QV-1234");
    }
    QCoro::Task<wire::PinAnswer> unlockPin(QString) override { throw std::runtime_error("not here"); }
    QCoro::Task<void> unlockBiometric(std::vector<uint8_t>) override { throw std::runtime_error("not here"); }
    QCoro::Task<void> forgetBiometric() override { co_return; }

private:
    std::optional<wire::AppLockInfo> _info;
    std::string _refusal;
};

// A lock whose password answer is refused with the code.
std::unique_ptr<app::AppLock> lockWith(std::optional<wire::AppLockInfo> info, std::string refusal = "wrong_login")
{
    auto lock = std::make_unique<app::AppLock>(std::make_unique<InfoBackend>(info, std::move(refusal)), nullptr);
    lock->load();
    return lock;
}

const wire::AppLockInfo kPinOn{true, false, 0, 0, false, false};
const wire::AppLockInfo kNothingOn{false, false, 0, 0, false, false};

// Each screenshot twice, in the dark and the light palette, with the view built anew in each.
void shoot(const QString &name, const std::function<QWidget *()> &build, QSize size = {420, 760})
{
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        std::unique_ptr<QWidget> widget(build());
        widget->resize(size);
        widget->show();
        QCoreApplication::processEvents();
        const QString file = name + (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png");
        EXPECT_TRUE(widget->grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(file))) << file.toStdString();
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();
}

TEST(QuickUnlockViewTest, PinModeTypesDigitsAndOffersThePassword)
{
    auto lock = lockWith(kPinOn);
    app::QuickUnlockView view(
        *lock, QStringLiteral("ada@example.org"), [] {}, {}, true);
    view.resize(420, 760);
    view.show();
    EXPECT_TRUE(view.pinMode());
    auto *dots = view.findChild<app::PinDots *>("pin-dots");
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->accessibleName(), "0 / 6");
    auto *pad = view.findChild<app::PinPad *>("pin-pad");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->findChild<QWidget *>("unlock-biometric"), nullptr) << "no biometric key: the spare place is empty";
    auto *seven = view.findChild<QAbstractButton *>("pin-key-7");
    ASSERT_NE(seven, nullptr);
    seven->click();
    seven->click();
    EXPECT_EQ(view.flow().digits(), "77");
    EXPECT_EQ(dots->count(), 2);
    view.findChild<QAbstractButton *>("pin-delete")->click();
    EXPECT_EQ(view.flow().digits(), "7");
    // The keyboard works the pad too.
    for (const int key : {int(Qt::Key_3), int(Qt::Key_Backspace), int(Qt::Key_5)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &press);
    }
    EXPECT_EQ(view.flow().digits(), "75");
    view.findChild<QAbstractButton *>("pin-delete")->click();
    auto *link = view.findChild<QPushButton *>("unlock-use-password");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), "Use the vault password");
    link->click();
    EXPECT_TRUE(view.flow().passwordMode());
    EXPECT_FALSE(view.pinMode());
    auto *back = view.findChild<QPushButton *>("unlock-use-quick");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), "Use the PIN");

    shoot("quick-unlock-pin", [&] {
        auto *v = new app::QuickUnlockView(
            *lock, QStringLiteral("ada@example.org"), [] {}, {}, true);
        v->findChild<QAbstractButton *>("pin-key-4")->click();
        v->findChild<QAbstractButton *>("pin-key-2")->click();
        return v;
    });
}

TEST(QuickUnlockViewTest, WithoutQuickWaysInOnlyThePasswordShowsAndAWrongOneSaysSo)
{
    auto lock = lockWith(std::nullopt);
    app::QuickUnlockView view(
        *lock, std::nullopt, [] {}, {}, false);
    view.show();
    EXPECT_TRUE(view.flow().passwordMode());
    auto *link = view.findChild<QPushButton *>("unlock-use-quick");
    EXPECT_TRUE(!link || !link->isVisible()) << "no switch link without a PIN or biometrics";
    testing_support::awaitTask(view.flow().password(QStringLiteral("nope"), app::LockTexts::current()));
    EXPECT_EQ(view.messageLine(), "Wrong password, or the vault cannot be opened.");
    EXPECT_TRUE(view.flow().error());
    // Any other refusal reads as the account's words for it, never the core's own detail.
    for (const char *code : {"account_suspended", "network"}) {
        auto refusing = lockWith(std::nullopt, code);
        app::QuickUnlockFlow flow(*refusing, [] {}, {});
        testing_support::awaitTask(flow.password(QStringLiteral("nope"), app::LockTexts::current()));
        ASSERT_TRUE(flow.message()) << code;
        EXPECT_EQ(*flow.message(), account::errorText(QStringLiteral("en"), core::Refusal(0, code, "x", "QV-1234")))
            << code;
        EXPECT_FALSE(flow.message()->contains(QStringLiteral("own detail"))) << code;
        EXPECT_TRUE(flow.error()) << code;
    }
    shoot("quick-unlock-password", [&] {
        return new app::QuickUnlockView(
            *lock, std::nullopt, [] {}, {}, false);
    });
}

TEST(PinSetupTest, RefusesEasyAndDifferentPinsThenAnswersTheChosenOne)
{
    std::optional<QString> chosen;
    bool answered = false;
    auto *page = new app::PinSetupPage([&](std::optional<QString> pin) {
        answered = true;
        chosen = pin;
    });
    page->show();
    const auto type = [page](const char *digits) {
        for (const char *d = digits; *d; ++d) page->digit(QString(QLatin1Char(*d)));
    };
    const app::LockTexts &t = app::LockTexts::current();
    type("123456");
    ASSERT_TRUE(spinUntil([&] { return page->typed() == 0; }));
    EXPECT_EQ(page->errorText(), t.pinTooEasy);
    EXPECT_FALSE(page->secondStep());
    type("135790");
    ASSERT_TRUE(spinUntil([&] { return page->secondStep(); }));
    EXPECT_TRUE(page->errorText().isEmpty());
    type("135791");
    ASSERT_TRUE(spinUntil([&] { return !page->secondStep(); }));
    EXPECT_EQ(page->errorText(), t.pinsDiffer);
    type("135790");
    ASSERT_TRUE(spinUntil([&] { return page->secondStep(); }));
    type("135790");
    ASSERT_TRUE(spinUntil([&] { return answered; }));
    EXPECT_EQ(chosen, QStringLiteral("135790"));

    shoot("choose-pin", [] {
        auto *p = new app::PinSetupPage([](std::optional<QString>) {});
        p->setAttribute(Qt::WA_DeleteOnClose, false);
        p->digit(QStringLiteral("1"));
        return p;
    });
}

TEST(AppLockSectionTest, RowsFollowTheLocksState)
{
    const auto has = [](QWidget &w, const char *name) { return w.findChild<QWidget *>(name) != nullptr; };
    {
        auto lock = lockWith(std::nullopt);
        app::AppLockSection section(*lock);
        EXPECT_TRUE(has(section, "lock-pin-switch"));
        EXPECT_FALSE(has(section, "lock-biometric-switch")) << "no biometry on this computer";
        EXPECT_FALSE(has(section, "lock-auto"));
        EXPECT_FALSE(has(section, "lock-now"));
        EXPECT_FALSE(has(section, "lock-turn-off"));
    }
    {
        auto lock = lockWith(kPinOn);
        app::AppLockSection section(*lock);
        EXPECT_TRUE(has(section, "lock-change-pin"));
        EXPECT_TRUE(has(section, "lock-auto"));
        EXPECT_TRUE(has(section, "lock-now"));
        EXPECT_FALSE(has(section, "lock-turn-off"));
        shoot("app-lock-settings", [&] { return new app::AppLockSection(*lock); }, {520, 420});
    }
    {
        auto lock = lockWith(kNothingOn);
        app::AppLockSection section(*lock);
        EXPECT_TRUE(has(section, "lock-turn-off"));
        EXPECT_FALSE(has(section, "lock-change-pin"));
    }
    EXPECT_EQ(app::AppLockSection::autoLockLabel(int(appdata::AutoLock::systemLock)),
              "When the computer sleeps or locks");
    EXPECT_EQ(app::AppLockSection::autoLockLabel(int(appdata::AutoLock::minutes15)), "After 15 minutes");
}

TEST(LockedWindowCoverTest, PointsToTheMainWindow)
{
    app::LockedWindowCover cover([] {});
    cover.show();
    auto *button = cover.findChild<QWidget *>("window-locked-show-main");
    ASSERT_NE(button, nullptr);
    auto *text = cover.findChild<QLabel *>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Quorvane is locked. Unlock it in the main window.");
    shoot("window-locked", [] { return new app::LockedWindowCover([] {}); }, {600, 400});
}

} // namespace
