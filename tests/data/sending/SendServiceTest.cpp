#include "FakeStore.h"
#include "TeamFakes.h"

#include "core_api/CoreErrors.h"
#include "data/sending/SendService.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"

#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <map>

using namespace sending;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

wire::OutgoingSendItem outgoing(std::string id, std::string email, std::string status, bool held = false,
                                std::optional<std::string> note = std::nullopt)
{
    wire::OutgoingSendItem item;
    item.id = std::move(id);
    item.email = std::move(email);
    item.status = std::move(status);
    item.held = held;
    item.note = std::move(note);
    if (held) item.keyChange = wire::SendKeyChange{"key-1", "AAAA BBBB", true};
    return item;
}

// The service over a model, a sync service of the test's own and send operations that record
// what they were asked; the service's core is put back after each test.
struct Fixture {
    SendCore saved = SendService::core();
    FakeStore store;
    vault::AppData data{&store};
    std::shared_ptr<team_fakes::TeamSyncCore> syncCore = std::make_shared<team_fakes::TeamSyncCore>();
    vault::SyncService sync{data, syncCore};
    std::vector<wire::IncomingSendItem> incoming;
    std::vector<wire::OutgoingSendItem> outgoingList;
    int incomingReads = 0, blockedReads = 0, accepts = 0;
    QStringList withdrawn, markedDone, calls;
    std::map<QString, QString> marks;
    QTimer *gate = nullptr; // while set, reads wait for it to fire

    Fixture()
    {
        SendCore &core = SendService::core();
        core.isLinked = [this](const vault::SyncService &) { return syncCore->linked; };
        core.readIncoming = [this]() -> QCoro::Task<std::vector<wire::IncomingSendItem>> {
            ++incomingReads;
            if (gate) co_await qCoro(gate, &QTimer::timeout);
            const std::vector<wire::IncomingSendItem> copy = incoming;
            co_return copy;
        };
        core.readOutgoing = [this]() -> QCoro::Task<std::vector<wire::OutgoingSendItem>> {
            const std::vector<wire::OutgoingSendItem> copy = outgoingList;
            co_return copy;
        };
        core.readBlocked = [this]() -> QCoro::Task<std::vector<wire::BlockedSenderItem>> {
            ++blockedReads;
            co_return std::vector<wire::BlockedSenderItem>{{"b1", "spam@x.io", 0}};
        };
        core.readContacts = []() -> QCoro::Task<std::vector<wire::SendContactItem>> {
            co_return std::vector<wire::SendContactItem>{};
        };
        core.withdrawSend = [this](QString id) -> QCoro::Task<void> {
            withdrawn << id;
            co_return;
        };
        core.accept = [this](QString id) -> QCoro::Task<void> {
            ++accepts;
            calls << QStringLiteral("accept ") + id;
            co_return;
        };
        core.markDone = [this](QString id) -> QCoro::Task<void> {
            markedDone << id;
            co_return;
        };
        core.markGet = [this](QString id) -> QCoro::Task<std::optional<QString>> {
            const auto it = marks.find(id);
            if (it == marks.end()) co_return std::nullopt;
            const QString value = it->second;
            co_return value;
        };
        core.markSet = [this](QString id, QString value) -> QCoro::Task<void> {
            marks[id] = value;
            calls << QStringLiteral("mark ") + id;
            co_return;
        };
        core.checkKey = [this](QString email) -> QCoro::Task<wire::SendKeyCheckItem> {
            calls << QStringLiteral("check [") + email + QLatin1Char(']');
            co_return wire::SendKeyCheckItem{"k", "AAAA", "new"};
        };
        core.forgetKey = [this](QString email) -> QCoro::Task<void> {
            calls << QStringLiteral("forget [") + email + QLatin1Char(']');
            co_return;
        };
        core.decline = [](QString, bool) -> QCoro::Task<void> { co_return; };
    }
    ~Fixture() { SendService::core() = saved; }

    SendService &service() { return SendService::of(sync, data); }
};

TEST(SendService, OneServicePerSyncServiceAndNothingReadWhileUnlinked)
{
    Fixture f;
    EXPECT_EQ(&f.service(), &SendService::of(f.sync, f.data));
    f.syncCore->linked = false;
    int notified = 0;
    QObject::connect(&f.service(), &SendService::changed, [&] { ++notified; });
    awaitTask(f.service().refresh(true));
    awaitTask(f.service().refreshContacts());
    EXPECT_EQ(f.incomingReads, 0);
    EXPECT_EQ(notified, 0);
    EXPECT_FALSE(f.service().linked());
}

