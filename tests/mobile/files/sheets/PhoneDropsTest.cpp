// Phone drops and share sheets against a fake host on "quorvane/drops" and "quorvane/platform":
// the shares it hands over, drags and drops given to the screen that claimed them or kept while the
// app is locked, what forget deletes, and share sheets closed once per locking. Without a host
// every call fails and nothing happens.

#include "mobile/files/sheets/PhoneDrops.h"
#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/lock/service/AppLock.h"
#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace mobile::files;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

struct FakeTarget final : DropTarget {
    std::vector<QStringList> got;
    void filesDropped(const QStringList &paths) override { got.push_back(paths); }
};

// The host end of both channels: answers takeIncoming, records every call it gets.
class FakeHost {
public:
    FakeHost()
    {
        channels::BinaryMessenger::pair(host, app);
        for (const char *name : {PhoneDrops::kChannel, ShareSheetsOnLock::kChannel})
            channels::MethodChannel(&host, QString::fromLatin1(name))
                .setMethodCallHandler([this](const channels::MethodCall &call, channels::MethodResult result) {
                    calls.push_back(call.method +
                                    (call.arguments.isValid() && call.method == "accept"
                                         ? (call.arguments.toBool() ? ":true" : ":false")
                                         : QString()));
                    if (call.method == "takeIncoming") result.success(incoming);
                    else result.success();
                });
    }
    void send(const QString &method, const QVariant &arguments = {})
    {
        awaitTask(
            channels::MethodChannel(&host, QString::fromLatin1(PhoneDrops::kChannel)).invokeMethod(method, arguments));
    }

    channels::BinaryMessenger host, app;
    QStringList incoming;
    QStringList calls;
};

void makeFile(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write("x");
}

} // namespace

TEST(PhoneDrops, TakesSharesOnceAndGivesDropsToTheClaimedScreen)
{
    FakeHost fake;
    fake.incoming = {"/in/a.txt", "/in/b.txt"};
    PhoneDrops drops;
    QSignalSpy told(&drops, &PhoneDrops::changed);
    drops.start(&fake.app);
    ASSERT_TRUE(spinUntil([&] { return drops.received().size() == 2; }));
    drops.start(&fake.app);
    fake.send("incoming", QStringList{"/in/c.txt"});
    EXPECT_EQ(fake.calls.count("takeIncoming"), 1) << "a second start asks nothing";
    EXPECT_EQ(drops.takeIncoming(), (QStringList{"/in/a.txt", "/in/b.txt", "/in/c.txt"}));
    EXPECT_TRUE(drops.received().isEmpty());

    FakeTarget page, other;
    drops.claim(&page);
    drops.claim(&page);
    fake.send("dragMoved", QVariantMap{{"x", 10}, {"y", 20.5}});
    EXPECT_EQ(drops.hover(), QPointF(10, 20.5));
    fake.send("dropped", QVariantMap{{"paths", QStringList{}}, {"x", 3}, {"y", 4}});
    EXPECT_TRUE(page.got.empty()) << "an empty drop changes only the points";
    EXPECT_FALSE(drops.hover());
    EXPECT_EQ(drops.dropPoint(), QPointF(3, 4));
    fake.send("dropped", QVariantMap{{"paths", QStringList{"/d/1.png"}}});
    ASSERT_EQ(page.got.size(), 1u);
    EXPECT_EQ(page.got[0], QStringList{"/d/1.png"});
    EXPECT_FALSE(drops.dropPoint()) << "a drop without a point clears it";

    drops.release(&other);
    EXPECT_EQ(drops.target(), &page) << "a release by a screen without the claim does nothing";
    drops.followLock([] { return true; });
    fake.send("dropped", QVariantMap{{"paths", QStringList{"/d/2.png"}}});
    drops.followLock({});
    EXPECT_EQ(page.got.size(), 1u) << "while locked the drop waits for the phone shell";
    EXPECT_EQ(drops.received(), QStringList{"/d/2.png"});
    fake.send("dragMoved", QVariantMap{{"x", 1}, {"y", 1}});
    drops.release(&page);
    EXPECT_FALSE(drops.target());
    EXPECT_FALSE(drops.hover());
    spinUntil([&] { return fake.calls.count("accept:false") == 1; });
    EXPECT_EQ(fake.calls.filter("accept"), (QStringList{"accept:true", "accept:false"}));
    fake.send("somethingElse");
}

