// The local file functions, the drop zones, the drag-out promises and promised items written
// beside their target.

#include "app/files/page/LocalFiles.h"
#include "app/files/page/PromiseKeep.h"
#include "app/files/page/RemoteDrag.h"
#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRectF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::awaitTask;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LocalFiles, WhichFilesOpenAsText)
{
    const std::pair<const char *, bool> cases[] = {
        {"photo.JPG", false}, {"notes.txt. ", false}, {"backup.tar.gz", false}, {"deploy.sh", true}, {"Makefile", true},
        {".bashrc", true},    {"a.PDF", false},       {"config.yml", false},    {"x.woff2", false},  {"main.cpp", true},
    };
    for (const auto &[name, text] : cases) EXPECT_EQ(files::opensAsCode(QString::fromUtf8(name)), text) << name;
}

TEST(LocalFiles, OldCopiesAreFoldersOnly)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    // The user's own folder, owner-only: the copies are of files from servers, and another user's
    // copies in a shared temporary folder ended the sweep.
    const QDir base(files::editBase());
    ASSERT_TRUE(base.path().startsWith(cache.path() + QLatin1Char('/'))) << base.path().toStdString();
    EXPECT_EQ(QFileInfo(base.path()).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                    QFile::ExeUser),
              QFile::Permissions());
    QDir(base.path()).mkpath(QStringLiteral("quorvane-edit-abc/inner"));
    writeFile(base.filePath(QStringLiteral("quorvane-edit-abc/inner/f")), "x");
    QDir(base.path()).mkpath(QStringLiteral("keep-quorvane-edit-1"));
    writeFile(base.filePath(QStringLiteral("quorvane-edit-file")), "x");
    // The files channel starts the sweep and goes on; a new copy's folder waits for it first.
    auto sweep = files::removeOldEditCopies();
    awaitTask(files::oldEditCopiesRemoved());
    EXPECT_FALSE(QFileInfo::exists(base.filePath(QStringLiteral("quorvane-edit-abc"))));
    EXPECT_TRUE(QFileInfo::exists(base.filePath(QStringLiteral("keep-quorvane-edit-1"))));
    EXPECT_TRUE(QFileInfo::exists(base.filePath(QStringLiteral("quorvane-edit-file"))));
    awaitTask(std::move(sweep));
    // A copy made after the sweep stays through the next wait.
    QDir(base.path()).mkpath(QStringLiteral("quorvane-edit-new"));
    awaitTask(files::oldEditCopiesRemoved());
    EXPECT_TRUE(QFileInfo::exists(base.filePath(QStringLiteral("quorvane-edit-new"))));
    qunsetenv("XDG_CACHE_HOME");
}

TEST(LocalFiles, LaunchersAreNeverOpenedAndCopiesLoseExecuteBits)
{
    QTemporaryDir dir;
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=x\nExec=sh -c 'touch /tmp/ran'\n";
    writeFile(dir.filePath(QStringLiteral("run.desktop")), entry);
    writeFile(dir.filePath(QStringLiteral("RUN.DESKTOP.")), entry);
    writeFile(dir.filePath(QStringLiteral("plain.conf")), "a=b\n");
    EXPECT_TRUE(files::openRefusal(dir.filePath(QStringLiteral("run.desktop")), QStringLiteral("en")).has_value());
    EXPECT_TRUE(files::openRefusal(dir.filePath(QStringLiteral("RUN.DESKTOP.")), QStringLiteral("en")).has_value());
    EXPECT_EQ(files::openRefusal(dir.filePath(QStringLiteral("plain.conf")), QStringLiteral("en")), std::nullopt);
    EXPECT_THROW(awaitTask(files::systemOpen(dir.filePath(QStringLiteral("run.desktop")), false)), files::OpenRefused);

    QDir(dir.path()).mkpath(QStringLiteral("tree/sub"));
    const QString tool = dir.filePath(QStringLiteral("tree/sub/tool"));
    writeFile(tool, "#!/bin/sh\n");
    QFile::setPermissions(tool,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    files::clearExecuteBits(dir.filePath(QStringLiteral("tree")));
    const auto p = QFile::permissions(tool);
    EXPECT_FALSE(p & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    EXPECT_TRUE(p & QFile::ReadOwner);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("tree/sub"))).isExecutable()) << "folders stay enterable";
}

