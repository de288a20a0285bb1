// Session alerts reach the host's notification channel through the controller and the real core:
// a program's own notification from a local shell in a tab out of sight, none from the tab in
// front, a click that brings its tab back, and the neutral text once the app locks.
#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/diagnostics/service/LocalNotify.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using diagnostics::LocalNotify;
using testing_support::spinUntil;

namespace {

bool notifyLiveShows(const app::TerminalPane &pane, const QString &text)
{
    return pane.session().screenRows().join(QLatin1Char('\n')).contains(text);
}

} // namespace

TEST(NotifyLive, AProgramsNotificationInATabOutOfSightReachesTheHostAndIsCoveredOnLock)
{
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
    channels::BinaryMessenger hostEnd, appEnd;
    channels::BinaryMessenger::pair(hostEnd, appEnd);
    std::vector<QVariantMap> shown;
    const channels::MethodChannel host(&hostEnd, QStringLiteral("com.quorvane/notify"));
    host.setMethodCallHandler([&shown](const channels::MethodCall &call, channels::MethodResult result) {
        if (call.method == QLatin1String("show")) shown.push_back(call.arguments.toMap());
        result.success();
    });
    LocalNotify::reset();
    LocalNotify::setMessenger(&appEnd);
    const std::function<bool()> appState = app::AppController::appInFront();
    app::AppController::appInFront() = [] { return true; };
    {
        vault::AppData data;
        app::AppController c{data};
        app::AppLock lock;
        c.setAppLock(&lock);
        app::AppLock::setCurrent(&lock);

        c.openLocal();
        app::TerminalPane &background = c.tabs().back()->pane();
        c.openLocal();
        app::TerminalPane &front = c.tabs().back()->pane();
        for (app::TerminalPane *pane : {&background, &front}) {
            ASSERT_TRUE(spinUntil([&] { return pane->session().state() == terminal::SessionState::connected; }, 15000));
            pane->session().write("echo ready-$((6*7))\r");
            ASSERT_TRUE(spinUntil([&] { return notifyLiveShows(*pane, "ready-42"); }, 15000));
        }
        ASSERT_EQ(c.active(), 1);
        ASSERT_TRUE(c.sessionInFront(front.session()));
        ASSERT_FALSE(c.sessionInFront(background.session()));

        // The shell in front prints one too: it is seen, not notified.
        front.session().write("printf '\\033]777;notify;Front;seen\\007'; echo front-$((6*7))\r");
        ASSERT_TRUE(spinUntil([&] { return notifyLiveShows(front, "front-42"); }));
        background.session().write("printf '\\033]777;notify;Build;done %s\\007' $((6*7))\r");
        ASSERT_TRUE(spinUntil([&] { return !shown.empty(); }, 15000));
        ASSERT_EQ(shown.size(), 1u) << "only the tab out of sight notifies";
        const QVariantMap notice = shown.front();
        EXPECT_EQ(notice.value(QStringLiteral("body")).toString(), QStringLiteral("done 42"));
        EXPECT_TRUE(notice.value(QStringLiteral("title")).toString().endsWith(QStringLiteral(": Build")))
            << notice.value(QStringLiteral("title")).toString().toStdString();
        EXPECT_EQ(notice.value(QStringLiteral("thread")).toString(), QStringLiteral("local"));
        const QString id = notice.value(QStringLiteral("id")).toString();
        EXPECT_TRUE(id.startsWith(QStringLiteral("alert:%1:").arg(background.session().id()))) << id.toStdString();

        // A click on it brings its tab to the front.
        testing_support::awaitTask(host.invokeMethod(
            QStringLiteral("action"),
            QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("action"), QStringLiteral("open")}}));
        EXPECT_TRUE(spinUntil([&] { return c.active() == 0; }));

        // Locking replaces it by the neutral text.
        testing_support::awaitTask(lock.lockNow());
        ASSERT_TRUE(spinUntil([&] { return shown.size() == 2; }));
        EXPECT_EQ(shown.back().value(QStringLiteral("id")).toString(), id);
        EXPECT_EQ(shown.back().value(QStringLiteral("title")).toString(), QStringLiteral("Quorvane"));
        EXPECT_EQ(shown.back().value(QStringLiteral("body")).toString(), LocalNotify::hiddenText());
        EXPECT_TRUE(shown.back().value(QStringLiteral("replace")).toBool());
        EXPECT_TRUE(appdata::DevicePrefs::shared().shownNotices.isEmpty());

        c.setAppLock(nullptr);
        const auto tabs = c.tabs();
        for (const auto &tab : tabs) c.closeTab(tab.get());
        QCoreApplication::processEvents();
    }
    LocalNotify::reset();
    LocalNotify::setMessenger(nullptr);
    app::AppController::appInFront() = appState;
}