TEST(SendService, RequestsDuringARunFoldIntoOneMoreRunWithThatRunsAll)
{
    Fixture f;
    QTimer gate;
    gate.setSingleShot(true);
    f.gate = &gate;
    SendService &service = f.service();
    int notified = 0;
    QObject::connect(&service, &SendService::changed, [&] { ++notified; });
    auto first = service.refresh();
    service.refresh();
    service.refresh(true);
    service.refresh();
    EXPECT_EQ(f.incomingReads, 1);
    f.gate = nullptr;
    gate.start(0);
    awaitTask(std::move(first));
    EXPECT_EQ(f.incomingReads, 2);
    EXPECT_EQ(notified, 2);
    // The rerun took the first run's `all`: the blocked list was not read.
    EXPECT_EQ(f.blockedReads, 0);
    EXPECT_TRUE(service.loaded());
    awaitTask(service.decline(QStringLiteral("s1"), true));
    EXPECT_EQ(f.blockedReads, 1);
    EXPECT_EQ(service.blocked().size(), 1u);
    awaitTask(service.decline(QStringLiteral("s1")));
    EXPECT_EQ(f.blockedReads, 1);
}

TEST(SendService, HeldSendsByAddressInAnyCaseAreWithdrawnOnce)
{
    Fixture f;
    f.outgoingList = {outgoing("a", "Ana@X.io", "pending", true), outgoing("b", "ana@x.io", "pending", true),
                      outgoing("c", "ana@x.io", "pending"), outgoing("d", "bo@x.io", "pending", true)};
    SendService &service = f.service();
    awaitTask(service.refresh());
    const auto held = service.held();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held.at("ana@x.io").size(), 2u);
    awaitTask(service.cancelHeld(QStringLiteral("ANA@X.IO"), QStringLiteral("b")));
    EXPECT_EQ(f.withdrawn, (QStringList{"b", "a"}));
}

TEST(SendService, KeyCheckTrimsTheAddressAndForgetDoesNot)
{
    Fixture f;
    awaitTask(f.service().keyCheck(QStringLiteral("  ana@x.io ")));
    awaitTask(f.service().forget(QStringLiteral(" ana@x.io")));
    EXPECT_EQ(f.calls, (QStringList{"check [ana@x.io]", "forget [ ana@x.io]"}));
}

std::optional<ReceivedPackage> onePackage(const char *text) { return ReceivedPackage::parse(std::string(text)); }

TEST(SendService, AcceptAddsTheCopyOnceAndAFailedApplyLeavesNoGroup)
{
    Fixture f;
    SendService &service = f.service();
    const auto good = onePackage(R"({"v":1,"hosts":[{"id":"h","address":"a.example"}]})");
    awaitTask(service.accept(QStringLiteral("s1"), *good, std::nullopt, QStringLiteral("  From Ana "), std::nullopt));
    ASSERT_EQ(f.data.groups.size(), 1u);
    EXPECT_EQ(f.data.groups[0]->label, QStringLiteral("From Ana"));
    ASSERT_EQ(f.data.hosts.size(), 1u);
    EXPECT_EQ(f.data.hosts[0]->groupId, f.data.groups[0]->id);
    EXPECT_EQ(f.syncCore->syncs, 1);
    EXPECT_EQ(f.calls, (QStringList{"mark s1", "accept s1"}));
    // Already imported here: accepting again only tells the core.
    awaitTask(service.accept(QStringLiteral("s1"), *good, std::nullopt, QStringLiteral("Again"), std::nullopt));
    EXPECT_EQ(f.data.hosts.size(), 1u);
    EXPECT_EQ(f.accepts, 2);

    const auto bad = onePackage(R"({"v":1,"hosts":[{"id":"h","label":7}]})");
    EXPECT_THROW(
        awaitTask(service.accept(QStringLiteral("s2"), *bad, std::nullopt, QStringLiteral("New"), std::nullopt)),
        vault::JsonReadError);
    EXPECT_EQ(f.data.groups.size(), 1u);
    EXPECT_EQ(f.accepts, 2);
    EXPECT_FALSE(f.marks.count(QStringLiteral("s2")));
    // A blank name makes no group.
    awaitTask(service.accept(QStringLiteral("s3"), *good, std::nullopt, QStringLiteral("   "), std::nullopt));
    EXPECT_EQ(f.data.groups.size(), 1u);
    EXPECT_FALSE(f.data.hosts.back()->groupId);
}