struct Zone final : files::RemoteDropZone {
    QRectF rect;
    QStringList log;
    QStringList droppedPaths;
    explicit Zone(QRectF r) : rect(r) { files::RemoteDropZones::instance().add(this); }
    ~Zone() override { files::RemoteDropZones::instance().remove(this); }
    bool hits(QPointF point) override { return rect.contains(point); }
    void dragOver(std::optional<QPointF> point) override
    {
        log.append(point ? QStringLiteral("over") : QStringLiteral("none"));
    }
    QCoro::Task<void> dropped(QStringList paths, QPointF) override
    {
        droppedPaths = paths;
        co_return;
    }
};

channels::MethodCall at(const char *method, double x, double y, QVariantList paths = {})
{
    QVariantMap map{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}};
    if (!paths.isEmpty()) map.insert(QStringLiteral("paths"), paths);
    return {QString::fromLatin1(method), map};
}

TEST(RemoteDrag, ZonesTakeDragsLastRegisteredFirst)
{
    auto &zones = files::RemoteDropZones::instance();
    Zone a(QRectF(0, 0, 100, 100));
    Zone b(QRectF(50, 0, 100, 100));
    EXPECT_TRUE(awaitTask(zones.route(at("dragEntered", 60, 10))));
    EXPECT_EQ(b.log, QStringList{QStringLiteral("over")}) << "the zone registered last wins";
    EXPECT_TRUE(a.log.isEmpty());
    EXPECT_TRUE(awaitTask(zones.route(at("dragMoved", 10, 10))));
    EXPECT_EQ(b.log, (QStringList{QStringLiteral("over"), QStringLiteral("none")}));
    EXPECT_EQ(a.log, QStringList{QStringLiteral("over")});
    EXPECT_FALSE(awaitTask(zones.route(
        {QStringLiteral("dropped"), QVariantMap{{QStringLiteral("paths"), QVariantList{QStringLiteral("/a")}}}})))
        << "a drop without a point goes to no zone";
    EXPECT_EQ(a.log.last(), QStringLiteral("none"));
    EXPECT_TRUE(awaitTask(zones.route(at("dropped", 10, 10, {QStringLiteral("/tmp/f")}))));
    EXPECT_EQ(a.droppedPaths, QStringList{QStringLiteral("/tmp/f")});
    EXPECT_FALSE(awaitTask(zones.route(at("dragMoved", 500, 500))));
    EXPECT_FALSE(awaitTask(zones.route({QStringLiteral("dragExited"), {}})));
}

TEST(RemoteDrag, PromisesKeepTheNewest32AndNameFromTarget)
{
    auto &out = files::DragOut::instance();
    QString seenName;
    int seenIndex = -1;
    const qint64 first = out.promise([&](int index, QString, QString name) -> QCoro::Task<bool> {
        seenIndex = index;
        seenName = name;
        co_return true;
    });
    const auto call = [&](qint64 id, bool withName) {
        QVariantMap map{{QStringLiteral("id"), id},
                        {QStringLiteral("index"), 2},
                        {QStringLiteral("target"), QStringLiteral("/home/u/Desktop/report.pdf")}};
        if (withName) map.insert(QStringLiteral("name"), QStringLiteral("asked.pdf"));
        return awaitTask(out.keep(map));
    };
    EXPECT_TRUE(call(first, false));
    EXPECT_EQ(seenName, QStringLiteral("report.pdf"));
    EXPECT_EQ(seenIndex, 2);
    EXPECT_TRUE(call(first, true));
    EXPECT_EQ(seenName, QStringLiteral("asked.pdf"));
    for (int i = 0; i < files::DragOut::kMaxKeepers; ++i)
        out.promise([](int, QString, QString) -> QCoro::Task<bool> { co_return true; });
    EXPECT_FALSE(call(first, true)) << "the 33rd promise pushed the first out";
    EXPECT_FALSE(call(first + 1000, true)) << "an id never given";
    EXPECT_FALSE(awaitTask(out.start({false}, first, {QStringLiteral("a")}))) << "no host to drag with";
}

