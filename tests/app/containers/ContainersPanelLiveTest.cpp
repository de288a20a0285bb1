// The containers panel over the real core library and a throw-away sshd whose login finds a fake
// `docker` first on its PATH: a shell script that records its arguments and answers from
// fixtures of the runtime's documented output (Docker's JSON object a line), and a fake `sudo`
// that wants a password. Checked: the list grouped by Compose project, a stop asked first and
// sent, a followed log, "Use sudo" with a wrong and a right password, and that a closed log or
// panel leaves no process of ours on the server. Screenshots dark and light go to the build tree.

#include "app/containers/ContainersPanel.h"
#include "app/containers/model/ContainerDetail.h"
#include "app/containers/model/ContainerLog.h"
#include "app/containers/model/ContainerShell.h"
#include "app/containers/model/ContainersModel.h"
#include "app/containers/model/DockerCleanup.h"
#include "app/containers/model/DockerResources.h"
#include "app/containers/view/CleanupPage.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/MotionViews.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/DesktopMenu.h"
#include "core_api/Zelvik.h"
#include "data/containers/SudoPasswords.h"
#include "data/vault/AppData.h"
#include "mobile/containers/ContainersPhonePages.h"
#include "mobile/containers/DockerPhonePages.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/HoldRow.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AnimationsEnded.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <signal.h>

using namespace containers;
using testing_support::awaitTask;

namespace containers_panel_live_test {

QString shotPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

const char *const kWebId = "a1b2c3d4e5f60718293a4b5c";
const char *const kDbId = "0f1e2d3c4b5a69788796a5b4";
const char *const kCacheId = "99887766554433221100aabb";

// Docker's `ps --format '{{json .}}'` lines, one file a container.
const char *const kFixtures[][2] = {
    {"a1b2c3d4e5f60718293a4b5c",
     R"J({"ID":"a1b2c3d4e5f60718293a4b5c","Image":"docker.io/library/nginx:1.25","ImageID":"sha256:1111111111111111111111111111111111111111111111111111111111111111","Names":"shop-web-1","State":"running","Status":"Up 2 hours (healthy)","Ports":"0.0.0.0:8080->80/tcp, :::8080->80/tcp","Labels":"com.docker.compose.project=shop,com.docker.compose.project.config_files=/srv/shop/compose.yaml,com.docker.compose.service=web"})J"},
    {"0f1e2d3c4b5a69788796a5b4",
     R"J({"ID":"0f1e2d3c4b5a69788796a5b4","Image":"postgres:16","ImageID":"sha256:2222222222222222222222222222222222222222222222222222222222222222","Names":"shop-db-1","State":"exited","Status":"Exited (0) 3 hours ago","Ports":"","Labels":"com.docker.compose.project=shop,com.docker.compose.service=db"})J"},
    {"99887766554433221100aabb",
     R"J({"ID":"99887766554433221100aabb","Image":"redis:7","ImageID":"sha256:3333333333333333333333333333333333333333333333333333333333333333","Names":"cache","State":"running","Status":"Up 5 minutes","Ports":"127.0.0.1:6379->6379/tcp","Labels":""})J"},
};

// `images --no-trunc --format '{{json .}}'` lines: the three the containers use and one unused.
const char *const kImages[][2] = {
    {"sha256:1111111111111111111111111111111111111111111111111111111111111111",
     R"J({"Containers":"N/A","CreatedSince":"2 weeks ago","ID":"sha256:1111111111111111111111111111111111111111111111111111111111111111","Repository":"nginx","Size":"187MB","Tag":"1.25"})J"},
    {"sha256:2222222222222222222222222222222222222222222222222222222222222222",
     R"J({"Containers":"N/A","CreatedSince":"3 weeks ago","ID":"sha256:2222222222222222222222222222222222222222222222222222222222222222","Repository":"postgres","Size":"431MB","Tag":"16"})J"},
    {"sha256:3333333333333333333333333333333333333333333333333333333333333333",
     R"J({"Containers":"N/A","CreatedSince":"5 days ago","ID":"sha256:3333333333333333333333333333333333333333333333333333333333333333","Repository":"redis","Size":"117MB","Tag":"7"})J"},
    {"sha256:4444444444444444444444444444444444444444444444444444444444444444",
     R"J({"Containers":"N/A","CreatedSince":"2 months ago","ID":"sha256:4444444444444444444444444444444444444444444444444444444444444444","Repository":"<none>","Size":"5.2MB","Tag":"<none>"})J"},
};

// Docker's `inspect` of the cache container (trimmed to the keys the page reads).
const char kCacheInspect[] = R"J([
    {
        "Id": "99887766554433221100aabb",
        "Created": "2024-03-05T14:07:12.123456789Z",
        "Path": "docker-entrypoint.sh",
        "Args": ["redis-server", "--save", ""],
        "Config": {
            "Env": ["PATH=/usr/local/sbin:/usr/local/bin", "REDIS_PASSWORD=s3cret-value", "EMPTY="],
            "Cmd": ["redis-server", "--save", ""],
            "Entrypoint": ["docker-entrypoint.sh"]
        },
        "HostConfig": {"RestartPolicy": {"Name": "on-failure", "MaximumRetryCount": 5}},
        "Mounts": [
            {"Type": "volume", "Name": "cache_data", "Source": "/var/lib/docker/volumes/cache_data/_data",
             "Destination": "/data", "RW": true},
            {"Type": "bind", "Source": "/srv/redis.conf", "Destination": "/etc/redis.conf", "RW": false}
        ],
        "NetworkSettings": {"Networks": {"backend": {"IPAddress": "172.20.0.3"}, "bridge": {"IPAddress": ""}}}
    }
]
)J";

// Docker's `system df --format '{{json .}}'` before and after the clean-up.
const char kDiskUseBefore[] = R"J({"Active":"2","Reclaimable":"50MB","Size":"60MB","TotalCount":"3","Type":"Containers"}
{"Active":"3","Reclaimable":"5.2MB (0%)","Size":"740MB","TotalCount":"4","Type":"Images"}
{"Active":"0","Reclaimable":"0B","Size":"0B","TotalCount":"0","Type":"Local Volumes"}
{"Active":"0","Reclaimable":"20MB","Size":"20MB","TotalCount":"6","Type":"Build Cache"}
)J";
const char kDiskUseAfter[] = R"J({"Active":"2","Reclaimable":"0B","Size":"10MB","TotalCount":"2","Type":"Containers"}
{"Active":"3","Reclaimable":"5.2MB (0%)","Size":"740MB","TotalCount":"4","Type":"Images"}
{"Active":"0","Reclaimable":"0B","Size":"0B","TotalCount":"0","Type":"Build Cache"}
)J";

// The fake runtime: `ps` prints the state files, the actions rewrite them, `logs` prints three
// lines and then follows (sleeps) as the process whose id it wrote down. With QVFAKE_DENY set it
// answers as Docker does to a user outside the docker group.
const char kFakeDocker[] = R"SH(#!/bin/sh
printf '%s\n' "$*" >> "$QVFAKE/calls"
if [ -n "$QVFAKE_DENY" ]; then
  echo "permission denied while trying to connect to the Docker daemon socket at unix:///var/run/docker.sock: Get \"http://%2Fvar%2Frun%2Fdocker.sock/v1.24/containers/json\": dial unix /var/run/docker.sock: connect: permission denied" >&2
  exit 1