TEST(SendService, AcceptedSendsAreFinishedOnceAndMovesOnlyWhereTheirItemsAre)
{
    Fixture f;
    auto host = std::make_shared<vault::Host>();
    host->address = "moved.example";
    f.data.hosts.push_back(host);
    const std::string moveNote = R"({"v":1,"move":true,"hosts":[")" + host->id.toStdString() + R"("]})";
    f.outgoingList = {outgoing("plain", "a@x.io", "accepted", false, R"({"move":false})"),
                      outgoing("move", "a@x.io", "accepted", false, moveNote),
                      outgoing("elsewhere", "a@x.io", "accepted", false, R"({"move":true,"hosts":["gone"]})"),
                      outgoing("nonote", "a@x.io", "accepted"),
                      outgoing("badnote", "a@x.io", "accepted", false, R"({"hosts":"x"})"),
                      outgoing("waiting", "a@x.io", "pending", false, R"({"move":false})")};
    SendService &service = f.service();
    awaitTask(service.refresh());
    EXPECT_EQ(f.markedDone, (QStringList{"plain", "move"}));
    EXPECT_FALSE(f.data.host(host->id));
    EXPECT_EQ(f.data.trashedHosts.size(), 1u);
    awaitTask(service.refresh());
    EXPECT_EQ(f.markedDone.size(), 2);
}

TEST(SendService, MarksOfTheEarlierFileAreCarriedIntoTheStoreAndNeverLost)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("sends-imported.json"));
    const auto writeFile = [&](const QByteArray &text) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    };
    std::map<QString, QString> stored;
    QSet<QString> refusing;
    int calls = 0;
    const auto store = [&](QString id, QString value) -> QCoro::Task<void> {
        ++calls;
        if (refusing.contains(id)) throw std::runtime_error("vault_locked");
        stored[id] = value;
        co_return;
    };

    awaitTask(LocalImportMarks::carryOver(file, store));
    EXPECT_EQ(calls, 0) << "no file, nothing to carry";

    // The store refuses one: the others are carried, the refused one stays in the file.
    writeFile(R"(["s1",7,"s2","s3"])");
    refusing = {QStringLiteral("s2")};
    awaitTask(LocalImportMarks::carryOver(file, store));
    EXPECT_EQ(stored,
              (std::map<QString, QString>{{QStringLiteral("s1"), QStringLiteral("send-imported")},
                                          {QStringLiteral("s3"), QStringLiteral("send-imported")}}));
    EXPECT_TRUE(LocalImportMarks::has(file, QStringLiteral("s2")));
    EXPECT_FALSE(LocalImportMarks::has(file, QStringLiteral("s1")));
    QFile left(file);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), QByteArray(R"(["s2"])"));
    EXPECT_EQ(left.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    left.close();

    // Once the store takes it, the file is gone and is not read again.
    refusing.clear();
    awaitTask(LocalImportMarks::carryOver(file, store));
    EXPECT_EQ(stored.count(QStringLiteral("s2")), 1u);
    EXPECT_FALSE(QFile::exists(file));
    calls = 0;
    awaitTask(LocalImportMarks::carryOver(file, store));
    EXPECT_EQ(calls, 0);

    // A file that is no list carries nothing and is dropped.
    writeFile("not json");
    awaitTask(LocalImportMarks::carryOver(file, store));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(SendService, AFinishedSyncStartsARefresh)
{
    Fixture f;
    SendService &service = f.service();
    awaitTask(service.refresh());
    const int before = f.incomingReads;
    awaitTask(f.sync.syncNow());
    EXPECT_TRUE(spinUntil([&] { return f.incomingReads > before; }));
}

// A copy the core refuses as unreadable (altered on the server, or its signature fails) is a
// copy that cannot be opened; other refusals stay the core's.
TEST(SendService, AnUnreadableCopyFromTheCoreIsAFormatError)
{
    Fixture f;
    QString line;
    SendService::core().open = [&line](QString, QString) -> QCoro::Task<wire::OpenedSendItem> {
        testing_support::throwReply(line.toStdString());
        co_return wire::OpenedSendItem{};
    };
    line = QStringLiteral("0|send_unreadable|This copy cannot be opened");
    EXPECT_THROW(awaitTask(f.service().open(QStringLiteral("s1"), QStringLiteral("a@b.io"))), SendFormatError);
    line = QStringLiteral("0|send_key_changed|The sender's key changed since their last copy");
    try {
        awaitTask(f.service().open(QStringLiteral("s1"), QStringLiteral("a@b.io")));
        ADD_FAILURE() << "opened";
    } catch (const SendFormatError &) {
        ADD_FAILURE() << "a changed key is no format error";
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find("send_key_changed"), std::string::npos);
    }
}

} // namespace