TEST(PhoneDrops, WithoutAHostNothingArrivesAndNothingFails)
{
    channels::BinaryMessenger lone;
    PhoneDrops drops;
    drops.start(&lone);
    FakeTarget page;
    drops.claim(&page);
    drops.release(&page);
    QCoreApplication::processEvents();
    EXPECT_TRUE(drops.received().isEmpty());
}

TEST(PhoneDrops, OwnFolderKnowsOnlyShareFoldersOfTheInbox)
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString upper = uuid.toUpper();
    struct Case {
        QString path;
        std::optional<QString> folder;
    };
    const Case cases[] = {
        {"/tmp/quorvane-inbox/" + uuid + "/a.txt", "/tmp/quorvane-inbox/" + uuid},
        {"/tmp/quorvane-inbox/" + upper + "/a.txt/", "/tmp/quorvane-inbox/" + upper},
        {"/tmp/quorvane-inbox/batch-1/a.txt", std::nullopt},
        {"/tmp/quorvane-inbox/" + uuid + "/..", std::nullopt},
        {"quorvane-inbox/" + uuid + "/a", std::nullopt},
        {"/tmp/other/" + uuid + "/a.txt", std::nullopt},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(qPrintable(k.path));
        EXPECT_EQ(PhoneDrops::ownFolder(k.path), k.folder);
    }
}

TEST(PhoneDrops, ForgetDeletesSharesAndTemporaryCopiesOnly)
{
    QTemporaryDir base;
    const QString temporary = base.filePath("tmp");
    const QString share = temporary + "/quorvane-inbox/" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(share);
    QDir().mkpath(temporary + "/open-in-1");
    QDir().mkpath(base.filePath("home"));
    makeFile(share + "/one.pdf");
    makeFile(share + "/two.pdf");
    makeFile(temporary + "/open-in-1/copy.txt");
    makeFile(base.filePath("home/mine.txt"));
    const auto appTemporary = PhoneDrops::temporaryFolder();
    PhoneDrops::temporaryFolder() = [temporary] { return temporary; };
    PhoneDrops::forget({share + "/one.pdf", temporary + "/open-in-1/copy.txt", temporary + "/open-in-1",
                        base.filePath("home/mine.txt"), temporary + "/../home/mine.txt"});
    EXPECT_FALSE(QDir(share).exists()) << "a received file takes its share folder with it";
    EXPECT_FALSE(QFile::exists(temporary + "/open-in-1/copy.txt"));
    EXPECT_TRUE(QDir(temporary + "/open-in-1").exists()) << "a folder is never deleted recursively";
    EXPECT_TRUE(QFile::exists(base.filePath("home/mine.txt")));
    PhoneDrops::temporaryFolder() = appTemporary;
}

TEST(ShareSheetsOnLock, ClosesOncePerLocking)
{
    // The lock asks the core for its settings.
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    FakeHost fake;
    app::AppLock lock;
    ShareSheetsOnLock sheets(&lock, &fake.app);
    sheets.start();
    const auto lockNow = [&] { awaitTask(lock.lockNow()); };
    lockNow();
    lockNow();
    ASSERT_TRUE(spinUntil([&] { return fake.calls.count("closeShareSheets") == 1; }));
    awaitTask(lock.unlocked());
    lockNow();
    ASSERT_TRUE(spinUntil([&] { return fake.calls.count("closeShareSheets") == 2; }));
    sheets.dispose();
    awaitTask(lock.unlocked());
    lockNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.calls.count("closeShareSheets"), 2) << "disposed, it no longer listens";

    int closed = 0;
    ShareSheetsOnLock failing(&lock, nullptr, [&] {
        ++closed;
        throw std::runtime_error("no host");
    });
    failing.start();
    awaitTask(lock.unlocked());
    lockNow();
    EXPECT_EQ(closed, 1) << "a failing close is ignored";
}
