// The transfer queue over the real core library against a throw-away sshd on loopback, through a
// side connection: an upload with progress to done, its name conflict answered "keep both" and
// then refused without a question (stop), a cancel in the middle of a file, a download that
// fails for a missing source and succeeds when tried again while what arrived stays; the
// server's account names read over the connection, and a permission edit applied there.

#include "app/connections/tools/ToolConnection.h"
#include "app/files/transfers/ConflictQuestion.h"
#include "app/files/transfers/TransferCenter.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Tools.h"
#include "data/files/AccountNames.h"
#include "data/files/PermissionEdit.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace transfers_live {

using namespace transfers;
using testing_support::awaitTask;
using testing_support::spinUntil;

QCoro::Task<ConflictReply> keepBoth(QStringList *asked, QString name)
{
    asked->append(name);
    co_return ConflictReply{answerKeepBoth, false};
}

void writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TransfersLive : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        c.setAsker(asker);
        host = qv::test::addLoopbackHost(data, *_sshd);
        ASSERT_TRUE(local.isValid());
        ASSERT_TRUE(remote.isValid());
        connection = awaitTask(app::openToolConnection(c, host, std::nullopt), 30000);
        ASSERT_TRUE(connection);
    }
    void TearDown() override
    {
        if (connection) awaitTask(connection->close(), 30000);
    }

    QString at(const QTemporaryDir &dir, const QString &name) const { return dir.filePath(name); }

    vault::AppData data;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    app::AppController c{data};
    std::shared_ptr<vault::Host> host;
    std::shared_ptr<app::ToolConnection> connection;
    QTemporaryDir local, remote;
};

TEST_F(TransfersLive, UploadWithProgressThenItsConflictAnsweredOrStopped)
{
    TransferCenter &center = transfersOf(c);
    QByteArray payload(8 << 20, '\0');
    for (int i = 0; i < payload.size(); i += 4096) payload[i] = char(i / 4096);
    writeText(at(local, QStringLiteral("big.bin")), payload);
    // Progress reports (at least at the start and the end) carry the totals before the run ends.
    int progressSeen = 0;
    QObject::connect(&center, &TransferCenter::changed, [&] {
        const auto &item = *center.items().front();
        if (item.state == TransferState::running && item.bytesTotal == payload.size() && item.filesTotal == 1)
            ++progressSeen;
    });

    std::shared_ptr<TransferItem> item;
    RunOptions options;
    options.started = [&](const std::shared_ptr<TransferItem> &started) { item = started; };
    EXPECT_TRUE(awaitTask(runTransfer(center, remote.path(), connection->id(), QStringLiteral("big.bin"),
                                      {at(local, QStringLiteral("big.bin"))}, QStringLiteral("loopback"), std::nullopt,
                                      true, options),
                          60000));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->state, TransferState::done);
    EXPECT_EQ(item->bytesDone, payload.size());
    EXPECT_EQ(item->bytesTotal, payload.size());
    EXPECT_EQ(item->filesDone, 1);
    EXPECT_EQ(item->current, QStringLiteral("big.bin"));
    EXPECT_GT(progressSeen, 0);
    EXPECT_GT(item->speed(center.now()), 0);
    EXPECT_EQ(readBytes(at(remote, QStringLiteral("big.bin"))), payload);

    // The same upload again meets its name: kept both when asked so.
    QStringList asked;
    options.ask = [&asked](QString name) { return keepBoth(&asked, name); };
    EXPECT_TRUE(awaitTask(runTransfer(center, remote.path(), connection->id(), QStringLiteral("big.bin"),
                                      {at(local, QStringLiteral("big.bin"))}, QStringLiteral("loopback"), std::nullopt,
                                      true, options),
                          60000));
    EXPECT_EQ(asked, QStringList{QStringLiteral("big.bin")});
    EXPECT_EQ(QDir(remote.path()).entryList(QDir::Files).size(), 2);

    // Without anyone to ask, a conflict stops the transfer; nothing is replaced.
    writeText(at(local, QStringLiteral("big.bin")), "changed");
    EXPECT_FALSE(
        awaitTask(runTransfer(center, remote.path(), connection->id(), QStringLiteral("big.bin"),
                              {at(local, QStringLiteral("big.bin"))}, QStringLiteral("loopback"), std::nullopt, true),
                  60000));
    EXPECT_EQ(center.items().front()->state, TransferState::cancelled);
    EXPECT_EQ(readBytes(at(remote, QStringLiteral("big.bin"))), payload);
}

