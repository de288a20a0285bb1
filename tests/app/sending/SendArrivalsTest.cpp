// A copy that arrives while the app is not in front, against the host's notification bridge and a
// notification server of the test's own on the private session bus (with-keyring.sh starts it):
// one notification per arrived copy with the sender's cleaned name, none for what was listed at
// the first read, for a copy still held for the sender's check or while the app is in front; a
// click opens the sends page on that copy; the notification goes once the copy no longer waits.
#include "FakeStore.h"
#include "TeamFakes.h"

#include "app/channels/BinaryMessenger.h"
#include "app/diagnostics/service/LocalNotify.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sending/SendArrivals.h"
#include "app/sending/SendViews.h"
#include "data/sending/SendService.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "host/NotifyBridge.h"
#include "tests/host/MockService.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/QStringPrint.h"

#include <QDBusConnection>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using sending::SendArrivals;
using sending::SendCore;
using sending::SendService;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

wire::IncomingSendItem arrivedCopy(std::string id, std::string status = "pending", bool ready = true)
{
    wire::IncomingSendItem item;
    item.id = std::move(id);
    item.senderRef = "u-ana";
    item.email = "ana@example.com";
    item.senderName = "Ana\u202e \"Ops\"";
    item.serverCount = 3;
    item.status = std::move(status);
    item.ready = ready;
    item.expiresAt = 1800000000000;
    return item;
}

// The send service over incoming lists the test sets, the app's notifications over the host's
// bridge on the test's session bus, and a notification server that records what it was asked.
struct ArrivalsWorld {
    QTemporaryDir support;
    SendCore saved = SendService::core();
    FakeStore store;
    vault::AppData data{&store};
    std::shared_ptr<team_fakes::TeamSyncCore> syncCore = std::make_shared<team_fakes::TeamSyncCore>();
    vault::SyncService sync{data, syncCore};
    std::vector<wire::IncomingSendItem> in;
    host_test::MockService server{QStringLiteral("org.freedesktop.Notifications"),
                                  QStringLiteral("notification_daemon")};
    channels::BinaryMessenger hostEnd, appEnd;
    std::unique_ptr<host::NotifyBridge> bridge;
    const QString path = QStringLiteral("/org/freedesktop/Notifications");

    ArrivalsWorld()
    {
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        kit::T::usePalette(kit::Brightness::light);
        kit::buildTheme();
        kit::Motion::setReduced(true);
        SendCore &core = SendService::core();
        core.isLinked = [](const vault::SyncService &) { return true; };
        core.readIncoming = [this]() -> QCoro::Task<std::vector<wire::IncomingSendItem>> {
            const std::vector<wire::IncomingSendItem> copy = in;
            co_return copy;
        };
        core.readOutgoing = []() -> QCoro::Task<std::vector<wire::OutgoingSendItem>> { co_return {}; };
        core.readBlocked = []() -> QCoro::Task<std::vector<wire::BlockedSenderItem>> { co_return {}; };
        core.readContacts = []() -> QCoro::Task<std::vector<wire::SendContactItem>> { co_return {}; };
        channels::BinaryMessenger::pair(hostEnd, appEnd);
        bridge = std::make_unique<host::NotifyBridge>(QDBusConnection::sessionBus());
        bridge->setUp(&hostEnd);
        diagnostics::LocalNotify::reset();
        diagnostics::LocalNotify::setMessenger(&appEnd);
    }
    ~ArrivalsWorld()
    {
        diagnostics::LocalNotify::reset();
        diagnostics::LocalNotify::setMessenger(nullptr);
        SendService::core() = saved;
        qunsetenv("QUORVANE_APP_SUPPORT");
    }

    SendService &service() { return SendService::of(sync, data); }
    void read(std::vector<wire::IncomingSendItem> list)
    {
        in = std::move(list);
        awaitTask(service().refresh());
    }
    // The server's Notify calls so far: (replaced number, title, body) each.
    QList<QVariantList> notifies() const
    {
        QList<QVariantList> list;
        for (const auto &[name, arguments] : server.calls(path))
            if (name == QLatin1String("Notify")) list.append(arguments);
        return list;
    }
    int closes() const
    {
        int n = 0;
        for (const auto &[name, arguments] : server.calls(path)) n += name == QLatin1String("CloseNotification");
        return n;
    }
};

} // namespace

