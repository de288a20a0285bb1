// The app's notifications against a host end that records what reaches it: replacing by id, the
// cap of 64, covering while locked and after a restart, clearing what only the device choices
// remember, the buttons' answers (an area's own by their prefix), and a host that refuses or is
// absent.
#include "app/diagnostics/service/LocalNotify.h"
#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/lock/service/AppLock.h"
#include "data/DevicePrefs.h"
#include "tests/support/AwaitTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using diagnostics::AppNotice;
using diagnostics::LocalNotify;
using testing_support::awaitTask;

namespace {

struct NotifyHostEnd {
    QTemporaryDir support;
    channels::BinaryMessenger host, app;
    std::vector<std::pair<QString, QVariantMap>> calls;
    QString refuse; // a method the host answers with an error

    explicit NotifyHostEnd(bool handles = true)
    {
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        appdata::DevicePrefs::shared().shownNotices.clear();
        channels::BinaryMessenger::pair(host, app);
        if (handles)
            channels::MethodChannel(&host, QStringLiteral("com.quorvane/notify"))
                .setMethodCallHandler([this](const channels::MethodCall &call, channels::MethodResult result) {
                    calls.emplace_back(call.method, call.arguments.toMap());
                    if (call.method == refuse) return result.error(QStringLiteral("denied"), QStringLiteral("no"));
                    result.success();
                });
        LocalNotify::reset();
        LocalNotify::setMessenger(&app);
    }
    ~NotifyHostEnd()
    {
        LocalNotify::reset();
        LocalNotify::setMessenger(nullptr);
        appdata::DevicePrefs::shared().shownNotices.clear();
    }
    std::vector<QVariantMap> sent(const QString &method) const
    {
        std::vector<QVariantMap> out;
        for (const auto &[m, arguments] : calls)
            if (m == method) out.push_back(arguments);
        return out;
    }
};

AppNotice localNotice(const QString &id, const QString &body = QStringLiteral("make finished"))
{
    return {id, QStringLiteral("web-1"), body, QStringLiteral("host-1"), QStringLiteral("7"), QStringLiteral("plain")};
}

QStringList notifyShownIds()
{
    QStringList ids;
    for (const AppNotice &n : LocalNotify::shown().value()) ids << n.id;
    return ids;
}

} // namespace