struct KeepCase {
    const char *name;
    QString existing; // an item already in the folder under the asked name ("" none, "file", "dir")
    QString targetName;
    int answer;
    bool fetchOk;
    bool result;
    QString expectAt; // where the fetched bytes end up ("" nowhere)
    int asked;
};

TEST(PromiseKeep, PromisedItemsLandBesideTheirTarget)
{
    const KeepCase cases[] = {
        {"free name goes straight to target", "", "a.txt", 0, true, true, "a.txt", 0},
        {"target under another name, asked name free", "", "a 2.txt", 0, true, true, "a 2.txt", 0},
        {"keep both writes target", "file", "a 2.txt", 2, true, true, "a 2.txt", 1},
        {"replace deletes an existing folder", "dir", "a 2.txt", 1, true, true, "a.txt", 1},
        {"skip writes nothing and succeeds", "file", "a 2.txt", 0, true, true, "", 1},
        {"stop writes nothing and succeeds", "file", "a 2.txt", 3, true, true, "", 1},
        {"a failed fetch answers false", "", "a.txt", 0, false, false, "", 0},
    };
    for (const KeepCase &k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        const QString asked = dir.filePath(QStringLiteral("a.txt"));
        if (k.existing == QLatin1String("file")) writeFile(asked, "old");
        if (k.existing == QLatin1String("dir")) QDir().mkpath(asked + QStringLiteral("/inner"));
        int askedTimes = 0;
        const bool result = awaitTask(files::keepPromiseAt(
            dir.filePath(k.targetName), QStringLiteral("a.txt"),
            [&](QString folder) -> QCoro::Task<bool> {
                EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QLatin1String(files::kDropPrefix)));
                if (k.fetchOk) writeFile(folder + QStringLiteral("/a.txt"), "new");
                co_return k.fetchOk;
            },
            QStringLiteral("a.txt"),
            [&](QString) -> QCoro::Task<int> {
                ++askedTimes;
                co_return k.answer;
            }));
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(askedTimes, k.asked);
        if (!k.expectAt.isEmpty()) {
            EXPECT_EQ(readFile(dir.filePath(k.expectAt)), QByteArray("new"));
        }
        if (k.expectAt.isEmpty() && k.existing == QLatin1String("file")) {
            EXPECT_EQ(readFile(asked), "old");
        }
        const QStringList left =
            QDir(dir.path()).entryList({QStringLiteral(".quorvane-drop-*")}, QDir::Dirs | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << "no temporary folder is left";
    }
}

TEST(PromiseKeep, NamesFromTheServerThatCannotBeLocalNamesAreRefused)
{
    for (const char *bad : {"", ".", "..", "a/b"}) {
        EXPECT_FALSE(files::isUsableName(QString::fromUtf8(bad))) << bad;
        QTemporaryDir dir;
        bool fetched = false;
        EXPECT_FALSE(awaitTask(files::keepPromiseAt(
            dir.filePath(QStringLiteral("x")), QString::fromUtf8(bad),
            [&](QString) -> QCoro::Task<bool> {
                fetched = true;
                co_return true;
            },
            QStringLiteral("x"), [](QString) -> QCoro::Task<int> { co_return 1; })));
        EXPECT_FALSE(fetched);
    }
    EXPECT_TRUE(files::isUsableName(QStringLiteral("..hidden")));
}

} // namespace