TEST(SendArrivals, AnArrivedCopyIsNotifiedOnceAndItsClickOpensTheSendsPageOnIt)
{
    ArrivalsWorld w;
    ASSERT_TRUE(w.server.ready());
    bool inFront = false;
    QStringList opened;
    auto window = std::make_unique<QWidget>();
    window->resize(900, 720);
    window->show();
    SendArrivals::Hooks hooks;
    hooks.inFront = [&inFront] { return inFront; };
    hooks.language = [] { return QStringLiteral("en"); };
    hooks.open = [&](const QString &sendId) {
        opened << sendId;
        sending::showSendsPage(window.get(), w.service(), w.data, QStringLiteral("en"), sendId);
    };
    SendArrivals arrivals(w.service(), hooks);

    // What the first read lists was there before: the waiting bar shows it, nothing is notified.
    w.read({arrivedCopy("s-old")});
    // Held for the sender's check, and an answered copy: nothing has arrived yet.
    w.read({arrivedCopy("s-old"), arrivedCopy("s-held", "pending", false), arrivedCopy("s-done", "accepted")});
    w.read({arrivedCopy("s-old"), arrivedCopy("s-held", "pending", false), arrivedCopy("s-new")});
    const auto shownIds = [] {
        QStringList ids;
        for (const auto &notice : diagnostics::LocalNotify::shown().value()) ids << notice.id;
        return ids;
    };
    EXPECT_EQ(shownIds(), QStringList{QStringLiteral("send:s-new")});
    ASSERT_TRUE(spinUntil([&] { return w.notifies().size() == 1; }));
    const QVariantList shown = w.notifies().constFirst();
    EXPECT_EQ(shown[3].toString(), QStringLiteral("Sent and received copies"));
    EXPECT_EQ(shown[4].toString(), QStringLiteral("“Ana 'Ops'” <ana@example.com> sent you a copy of 3 servers"))
        << shown[4].toString().toStdString();
    // Read again, and the held copy released: one more, for the released one only.
    w.read({arrivedCopy("s-old"), arrivedCopy("s-held"), arrivedCopy("s-new")});
    EXPECT_EQ(shownIds(), (QStringList{QStringLiteral("send:s-new"), QStringLiteral("send:s-held")}));
    ASSERT_TRUE(spinUntil([&] { return w.notifies().size() == 2; }));
    // While the app is in front the waiting bar is enough.
    inFront = true;
    w.read({arrivedCopy("s-old"), arrivedCopy("s-held"), arrivedCopy("s-new"), arrivedCopy("s-front")});
    EXPECT_EQ(shownIds().size(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.notifies().size(), 2);
    inFront = false;

    // The user clicks the first notification (the server numbers them from 1).
    w.server.control(w.path, QStringLiteral("EmitSignal"),
                     {QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"),
                      QStringLiteral("us"), QVariantList{QVariant::fromValue(1u), QStringLiteral("default")}});
    ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("s-new")});
    ASSERT_TRUE(spinUntil([&] { return window->findChild<QWidget *>(QStringLiteral("send-focused")) != nullptr; }));
    QWidget *focused = window->findChild<QWidget *>(QStringLiteral("send-focused"));
    EXPECT_TRUE(focused->findChild<QWidget *>(QStringLiteral("send-in-s-new")))
        << "the arrived copy's row is pointed out";
    EXPECT_EQ(w.service().focus(), std::optional<QString>(QStringLiteral("s-new")));

    // Accepted (here or on another device): its notification goes; the others stay.
    w.read({arrivedCopy("s-old"), arrivedCopy("s-held"), arrivedCopy("s-new", "accepted"), arrivedCopy("s-front")});
    ASSERT_TRUE(spinUntil([&] { return w.closes() == 1; }));
    EXPECT_EQ(shownIds(), QStringList{QStringLiteral("send:s-held")});
    window.reset();
    QCoreApplication::processEvents();
}
