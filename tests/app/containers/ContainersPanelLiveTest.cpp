// The containers panel over the real core library and a throw-away sshd whose login finds a fake
// `docker` first on its PATH: a shell script that records its arguments and answers from
// fixtures of the runtime's documented output (Docker's JSON object a line), and a fake `sudo`
// that wants a password. Checked: the list grouped by Compose project, a stop asked first and
// sent, a followed log, "Use sudo" with a wrong and a right password, and that a closed log or
// panel leaves no process of ours on the server. Screenshots dark and light go to the build tree.

#include "app/containers/model/ContainerLog.h"
#include "app/containers/model/ContainerShell.h"
#include "app/containers/model/ContainersModel.h"
#include "app/containers/model/DockerResources.h"
#include "app/containers/view/ContainersPanel.h"
#include "app/kit/Field.h"
#include "app/kit/SystemAppearance.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/containers/SudoPasswords.h"
#include "data/vault/AppData.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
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
     R"J({"ID":"a1b2c3d4e5f60718293a4b5c","Image":"docker.io/library/nginx:1.25","ImageID":"sha256:1111111111111111111111111111111111111111111111111111111111111111","Names":"shop-web-1","State":"running","Status":"Up 2 hours (healthy)","Ports":"0.0.0.0:8080->80/tcp, :::8080->80/tcp","Labels":"com.docker.compose.project=shop,com.docker.compose.service=web"})J"},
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
inspect) shift 2; for id in "$@"; do sed -n 's/.*"ImageID":"\([^"]*\)".*/\1/p' "$QVFAKE/state/$id"; done ;;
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

DockerContainer containerOf(const ContainersPanel *panel, const char *id)
{
    for (const DockerContainer &c : panel->model().containers())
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

    static inline std::unique_ptr<qv::test::TestSshd> _sshd, _deniedSshd;
    static inline std::unique_ptr<QTemporaryDir> _fake, _deniedFake;
    static inline std::unique_ptr<vault::AppData> _data;
    static inline std::unique_ptr<app::AppController> _c;
    static inline std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    std::unique_ptr<QWidget> window;
    std::shared_ptr<vault::Host> host;
};

TEST_F(ContainersPanelLive, ListsActsFollowsLogsAndLeavesNothingRunning)
{
    ContainersPanel *panel = open(*_sshd);
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("containers-checking")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().phase() == ContainersPhase::ready; }, 20000))
        << panel->model().error().value_or(QString()).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QWidget *>(QStringLiteral("containers-list")); }, 2000));
    EXPECT_EQ(panel->model().cli()->access(), DockerAccess::direct);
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
    QTest::qWait(400);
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
            auto *text = panel->findChild<QPlainTextEdit *>(QStringLiteral("container-log-text"));
            return text && text->toPlainText().contains(QStringLiteral("log line 3"));
        },
        20000));
    EXPECT_TRUE(panel->log()->running());
    shoot(QStringLiteral("containers-log"));
    const int logPid = readAll(_fake->filePath(QStringLiteral("logs.pid"))).trimmed().toInt();
    ASSERT_GT(logPid, 1);
    panel->closeLogs();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(logPid, 0) != 0; }, 10000)) << "the log's follower still runs";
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