fi
set_state() {
  f="$QVFAKE/state/$1"
  [ -f "$f" ] || { echo "Error response from daemon: No such container: $1" >&2; exit 1; }
  sed -i "s/\"State\":\"[a-z]*\"/\"State\":\"$2\"/; s/\"Status\":\"[^\"]*\"/\"Status\":\"$3\"/" "$f"
  echo "$1"
}
case "$1" in
ps)
  if [ "$2" = "-aq" ]; then ls "$QVFAKE/state"; exit 0; fi
  cat "$QVFAKE"/state/* 2>/dev/null; exit 0 ;;
images) cat "$QVFAKE"/images/* 2>/dev/null; exit 0 ;;
inspect)
  if [ "$2" = "--format" ]; then
    shift 3; for id in "$@"; do sed -n 's/.*"ImageID":"\([^"]*\)".*/\1/p' "$QVFAKE/state/$id"; done; exit 0
  fi
  cat "$QVFAKE/inspect/$2" 2>/dev/null || { echo "[]"; echo "Error: No such object: $2" >&2; exit 1; } ;;
stats)
  # The detail's loop shell is the parent: the test checks that it goes with the page.
  echo $PPID > "$QVFAKE/stats.pid"
  grep -qs '"State":"running"' "$QVFAKE/state/$5" || { echo "Error response from daemon: container $5 is not running" >&2; exit 1; }
  echo '{"BlockIO":"0B / 0B","CPUPerc":"3.40%","Container":"'"$5"'","MemPerc":"6.25%","MemUsage":"64MiB / 1GiB","Name":"x"}' ;;