TEST(LocalNotify, ShowingAnIdAgainReplacesItAndThe65thDropsTheOldest)
{
    NotifyHostEnd end;
    awaitTask(LocalNotify::show(localNotice(QStringLiteral("a"))));
    awaitTask(LocalNotify::show(localNotice(QStringLiteral("b"))));
    awaitTask(LocalNotify::show(localNotice(QStringLiteral("a"), QStringLiteral("tests failed"))));
    EXPECT_EQ(notifyShownIds(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(LocalNotify::shown().value().back().body, QStringLiteral("tests failed"));
    const QVariantMap last = end.sent(QStringLiteral("show")).back();
    EXPECT_EQ(last.value(QStringLiteral("body")).toString(), QStringLiteral("tests failed"));
    EXPECT_EQ(last.value(QStringLiteral("hidden")).toString(), LocalNotify::hiddenText());
    EXPECT_FALSE(last.contains(QStringLiteral("replace")));
    EXPECT_FALSE(last.contains(QStringLiteral("session"))) << "the session id stays in the app";

    for (int i = 0; i < 62; ++i) awaitTask(LocalNotify::show(localNotice(QString::number(i))));
    ASSERT_EQ(LocalNotify::shown().value().size(), 64u);
    EXPECT_EQ(notifyShownIds().front(), QStringLiteral("b"));
    awaitTask(LocalNotify::show(localNotice(QStringLiteral("last"))));
    EXPECT_EQ(LocalNotify::shown().value().size(), 64u);
    EXPECT_FALSE(notifyShownIds().contains(QStringLiteral("b")));
    ASSERT_TRUE(testing_support::spinUntil([&] { return !end.sent(QStringLiteral("clear")).empty(); }));
    EXPECT_EQ(end.sent(QStringLiteral("clear")).front().value(QStringLiteral("id")).toString(), QStringLiteral("b"));
    EXPECT_FALSE(appdata::DevicePrefs::shared().shownNotices.contains(QStringLiteral("b")));
    EXPECT_EQ(appdata::DevicePrefs::shared().shownNotices.size(), 64);
}

TEST(LocalNotify, NothingReadableStaysWhileLockedNorFromAnEarlierRun)
{
    NotifyHostEnd end;
    // The app's current lock decides.
    app::AppLock lock;
    app::AppLock::setCurrent(&lock);
    // What an earlier run left detailed, remembered in the device choices, is covered at start.
    appdata::DevicePrefs::shared().shownNotices = {{QStringLiteral("alert:3::1"), QStringLiteral("host-9")}};
    awaitTask(LocalNotify::coverSaved());
    ASSERT_EQ(end.sent(QStringLiteral("show")).size(), 1u);
    const QVariantMap leftover = end.sent(QStringLiteral("show")).front();
    EXPECT_EQ(leftover.value(QStringLiteral("id")).toString(), QStringLiteral("alert:3::1"));
    EXPECT_EQ(leftover.value(QStringLiteral("thread")).toString(), QStringLiteral("host-9"));
    EXPECT_EQ(leftover.value(QStringLiteral("body")).toString(), LocalNotify::hiddenText());
    EXPECT_TRUE(leftover.value(QStringLiteral("replace")).toBool());
    EXPECT_TRUE(appdata::DevicePrefs::shared().shownNotices.isEmpty());

    awaitTask(LocalNotify::show(localNotice(QStringLiteral("alert:7::2"))));
    awaitTask(LocalNotify::show(localNotice(QStringLiteral("alert:7::3"))));
    EXPECT_EQ(appdata::DevicePrefs::shared().shownNotices.size(), 2);

    awaitTask(lock.lockNow());
    ASSERT_TRUE(LocalNotify::locked());
    awaitTask(LocalNotify::show(localNotice(QStringLiteral("alert:8::4"), QStringLiteral("rm -rf /srv done"))));
    const QVariantMap whileLocked = end.sent(QStringLiteral("show")).back();
    EXPECT_EQ(whileLocked.value(QStringLiteral("title")).toString(), QStringLiteral("Quorvane"));
    EXPECT_EQ(whileLocked.value(QStringLiteral("body")).toString(), LocalNotify::hiddenText());
    EXPECT_EQ(whileLocked.value(QStringLiteral("category")).toString(), QStringLiteral("plain"));
    EXPECT_FALSE(appdata::DevicePrefs::shared().shownNotices.contains(QStringLiteral("alert:8::4")));

    end.calls.clear();
    awaitTask(LocalNotify::coverShown());
    const auto covers = end.sent(QStringLiteral("show"));
    QStringList ids;
    for (const QVariantMap &c : covers) {
        ids << c.value(QStringLiteral("id")).toString();
        EXPECT_EQ(c.value(QStringLiteral("title")).toString(), QStringLiteral("Quorvane"));
        EXPECT_EQ(c.value(QStringLiteral("body")).toString(), LocalNotify::hiddenText());
        EXPECT_TRUE(c.value(QStringLiteral("replace")).toBool());
    }
    EXPECT_EQ(ids, (QStringList{QStringLiteral("alert:7::2"), QStringLiteral("alert:7::3")}));
    EXPECT_TRUE(appdata::DevicePrefs::shared().shownNotices.isEmpty());

    // Unlocking brings no text back.
    awaitTask(lock.unlocked());
    ASSERT_FALSE(LocalNotify::locked());
    for (const AppNotice &n : LocalNotify::shown().value())
        EXPECT_EQ(n.body, LocalNotify::hiddenText()) << n.id.toStdString();
    end.calls.clear();
    awaitTask(LocalNotify::coverSaved());
    EXPECT_TRUE(end.calls.empty()) << "nothing left to cover";
    app::AppLock::setCurrent(nullptr);
}

TEST(LocalNotify, ClearAllReachesWhatOnlyTheDeviceChoicesRemember)
{
    NotifyHostEnd end;
    appdata::DevicePrefs::shared().shownNotices = {{QStringLiteral("old"), QStringLiteral("local")}};
    awaitTask(LocalNotify::show(localNotice(QStringLiteral("new"))));
    awaitTask(LocalNotify::clear(QStringLiteral("none-such")));
    awaitTask(LocalNotify::clearAll());
    QStringList cleared;
    for (const QVariantMap &c : end.sent(QStringLiteral("clear"))) cleared << c.value(QStringLiteral("id")).toString();
    EXPECT_EQ(cleared, (QStringList{QStringLiteral("none-such"), QStringLiteral("new"), QStringLiteral("old")}));
    EXPECT_TRUE(LocalNotify::shown().value().empty());
    EXPECT_TRUE(appdata::DevicePrefs::shared().shownNotices.isEmpty());
}

TEST(LocalNotify, TheButtonsAnswerTheirHandlersAndARefusingOrAbsentHostLosesNothing)
{
    {
        NotifyHostEnd end;
        awaitTask(LocalNotify::ask(QStringLiteral("Sí"), QStringLiteral("No")));
        const QVariantMap asked = end.sent(QStringLiteral("ask")).front();
        EXPECT_EQ(asked.value(QStringLiteral("yes")).toString(), QStringLiteral("Sí"));
        const channels::MethodChannel host(&end.host, QStringLiteral("com.quorvane/notify"));
        // Without a handler the answer is dropped.
        awaitTask(
            host.invokeMethod(QStringLiteral("action"), QVariantMap{{QStringLiteral("id"), QStringLiteral("x")}}));
        // A handler of every id.
        std::vector<QStringList> heard;
        const int every = LocalNotify::handleActions(QString(), [&heard](const QString &id, const QString &action) {
            heard.push_back({id, action});
        });
        awaitTask(
            host.invokeMethod(QStringLiteral("action"), QVariantMap{{QStringLiteral("id"), QStringLiteral("x")}}));
        awaitTask(host.invokeMethod(QStringLiteral("action"),
                                    QVariantMap{{QStringLiteral("id"), QStringLiteral("y")},
                                                {QStringLiteral("action"), QStringLiteral("yes")}}));
        awaitTask(host.invokeMethod(QStringLiteral("action"), QVariantMap{}));
        ASSERT_EQ(heard.size(), 3u);
        EXPECT_EQ(heard[0], (QStringList{QStringLiteral("x"), QStringLiteral("open")}));
        EXPECT_EQ(heard[1], (QStringList{QStringLiteral("y"), QStringLiteral("yes")}));
        EXPECT_EQ(heard[2], (QStringList{QString(), QStringLiteral("open")}));

        // An area's own notices go to its handler by their prefix, the latest one first; the rest
        // still reach the handler of every id, and a stopped handler hears nothing more.
        std::vector<QStringList> own;
        const int older = LocalNotify::handleActions(QStringLiteral("send:"),
                                                     [&own](const QString &id, const QString &) {
                                                         own.push_back({QStringLiteral("older"), id});
                                                     });
        const int newer = LocalNotify::handleActions(QStringLiteral("send:"),
                                                     [&own](const QString &id, const QString &action) {
                                                         own.push_back({id, action});
                                                     });
        const auto click = [&host](const QString &id) {
            awaitTask(host.invokeMethod(QStringLiteral("action"), QVariantMap{{QStringLiteral("id"), id}}));
        };
        click(QStringLiteral("send:s1"));
        click(QStringLiteral("alert:7:1"));
        LocalNotify::stopHandling(newer);
        click(QStringLiteral("send:s2"));
        LocalNotify::stopHandling(older);
        click(QStringLiteral("send:s3"));
        EXPECT_EQ(own,
                  (std::vector<QStringList>{{QStringLiteral("send:s1"), QStringLiteral("open")},
                                            {QStringLiteral("older"), QStringLiteral("send:s2")}}));
        ASSERT_EQ(heard.size(), 5u);
        EXPECT_EQ(heard[3][0], QStringLiteral("alert:7:1"));
        EXPECT_EQ(heard[4][0], QStringLiteral("send:s3"));
        LocalNotify::stopHandling(every);
        click(QStringLiteral("x"));
        EXPECT_EQ(heard.size(), 5u) << "a click no handler takes is dropped";

        end.refuse = QStringLiteral("show");
        EXPECT_NO_THROW(awaitTask(LocalNotify::show(localNotice(QStringLiteral("refused")))));
        EXPECT_TRUE(notifyShownIds().contains(QStringLiteral("refused")));
        EXPECT_TRUE(appdata::DevicePrefs::shared().shownNotices.contains(QStringLiteral("refused")));
    }
    NotifyHostEnd absent(false);
    EXPECT_NO_THROW(awaitTask(LocalNotify::show(localNotice(QStringLiteral("nobody")))));
    EXPECT_NO_THROW(awaitTask(LocalNotify::ask(QStringLiteral("Yes"), QStringLiteral("No"))));
    EXPECT_EQ(notifyShownIds(), QStringList{QStringLiteral("nobody")});
}
