// The bridges that talk to desktop services over D-Bus, against stand-ins on the test's own
// session bus: polkit, logind, the screen saver, the notification server and Avahi. The
// Secret Service is the private gnome-keyring that with-keyring.sh starts.

#include "app/kit/SystemAppearance.h"
#include "host/AppLockBridge.h"
#include "host/AppLockKey.h"
#include "host/HostTimers.h"
#include "host/LoginItem.h"
#include "host/MainWindow.h"
#include "host/NearbyBridge.h"
#include "host/NotifyBridge.h"
#include "host/OwnerCheck.h"
#include "host/SshAgentBridge.h"
#include "host/WindowBridge.h"
#include "tests/host/HostTestKit.h"
#include "tests/host/MockService.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using host_test::AppEnd;
using host_test::MockService;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kMocks = QStringLiteral(QV_HOST_MOCKS);

QDBusConnection session() { return QDBusConnection::sessionBus(); }

bool calledWith(const MockService &mock, const QString &path, const QString &method)
{
    for (const auto &[name, arguments] : mock.calls(path))
        if (name == method) return true;
    return false;
}

} // namespace

TEST(AppLock, HandsOutTheKeyOnlyAfterTheOwnerConfirmedAndNeverLooksBiometric)
{
    if (qEnvironmentVariable("QV_TEST_KEYRING") != "1") GTEST_SKIP() << "needs with-keyring.sh";
    // As the program starts: the key's writes and reads below go through the session opened
    // ahead, whether or not its lookup has ended by then.
    host::openSecretServiceAhead();
    MockService polkit("org.freedesktop.PolicyKit1", "polkitd");
    ASSERT_TRUE(polkit.ready());
    AppEnd end;
    host::OwnerCheck owner(session());
    host::AppLockBridge bridge(&owner, session(), session());
    bridge.setUp(&end.host);
    const QString channel = "quorvane/applock";

    EXPECT_EQ(end.call(channel, "biometry"), "none");
    const QByteArray key = end.call(channel, "create").toByteArray();
    ASSERT_EQ(key.size(), 32);
    // polkit refuses: no key, whatever the app asked.
    EXPECT_EQ(end.call(channel, "read", QVariantMap{{"reason", "unlock"}}), "cancelled");
    EXPECT_EQ(end.call(channel, "ownerCheck"), "cancelled");
    polkit.control("/org/freedesktop/PolicyKit1/Authority", "SetAllowed", {QStringList{host::OwnerCheck::kAction}});
    EXPECT_EQ(end.call(channel, "read"), key);
    EXPECT_EQ(end.call(channel, "ownerCheck"), "ok");
    end.call(channel, "delete");
    EXPECT_EQ(end.call(channel, "read"), "invalidated");
    EXPECT_EQ(end.call(channel, "sensitive", true), false);
    EXPECT_EQ(end.failure(channel, "unknown"), "not implemented");
}