TEST_F(TransfersLive, CancelInTheMiddleThenAFailedDownloadTriedAgain)
{
    TransferCenter &center = transfersOf(c);
    // A sparse file far larger than loopback moves before the cancel arrives.
    {
        const QByteArray path = at(local, QStringLiteral("huge.bin")).toUtf8();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(8ll << 30)), 0);
        ::close(fd);
    }
    const TransferEvents events = center.start(remote.path(), connection->id(), QStringLiteral("huge.bin"),
                                               {at(local, QStringLiteral("huge.bin"))}, QStringLiteral("loopback"),
                                               std::nullopt, true);
    const auto item = center.items().front();
    bool cancelAsked = false;
    events.listen(&center, [&](const wire::TransferEvent &event) {
        const auto *progress = std::get_if<wire::TransferEventProgress>(&event);
        if (progress && progress->bytesDone > 0 && !cancelAsked) {
            cancelAsked = true;
            center.cancel(item);
        }
    });
    ASSERT_TRUE(spinUntil([&] { return item->state != TransferState::running; }, 60000));
    EXPECT_TRUE(cancelAsked);
    EXPECT_EQ(item->state, TransferState::cancelled);
    EXPECT_EQ(item->error, std::nullopt);
    EXPECT_TRUE(QDir(remote.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A download of two files, one missing on the server: failed, with the first failure.
    writeText(at(remote, QStringLiteral("a.txt")), "from the server");
    center.start(local.path(), std::nullopt, QStringLiteral("2 files"),
                 {at(remote, QStringLiteral("a.txt")), at(remote, QStringLiteral("b.txt"))}, QStringLiteral("loopback"),
                 connection->id(), false);
    const auto download = center.items().front();
    ASSERT_TRUE(spinUntil([&] { return download->state != TransferState::running; }, 60000));
    EXPECT_EQ(download->state, TransferState::failed);
    ASSERT_TRUE(download->error);
    EXPECT_TRUE(download->error->contains(QStringLiteral("b.txt"))) << download->error->toStdString();
    const uint64_t firstRun = download->toolId;

    // Tried again once b.txt exists: the name that arrived is skipped, the other one comes.
    writeText(at(local, QStringLiteral("a.txt")), "kept here");
    writeText(at(remote, QStringLiteral("b.txt")), "second");
    const auto again = center.retry(download);
    ASSERT_TRUE(again);
    EXPECT_NE(download->toolId, firstRun);
    EXPECT_EQ(center.items().front(), download);
    ASSERT_TRUE(spinUntil([&] { return download->state != TransferState::running; }, 60000));
    EXPECT_EQ(download->state, TransferState::done) << download->error.value_or(QString()).toStdString();
    EXPECT_EQ(readBytes(at(local, QStringLiteral("a.txt"))), "kept here");
    EXPECT_EQ(readBytes(at(local, QStringLiteral("b.txt"))), "second");
}

TEST_F(TransfersLive, AccountNamesAndAPermissionEditOnTheServer)
{
    const files::AccountNames names = awaitTask(files::loadAccountNames(connection->id()), 30000);
    EXPECT_EQ(names.user(0), QStringLiteral("root"));
    EXPECT_EQ(names.userId(QStringLiteral("root")), 0u);
    EXPECT_EQ(names.group(0), QStringLiteral("root"));
    EXPECT_EQ(names.user(getuid()), QString::fromStdString(_sshd->userName()));

    writeText(at(remote, QStringLiteral("script.sh")), "#!/bin/sh\n");
    QFile::setPermissions(at(remote, QStringLiteral("script.sh")), QFile::ReadOwner | QFile::WriteOwner);
    auto items = awaitTask(core::tools::fsList(connection->id(), remote.path().toStdString()), 30000);
    ASSERT_EQ(items.size(), 1u);
    std::vector<uint32_t> modes{items[0].mode};
    files::PermissionEdit edit(modes, {items[0].uid}, {items[0].gid});
    ASSERT_TRUE(edit.setOctal(QStringLiteral("750")));
    // The file's own owner by name: no owner change is sent for it.
    edit.ownerText = QString::fromStdString(_sshd->userName());
    EXPECT_TRUE(awaitTask(files::applyPermissionEdit(connection->id(), items, edit, names), 30000).isEmpty());
    struct stat st { };
    ASSERT_EQ(::stat(at(remote, QStringLiteral("script.sh")).toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);

    // An item gone from the server fails alone: one line with its name and the server's reason,
    // without the core error's wrapper or the item's path.
    wire::FileItem gone = items[0];
    gone.name = "gone.sh";
    gone.path = at(remote, QStringLiteral("gone.sh")).toStdString();
    const QStringList failures = awaitTask(files::applyPermissionEdit(connection->id(), {gone, items[0]}, edit, names),
                                           30000);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("gone.sh: "))) << failures[0].toStdString();
    EXPECT_GT(failures[0].size(), 9);
    EXPECT_FALSE(failures[0].contains(QStringLiteral("CoreError("))) << failures[0].toStdString();
    EXPECT_FALSE(failures[0].contains(QString::fromStdString(gone.path))) << failures[0].toStdString();
}

TEST_F(TransfersLive, TheControllersQueueRefusesUploadsWhileLocked)
{
    TransferCenter &center = transfersOf(c);
    EXPECT_EQ(&transfersOf(c), &center) << "one queue per controller";
    app::AppLock lock;
    c.setAppLock(&lock);
    c.setLanguage(QStringLiteral("it"));
    awaitTask(lock.lockNow());
    writeText(at(local, QStringLiteral("up.txt")), "up");
    std::vector<wire::TransferEvent> seen;
    center
        .start(remote.path(), connection->id(), QStringLiteral("up.txt"), {at(local, QStringLiteral("up.txt"))},
               QStringLiteral("loopback"), std::nullopt, true)
        .listen(&center, [&](const wire::TransferEvent &event) { seen.push_back(event); });
    EXPECT_TRUE(center.items().empty());
    ASSERT_TRUE(spinUntil([&] { return !seen.empty(); }));
    ASSERT_TRUE(std::holds_alternative<wire::TransferEventFailed>(seen[0]));
    EXPECT_EQ(std::get<wire::TransferEventFailed>(seen[0]).message, "Quorvane è bloccato");
    EXPECT_FALSE(QFile::exists(at(remote, QStringLiteral("up.txt"))));

    // A download still runs while locked.
    writeText(at(remote, QStringLiteral("down.txt")), "down");
    EXPECT_TRUE(awaitTask(runTransfer(c, local.path(), std::nullopt, QStringLiteral("down.txt"),
                                      {at(remote, QStringLiteral("down.txt"))}, QStringLiteral("loopback"),
                                      connection->id(), false),
                          30000));
    EXPECT_EQ(readBytes(at(local, QStringLiteral("down.txt"))), "down");
    c.setAppLock(nullptr);
}

} // namespace transfers_live
