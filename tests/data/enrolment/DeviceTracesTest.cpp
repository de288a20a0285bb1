// The device traces on a real file system: what a vault's removal, setting aside, return and
// merge do to the trace folders and to the app's temporary copies.
#include "data/enrolment/DeviceTraces.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace device_traces_test {

using enrolment::DeviceTraces;

class Traces : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QDir(folder.path()).mkpath(QStringLiteral("support"));
        QDir(folder.path()).mkpath(QStringLiteral("tmp/app"));
        root = folder.filePath(QStringLiteral("support"));
        temporary = folder.filePath(QStringLiteral("tmp/app"));
        database = QDir(root).filePath(QStringLiteral("vault.db"));
        traces = DeviceTraces(root, temporary);
    }

    static void put(const QString &file, const QByteArray &bytes = "x")
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    static QByteArray read(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    static bool exists(const QString &path) { return QFileInfo::exists(path); }
    QString at(const QString &relative) const { return QDir(root).filePath(relative); }
    // A set-aside copy of the vault named `name`, with its vault file unless `taken`.
    QString copy(const QString &name, bool taken = false) const
    {
        const QString path = QDir(database + QStringLiteral(".aside")).filePath(name);
        QDir().mkpath(path);
        if (!taken) put(QDir(path).filePath(QStringLiteral("vault.db")));
        return path;
    }

    QTemporaryDir folder;
    QString root, temporary, database;
    DeviceTraces traces;
};

TEST_F(Traces, WipeTakesTheTraceFoldersAndOnlyTheAppsOwnTemporaryCopies)
{
    for (const QString &name : DeviceTraces::names()) put(at(name + QStringLiteral("/a/b.txt")));
    put(at(QStringLiteral("vault.db")), "vault");
    struct Entry {
        const char *name;
        bool folder;
        bool removed;
    } entries[] = {
        {"quorvane-edit-1a2b", true, true}, {"open-in-123", true, true},  {"preview-9", true, true},
        {"download-42", true, true},        {"report123456", true, true}, {"report12345", true, false},
        {"open-in-12a", true, false},       {"preview-", true, false},    {"download-43", false, false},
        {"report654321", false, false},     {"notes", true, false},
    };
    for (const auto &e : entries) {
        const QString path = QDir(temporary).filePath(QString::fromLatin1(e.name));
        if (e.folder) put(QDir(path).filePath(QStringLiteral("copy")));
        else put(path);
    }
    // A same-named folder of another program in the system's temporary folder stays.
    const QString shared = folder.filePath(QStringLiteral("tmp/quorvane-edit-other"));
    put(QDir(shared).filePath(QStringLiteral("theirs")));

    traces.wipe();
    for (const QString &name : DeviceTraces::names()) EXPECT_FALSE(exists(at(name))) << name.toStdString();
    EXPECT_EQ(read(at(QStringLiteral("vault.db"))), "vault");
    for (const auto &e : entries) {
        const QString path = QDir(temporary).filePath(QString::fromLatin1(e.name));
        EXPECT_EQ(exists(path), !e.removed) << e.name;
    }
    EXPECT_TRUE(exists(QDir(shared).filePath(QStringLiteral("theirs"))));
}

TEST_F(Traces, MovingAsideTwiceKeepsTheFirstTracesAndLeavesEmptyOwnerOnlyFolders)
{
    const QString aside = copy(QStringLiteral("one"));
    put(at(QStringLiteral("history/h1")), "first");
    put(QDir(temporary).filePath(QStringLiteral("preview-1/p")));
    traces.moveAside(aside);
    EXPECT_EQ(read(QDir(aside).filePath(QStringLiteral("traces/history/h1"))), "first");
    EXPECT_FALSE(exists(QDir(temporary).filePath(QStringLiteral("preview-1"))));
    for (const QString &name : DeviceTraces::names()) {
        ASSERT_TRUE(QFileInfo(at(name)).isDir()) << name.toStdString();
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(at(name)).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << name.toStdString();
    }
    EXPECT_FALSE(traces.anyKept()) << "empty folders keep nothing";

    put(at(QStringLiteral("recordings/r1")), "second");
    traces.moveAside(aside);
    EXPECT_EQ(read(QDir(aside).filePath(QStringLiteral("traces/history/h1"))), "first");
    QStringList later = QDir(aside).entryList({QStringLiteral("traces-*")}, QDir::Dirs);
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(read(QDir(aside).filePath(later.front() + QStringLiteral("/recordings/r1"))), "second");
}

TEST_F(Traces, AFolderThatCannotMoveIsDeletedNotLeftForTheNextAccount)
{
    put(at(QStringLiteral("ask/a1")), "answer");
    // The copy's folder cannot take a "traces" folder: a file is in the way of its parent.
    const QString blocked = QDir(root).filePath(QStringLiteral("blocked"));
    put(blocked);
    traces.moveAside(QDir(blocked).filePath(QStringLiteral("copy")));
    EXPECT_FALSE(exists(at(QStringLiteral("ask/a1"))));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("ask"))).isDir());
}