TEST(AppLock, ScopesKeysByTheEnvironmentOnlyWhenWellFormed)
{
    const struct {
        QByteArray variable;
        QString scope;
    } cases[] = {
        {"", ".dev"},
        {"ci-run-7", ".dev.ci-run-7"},
        {"Upper", ".dev"},
        {"dot.ted", ".dev"},
        {"has blank", ".dev"},
        {QByteArray(32, 'a'), ".dev." + QString(32, 'a')},
        {QByteArray(33, 'a'), ".dev"},
        {"ci\n", ".dev"},
        {"ci\r", ".dev"},
        {QByteArray("ci\0x", 4), ".dev"},
        {"caf\xc3\xa9", ".dev"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(host::AppLockBridge::scopeFrom(".dev", c.variable), c.scope) << c.variable.constData();
}

TEST(AppLock, SendsSystemLockedWhenTheMachineSleepsOrTheScreenSaverComesOn)
{
    MockService logind("org.freedesktop.login1", "logind");
    MockService saver("org.freedesktop.ScreenSaver", kMocks + "/screensaver.py");
    ASSERT_TRUE(logind.ready() && saver.ready());
    AppEnd end;
    end.listen("quorvane/applock");
    host::OwnerCheck owner(session());
    host::AppLockBridge bridge(&owner, session(), session());
    bridge.setUp(&end.host);
    logind.control("/org/freedesktop/login1", "EmitSignal",
                   {"org.freedesktop.login1.Manager", "PrepareForSleep", "b", QVariantList{true}});
    ASSERT_TRUE(end.waitForEvents(1));
    saver.control("/org/freedesktop/ScreenSaver", "SetActive", {true});
    ASSERT_TRUE(end.waitForEvents(2));
    EXPECT_EQ(end.events[1].method, "systemLocked");
}

TEST(SshAgent, ConfirmsOnlyWhatTheOwnerConfirmed)
{
    AppEnd end;
    {
        // No polkit at all: a no, never a yes nobody checked.
        host::OwnerCheck owner(session());
        host::SshAgentBridge bridge(&owner);
        bridge.setUp(&end.host);
        EXPECT_EQ(end.call("quorvane/ssh_agent", "confirm", QVariantMap{{"reason", "use key"}}), false);
    }
    MockService polkit("org.freedesktop.PolicyKit1", "polkitd");
    ASSERT_TRUE(polkit.ready());
    host::OwnerCheck owner(session());
    host::SshAgentBridge bridge(&owner);
    bridge.setUp(&end.host);
    EXPECT_EQ(end.call("quorvane/ssh_agent", "confirm"), false);
    polkit.control("/org/freedesktop/PolicyKit1/Authority", "SetAllowed", {QStringList{host::OwnerCheck::kAction}});
    EXPECT_EQ(end.call("quorvane/ssh_agent", "confirm"), true);
    EXPECT_EQ(end.call("quorvane/ssh_agent", "hasTouchId"), false);
}

TEST(SshAgent, WritesAndRemovesTheAutostartEntry)
{
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    AppEnd end;
    host::OwnerCheck owner(session());
    host::SshAgentBridge bridge(&owner);
    bridge.setUp(&end.host);
    const QString entry = config.path() + "/autostart/quorvane.desktop";
    EXPECT_EQ(end.call("quorvane/ssh_agent", "loginItem"), "notRegistered");
    EXPECT_EQ(end.call("quorvane/ssh_agent", "setLoginItem", QVariantMap{{"on", true}}), "enabled");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Exec=\""));
    EXPECT_EQ(file.permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(end.call("quorvane/ssh_agent", "setLoginItem"), "notRegistered");
    EXPECT_FALSE(QFile::exists(entry));
    qputenv("XDG_CONFIG_HOME", saved);
}

// Installed, the program sits in libexec/ and `quorvane` on the PATH is its launcher.
TEST(SshAgent, TheAutostartEntryStartsAnInstalledProgramThroughItsLauncher)
{
    QTemporaryDir prefix;
    const QString root = QFileInfo(prefix.path()).canonicalFilePath();
    const auto place = [&root](const QString &relative) {
        QDir().mkpath(QFileInfo(root + relative).absolutePath());
        QFile file(root + relative);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    place("/libexec/quorvane");
    EXPECT_EQ(host::LoginItem::programToStart(root + "/libexec/quorvane"), root + "/libexec/quorvane")
        << "no launcher beside it";
    place("/bin/quorvane");
    EXPECT_EQ(host::LoginItem::programToStart(root + "/libexec/quorvane"), root + "/bin/quorvane");
    place("/build/bin/quorvane"); // a build tree's program starts as it is
    EXPECT_EQ(host::LoginItem::programToStart(root + "/build/bin/quorvane"), root + "/build/bin/quorvane");
}

TEST(WindowChannel, HoldsOneScreenSaverInhibitionAndTellsOfWaking)
{
    MockService saver("org.freedesktop.ScreenSaver", kMocks + "/screensaver.py");
    MockService logind("org.freedesktop.login1", "logind");
    ASSERT_TRUE(saver.ready() && logind.ready());
    AppEnd end;
    end.listen("quorvane/window");
    host::MainWindow window;
    host::WindowBridge bridge(&window, session(), session());
    bridge.setUp(&end.host);
    const QString path = "/org/freedesktop/ScreenSaver";
    const auto inhibits = [&] {
        int n = 0;
        for (const auto &[name, arguments] : saver.calls(path)) n += name == "Inhibit";
        return n;
    };
    // The service is asked without waiting; a second request while the first is out asks nothing.
    end.call("quorvane/window", "keepScreenOn", true);
    end.call("quorvane/window", "keepScreenOn", true);
    ASSERT_TRUE(testing_support::spinUntil([&] { return bridge.keepsScreenOn(); }));
    end.call("quorvane/window", "keepScreenOn", true);
    EXPECT_EQ(inhibits(), 1);
    end.call("quorvane/window", "keepScreenOn", "yes please");
    EXPECT_FALSE(bridge.keepsScreenOn());
    ASSERT_TRUE(testing_support::spinUntil([&] { return calledWith(saver, path, "UnInhibit"); }));
    // Let go before the answer came: the inhibition granted late is given back at once.
    const auto uninhibits = [&] {
        int n = 0;
        for (const auto &[name, arguments] : saver.calls(path)) n += name == "UnInhibit";
        return n;
    };
    end.call("quorvane/window", "keepScreenOn", true);
    end.call("quorvane/window", "keepScreenOn", false);
    ASSERT_TRUE(testing_support::spinUntil([&] { return uninhibits() == 2; }));
    EXPECT_EQ(inhibits(), 2);
    EXPECT_FALSE(bridge.keepsScreenOn());

    const qsizetype before = end.events.size();
    logind.control("/org/freedesktop/login1", "EmitSignal",
                   {"org.freedesktop.login1.Manager", "PrepareForSleep", "b", QVariantList{false}});
    ASSERT_TRUE(end.waitForEvents(before + 1));
    EXPECT_EQ(end.events.last().method, "networkChanged");
}

TEST(WindowChannel, FollowsTheDesktopsColourSchemeUntilTheUserChooses)
{
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    MockService portal("org.freedesktop.portal.Desktop", kMocks + "/portal.py", R"({"scheme": 2})");
    ASSERT_TRUE(portal.ready());
    AppEnd end;
    host::MainWindow window;
    host::WindowBridge bridge(&window, session(), session());
    bridge.setUp(&end.host);
    kit::SystemAppearance desktop(session());
    bridge.followDesktop(&desktop);
    ASSERT_TRUE(testing_support::spinUntil([&] { return desktop.ready(); }));
    EXPECT_EQ(window.palette().color(QPalette::Window), host::WindowBridge::backgroundOf(false));
    end.call("quorvane/window", "appearance", true);
    EXPECT_EQ(window.palette().color(QPalette::Window), host::WindowBridge::backgroundOf(true));
    qunsetenv("QUORVANE_APP_SUPPORT");
}

TEST(Notify, ShowsAnswersAndKeepsTextsPrivateWhileLocked)
{
    MockService server("org.freedesktop.Notifications", "notification_daemon");
    MockService saver("org.freedesktop.ScreenSaver", kMocks + "/screensaver.py");
    ASSERT_TRUE(server.ready() && saver.ready());
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    AppEnd end;
    end.listen("com.quorvane/notify");
    auto bridge = std::make_unique<host::NotifyBridge>(session());
    bridge->setUp(&end.host);
    const QString channel = "com.quorvane/notify";
    const QString path = "/org/freedesktop/Notifications";
    auto notifies = [&] {
        QList<QVariantList> list;
        for (const auto &[name, arguments] : server.calls(path))
            if (name == "Notify") list.append(arguments);
        return list;
    };

    EXPECT_EQ(end.call(channel, "ask", QVariantMap{{"yes", "Sí"}, {"no", "No"}}), true);
    // Replacing what is not shown shows nothing.
    end.call(channel, "show", QVariantMap{{"id", "s1"}, {"title", "t"}, {"replace", true}});
    end.call(channel, "show",
             QVariantMap{{"id", "s1"}, {"title", "web-1 asks"}, {"body", "Continue?"}, {"category", "alert-answer"}});
    ASSERT_TRUE(testing_support::spinUntil([&] { return notifies().size() == 1; }));
    const QVariantList shown = notifies().constFirst();
    EXPECT_EQ(shown[3].toString(), "web-1 asks");
    EXPECT_EQ(shown[5].toStringList(), QStringList({"default", "", "yes", "Sí", "no", "No"}));

    server.control(
        path, "EmitSignal",
        {"org.freedesktop.Notifications", "ActionInvoked", "us", QVariantList{QVariant::fromValue(1u), "yes"}});
    ASSERT_TRUE(end.waitForEvents(1));
    EXPECT_EQ(end.events[0].arguments.toMap(), QVariantMap({{"id", "s1"}, {"action", "yes"}}));

    // In place and quiet while it is still shown.
    end.call(channel, "show", QVariantMap{{"id", "s1"}, {"title", "web-1 answered"}, {"replace", true}});
    ASSERT_TRUE(testing_support::spinUntil([&] { return notifies().size() == 2; }));
    EXPECT_EQ(notifies()[1][1].toUInt(), 1u);
    EXPECT_EQ(notifies()[1][6].toMap().value("suppress-sound"), true);

    // Locked: the real texts never show, even when the caller sent no neutral text.
    saver.control("/org/freedesktop/ScreenSaver", "SetActive", {true});
    end.call(channel, "show", QVariantMap{{"id", "s2"}, {"title", "prod-db password?"}, {"body", "secret body"}});
    end.call(channel, "show",
             QVariantMap{{"id", "s3"}, {"title", "x"}, {"body", "y"}, {"hidden", "A session needs you"}});
    ASSERT_TRUE(testing_support::spinUntil([&] { return notifies().size() == 4; }));
    EXPECT_EQ(notifies()[2][3].toString(), "Quorvane");
    EXPECT_EQ(notifies()[2][4].toString(), "");
    EXPECT_EQ(notifies()[3][4].toString(), "A session needs you");

    end.call(channel, "clear", QVariantMap{{"id", "s1"}});
    ASSERT_TRUE(testing_support::spinUntil([&] { return calledWith(server, path, "CloseNotification"); }));
    EXPECT_EQ(end.failure(channel, "unknown"), "not implemented");

    // The next run replaces what this one left, by the server's own number.
    // The mock server numbers notifications from 1: s1 was 1, s2 is 2.
    constexpr uint s2 = 2;
    saver.control("/org/freedesktop/ScreenSaver", "SetActive", {false});
    bridge.reset();
    AppEnd next;
    next.listen("com.quorvane/notify");
    bridge = std::make_unique<host::NotifyBridge>(session());
    bridge->setUp(&next.host);
    next.call(channel, "show",
              QVariantMap{{"id", "s2"}, {"title", "Quorvane"}, {"body", "covered"}, {"replace", true}});
    next.call(channel, "show", QVariantMap{{"id", "s1"}, {"title", "gone"}, {"replace", true}});
    ASSERT_TRUE(testing_support::spinUntil([&] { return notifies().size() == 5; }));
    EXPECT_EQ(notifies()[4][1].toUInt(), s2) << "the earlier run's notification is replaced, not a new one shown";
    EXPECT_EQ(notifies()[4][4].toString(), "covered");
    EXPECT_EQ(notifies().size(), 5) << "one cleared in the earlier run stays gone";
    qunsetenv("QUORVANE_APP_SUPPORT");
}

TEST(Nearby, BrowsesAvahiAndMergesWhatOneMachineAnnounces)
{
    const QString services = R"({"services": [
        ["web-1 shell", "_ssh._tcp", "web-1.local.", 22],
        ["web-1 files", "_sftp-ssh._tcp", "web-1.local", 22],
        ["web-1 alt", "_ssh._tcp", "web-1.local", 2222],
        ["evil", "_ssh._tcp", "-oProxyCommand=x", 22],
        ["spaced", "_ssh._tcp", "bad host.local", 22]]})";
    MockService avahi("org.freedesktop.Avahi", kMocks + "/avahi.py", services);
    ASSERT_TRUE(avahi.ready());
    host::ManualTimers timers;
    host::NearbyBridge bridge(session(), timers);
    QVariantList entries;
    bool answered = false;
    int resolved = 0;
    QObject::connect(&bridge, &host::NearbyBridge::resolutionDone, [&] { ++resolved; });
    bridge.scan(0.2, [&](const QVariantList &found) {
        entries = found;
        answered = true;
    });
    // Every announcement resolved (or refused) before the scan's time is up.
    ASSERT_TRUE(testing_support::spinUntil([&] { return resolved == 5; }));
    timers.advance(999ms);
    EXPECT_FALSE(answered);
    timers.advance(1ms);
    ASSERT_TRUE(answered);
    ASSERT_EQ(entries.size(), 2);
    const QVariantMap first = entries[0].toMap();
    EXPECT_EQ(first.value("host"), "web-1.local");
    EXPECT_EQ(first.value("name"), "web-1 shell");
    EXPECT_EQ(first.value("port"), 22);
    EXPECT_EQ(entries[1].toMap().value("port"), 2222);
}

