// The two questions over the open app: the usage question first, asked once its choice is read;
// "What is sent" shows what and goes; the General page's switch answers it too, and the crash
// question follows until it is answered. The switches and answers go to the app's own services,
// through the hooks the app sets.
#include "app/diagnostics/JoinDiagnostics.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/shell/AfterOpenGate.h"
#include "app/shell/GeneralSettingsPage.h"
#include "app/shell/views/SettingsGroupPage.h"
#include "core_api/Zelvik.h"
#include "data/diagnostics/CrashReports.h"
#include "data/diagnostics/UsageSignal.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vault/ZelvikSyncCore.h"
#include "mobile/kit/HapticSwitch.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testing_support::awaitTask;

void settle()
{
    for (int i = 0; i < 6; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A gate made in each palette over the same services, while their question is open.
void shoot(vault::SyncService &sync, const char *name, bool whatShown)
{
    for (const bool dark : {true, false}) {
        kit::T::usePalette(dark ? kit::Brightness::dark : kit::Brightness::light);
        kit::buildTheme();
        auto *app = new QWidget;
        QPalette palette = app->palette();
        palette.setColor(QPalette::Window, kit::T::paper());
        app->setPalette(palette);
        app->setAutoFillBackground(true);
        shell::AfterOpenGate gate(&sync, app, nullptr, QStringLiteral("en"));
        gate.resize(900, 600);
        gate.show();
        settle();
        if (whatShown)
            if (auto *what = gate.findChild<QWidget *>(QStringLiteral("usage-question-what")))
                QTest::mouseClick(what, Qt::LeftButton);
        settle();
        gate.grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR))
                             .filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(name), dark ? "dark" : "light")));
    }
}

template<class W> W *child(QWidget &root, const char *name) { return root.findChild<W *>(QString::fromLatin1(name)); }

TEST(ConsentQuestions, AskUsageThenCrashesOnceEachAndAnswerTheServices)
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    diagnostics::joinDiagnostics({});
    vault::AppData data;
    vault::SyncService sync(data, std::make_shared<vault::ZelvikSyncCore>());
    auto *app = new QWidget;
    shell::AfterOpenGate gate(&sync, app, nullptr, QStringLiteral("en"));
    gate.resize(900, 600);
    gate.show();
    settle();
    EXPECT_FALSE(gate.question()) << "not before the choices are read";

    awaitTask(product::UsageSignal::shared().load());
    awaitTask(product::CrashReports::shared().load());
    settle();
    ASSERT_TRUE(gate.question());
    EXPECT_EQ(gate.question()->objectName(), QStringLiteral("usage-question"));
    EXPECT_LE(gate.question()->width(), 440);
    EXPECT_EQ(gate.question()->geometry().bottom(), gate.height() - 13) << "docked 12 px above the bottom";
    auto *what = child<kit::ButtonFrame>(gate, "usage-question-what");
    auto *sent = child<QLabel>(gate, "usage-question-what-text");
    ASSERT_TRUE(what && sent);
    EXPECT_FALSE(sent->isVisible());
    QTest::mouseClick(what, Qt::LeftButton);
    settle();
    EXPECT_TRUE(sent->isVisible());
    EXPECT_FALSE(what->isVisible());
    EXPECT_TRUE(sent->text().contains(QStringLiteral("Once a day")));
    EXPECT_GE(gate.question()->height(), gate.question()->sizeHint().height()) << "nothing cut off";
    shoot(sync, "consent-usage-question", true);

    // The General page's switch answers the usage question; the crash question remains.
    shell::GeneralSettingsPage page(QStringLiteral("en"));
    page.show();
    settle();
    auto *usageRow = page.findChild<shell::SwitchSettingRow *>(QStringLiteral("settings-usage-stats-row"));
    ASSERT_TRUE(usageRow);
    QTest::mouseClick(usageRow->control(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return product::UsageSignal::shared().asked(); }));
    EXPECT_TRUE(product::UsageSignal::shared().on());
    settle();
    ASSERT_TRUE(gate.question());
    EXPECT_EQ(gate.question()->objectName(), QStringLiteral("crash-question"));
    shoot(sync, "consent-crash-question", false);

    auto *no = child<kit::ButtonFrame>(gate, "usage-question-no");
    ASSERT_TRUE(no);
    QTest::mouseClick(no, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return product::CrashReports::shared().asked(); }));
    EXPECT_FALSE(product::CrashReports::shared().on());
    settle();
    EXPECT_FALSE(gate.question()) << "each is asked once";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFile::exists(QDir(support.path()).filePath(QStringLiteral("crash_reports.json"))); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return product::CrashReports::shared().idle(); }));
}

} // namespace