rmi)
  if grep -qs "\"ImageID\":\"$2\"" "$QVFAKE"/state/*; then
    echo "Error response from daemon: conflict: unable to delete $2 (must be forced) - image is being used by a running container" >&2; exit 1
  fi
  rm -f "$QVFAKE/images/$2"; echo "Deleted: $2" ;;
start|restart|unpause) set_state "$2" running "Up 1 second" ;;
stop) set_state "$2" exited "Exited (0) 1 second ago" ;;
pause) set_state "$2" paused "Up 1 minute (Paused)" ;;
rm) rm -f "$QVFAKE/state/$3"; echo "$3" ;;
exec)
  # A shell's stand-in: says where it runs and whether it got a terminal, then ends.
  [ -t 0 ] && tty=yes || tty=no
  echo "shell in $3 terminal=$tty"; exit 0 ;;
logs)
  echo $$ > "$QVFAKE/logs.pid"
  echo "log line 1"; echo "log line 2"; echo "log line 3"
  exec sleep 600 ;;
system) cat "$QVFAKE/df" ;;
network)
  if [ "$2" = prune ]; then echo "Deleted Networks:"; cat "$QVFAKE/dangling"; : > "$QVFAKE/dangling"; exit 0; fi
  cat "$QVFAKE/dangling" ;;
container)
  # Prunes the stopped containers, then the disk use reads as the test wrote it for after.
  for f in "$QVFAKE"/state/*; do grep -q '"State":"exited"' "$f" && { basename "$f"; rm -f "$f"; }; done
  cp "$QVFAKE/df.after" "$QVFAKE/df"; echo "Total reclaimed space: 50MB" ;;
builder) echo "Total reclaimed space: 20MB" ;;
image)
  if [ "$2" = inspect ]; then cat "$QVFAKE/digests/$5" 2>/dev/null || { echo "Error: No such image: $5" >&2; exit 1; }; exit 0; fi
  echo "unknown command: $*" >&2; exit 1 ;;
buildx) cat "$QVFAKE/remote/$4" 2>/dev/null || exit 1 ;;
*) echo "unknown command: $1" >&2; exit 1 ;;
esac
)SH";

// sudo that has no cached credential: -n wants a password; -S reads one line and runs the rest
// as the runtime's group would, when that line is the test's password.
const char kFakeSudo[] = R"SH(#!/bin/sh
case "$1" in
-n) echo "sudo: a password is required" >&2; exit 1 ;;
-S) shift; [ "$1" = "-p" ] && shift 2
  IFS= read -r typed
  if [ "$typed" != "letmein" ]; then echo "Sorry, try again." >&2; echo "sudo: no password was provided" >&2; exit 1; fi
  QVFAKE_DENY= exec "$@" ;;
esac
exec "$@"
)SH";

void writeProgram(const QString &path, const char *text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Processes on this machine started by a login of the given fake folder.
int processesOf(const QString &fakeDir)
{
    int count = 0;
    const QByteArray mark = "QVFAKE=" + fakeDir.toUtf8() + '\0';
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0) continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && (environ.readAll() + '\0').contains(mark)) ++count;
    }
    return count;
}

DockerContainer containerOf(const ContainersPanel *panel, const char *id, const ContainersModel *model = nullptr)
{
    for (const DockerContainer &c : (model ? *model : panel->model()).containers())
        if (c.id == QLatin1String(id)) return c;
    ADD_FAILURE() << "no container " << id;
    return {};
}

QStringList labelTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root)) texts.append(label->text());
    return texts;
}

class ContainersPanelLive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (auto *fake : {&_fake, &_deniedFake}) {
            *fake = std::make_unique<QTemporaryDir>();
            QDir((*fake)->path()).mkpath(QStringLiteral("bin"));
            QDir((*fake)->path()).mkpath(QStringLiteral("state"));
            QDir((*fake)->path()).mkpath(QStringLiteral("images"));
            QDir((*fake)->path()).mkpath(QStringLiteral("inspect"));
            QDir((*fake)->path()).mkpath(QStringLiteral("digests"));
            QDir((*fake)->path()).mkpath(QStringLiteral("remote"));
            writeProgram((*fake)->filePath(QStringLiteral("bin/docker")), kFakeDocker);
            writeProgram((*fake)->filePath(QStringLiteral("bin/sudo")), kFakeSudo);
        }
        auto start = [](const QTemporaryDir &fake, bool denied) {
            qv::test::TestSshd::Options options;
            options.passwordUser = false;
            options.userEnv = {"PATH=" + fake.filePath(QStringLiteral("bin")).toStdString() + ":/usr/bin:/bin",
                               "QVFAKE=" + fake.path().toStdString()};
            if (denied) options.userEnv.push_back("QVFAKE_DENY=1");
            auto sshd = std::make_unique<qv::test::TestSshd>(options);
            sshd->start();
            return sshd;
        };
        _sshd = start(*_fake, false);
        _deniedSshd = start(*_deniedFake, true);
        _data = std::make_unique<vault::AppData>();
        _c = std::make_unique<app::AppController>(*_data);
    }
    static void TearDownTestSuite()
    {
        _c.reset();
        _data.reset();
        _sshd.reset();
        _deniedSshd.reset();
        _fake.reset();
        _deniedFake.reset();
    }

    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        _c->setAsker(asker);
        SudoPasswords::clear();
        for (auto *fake : {_fake.get(), _deniedFake.get()}) {
            QFile::remove(fake->filePath(QStringLiteral("calls")));
            for (const auto &fixture : kImages) {
                QFile image(fake->filePath(QStringLiteral("images/") + QLatin1String(fixture[0])));
                ASSERT_TRUE(image.open(QIODevice::WriteOnly));
                image.write(fixture[1]);
                image.write("\n");
            }
            writeFile(fake->filePath(QStringLiteral("df")), kDiskUseBefore);
            writeFile(fake->filePath(QStringLiteral("df.after")), kDiskUseAfter);
            writeFile(fake->filePath(QStringLiteral("dangling")), "old-net\nbridge\n");
            writeFile(fake->filePath(QStringLiteral("digests/nginx:1.25")),
                      "[\"nginx@sha256:" + QByteArray(64, 'a') + "\"]\n");
            writeFile(fake->filePath(QStringLiteral("digests/postgres:16")),
                      "[\"postgres@sha256:" + QByteArray(64, 'b') + "\"]\n");
            writeFile(fake->filePath(QStringLiteral("digests/redis:7")), "[]\n");
            writeFile(fake->filePath(QStringLiteral("remote/nginx:1.25")),
                      "{\"mediaType\":\"application/vnd.oci.image.index.v1+json\",\"digest\":\"sha256:" +
                          QByteArray(64, 'a') + "\",\"size\":1234}\n");
            writeFile(fake->filePath(QStringLiteral("remote/postgres:16")),
                      "{\"digest\":\"sha256:" + QByteArray(64, 'c') + "\"}\n");
            QFile inspect(fake->filePath(QStringLiteral("inspect/") + QLatin1String(kCacheId)));
            ASSERT_TRUE(inspect.open(QIODevice::WriteOnly));
            inspect.write(kCacheInspect);
            inspect.close();
            for (const auto &fixture : kFixtures) {
                QFile state(fake->filePath(QStringLiteral("state/") + QLatin1String(fixture[0])));
                ASSERT_TRUE(state.open(QIODevice::WriteOnly));
                state.write(fixture[1]);
                state.write("\n");
            }
        }
    }
    void TearDown() override
    {
        window.reset();
        kit::applyAppearance(kit::Brightness::dark);
    }

    ContainersPanel *open(const qv::test::TestSshd &sshd)
    {
        window = std::make_unique<QWidget>();
        window->resize(340, 720);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        host = qv::test::addLoopbackHost(*_data, sshd);
        auto *panel = new ContainersPanel(ContainersModel::of(*_c, host), QStringLiteral("en"), false);
        layout->addWidget(panel);
        window->setAutoFillBackground(true);
        window->show();
        return panel;
    }

    void shoot(const QString &name)
    {
        for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::applyAppearance(brightness);
            QPalette palette = window->palette();
            palette.setColor(QPalette::Window, kit::T::sheet());
            window->setPalette(palette);
            for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
            const bool dark = brightness == kit::Brightness::dark;
            EXPECT_TRUE(window->grab().save(
                shotPath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")))));
        }
        kit::applyAppearance(kit::Brightness::dark);
    }

    // Presses a button of the dialog open over the window.
    bool press(const QString &key)
    {
        QAbstractButton *button = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    for (auto *one : window->findChildren<QAbstractButton *>(key))
                        if (one->isVisible()) button = one;
                    return button != nullptr;
                },
                5000))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

public:
    static vault::AppData *data() { return _data.get(); }
    static app::AppController *controller() { return _c.get(); }
    static qv::test::TestSshd *sshd() { return _sshd.get(); }
    static QTemporaryDir *fake() { return _fake.get(); }
    std::unique_ptr<QWidget> window;
    std::shared_ptr<vault::Host> host;

protected:
    static inline std::unique_ptr<qv::test::TestSshd> _sshd, _deniedSshd;
    static inline std::unique_ptr<QTemporaryDir> _fake, _deniedFake;
    static inline std::unique_ptr<vault::AppData> _data;
    static inline std::unique_ptr<app::AppController> _c;
    static inline std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
};

TEST_F(ContainersPanelLive, ListsActsFollowsLogsAndLeavesNothingRunning)
{
    ContainersPanel *panel = open(*_sshd);
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("containers-checking")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().phase() == ContainersPhase::ready; }, 20000))
        << panel->model().error().value_or(QString()).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("containers-list")); }, 2000));
    EXPECT_EQ(panel->model().cli()->access(), DockerAccess::direct);

    // "Open compose file" hands the project's file to the file browser.
    QStringList opened;
    panel->setComposeFileOpener([&](const QString &path) { opened << path; });
    panel->openProjectMenu(QStringLiteral("shop"), window->mapToGlobal(QPoint(40, 40)));
    workspace::DeskMenu *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *one = qobject_cast<workspace::DeskMenu *>(top); one && one->isVisible()) menu = one;
            return menu != nullptr;
        },
        5000));
    ASSERT_TRUE(menu->entry(QStringLiteral("project-menu-file")));
    menu->entry(QStringLiteral("project-menu-file"))->trigger();
    menu->close();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/srv/shop/compose.yaml")});
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("containers-group-shop")));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("containers-group-")))
        << "the containers outside a project under their own heading";
    for (const char *id : {kWebId, kDbId, kCacheId})
        EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("container-") + QLatin1String(id))) << id;
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("containers-count"))->text(),
              QStringLiteral("2 running, 1 stopped"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return labelTexts(panel).contains(QStringLiteral("nginx:1.25   8080:80")); }, 2000))
        << labelTexts(panel).join(QLatin1Char('|')).toStdString();
    // The live loop runs on the server once the list was read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().loopRunId().has_value(); }, 5000));
    shoot(QStringLiteral("containers-list"));

    // Stop asks first, then goes to the runtime; the live list shows the container stopped.
    const DockerContainer web = containerOf(panel, kWebId);
    panel->act(web, ContainerVerb::stop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QWidget *>(QStringLiteral("ask-accept")); }, 5000));
    // The question over a window of a desktop's size, once it has faded in.
    window->resize(720, 720);
    ASSERT_TRUE(testing_support::animationsEnded(*window));
    shoot(QStringLiteral("containers-stop-question"));
    window->resize(340, 720);
    ASSERT_TRUE(press(QStringLiteral("ask-accept")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return readAll(_fake->filePath(QStringLiteral("calls"))).contains(QStringLiteral("stop ") + kWebId); },
        20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().runningCount() == 1; }, 20000));
    EXPECT_EQ(panel->model().stoppedCount(), 2);

    // A followed log, closed again: its process on the server goes.
    const DockerContainer cache = containerOf(panel, kCacheId);
    panel->showLogs(cache);
    ASSERT_TRUE(panel->log());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto *text = panel->findChild<QPlainTextEdit *>(QStringLiteral("container-log-lines"));
            return text && text->toPlainText().contains(QStringLiteral("log line 3"));
        },
        20000));
    EXPECT_TRUE(panel->log()->running());
    shoot(QStringLiteral("containers-log"));
    const int logPid = readAll(_fake->filePath(QStringLiteral("logs.pid"))).trimmed().toInt();
    ASSERT_GT(logPid, 1);
    panel->closeLogs();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(logPid, 0) != 0; }, 10000)) << "the log's follower still runs";
    // Back from the log is the container's page, and from there the list.
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("container-page-") + QLatin1String(kCacheId)));
    panel->back();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("containers-list")); }, 2000));

    // The images: three in use, one not; the unused one is deleted after the question, and an
    // image in use is refused with the runtime's own words.
    QWidget *imagesLink = panel->findChild<QWidget *>(QStringLiteral("docker-images"));
    ASSERT_TRUE(imagesLink);
    QTest::mouseClick(imagesLink, Qt::LeftButton);
    ASSERT_TRUE(panel->resources());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->resources()->loaded(); }, 20000));
    ASSERT_EQ(panel->resources()->images().size(), 4u) << panel->resources()->error().value_or(QString()).toStdString();
    EXPECT_EQ(panel->resources()->images()[0].ref(), QStringLiteral("nginx:1.25"));
    EXPECT_TRUE(panel->resources()->images()[0].used);
    EXPECT_FALSE(panel->resources()->images()[3].used);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel->findChild<QWidget *>(QStringLiteral("docker-image-444444444444")); }, 2000));
    shoot(QStringLiteral("containers-images"));
    panel->removeResource(QStringLiteral("sha256:4444444444444444444444444444444444444444444444444444444444444444"),
                          QStringLiteral("444444444444"));
    ASSERT_TRUE(press(QStringLiteral("ask-accept")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel->resources()->images().size() == 3u && !panel->resources()->loading(); }, 20000));
    const std::optional<QString> refused = awaitTask(
        panel->resources()->remove(
            QStringLiteral("sha256:1111111111111111111111111111111111111111111111111111111111111111")),
        20000);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains(QStringLiteral("image is being used"))) << refused->toStdString();
    panel->closeResources();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("containers-list")); }, 2000));

    // Closing the panel stops its live list on the server.
    EXPECT_GT(processesOf(_fake->path()), 0) << "the live loop runs";
    window.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return processesOf(_fake->path()) == 0; }, 10000))
        << processesOf(_fake->path()) << " processes of the loop left";
}

QString labelText(const QWidget *root, const QString &key)
{
    auto *label = root->findChild<QLabel *>(key);
    return label ? label->text() : QString();
}

TEST_F(ContainersPanelLive, ContainerPageShowsFactsAndLiveStatsAndFollowsItsState)
{
    ContainersPanel *panel = open(*_sshd);
    panel->setShellOpener([](const DockerContainer &) { return false; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("containers-list")); }, 20000))
        << panel->model().error().value_or(QString()).toStdString();
    // A tap on a row opens the container's page.
    QWidget *row = panel->findChild<QWidget *>(QStringLiteral("container-") + QLatin1String(kCacheId));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(panel->detail());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel->findChild<QWidget *>(QStringLiteral("container-page-") + QLatin1String(kCacheId)); },
        2000));
    EXPECT_EQ(labelText(panel, QStringLiteral("container-state")), QStringLiteral("Running"));
    EXPECT_EQ(labelText(panel, QStringLiteral("container-image")), QStringLiteral("redis:7"));
    EXPECT_EQ(labelText(panel, QStringLiteral("container-ports")), QStringLiteral("6379:6379"));
    for (const char *key : {"container-logs", "container-shell", "container-restart", "container-stop",
                            "container-pause", "container-remove"})
        EXPECT_TRUE(panel->findChild<QWidget *>(QLatin1String(key))) << key;
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("container-start")));

    // The inspection and the first reading come from the one loop on the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->detail()->stats() && panel->detail()->inspect(); }, 20000))
        << panel->detail()->error().value_or(QString()).toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return labelText(panel, QStringLiteral("container-cpu-text")) == QStringLiteral("3.4%"); }, 2000));
    EXPECT_EQ(labelText(panel, QStringLiteral("container-memory-text")), QStringLiteral("67 MB / 1.1 GB"));
    EXPECT_NEAR(panel->findChild<ShareBar *>(QStringLiteral("container-memory-bar"))->share(), 0.0625, 1e-9);
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("container-more-facts"))) << "closed at first";

    // A pass of the list that changes nothing of this container but the runtime's status text,
    // which moves as it runs, keeps its page and the meters; the text is taken in place.
    const QPointer<QWidget> keptPage = panel->findChild<QWidget *>(QStringLiteral("container-page-") +
                                                                   QLatin1String(kCacheId));
    const QPointer<QWidget> keptMeter = panel->findChild<QWidget *>(QStringLiteral("container-memory-bar"));
    ASSERT_TRUE(keptPage && keptMeter);
    EXPECT_EQ(labelText(panel, QStringLiteral("container-status-text")), QStringLiteral("Up 5 minutes"));
    {
        const QString stateFile = _fake->filePath(QStringLiteral("state/") + QLatin1String(kCacheId));
        QString state = readAll(stateFile);
        ASSERT_TRUE(state.contains(QStringLiteral("Up 5 minutes")));
        writeFile(stateFile, state.replace(QStringLiteral("Up 5 minutes"), QStringLiteral("Up 6 minutes")).toUtf8());
    }
    {
        bool passed = false;
        const auto connection = QObject::connect(&panel->model(), &ContainersModel::changed, [&] { passed = true; });
        panel->model().refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return passed && !panel->model().busy(); }, 20000));
        QObject::disconnect(connection);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->findChild<QWidget *>(QStringLiteral("container-page-") + QLatin1String(kCacheId)),
              keptPage.data());
    EXPECT_EQ(panel->findChild<QWidget *>(QStringLiteral("container-memory-bar")), keptMeter.data());
    EXPECT_EQ(labelText(panel, QStringLiteral("container-status-text")), QStringLiteral("Up 6 minutes"));

    // Show more: the facts, the environment's values hidden until asked.
    auto click = [&](const QString &key) {
        QWidget *button = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                button = panel->findChild<QWidget *>(key);
                return button && button->isVisible();
            },
            2000))
            << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    };
    click(QStringLiteral("container-more"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("container-more-facts")); }, 2000));
    EXPECT_EQ(labelText(panel, QStringLiteral("container-command")),
              QStringLiteral("docker-entrypoint.sh redis-server --save \"\""));
    EXPECT_EQ(labelText(panel, QStringLiteral("container-restarts")), QStringLiteral("On failure (5)"));
    const QString env = labelText(panel, QStringLiteral("container-env-lines"));
    EXPECT_FALSE(env.contains(QStringLiteral("s3cret"))) << env.toStdString();
    EXPECT_TRUE(env.contains(QStringLiteral("REDIS_PASSWORD"))) << env.toStdString();
    EXPECT_TRUE(labelText(panel, QStringLiteral("container-mounts")).contains(QStringLiteral("cache_data")));
    EXPECT_TRUE(labelText(panel, QStringLiteral("container-networks")).contains(QStringLiteral("172.20.0.3")));
    window->resize(420, 900);
    // Once the facts have faded in.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto *fade = panel->findChild<kit::FadeOnChange *>();
            return fade && fade->opacity() >= 1.0;
        },
        2000));
    shoot(QStringLiteral("container-page"));
    click(QStringLiteral("container-env-toggle"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return labelText(panel, QStringLiteral("container-env-lines")).contains(QStringLiteral("s3cret-value"));
        },
        2000));

    // Stopped from its page: the statistics loop ends on the server, the page shows it stopped.
    const int statsShell = readAll(_fake->filePath(QStringLiteral("stats.pid"))).trimmed().toInt();
    ASSERT_GT(statsShell, 1);
    click(QStringLiteral("container-stop"));
    ASSERT_TRUE(press(QStringLiteral("ask-accept")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return labelText(panel, QStringLiteral("container-state")) == QStringLiteral("Stopped"); }, 20000));
    EXPECT_EQ(labelText(panel, QStringLiteral("container-status-text")), QStringLiteral("Exited (0) 1 second ago"))
        << "the runtime's own status, under the state line's word";
    EXPECT_FALSE(panel->detail()->following());
    EXPECT_FALSE(panel->detail()->stats());
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("container-meters")));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("container-start")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(statsShell, 0) != 0; }, 10000)) << "the statistics loop still runs";
    // The facts stay open across the rebuild, with the values shown as chosen.
    EXPECT_TRUE(labelText(panel, QStringLiteral("container-env-lines")).contains(QStringLiteral("s3cret-value")));
    shoot(QStringLiteral("container-page-stopped"));

    // Logs and back lead to its page again; back from there to the list.
    click(QStringLiteral("container-logs"));
    ASSERT_TRUE(panel->log());
    EXPECT_FALSE(panel->detail());
    // Closed at once: a cancel that overtakes the start of its run still stops it.
    panel->closeLogs();
    ASSERT_TRUE(panel->detail());
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("container-page-") + QLatin1String(kCacheId)));
    click(QStringLiteral("container-back"));
    EXPECT_FALSE(panel->detail());
    EXPECT_FALSE(panel->selectedId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("containers-list")); }, 2000));

    // A container without an inspection shows the runtime's words; deleted, the page goes.
    panel->showContainer(containerOf(panel, kWebId));
    click(QStringLiteral("container-more"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel->findChild<QLabel *>(QStringLiteral("container-more-error")); }, 20000));
    EXPECT_TRUE(labelText(panel, QStringLiteral("container-more-error")).contains(QStringLiteral("No such object")))
        << labelText(panel, QStringLiteral("container-more-error")).toStdString();
    click(QStringLiteral("container-remove"));
    ASSERT_TRUE(press(QStringLiteral("ask-accept")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("containers-list")); }, 20000));
    EXPECT_FALSE(panel->selectedId());
    window.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return processesOf(_fake->path()) == 0; }, 10000));
}

TEST_F(ContainersPanelLive, CleansUpAfterAskingAndChecksImagesForUpdates)
{
    ContainersPanel *panel = open(*_sshd);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("containers-list")); }, 20000))
        << panel->model().error().value_or(QString()).toStdString();
    QWidget *link = panel->findChild<QWidget *>(QStringLiteral("docker-cleanup"));
    ASSERT_TRUE(link);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(panel->cleanupPage());
    DockerCleanup &cleanup = panel->cleanupPage()->cleanup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cleanup.loading() && !cleanup.uses().empty(); }, 20000))
        << cleanup.error().value_or(QString()).toStdString();
    EXPECT_EQ(cleanup.unusedNetworks(), 1) << "bridge is built in";
    EXPECT_EQ(cleanup.chosen(), (std::set<PruneKind>{PruneKind::containers, PruneKind::buildCache}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return labelText(panel, QStringLiteral("docker-prune-count-containers")) ==
                QStringLiteral("1 of 3 stopped");
        },
        2000));
    EXPECT_EQ(labelText(panel, QStringLiteral("docker-prune-count-volumes")), QStringLiteral("Nothing to clean"));
    EXPECT_EQ(labelText(panel, QStringLiteral("docker-prune-count-networks")),
              QStringLiteral("1 not used by a container"));
    EXPECT_EQ(labelText(panel, QStringLiteral("docker-prune-size-containers")), QStringLiteral("50 MB"));
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("docker-prune-size-volumes")));
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("docker-prune-show-containers")));

    // The unused images that would go, listed on demand.
    auto click = [&](const QString &key) {
        QWidget *button = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                button = panel->findChild<QWidget *>(key);
                return button && button->isVisible();
            },
            5000))
            << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    };
    click(QStringLiteral("docker-prune-show-images"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel->findChild<QWidget *>(QStringLiteral("docker-prune-item-444444444444")); }, 20000));
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("docker-prune-item-111111111111"))) << "in use";
    window->resize(420, 720);
    shoot(QStringLiteral("containers-cleanup"));

    // Stopped containers go with their data: asked first, then pruned with the build cache.
    EXPECT_EQ(panel->findChild<kit::ButtonFrame *>(QStringLiteral("docker-cleanup-run"))->hasAction(), true);
    click(QStringLiteral("docker-cleanup-run"));
    ASSERT_TRUE(press(QStringLiteral("ask-accept")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return labelText(panel, QStringLiteral("docker-cleanup-total")) == QStringLiteral("Freed 70 MB."); },
        20000))
        << readAll(_fake->filePath(QStringLiteral("calls"))).toStdString();
    const QString calls = readAll(_fake->filePath(QStringLiteral("calls")));
    EXPECT_TRUE(calls.contains(QStringLiteral("container prune -f")));
    EXPECT_TRUE(calls.contains(QStringLiteral("builder prune -a -f")));
    EXPECT_FALSE(calls.contains(QStringLiteral("image prune"))) << "not chosen";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cleanup.loading() && cleanup.chosen().empty(); }, 20000))
        << "nothing left to choose once the figures were read again";
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().containers().size() == 2u; }, 20000));
    shoot(QStringLiteral("containers-cleanup-done"));
    click(QStringLiteral("docker-back"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("containers-list")); }, 2000));
    EXPECT_FALSE(panel->cleanupPage());

    // The images page asks each registry: one newer image, one up to date, one built here.
    click(QStringLiteral("docker-images"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->resources() && panel->resources()->loaded(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return labelText(panel, QStringLiteral("docker-check-result")) ==
                QStringLiteral("Asks each registry, without downloading.");
        },
        2000));
    click(QStringLiteral("docker-check-updates"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !panel->resources()->checking() && !panel->resources()->updates().empty(); }, 20000));
    const std::map<QString, ImageUpdate> want{{QStringLiteral("nginx:1.25"), ImageUpdate::upToDate},
                                              {QStringLiteral("postgres:16"), ImageUpdate::available},
                                              {QStringLiteral("redis:7"), ImageUpdate::builtHere}};
    EXPECT_EQ(panel->resources()->updates(), want);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel->findChild<QWidget *>(QStringLiteral("docker-update-222222222222")); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return labelText(panel, QStringLiteral("docker-check-result")) ==
                QStringLiteral("1 update available. To update, use Update images on its Compose project.");
        },
        2000))
        << labelText(panel, QStringLiteral("docker-check-result")).toStdString();
    EXPECT_TRUE(readAll(_fake->filePath(QStringLiteral("calls")))
                    .contains(QStringLiteral("buildx imagetools inspect postgres:16 --format {{json .Manifest}}")));
    shoot(QStringLiteral("containers-images-updates"));
    window.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return processesOf(_fake->path()) == 0; }, 10000));
}

// The phone pages are built anew in each palette, as the phone kit takes its colours when made.
void phonePages(ContainersPanelLive &t, kit::Brightness brightness)
{
    kit::T::usePalette(brightness);
    kit::buildTheme();
    const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                               : QStringLiteral("-light.png");
    auto shot = [&](const QString &name) {
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(t.window->grab().save(shotPath(name + suffix)));
    };
    auto &window = t.window;
    auto &host = t.host;
    window = std::make_unique<QWidget>();
    window->resize(390, 844);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new mobile::PhoneNavigator;
    layout->addWidget(navigator);
    mobile::Ws::setBrightness(window.get(), brightness);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, mobile::Ws::page.on(brightness == kit::Brightness::dark));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    host = qv::test::addLoopbackHost(*t.data(), *t.sshd());
    int shells = 0;
    auto *list = new mobile::containers::ContainersPhonePage(
        ContainersModel::of(*t.controller(), host), QStringLiteral("en"), host->title(), QStringLiteral("Servers"),
        true, [&](QWidget *, const DockerContainer &) { ++shells; });
    navigator->push(list);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model().phase() == ContainersPhase::ready; }, 20000))
        << list->model().error().value_or(QString()).toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return list->findChild<QWidget *>(QStringLiteral("container-") + QLatin1String(kCacheId)); }, 2000));
    EXPECT_TRUE(list->findChild<QWidget *>(QStringLiteral("containers-group-shop")));
    EXPECT_TRUE(labelText(list, QStringLiteral("containers-count")).contains(QStringLiteral("2 running, 1 stopped")));
    // Each row holds its name and the line under it whole, at phone and tablet widths.
    auto rowsFit = [&] {
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
        // A rebuild may still hold the rows it replaced until they are deleted: the shown ones count.
        QSet<QString> rows;
        for (auto *tile : list->findChildren<mobile::Tile *>()) {
            if (!tile->objectName().startsWith(QStringLiteral("container-")) || !tile->isVisibleTo(list)) continue;
            rows.insert(tile->objectName());
            for (QWidget *text : {tile->title(), tile->subtitle()}) {
                ASSERT_TRUE(text);
                EXPECT_GE(text->height(), text->sizeHint().height()) << tile->objectName().toStdString();
                EXPECT_LE(text->mapTo(tile, QPoint(0, text->height())).y(), tile->height())
                    << tile->objectName().toStdString();
            }
        }
        EXPECT_EQ(rows.size(), 3);
    };
    window->resize(820, 1180);
    rowsFit();
    shot(QStringLiteral("phone-containers-tablet"));
    window->resize(390, 844);
    rowsFit();
    shot(QStringLiteral("phone-containers"));

    list->openContainer(containerOf(nullptr, kCacheId, &list->model()));
    auto *page = qobject_cast<mobile::containers::ContainerPhonePage *>(navigator->top());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->detail());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->detail()->stats() && page->detail()->inspect(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return labelText(page, QStringLiteral("container-cpu-text")) == QStringLiteral("3.4%"); }, 2000));
    EXPECT_EQ(labelText(page, QStringLiteral("container-state")), QStringLiteral("Running"));
    for (const char *key : {"container-logs", "container-shell", "container-restart", "container-stop",
                            "container-pause", "container-remove"})
        EXPECT_TRUE(page->findChild<QWidget *>(QLatin1String(key))) << key;
    auto tap = [&](QWidget *root, const QString &key) {
        QWidget *w = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                w = nullptr;
                for (QWidget *one : root->findChildren<QWidget *>(key))
                    if (one->isVisible()) w = one;
                return w != nullptr;
            },
            5000))
            << key.toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
    };
    tap(page, QStringLiteral("container-more"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<QWidget *>(QStringLiteral("container-env")); }, 2000));
    QStringList texts;
    for (const QLabel *l : page->findChildren<QLabel *>()) texts << l->text();
    EXPECT_FALSE(texts.join(QLatin1Char('|')).contains(QStringLiteral("s3cret"))) << "values hidden until asked";
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("container-more-facts")));
    shot(QStringLiteral("phone-container"));
    tap(page, QStringLiteral("container-shell"));
    EXPECT_EQ(shells, 1);

    tap(page, QStringLiteral("container-logs"));
    auto *logPage = qobject_cast<mobile::containers::ContainerLogPhonePage *>(navigator->top());
    ASSERT_TRUE(logPage);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto *lines = logPage->findChild<QPlainTextEdit *>(QStringLiteral("container-log-lines"));
            return lines && lines->toPlainText().contains(QStringLiteral("log line 3"));
        },
        20000));
    EXPECT_TRUE(logPage->log()->running());
    shot(QStringLiteral("phone-container-log"));
    const int logPid = readAll(t.fake()->filePath(QStringLiteral("logs.pid"))).trimmed().toInt();
    ASSERT_GT(logPid, 1);
    navigator->pop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(logPid, 0) != 0; }, 10000)) << "the log's follower still runs";
    navigator->pop();
    EXPECT_EQ(navigator->top(), list);
    window.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return processesOf(t.fake()->path()) == 0; }, 10000));
}

TEST_F(ContainersPanelLive, PhonePagesListAContainerItsFactsAndItsLog)
{
    phonePages(*this, kit::Brightness::dark);
    if (HasFatalFailure()) return;
    SetUp();
    phonePages(*this, kit::Brightness::light);
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();
}

// Taps the visible widget of that key under the window (sheets and alerts lie over the pages).
void tapKey(QWidget *window, const QString &key)
{
    QWidget *w = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            w = nullptr;
            for (QWidget *one : window->findChildren<QWidget *>(key))
                if (one->isVisible()) w = one;
            return w != nullptr;
        },
        5000))
        << key.toStdString();
    // A row of the kit presses through its tile.
    if (!qobject_cast<QAbstractButton *>(w))
        if (auto *button = w->findChild<QAbstractButton *>()) w = button;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

mobile::ActionSheet *openSheet(QWidget *window)
{
    mobile::ActionSheet *sheet = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (auto *one : window->findChildren<mobile::ActionSheet *>())
                if (one->isVisible()) sheet = one;
            return sheet != nullptr;
        },
        5000);
    return sheet;
}

// The notes under the kit's sections.
QStringList footers(const QWidget *root)
{
    QStringList texts;
    for (const mobile::TextBlock *block : root->findChildren<mobile::TextBlock *>(QStringLiteral("section-footer")))
        if (block->isVisibleTo(root)) texts << block->text();
    return texts;
}

QStringList sheetKeys(QWidget *window)
{
    QStringList keys;
    if (mobile::ActionSheet *sheet = openSheet(window))
        for (mobile::ActionSheetRow *row : sheet->rows()) keys << row->action().key;
    return keys;
}

// The phone's More pages, the long-press and project sheets and the search, in one palette.
void phoneMore(ContainersPanelLive &t, kit::Brightness brightness)
{
    kit::T::usePalette(brightness);
    kit::buildTheme();
    const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                               : QStringLiteral("-light.png");
    auto shot = [&](const QString &name) {
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(t.window->grab().save(shotPath(name + suffix)));
    };
    auto &window = t.window;
    window = std::make_unique<QWidget>();
    window->resize(390, 844);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new mobile::PhoneNavigator;
    layout->addWidget(navigator);
    mobile::Ws::setBrightness(window.get(), brightness);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, mobile::Ws::page.on(brightness == kit::Brightness::dark));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    t.host = qv::test::addLoopbackHost(*t.data(), *t.sshd());
    QStringList opened;
    auto *list = new mobile::containers::ContainersPhonePage(ContainersModel::of(*t.controller(), t.host),
                                                             QStringLiteral("en"), t.host->title(),
                                                             QStringLiteral("Servers"), true);
    list->setFileOpener([&](QWidget *, const QString &path) { opened << path; });
    navigator->push(list);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model().phase() == ContainersPhase::ready; }, 20000))
        << list->model().error().value_or(QString()).toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list->findChild<QWidget *>(QStringLiteral("project-actions-shop")); }, 5000));
    EXPECT_EQ(labelText(list, QStringLiteral("containers-group-count-shop")), QStringLiteral("1/2"))
        << "the hidden stopped database counts";

    // The search filters as typed and keeps its field; a miss says so and hides the stopped button.
    // The rows and group heads the search leaves keep their widgets.
    const auto cacheRow = [&] {
        return list->findChild<QWidget *>(QStringLiteral("container-") + QLatin1String(kCacheId));
    };
    const QPointer<QWidget> cache = cacheRow();
    ASSERT_TRUE(cache && list->findChild<QWidget *>(QStringLiteral("containers-group-count-shop")));
    QTest::keyClicks(list->searchField(), QStringLiteral("cach"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model().shownGroups().size() == 1u; }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->searchField()->text(), QStringLiteral("cach"));
    EXPECT_EQ(cacheRow(), cache.data()) << "the row the search keeps is the same widget";
    EXPECT_FALSE(list->findChild<QWidget *>(QStringLiteral("containers-group-count-shop")))
        << "the group the search hides goes";
    QTest::keyClicks(list->searchField(), QStringLiteral("zzz"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list->findChild<QWidget *>(QStringLiteral("containers-no-match")); }, 2000));
    EXPECT_FALSE(list->findChild<QWidget *>(QStringLiteral("containers-show-stopped")));
    list->searchField()->clear();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list->findChild<QWidget *>(QStringLiteral("containers-show-stopped")); }, 2000));
    // The stopped database comes into its project: the rows and the head around it stay as they were.
    const auto rowOf = [&](const char *id) {
        return list->findChild<QWidget *>(QStringLiteral("container-") + QLatin1String(id));
    };
    const QPointer<QWidget> web = rowOf(kWebId);
    const QPointer<QWidget> cacheBack = rowOf(kCacheId);
    const QPointer<QWidget> shopBack = list->findChild<QWidget *>(QStringLiteral("containers-group-count-shop"));
    ASSERT_TRUE(web && cacheBack && shopBack);
    list->model().setShowStopped(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(kDbId) != nullptr; }, 2000));
    EXPECT_EQ(rowOf(kWebId), web.data());
    EXPECT_EQ(rowOf(kCacheId), cacheBack.data());
    EXPECT_EQ(list->findChild<QWidget *>(QStringLiteral("containers-group-count-shop")), shopBack.data());
    list->model().setShowStopped(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(kDbId) == nullptr; }, 2000));

    // A long press offers what the container can do; a project its log, its file and its actions.
    list->menu(containerOf(nullptr, kCacheId, &list->model()));
    EXPECT_EQ(sheetKeys(window.get()),
              (QStringList{"container-menu-logs", "container-menu-stop", "container-menu-restart",
                           "container-menu-pause", "container-menu-remove"}))
        << "no shell without a terminal to open it in";
    shot(QStringLiteral("phone-container-menu"));
    tapKey(window.get(), QStringLiteral("container-menu-stop"));
    tapKey(window.get(), QStringLiteral("ask-accept"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return readAll(t.fake()->filePath(QStringLiteral("calls"))).contains(QStringLiteral("stop ")); }, 20000));
    tapKey(window.get(), QStringLiteral("project-actions-shop"));
    EXPECT_EQ(sheetKeys(window.get()),
              (QStringList{"project-menu-logs", "project-menu-file", "project-menu-start", "project-menu-stop",
                           "project-menu-restart", "project-menu-update"}));
    shot(QStringLiteral("phone-project-menu"));
    tapKey(window.get(), QStringLiteral("project-menu-file"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 2000));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/srv/shop/compose.yaml")});
    tapKey(window.get(), QStringLiteral("project-actions-shop"));
    tapKey(window.get(), QStringLiteral("project-menu-logs"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<mobile::containers::ContainerLogPhonePage *>(navigator->top()); }, 2000));
    auto *projectLog = qobject_cast<mobile::containers::ContainerLogPhonePage *>(navigator->top());
    EXPECT_EQ(projectLog->log()->title(), QStringLiteral("shop"));
    navigator->pop();

    // Images: the unused untagged one is deleted by a long press, after the question.
    tapKey(list, QStringLiteral("docker-images"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<mobile::containers::DockerResourcesPhonePage *>(navigator->top()); }, 2000));
    auto *images = qobject_cast<mobile::containers::DockerResourcesPhonePage *>(navigator->top());
    ASSERT_TRUE(QTest::qWaitFor([&] { return images->resources().loaded(); }, 20000))
        << images->resources().error().value_or(QString()).toStdString();
    const QString unusedKey = dockerImageKey(images->resources().images(), images->resources().images().back());
    ASSERT_TRUE(QTest::qWaitFor([&] { return images->findChild<QWidget *>(unusedKey); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return labelTexts(images).contains(QStringLiteral("Untagged")); }, 2000));
    EXPECT_EQ(images->findChildren<mobile::HoldRow *>().size(), 1) << "only the unused image may go";
    EXPECT_TRUE(footers(images).contains(QStringLiteral("Asks each registry, without downloading.")));
    shot(QStringLiteral("phone-docker-images"));
    // Each image row holds its name and the line under it whole (as laid out for the shot).
    QSet<QString> imageRows;
    for (auto *tile : images->findChildren<mobile::Tile *>()) {
        if (!tile->subtitle() || !tile->isVisibleTo(images)) continue;
        imageRows.insert(tile->objectName());
        for (QWidget *text : {tile->title(), tile->subtitle()}) {
            EXPECT_GE(text->height(), text->sizeHint().height()) << tile->objectName().toStdString();
            EXPECT_LE(text->mapTo(tile, QPoint(0, text->height())).y(), tile->height())
                << tile->objectName().toStdString();
        }
    }
    EXPECT_EQ(imageRows.size(), 4);
    images->hold(images->resources().images().back().id, QStringLiteral("444444444444"));
    EXPECT_EQ(sheetKeys(window.get()), QStringList{QStringLiteral("docker-menu-remove")});
    tapKey(window.get(), QStringLiteral("docker-menu-remove"));
    tapKey(window.get(), QStringLiteral("ask-accept"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return images->resources().loaded() && images->resources().images().size() == 3u; }, 20000));
    EXPECT_TRUE(readAll(t.fake()->filePath(QStringLiteral("calls")))
                    .contains(QStringLiteral("rmi sha256:") + QString(64, QLatin1Char('4'))));
    navigator->pop();

    // Clean-up: ticks, the run asked first, the freed size under the run.
    tapKey(list, QStringLiteral("docker-cleanup"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<mobile::containers::DockerCleanupPhonePage *>(navigator->top()); }, 2000));
    auto *cleanupPage = qobject_cast<mobile::containers::DockerCleanupPhonePage *>(navigator->top());
    DockerCleanup &cleanup = cleanupPage->cleanup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cleanup.loading() && !cleanup.uses().empty(); }, 20000))
        << cleanup.error().value_or(QString()).toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return labelText(cleanupPage, QStringLiteral("docker-prune-size-containers")) == "50 MB"; }, 2000));
    tapKey(cleanupPage, QStringLiteral("docker-prune-buildCache"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cleanup.chosen() == std::set<PruneKind>{PruneKind::containers}; }, 2000));
    tapKey(cleanupPage, QStringLiteral("docker-prune-volumes"));
    EXPECT_EQ(cleanup.chosen(), std::set<PruneKind>{PruneKind::containers}) << "nothing to clean cannot be ticked";
    shot(QStringLiteral("phone-docker-cleanup"));
    tapKey(cleanupPage, QStringLiteral("docker-cleanup-run"));
    tapKey(window.get(), QStringLiteral("ask-accept"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return footers(cleanupPage).contains(QStringLiteral("Freed 50 MB.")); }, 20000))
        << readAll(t.fake()->filePath(QStringLiteral("calls"))).toStdString();
    EXPECT_FALSE(readAll(t.fake()->filePath(QStringLiteral("calls"))).contains(QStringLiteral("builder prune")));
    shot(QStringLiteral("phone-docker-cleanup-done"));
    navigator->pop();
    window.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return processesOf(t.fake()->path()) == 0; }, 10000));
}

TEST_F(ContainersPanelLive, PhoneMorePagesSheetsAndSearch)
{
    phoneMore(*this, kit::Brightness::dark);
    if (HasFatalFailure()) return;
    SetUp();
    phoneMore(*this, kit::Brightness::light);
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();
}

QString screenOf(const terminal::TerminalSession &session)
{
    QStringList rows;
    const terminal::TerminalRenderer &screen = session.renderer();
    for (int row = 0; row < screen.rows(); ++row) rows << screen.rowText(row);
    return rows.join(QLatin1Char('\n'));
}

TEST_F(ContainersPanelLive, ShellOpensATabRunningTheRuntimesExecInATerminal)
{
    ContainersPanel *panel = open(*_sshd);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().phase() == ContainersPhase::ready; }, 20000))
        << panel->model().error().value_or(QString()).toStdString();
    int opened = 0;
    panel->setShellOpener([&](const DockerContainer &c) {
        ++opened;
        return openContainerShell(*_c, host, panel->model(), c, QStringLiteral("en")) != nullptr;
    });
    const size_t tabsBefore = _c->tabs().size();

    // A stopped container has no shell to open.
    const DockerContainer db = containerOf(panel, kDbId);
    EXPECT_FALSE(canOpenShell(panel->model(), db));
    panel->openShell(db);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(openContainerShell(*_c, host, panel->model(), db, QStringLiteral("en")), nullptr);
    EXPECT_EQ(_c->tabs().size(), tabsBefore);

    const DockerContainer cache = containerOf(panel, kCacheId);
    ASSERT_TRUE(canOpenShell(panel->model(), cache));
    panel->openShell(cache);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(_c->tabs().size(), tabsBefore + 1);
    app::TerminalTab *tab = _c->tabs().back().get();
    EXPECT_EQ(_c->currentTab(), tab) << "the new tab shows";
    EXPECT_EQ(tab->name, QStringLiteral("cache on ") + host->title());
    EXPECT_EQ(tab->host, host);
    terminal::TerminalSession &session = tab->pane().session();
    EXPECT_EQ(session.settings().startCommand,
              QStringLiteral("docker exec -it 99887766554433221100aabb sh -c "
                             "'command -v bash >/dev/null 2>&1 && exec bash || exec sh'"));
    // The server ran exactly that, in a terminal of its own.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screenOf(session).contains(QStringLiteral("shell in 99887766554433221100aabb terminal=yes")); },
        20000))
        << screenOf(session).toStdString();
    EXPECT_TRUE(readAll(_fake->filePath(QStringLiteral("calls")))
                    .contains(QStringLiteral("exec -it 99887766554433221100aabb sh -c command -v bash >/dev/null "
                                             "2>&1 && exec bash || exec sh")));
    _c->closeTab(tab);
    window.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return processesOf(_fake->path()) == 0; }, 10000));
}

TEST_F(ContainersPanelLive, DeniedUserGivesASudoPassword)
{
    ContainersPanel *panel = open(*_deniedSshd);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().phase() == ContainersPhase::denied; }, 20000))
        << panel->model().error().value_or(QString()).toStdString();
    EXPECT_TRUE(panel->model().sudoAsks());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("containers-use-sudo")); }, 2000));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("containers-group-hint")));
    shoot(QStringLiteral("containers-denied"));

    auto typePassword = [&](const QString &password) {
        // The dialog before has gone (a guarded dialog opens once at a time).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->findChildren<kit::Field *>(QStringLiteral("containers-sudo-field")).isEmpty(); },
            5000));
        panel->useSudo();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->findChild<kit::Field *>(QStringLiteral("containers-sudo-field")); }, 5000));
        auto *field = window->findChild<kit::Field *>(QStringLiteral("containers-sudo-field"));
        field->setText(password);
        QCoreApplication::processEvents();
        ASSERT_TRUE(press(QStringLiteral("containers-sudo-ok")));
    };
    typePassword(QStringLiteral("wrong"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !panel->model().busy() &&
                labelTexts(window.get()).contains(QStringLiteral("sudo didn't accept this password."));
        },
        20000));
    EXPECT_EQ(panel->model().phase(), ContainersPhase::denied);
    EXPECT_FALSE(SudoPasswords::of(panel->model().hostId()));

    typePassword(QStringLiteral("letmein"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().phase() == ContainersPhase::ready; }, 20000))
        << readAll(_deniedFake->filePath(QStringLiteral("calls"))).toStdString();
    EXPECT_EQ(panel->model().cli()->access(), DockerAccess::sudoPassword);
    EXPECT_EQ(panel->model().containers().size(), 3u);
    // The live loop runs under the one sudo, the password on its input.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().loopRunId().has_value(); }, 5000));
    EXPECT_FALSE(readAll(_deniedFake->filePath(QStringLiteral("calls"))).contains(QStringLiteral("letmein")));
    window.reset();
    EXPECT_FALSE(SudoPasswords::of(QStringLiteral("any"))) << "nothing else kept";
    EXPECT_TRUE(QTest::qWaitFor([&] { return processesOf(_deniedFake->path()) == 0; }, 10000));
}

} // namespace containers_panel_live_test