TEST(Nearby, ChecksNamesAndAnswersAnOvertakenScanAtOnce)
{
    const struct {
        QString host;
        std::optional<QString> accepted;
    } hosts[] = {
        {"web.local.", "web.local"},
        {"-bad", std::nullopt},
        {".bad", std::nullopt},
        {"has space", std::nullopt},
        {"", std::nullopt},
        {QString(254, 'a'), std::nullopt},
        {"ok_name-1", "ok_name-1"},
        // Alphabetic marks and letter numbers are letters of their scripts; Arabic-Indic digits
        // are decimal.
        {u"भारती.local"_s, u"भारती.local"_s},
        {u"\u05E9\u05B0\u05DE.local"_s, u"\u05E9\u05B0\u05DE.local"_s},
        {u"\u2160\u3007\u0345x"_s, u"\u2160\u3007\u0345x"_s},
        {u"h\u0663"_s, u"h\u0663"_s},
        {u"a\u2028b"_s, std::nullopt},
        {u"a\u200Bb"_s, std::nullopt},
        {u"\u00BD"_s, std::nullopt},
    };
    for (const auto &c : hosts) EXPECT_EQ(host::NearbyScan::checkedHost(c.host), c.accepted) << c.host.toStdString();
    const struct {
        QString name;
        QString cleaned;
    } names[] = {
        {QString(100, 'n'), QString(63, 'n')},
        {"  \t ", ""},
        // A joined emoji or a flag at the cut goes whole, a letter with its accent too.
        {QString(50, 'a') + u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_s, QString(50, 'a')},
        {QString(58, 'a') + u"\U0001F1E9\U0001F1EA"_s, QString(58, 'a')},
        {QString(61, 'a') + u"e\u0301"_s, QString(61, 'a')},
        {QString(60, 'a') + u"e\u0301"_s, QString(60, 'a') + u"e\u0301"_s},
    };
    for (const auto &c : names) EXPECT_EQ(host::NearbyScan::cleanedName(c.name), c.cleaned) << c.name.toStdString();
    const struct {
        QVariant arguments;
        double seconds;
    } lengths[] = {
        {QVariant(), 4},
        {QVariantMap{{"seconds", "9"}}, 4},
        {QVariantMap{{"seconds", 0.2}}, 1},
        {QVariantMap{{"seconds", 60}}, 15},
        {QVariantMap{{"seconds", 7.5}}, 7.5},
        {QVariantMap{{"seconds", qInf()}}, 15},
        {QVariantMap{{"seconds", -qInf()}}, 1},
        {QVariantMap{{"seconds", qQNaN()}}, 1},
    };
    for (const auto &c : lengths)
        EXPECT_EQ(host::NearbyBridge::scanSeconds(c.arguments), c.seconds) << c.arguments.toString().toStdString();

    host::NearbyScan scan;
    QVariantList first;
    scan.start([&](const QVariantList &found) { first = found; });
    scan.add("files", "h.local", 22, true);
    scan.add("   ", "h.local", 22, false);
    scan.start([](const QVariantList &) {});
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].toMap().value("name"), "files");
    EXPECT_EQ(first[0].toMap().value("types").toStringList(), QStringList({"sftp", "ssh"}));
}
