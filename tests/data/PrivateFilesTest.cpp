#include "data/PrivateFiles.h"
#include "data/AppFolders.h"
#include "data/KeychainScope.h"

#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using appdata::PrivateFiles;

namespace {

unsigned modeOf(const QString &path)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return 0xFFFF;
    return status.st_mode & 07777;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList(QStringList{QStringLiteral("*.new")}, QDir::Files | QDir::Hidden);
}

} // namespace

TEST(SettingsWriter, CreatesOwnerOnlyFolderAndFileAndLeavesNoTemporary)
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/a/b");
    const QString file = folder + QStringLiteral("/prefs.json");
    PrivateFiles::writeBytesSync(file, "{\"x\":1}");
    EXPECT_EQ(readAll(file), QByteArray("{\"x\":1}"));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(root.path() + QStringLiteral("/a")), 0700u);
    EXPECT_TRUE(leftovers(folder).isEmpty());
    // A second write replaces the whole file.
    PrivateFiles::writeBytesSync(file, "{}");
    EXPECT_EQ(readAll(file), QByteArray("{}"));
}

TEST(SettingsWriter, TemporaryIsASiblingWithRandomHex)
{
    const QString temporary = PrivateFiles::temporaryPathFor(QStringLiteral("/x/device-prefs.json"));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^/x/device-prefs\\.json\\.[0-9a-f]+\\.new$")).match(temporary).hasMatch())
        << temporary.toStdString();
}

TEST(SettingsWriter, ACrashBeforeTheRenameLeavesTheOldFileWhole)
{
    QTemporaryDir root;
    const QString file = root.path() + QStringLiteral("/prefs.json");
    PrivateFiles::writeBytesSync(file, "old content");
    // What a crash between writing and renaming leaves: a complete temporary beside the target.
    const QString temporary = PrivateFiles::temporaryPathFor(file);
    {
        QFile partial(temporary);
        ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
        partial.write("new cont");
    }
    EXPECT_EQ(readAll(file), QByteArray("old content"));
    // The next write is not disturbed by the leftover.
    PrivateFiles::writeBytesSync(file, "next");
    EXPECT_EQ(readAll(file), QByteArray("next"));
}

TEST(SettingsWriter, AFailedRenameRemovesTheTemporaryAndReportsTheFailure)
{
    QTemporaryDir root;
    const QString target = root.path() + QStringLiteral("/taken");
    ASSERT_TRUE(QDir().mkdir(target));
    QFile::copy(QStringLiteral("/dev/null"), target + QStringLiteral("/inside"));
    EXPECT_THROW(PrivateFiles::writeBytesSync(target, "x"), appdata::FileSystemError);
    EXPECT_TRUE(leftovers(root.path()).isEmpty());
}

TEST(SettingsWriter, AsyncFormCarriesTheFailure)
{
    QTemporaryDir root;
    const QString target = root.path() + QStringLiteral("/taken");
    ASSERT_TRUE(QDir().mkdir(target));
    QFile::copy(QStringLiteral("/dev/null"), target + QStringLiteral("/inside"));
    EXPECT_THROW(testing_support::awaitTask(PrivateFiles::writeString(target, QStringLiteral("x"))),
                 appdata::FileSystemError);
}

TEST(PrivateFilesSweep, TakesGroupAndOtherBitsAndLeavesLinks)
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/tree");
    ASSERT_TRUE(QDir().mkdir(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const auto make = [&](const char *name, unsigned mode) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    const QString open = make("open", 0644);
    const QString closed = make("closed", 0600);
    const QString odd = make("odd", 0604);
    const QString outside = root.path() + QStringLiteral("/outside");
    QFile(outside).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(outside).constData(), 0644);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(folder + QStringLiteral("/link")).constData()),
              0);

    // A second name of a file elsewhere: its mode is the other name's too.
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
    QFile(elsewhere).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0755);
    ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(),
                     QFile::encodeName(folder + QStringLiteral("/hardlink")).constData()),
              0);

    EXPECT_EQ(PrivateFiles::tightenTree(folder), 3);
    EXPECT_EQ(modeOf(elsewhere), 0755u) << "a file with other names is left alone";
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(open), 0600u);
    EXPECT_EQ(modeOf(closed), 0600u);
    EXPECT_EQ(modeOf(odd), 0600u);
    EXPECT_EQ(modeOf(outside), 0644u) << "a link is not followed";
}

TEST(PrivateFilesSweep, TheTemporaryFolderIsTheAppsOwnNotTheSharedOne)
{
    QTemporaryDir shared;
    qputenv("TMPDIR", shared.path().toUtf8());
    const QString folder = appdata::SystemPathProvider().temporary();
    EXPECT_EQ(QFileInfo(folder).dir().path(), shared.path());
    EXPECT_EQ(modeOf(folder), 0700u);
    ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
    PrivateFiles::tightenAll({folder});
    EXPECT_EQ(modeOf(shared.path()), 01777u) << "the shared folder keeps its mode";

    // A folder of that name that is a link is not taken.
    QDir(folder).removeRecursively();
    QTemporaryDir other;
    ASSERT_EQ(::symlink(QFile::encodeName(other.path()).constData(), QFile::encodeName(folder).constData()), 0);
    EXPECT_THROW(appdata::SystemPathProvider().temporary(), std::runtime_error);
    qunsetenv("TMPDIR");
}

TEST(KeychainScope, RefusesScopesThatCouldNameAPath)
{
    using appdata::KeychainScope;
    EXPECT_EQ(KeychainScope::checked(QStringLiteral("-dev")), QStringLiteral("-dev"));
    for (const char *bad : {"a/b", "..", "x..y", "/", "a\nb", ""})
        EXPECT_FALSE(KeychainScope::checked(QString::fromLatin1(bad))) << bad;
}

TEST(KeychainScope, AScopeIsAppendedToTheSupportFolder)
{
    using namespace appdata;
    QTemporaryDir root;
    qputenv(SystemPathProvider::kSupportVariable, (root.path() + QStringLiteral("/support/")).toUtf8());
    const auto before = AppFolders::provider();
    const auto bad = testing_support::awaitTask(KeychainScope::applyKeychainScope(
        []() -> QCoro::Task<QVariant> { co_return QVariant(QStringLiteral("../../etc")); }));
    EXPECT_FALSE(bad);
    EXPECT_EQ(AppFolders::applicationSupport(), root.path() + QStringLiteral("/support"));
    const auto good = testing_support::awaitTask(KeychainScope::applyKeychainScope(
        []() -> QCoro::Task<QVariant> { co_return QVariant(QStringLiteral("-test")); }));
    EXPECT_EQ(good, QStringLiteral("-test"));
    EXPECT_EQ(AppFolders::applicationSupport(), root.path() + QStringLiteral("/support-test"));
    EXPECT_EQ(AppFolders::provider()->temporary(), before->temporary());
    AppFolders::setProvider(before);
    qunsetenv(SystemPathProvider::kSupportVariable);
}
