#include "host/MainWindow.h"
#include "tests/host/HostTestKit.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MainWindow, ReadsTheFirstSizeSetting)
{
    struct Case {
        const char *value;
        std::optional<QSize> size;
    };
    const Case cases[] = {
        {"1024x768", QSize(1024, 768)},
        {"1024xx768", QSize(1024, 768)},
        {"abcx1024x768", QSize(1024, 768)},
        {"200x100", QSize(200, 100)},
        {"1024", std::nullopt},
        {"1024x768x2", std::nullopt},
        {"1024X768", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(host::MainWindow::parseFirstSize(QString::fromLatin1(c.value)), c.size) << c.value;
}

TEST(MainWindow, KeepsTheFirstSizeWithinSaneBounds)
{
    struct Case {
        const char *value;
        QSize size;
    };
    const Case cases[] = {
        {"1024x768", QSize(1024, 768)},       {"200x100", QSize(720, 480)}, {"-5x-5", QSize(720, 480)},
        {"2000000000x900", QSize(7680, 900)}, {"1024", QSize(1280, 800)},
    };
    for (const auto &c : cases) EXPECT_EQ(host::MainWindow::firstSize(QString::fromLatin1(c.value)), c.size) << c.value;
}

TEST(MainWindow, StartsAtTheSettingOrTheDefaultWithItsMinimum)
{
    qputenv("SV_TEST_WINDOW", "900x600");
    {
        host::MainWindow window;
        EXPECT_EQ(window.size(), QSize(900, 600));
        EXPECT_EQ(window.minimumSize(), QSize(720, 480));
    }
    qputenv("SV_TEST_WINDOW", "bad");
    host::MainWindow window;
    EXPECT_EQ(window.size(), QSize(1280, 800));
    qunsetenv("SV_TEST_WINDOW");
}

TEST(MainWindow, FollowsTheNetworkOnceTheAppsFirstFrameIsPainted)
{
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    host_test::AppEnd end;
    host::MainWindow window;
    window.setUpChannels(&end.host);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.watchingNetwork()) << "not with the channels, nor for the empty window's frames";
    window.setCentralWidget(new QLabel(QStringLiteral("the app")));
    ASSERT_TRUE(testing_support::spinUntil([&] { return window.watchingNetwork(); }));
    qunsetenv("QUORVANE_APP_SUPPORT");
}