TEST_F(Traces, AnyKeptLooksForFilesOnly)
{
    EXPECT_FALSE(traces.anyKept());
    QDir().mkpath(at(QStringLiteral("history/a/b/c")));
    EXPECT_FALSE(traces.anyKept());
    put(at(QStringLiteral("file-history/a/b/f")));
    EXPECT_TRUE(traces.anyKept());
    QDir(at(QStringLiteral("file-history"))).removeRecursively();
    if (::geteuid() != 0) {
        QDir().mkpath(at(QStringLiteral("recordings/closed")));
        ASSERT_EQ(::chmod(QFile::encodeName(at(QStringLiteral("recordings/closed"))).constData(), 0), 0);
        EXPECT_TRUE(traces.anyKept()) << "an unreadable folder may hold files";
        ::chmod(QFile::encodeName(at(QStringLiteral("recordings/closed"))).constData(), 0700);
    }
}

TEST_F(Traces, TakeBackBringsHomeWhatIsFreeFromTheOneTakenCopy)
{
    const QString taken = copy(QStringLiteral("taken"), true);
    put(QDir(taken).filePath(QStringLiteral("traces/history/old")), "theirs");
    put(QDir(taken).filePath(QStringLiteral("traces/recordings/rec")), "rec");
    put(QDir(taken).filePath(QStringLiteral("traces/ask/a")), "ask");
    put(at(QStringLiteral("history/live")), "live");
    QDir().mkpath(at(QStringLiteral("ask")));
    // A copy still holding its vault is no candidate.
    const QString kept = copy(QStringLiteral("kept"));
    put(QDir(kept).filePath(QStringLiteral("traces/file-history/f")));

    DeviceTraces::takeBack(database);
    EXPECT_EQ(read(at(QStringLiteral("history/live"))), "live");
    EXPECT_FALSE(exists(at(QStringLiteral("history/old"))));
    EXPECT_EQ(read(at(QStringLiteral("recordings/rec"))), "rec");
    EXPECT_EQ(read(at(QStringLiteral("ask/a"))), "ask") << "an empty live folder is replaced";
    EXPECT_FALSE(exists(at(QStringLiteral("file-history"))));
    EXPECT_EQ(read(QDir(taken).filePath(QStringLiteral("traces/history/old"))), "theirs");
}

TEST_F(Traces, TakeBackWithTwoTakenCopiesMovesNothing)
{
    for (const char *name : {"a", "b"}) {
        const QString taken = copy(QString::fromLatin1(name), true);
        put(QDir(taken).filePath(QStringLiteral("traces/history/h")));
    }
    DeviceTraces::takeBack(database);
    EXPECT_FALSE(exists(at(QStringLiteral("history"))));
}

TEST_F(Traces, AsideHoldingListsTheCopiesWithTheVaultFile)
{
    EXPECT_TRUE(DeviceTraces::asideHolding(database).isEmpty());
    const QString one = copy(QStringLiteral("one"));
    copy(QStringLiteral("taken"), true);
    EXPECT_EQ(DeviceTraces::asideHolding(database), QStringList{one});
}

TEST_F(Traces, AMergeHoldsTheCopysTracesThenMergesOrPutsThemBack)
{
    const QString empty = copy(QStringLiteral("empty"));
    EXPECT_FALSE(traces.holdAside(empty));
    EXPECT_TRUE(QDir(root).entryList({QStringLiteral("merging-*")}, QDir::Dirs).isEmpty());

    const QString aside = copy(QStringLiteral("full"));
    put(QDir(aside).filePath(QStringLiteral("traces/history/same")), "held");
    put(QDir(aside).filePath(QStringLiteral("traces/history/new")), "new");
    put(QDir(aside).filePath(QStringLiteral("traces-5/ask/a")), "a");
    put(at(QStringLiteral("history/same")), "live");

    // A failed merge puts them back.
    auto holding = traces.holdAside(aside);
    ASSERT_TRUE(holding);
    EXPECT_FALSE(exists(QDir(aside).filePath(QStringLiteral("traces"))));
    DeviceTraces::putBack(*holding, aside);
    EXPECT_FALSE(exists(*holding));
    EXPECT_EQ(read(QDir(aside).filePath(QStringLiteral("traces/history/new"))), "new");
    EXPECT_EQ(read(QDir(aside).filePath(QStringLiteral("traces-1/ask/a"))), "a");

    holding = traces.holdAside(aside);
    ASSERT_TRUE(holding);
    traces.mergeIn(*holding);
    EXPECT_FALSE(exists(*holding));
    EXPECT_EQ(read(at(QStringLiteral("history/same"))), "live") << "live content is never replaced";
    EXPECT_EQ(read(at(QStringLiteral("history/new"))), "new");
    EXPECT_EQ(read(at(QStringLiteral("ask/a"))), "a");
}

} // namespace device_traces_test
