// The containers model on a fake server: the probe's phases, the remembered and the typed sudo
// password, lost access, quiet refreshes, the live list loop and its visibility, the actions
// with their refusals and failure texts, the followed log's window, a container's detail loop, and the clean-up;
// and the panel's list over the live loop and the clean-up page, which keep the rows a change leaves as
// they were.

#include "app/containers/model/ContainersModel.h"
#include "app/containers/ContainersPanel.h"
#include "app/containers/model/ContainerDetail.h"
#include "app/containers/model/ContainerLog.h"
#include "app/containers/model/ContainerShell.h"
#include "app/containers/model/DockerCleanup.h"
#include "app/containers/view/CleanupPage.h"
#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "data/containers/DockerList.h"
#include "data/containers/SudoPasswords.h"
#include "tests/app/stats/StatsModelFakes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <deque>

#include <gtest/gtest.h>

using namespace containers;

namespace containers_model_test {

const QString kWeb = QStringLiteral(
    "{\"ID\":\"aaaaaaaaaaaa\",\"Names\":\"web\",\"State\":\"running\",\"Status\":\"Up 1 "
    "hour\",\"Labels\":\"com.docker.compose.project=shop\"}");
const QString kDb = QStringLiteral(
    "{\"ID\":\"bbbbbbbbbbbb\",\"Names\":\"db\",\"State\":\"exited\",\"Status\":\"Exited (0)\","
    "\"Labels\":\"com.docker.compose.project=shop\"}");
const QString kDenied = QStringLiteral(
    "QV-RUNTIME docker\nQV-ACCESS-DENIED\npermission denied while trying to connect to the Docker daemon socket\n"
    "QV-SUDO\nsudo: a password is required\n");

struct DockerRun {
    ContainersModel::RunRequest request;
    std::shared_ptr<stats::test::RunEnd> end = std::make_shared<stats::test::RunEnd>();
    QString input() const
    {
        if (!request.stdinBytes) return {};
        return QString::fromUtf8(reinterpret_cast<const char *>(request.stdinBytes->data()),
                                 qsizetype(request.stdinBytes->size()));
    }
    void finish(QString output, int exitCode = 0, std::optional<QString> error = std::nullopt) const
    {
        end->finish(
            app::ServerRun{std::move(output), std::move(error), error ? std::nullopt : std::optional<int>(exitCode)});
        stats::test::FakeRun::pump();
    }
};

class ContainersModelTest : public ::testing::Test {
protected:
    void SetUp() override { SudoPasswords::clear(); }
    void TearDown() override
    {
        model.reset();
        SudoPasswords::clear();
    }

    void make(bool readOnly = false)
    {
        ContainersModel::Ports ports;
        ports.run = [this](ContainersModel::RunRequest request) -> QCoro::Task<app::ServerRun> {
            auto run = std::make_shared<DockerRun>();
            run->request = std::move(request);
            runs.push_back(run);
            co_return co_await stats::test::RunEnd::Wait{run->end.get()};
        };
        ports.cancel = [this](uint64_t id) {
            cancelled.push_back(id);
            for (const auto &run : runs)
                if (run->request.runId == id) run->finish({}, 0, QStringLiteral("cancelled"));
        };
        ports.newRunId = [this] { return ++nextId; };
        ports.locked = [this] { return locked; };
        model = std::make_unique<ContainersModel>(QStringLiteral("host-1"), readOnly, ports);
    }
    DockerRun &last() { return *runs.back(); }
    // Watches and answers the probe with a direct access and the given list.
    void ready(const QString &list)
    {
        make();
        model->watch();
        last().finish(QStringLiteral("QV-RUNTIME docker\nQV-ACCESS-DIRECT\n") + list);
    }

    std::unique_ptr<ContainersModel> model;
    std::vector<std::shared_ptr<DockerRun>> runs;
    std::vector<uint64_t> cancelled;
    uint64_t nextId = 0;
    bool locked = false;
};

TEST_F(ContainersModelTest, ProbePhases)
{
    struct Case {
        QString output;
        std::optional<QString> error;
        ContainersPhase phase;
    };
    const Case cases[] = {
        {QStringLiteral("QV-DOCKER-MISSING\n"), {}, ContainersPhase::missing},
        {kDenied, {}, ContainersPhase::denied},
        {QStringLiteral("QV-RUNTIME podman\nQV-ACCESS-DENIED\nCannot connect to Podman\n"),
         {},
         ContainersPhase::notRunning},
        {QStringLiteral("sh: bad"), {}, ContainersPhase::failed},
        {{}, QStringLiteral("login"), ContainersPhase::failed},
        {QStringLiteral("QV-RUNTIME docker\nQV-ACCESS-SUDO\n") + kWeb, {}, ContainersPhase::ready},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.output.toStdString());
        runs.clear();
        make();
        EXPECT_EQ(model->phase(), ContainersPhase::checking);
        model->watch();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(last().request.command, dockerProbeCommand());
        last().finish(k.output, 0, k.error);
        EXPECT_EQ(model->phase(), k.phase);
        EXPECT_FALSE(model->busy());
        if (k.phase != ContainersPhase::ready) {
            EXPECT_EQ(runs.size(), 1u) << "no loop without access";
        } else {
            ASSERT_EQ(runs.size(), 2u) << "the live list starts";
            EXPECT_EQ(last().request.command, DockerCli(QStringLiteral("docker"), DockerAccess::sudo).listLoop(15));
        }
    }
}

TEST_F(ContainersModelTest, SudoPasswordTypedRememberedAndForgotten)
{
    make();
    model->watch();
    last().finish(kDenied);
    ASSERT_EQ(model->phase(), ContainersPhase::denied);
    EXPECT_TRUE(model->sudoAsks());

    // A wrong password: refused, nothing kept.
    bool worked = true;
    [](ContainersModel &m, bool &out) -> QCoro::Task<void> {
        out = co_await m.useSudo(QStringLiteral("wrong"));
    }(*model, worked);
    EXPECT_EQ(last().input(), QStringLiteral("wrong\n"));
    EXPECT_EQ(last().request.command, DockerCli(QStringLiteral("docker"), DockerAccess::sudoPassword).list());
    last().finish(QStringLiteral("Sorry, try again.\nsudo: 1 incorrect password attempt"), 1);
    EXPECT_FALSE(worked);
    EXPECT_EQ(model->phase(), ContainersPhase::denied);
    EXPECT_FALSE(SudoPasswords::of(QStringLiteral("host-1")));

    // The right one: kept, and every later command reads it on its input.
    [](ContainersModel &m, bool &out) -> QCoro::Task<void> {
        out = co_await m.useSudo(QStringLiteral("s3cret"));
    }(*model, worked);
    last().finish(kWeb);
    EXPECT_TRUE(worked);
    EXPECT_EQ(model->phase(), ContainersPhase::ready);
    EXPECT_EQ(SudoPasswords::of(QStringLiteral("host-1")), QStringLiteral("s3cret"));
    EXPECT_EQ(model->containers().size(), 1u);
    model->refresh();
    EXPECT_EQ(last().input(), QStringLiteral("s3cret\n"));
    EXPECT_FALSE(last().request.command.contains(QLatin1String("s3cret"))) << "never on the command line";

    // The password no longer works: access is lost, the probe runs again.
    last().finish(QStringLiteral("sudo: no password was provided"), 1);
    EXPECT_EQ(last().request.command, dockerProbeCommand());
    last().finish(kDenied);
    // The remembered password is tried at once, and forgotten when it fails.
    EXPECT_EQ(last().input(), QStringLiteral("s3cret\n"));
    last().finish(QStringLiteral("Sorry, try again."), 1);
    EXPECT_EQ(model->phase(), ContainersPhase::denied);
    EXPECT_FALSE(SudoPasswords::of(QStringLiteral("host-1")));

    // A page made later while a password is remembered goes straight to ready.
    runs.clear();
    make();
    SudoPasswords::keep(QStringLiteral("host-1"), QStringLiteral("s3cret"));
    model->watch();
    last().finish(kDenied);
    last().finish(kWeb);
    EXPECT_EQ(model->phase(), ContainersPhase::ready);
    EXPECT_EQ(model->cli()->access(), DockerAccess::sudoPassword);
    model->dispose();
    EXPECT_FALSE(SudoPasswords::of(QStringLiteral("host-1"))) << "the page's close forgets it";
}

TEST_F(ContainersModelTest, RefreshesQuietAndLoud)
{
    ready(kWeb);
    const size_t before = runs.size();
    // A list that fails with JSON is still read; a quiet failure keeps the list.
    model->tick();
    EXPECT_EQ(runs.size(), before) << "no quiet refresh while the loop runs";
    locked = true;
    model->lockChanged();
    EXPECT_FALSE(model->loopRunId()) << "locking stops the loop";
    EXPECT_EQ(cancelled.size(), 1u);
    locked = false;
    model->lockChanged();
    ASSERT_TRUE(model->loopRunId()) << "unlocking starts a new one";
    EXPECT_EQ(*model->loopRunId(), runs.back()->request.runId);
    model->setVisible(false);
    model->tick();
    model->setVisible(true);
    model->refresh(true);
    last().finish(QString(), 0, QStringLiteral("timed out"));
    EXPECT_EQ(model->phase(), ContainersPhase::ready);
    EXPECT_EQ(model->error(), QStringLiteral("timed out"));
    EXPECT_EQ(model->containers().size(), 1u);
    model->refresh();
    last().finish(kWeb + QLatin1Char('\n') + kDb, 1);
    EXPECT_EQ(model->containers().size(), 2u) << "a failing command that printed JSON";
    model->refresh();
    last().finish(QStringLiteral("Cannot connect to the Docker daemon at unix:///var/run/docker.sock."), 1);
    EXPECT_EQ(model->phase(), ContainersPhase::notRunning);
}

TEST_F(ContainersModelTest, LiveListLoop)
{
    ready(kWeb);
    const auto loop = runs.back();
    ASSERT_TRUE(model->loopRunId());
    int changes = 0;
    QObject::connect(model.get(), &ContainersModel::changed, [&] { ++changes; });
    loop->request.onOutput(kWeb + QStringLiteral("\n") + kDb.left(20));
    EXPECT_EQ(changes, 0) << "no marker yet";
    loop->request.onOutput(kDb.mid(20) + QStringLiteral("\nQV-PS-"));
    loop->request.onOutput(QStringLiteral("END\n"));
    EXPECT_EQ(model->containers().size(), 2u);
    EXPECT_EQ(model->runningCount(), 1);
    EXPECT_EQ(model->stoppedCount(), 1);
    // The loop ends by itself: it stays off, and the quiet timer's ticks read the list.
    loop->finish({}, 1);
    EXPECT_TRUE(model->loopEnded());
    EXPECT_FALSE(model->loopRunId());
    const size_t before = runs.size();
    model->tick();
    EXPECT_EQ(runs.size(), before + 1);
    EXPECT_EQ(last().request.command, DockerCli(QStringLiteral("docker"), DockerAccess::direct).list());
    last().finish(kWeb);
    // Hidden and shown again: the loop comes back.
    model->setVisible(false);
    model->setVisible(true);
    EXPECT_FALSE(model->loopEnded());
    ASSERT_TRUE(model->loopRunId());
    EXPECT_EQ(last().request.command, DockerCli(QStringLiteral("docker"), DockerAccess::direct).listLoop(15));
}

TEST_F(ContainersModelTest, SearchAndStoppedFilter)
{
    const QString web2 = QStringLiteral(
        "{\"ID\":\"cccccccccccc\",\"Names\":\"cache\",\"Image\":\"redis\",\"State\":\"exited\","
        "\"Ports\":\"0.0.0.0:6379->6379/tcp\"}");
    ready(kWeb + QLatin1Char('\n') + kDb + QLatin1Char('\n') + web2);
    model->setShowStopped(false);
    auto names = [&] {
        QStringList out;
        for (const auto &g : model->shownGroups())
            for (const auto &c : g.containers) out << c.name;
        return out;
    };
    EXPECT_EQ(names(), QStringList{QStringLiteral("web")});
    model->search(QStringLiteral("  REDIS 6379 "));
    EXPECT_EQ(names(), QStringList{QStringLiteral("cache")}) << "a search finds stopped ones too";
    model->search(QStringLiteral("shop"));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("db"), QStringLiteral("web")}));
    model->search(QString());
    model->setShowStopped(true);
    EXPECT_EQ(names().size(), 3);
    EXPECT_TRUE(containersShowStopped());
}

TEST_F(ContainersModelTest, ActionsAndTheirRefusals)
{
    ready(kWeb + QLatin1Char('\n') + kDb);
    const DockerContainer web = model->containers()[0];
    std::optional<QString> result = QStringLiteral("unset");
    auto act = [&](ContainerVerb verb) {
        [](ContainersModel &m, DockerContainer c, ContainerVerb v, std::optional<QString> &out) -> QCoro::Task<void> {
            out = co_await m.act(c, v);
        }(*model, web, verb, result);
    };
    act(ContainerVerb::stop);
    EXPECT_TRUE(model->working().count(web.id));
    EXPECT_EQ(last().request.command, QStringLiteral("docker stop aaaaaaaaaaaa"));
    EXPECT_EQ(last().request.timeout, std::chrono::seconds(90));
    const size_t during = runs.size();
    std::optional<QString> second = QStringLiteral("unset");
    [](ContainersModel &m, DockerContainer c, std::optional<QString> &out) -> QCoro::Task<void> {
        out = co_await m.act(c, ContainerVerb::stop);
    }(*model, web, second);
    EXPECT_EQ(second, std::nullopt) << "a second stop while the first runs";
    EXPECT_EQ(runs.size(), during);
    runs[during - 1]->finish(QString(), 1);
    EXPECT_FALSE(model->working().count(web.id));
    last().finish(kWeb); // the quiet refresh after it
    EXPECT_EQ(result, QStringLiteral("exit 1"));

    // A Compose update's failure: its last six lines, after up to 900 s.
    const auto project = model->project(QStringLiteral("shop"));
    ASSERT_TRUE(project);
    [](ContainersModel &m, ComposeProject p, std::optional<QString> &out) -> QCoro::Task<void> {
        out = co_await m.actOnProject(p, ComposeVerb::update);
    }(*model, *project, result);
    EXPECT_TRUE(model->projectBusy(QStringLiteral("shop")));
    EXPECT_EQ(last().request.timeout, std::chrono::seconds(900));
    QStringList lines;
    for (int i = 1; i <= 40; ++i) lines << QStringLiteral("line %1").arg(i);
    last().finish(lines.join(QLatin1Char('\n')), 2);
    last().finish(kWeb);
    EXPECT_EQ(result, lines.mid(34).join(QLatin1Char('\n')));
    [](ContainersModel &m, ComposeProject p, std::optional<QString> &out) -> QCoro::Task<void> {
        out = co_await m.actOnProject(p, ComposeVerb::restart);
    }(*model, *project, result);
    EXPECT_EQ(last().request.timeout, std::chrono::seconds(180));
    last().finish(QStringLiteral("QV-COMPOSE-MISSING\n"), 127);
    last().finish(kWeb);
    EXPECT_EQ(result, QStringLiteral("docker compose is not installed"));

    // A read-only host refuses every action, whatever the page offers.
    runs.clear();
    make(true);
    model->watch();
    last().finish(QStringLiteral("QV-RUNTIME docker\nQV-ACCESS-DIRECT\n") + kWeb);
    const size_t count = runs.size();
    result = QStringLiteral("unset");
    act(ContainerVerb::remove);
    EXPECT_EQ(result, std::nullopt);
    [](ContainersModel &m, ComposeProject p, std::optional<QString> &out) -> QCoro::Task<void> {
        out = co_await m.actOnProject(p, ComposeVerb::stop);
    }(*model, *project, result);
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(runs.size(), count) << "nothing was sent";
    EXPECT_TRUE(web.running);
    EXPECT_FALSE(canOpenShell(*model, web)) << "no shell in a read-only vault";
    EXPECT_EQ(
        model->shellCommand(web),
        QStringLiteral("docker exec -it aaaaaaaaaaaa sh -c 'command -v bash >/dev/null 2>&1 && exec bash || exec sh'"));
}

TEST_F(ContainersModelTest, LogWindow)
{
    ready(kWeb);
    std::unique_ptr<ContainerLog> log(model->logs(model->containers()[0]));
    EXPECT_TRUE(log->running());
    EXPECT_EQ(last().request.command, QStringLiteral("docker logs --tail 300 -f aaaaaaaaaaaa"));
    log->add(QStringLiteral("one\r\ntw"));
    EXPECT_EQ(log->text(), QStringLiteral("one\ntw"));
    log->add(QStringLiteral("o\n") + QString(20000, QLatin1Char('x')) + QLatin1Char('\n'));
    ASSERT_EQ(log->lines().size(), 3u);
    EXPECT_EQ(log->lines()[1], QStringLiteral("two"));
    EXPECT_EQ(log->lines()[2].size(), ContainerLog::longestLine);
    QString many;
    for (int i = 0; i < 5001; ++i) many += QStringLiteral("l%1\n").arg(i);
    log->add(many);
    EXPECT_EQ(log->lines().size(), size_t(ContainerLog::mostLines));
    EXPECT_EQ(log->lines().front(), QStringLiteral("l1"));
    // Wide lines past the character cap drop the oldest.
    for (int i = 0; i < 300; ++i) log->add(QString(16000, QLatin1Char('w')) + QLatin1Char('\n'));
    EXPECT_LE(log->heldCharacters(), ContainerLog::mostCharacters);
    qsizetype sum = 0;
    for (const QString &line : log->lines()) sum += line.size();
    EXPECT_EQ(sum, log->heldCharacters());
    const uint64_t id = *log->runId();
    log->stop();
    log->stop();
    EXPECT_EQ(std::count(cancelled.begin(), cancelled.end(), id), 1) << "cancelled once";
    const qsizetype held = log->heldCharacters();
    log->add(QStringLiteral("late\n"));
    EXPECT_EQ(log->heldCharacters(), held) << "a stopped log takes nothing more";

    // A log started before there is access ends at once with nothing.
    runs.clear();
    make();
    DockerContainer c;
    c.id = QStringLiteral("aaaaaaaaaaaa");
    std::unique_ptr<ContainerLog> early(model->logs(c));
    EXPECT_TRUE(early->ended());
    EXPECT_TRUE(runs.empty());
}

// The window as one pass over the whole output gives it: every line cut at the longest, a
// carriage return before its newline dropped, the oldest lines gone past either cap.
struct LogWindow {
    std::deque<QString> lines;
    QString partial;
    qsizetype held = 0;
};

LogWindow windowOf(const QString &all)
{
    LogWindow w;
    qsizetype from = 0;
    while (true) {
        const qsizetype end = all.indexOf(QLatin1Char('\n'), from);
        QString line = all.mid(from, (end < 0 ? all.size() : end) - from).left(ContainerLog::longestLine);
        if (end < 0) {
            w.partial = line;
            break;
        }
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        w.held += line.size();
        w.lines.push_back(std::move(line));
        from = end + 1;
    }
    while (qsizetype(w.lines.size()) > ContainerLog::mostLines ||
           (w.held > ContainerLog::mostCharacters && !w.lines.empty())) {
        w.held -= w.lines.front().size();
        w.lines.pop_front();
    }
    return w;
}

// Output in pieces cut anywhere, far more lines between two readings than the window keeps, and
// pieces bigger than its characters: read at any moment, the window is the one pass's.
TEST_F(ContainersModelTest, LogWindowReadAtAnyMomentIsTheWholeOutputsWindow)
{
    ready(kWeb);
    struct Case {
        const char *name;
        int lines;
        int readEvery; // pieces between readings; 0: read at the end only
        int longEvery; // every so many lines one over the longest
    };
    for (const Case &c : {Case{"short lines, read often", 12000, 3, 0}, Case{"short lines, read once", 23000, 0, 0},
                          Case{"long lines past the characters, read now and then", 900, 40, 3},
                          Case{"few lines, read each piece", 300, 1, 50}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ContainerLog> log(model->logs(model->containers()[0]));
        uint32_t seed = 7;
        const auto next = [&seed](uint32_t below) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % below;
        };
        QString all;
        for (int i = 0; i < c.lines; ++i) {
            if (c.longEvery && i % c.longEvery == 0) all += QString(20000 + int(next(9000)), QLatin1Char('w'));
            else all += QStringLiteral("%1 %2").arg(i).arg(QString(int(next(40)), QLatin1Char('a' + char(i % 26))));
            if (next(5) == 0) all += QLatin1Char('\r');
            all += QLatin1Char('\n');
        }
        all += QStringLiteral("unfinished");
        qsizetype from = 0;
        int pieces = 0;
        while (from < all.size()) {
            const qsizetype size = c.longEvery ? 1 + next(60000) : 1 + next(3000);
            log->add(all.mid(from, size));
            from += size;
            if (c.readEvery && ++pieces % c.readEvery == 0) {
                const LogWindow w = windowOf(all.left(from));
                ASSERT_EQ(log->lines(), w.lines) << "after " << from << " characters";
                ASSERT_EQ(log->partial(), w.partial);
                ASSERT_EQ(log->heldCharacters(), w.held);
            }
        }
        const LogWindow w = windowOf(all);
        EXPECT_EQ(log->lines(), w.lines);
        EXPECT_EQ(log->partial(), w.partial);
        EXPECT_EQ(log->heldCharacters(), w.held);
        EXPECT_EQ(log->text(),
                  QStringList(w.lines.begin(), w.lines.end()).join(QLatin1Char('\n')) + QLatin1Char('\n') + w.partial);
    }
}

const QString kInspect = QStringLiteral(
    "[{\"Config\":{\"Cmd\":[\"nginx\"],\"Env\":[\"TOKEN=hunter2\"]},\"HostConfig\":{\"RestartPolicy\":{\"Name\":"
    "\"always\"}}}]\n");

TEST_F(ContainersModelTest, DetailLoop)
{
    ready(kWeb);
    const DockerContainer web = model->containers()[0];
    const DockerCli cli(QStringLiteral("docker"), DockerAccess::direct);
    std::unique_ptr<ContainerDetail> detail(model->detail(web));
    const size_t before = runs.size();
    EXPECT_EQ(runs.size(), before) << "made, not started";
    detail->watch();
    ASSERT_EQ(runs.size(), before + 1);
    auto run = runs.back();
    EXPECT_EQ(run->request.command, cli.detail(web.id, true));
    int changes = 0;
    QObject::connect(detail.get(), &ContainerDetail::changed, [&] { ++changes; });

    // The inspection and the first reading in one piece; then a reading cut across pieces.
    run->request.onOutput(kInspect + QStringLiteral("QV-INSPECT-END\n{\"CPUPerc\":\"1.5%\"}\nQV-STATS-END\n"));
    ASSERT_TRUE(detail->inspect());
    EXPECT_EQ(detail->inspect()->restart, QStringLiteral("always"));
    ASSERT_TRUE(detail->stats());
    EXPECT_DOUBLE_EQ(detail->stats()->cpu, 1.5);
    EXPECT_EQ(changes, 1) << "once a piece";
    run->request.onOutput(QStringLiteral("{\"CPUPerc\":\"2"));
    run->request.onOutput(QStringLiteral("5%\"}\nQV-STA"));
    EXPECT_DOUBLE_EQ(detail->stats()->cpu, 1.5);
    run->request.onOutput(QStringLiteral("TS-END\n"));
    EXPECT_DOUBLE_EQ(detail->stats()->cpu, 25);
    // An unreadable reading keeps the last.
    run->request.onOutput(QStringLiteral("Error: no such container\nQV-STATS-END\n"));
    EXPECT_DOUBLE_EQ(detail->stats()->cpu, 25);

    // Hidden or locked: the loop is cancelled; shown again it starts over.
    detail->setVisible(false);
    EXPECT_EQ(cancelled.back(), run->request.runId);
    EXPECT_FALSE(detail->runId());
    detail->setVisible(true);
    ASSERT_TRUE(detail->runId());
    locked = true;
    model->lockChanged();
    EXPECT_FALSE(detail->runId());
    locked = false;
    model->lockChanged();
    ASSERT_TRUE(detail->runId());
    run = runs.back();

    // The container stops: no statistics, and a new run reads the inspection alone.
    DockerContainer stopped = web;
    stopped.running = false;
    detail->follow(stopped);
    EXPECT_FALSE(detail->stats());
    EXPECT_EQ(cancelled.back(), run->request.runId);
    run = runs.back();
    EXPECT_EQ(run->request.command, cli.detail(web.id, false));
    // A run port that gives everything at the end.
    run->finish(kInspect + QStringLiteral("QV-INSPECT-END\n"));
    EXPECT_TRUE(detail->inspect());
    EXPECT_FALSE(detail->runId()) << "not started again by itself";
    detail->follow(stopped);
    EXPECT_FALSE(detail->runId());

    // An inspection that cannot be read is shown, clipped, its environment values masked.
    std::unique_ptr<ContainerDetail> broken(model->detail(web));
    broken->watch();
    const QString junk = QStringLiteral("[{\"Config\":{\"Env\":[\"TOKEN=hunter2\"]") + QString(3000, QLatin1Char('x'));
    runs.back()->request.onOutput(junk + QStringLiteral("\nQV-INSPECT-END\n"));
    ASSERT_TRUE(broken->error());
    EXPECT_FALSE(broken->inspect());
    EXPECT_FALSE(broken->error()->contains(QStringLiteral("hunter2")));
    EXPECT_TRUE(broken->error()->endsWith(QStringLiteral("…")));
    EXPECT_LE(broken->error()->size(), ContainerDetail::clipAt + 1);

    // Too much output waiting for a marker: cancelled with a message.
    std::unique_ptr<ContainerDetail> chatty(model->detail(web));
    chatty->watch();
    const auto big = runs.back();
    big->request.onOutput(QString(ContainersModel::markerWaitCap + 1, QLatin1Char('y')));
    EXPECT_EQ(chatty->error(), QStringLiteral("too much output"));
    EXPECT_EQ(cancelled.back(), big->request.runId);

    // A failed run before any inspection shows its error; "closed" does not.
    std::unique_ptr<ContainerDetail> failing(model->detail(web));
    failing->watch();
    runs.back()->finish({}, 0, QStringLiteral("timed out"));
    EXPECT_EQ(failing->error(), QStringLiteral("timed out"));
    std::unique_ptr<ContainerDetail> closing(model->detail(web));
    closing->watch();
    runs.back()->finish({}, 0, QStringLiteral("closed"));
    EXPECT_FALSE(closing->error());

    // Disposed: the loop goes and later output is ignored.
    std::unique_ptr<ContainerDetail> gone(model->detail(web));
    gone->watch();
    const auto last = runs.back();
    gone->dispose();
    EXPECT_EQ(cancelled.back(), last->request.runId);
    last->request.onOutput(kInspect + QStringLiteral("QV-INSPECT-END\n"));
    EXPECT_FALSE(gone->inspect());
}

const QString kDiskUse = QStringLiteral(
    "{\"Active\":\"1\",\"Reclaimable\":\"50MB\",\"TotalCount\":\"3\",\"Type\":\"Containers\"}\n"
    "{\"Active\":\"2\",\"Reclaimable\":\"1.2GB (50%)\",\"TotalCount\":\"5\",\"Type\":\"Images\"}\n"
    "{\"Active\":\"0\",\"Reclaimable\":\"0B\",\"TotalCount\":\"0\",\"Type\":\"Local Volumes\"}\n"
    "{\"Active\":\"0\",\"Reclaimable\":\"20MB\",\"TotalCount\":\"4\",\"Type\":\"Build Cache\"}\n"
    "QV-NETS\nold-net\n");

TEST_F(ContainersModelTest, CleanupChoosesRunsAndReportsFreedSpace)
{
    ready(kWeb);
    const Ct en(QStringLiteral("en"));
    const DockerCli cli(QStringLiteral("docker"), DockerAccess::direct);
    DockerCleanup cleanup(*model);
    cleanup.load();
    EXPECT_TRUE(cleanup.loading());
    EXPECT_EQ(last().request.command, cli.cleanupInfo());
    last().finish(kDiskUse);
    EXPECT_FALSE(cleanup.loading());
    EXPECT_EQ(cleanup.kinds(),
              (std::vector<PruneKind>{PruneKind::containers, PruneKind::images, PruneKind::volumes, PruneKind::networks,
                                      PruneKind::buildCache}));
    // Stopped containers and the build cache by default; never images, volumes or networks.
    EXPECT_EQ(cleanup.chosen(), (std::set<PruneKind>{PruneKind::containers, PruneKind::buildCache}));
    EXPECT_FALSE(cleanup.canClean(PruneKind::volumes));
    EXPECT_TRUE(cleanup.canClean(PruneKind::networks));
    EXPECT_EQ(pruneCountLabel(en, cleanup, PruneKind::containers), QStringLiteral("2 of 3 stopped"));
    EXPECT_EQ(pruneCountLabel(en, cleanup, PruneKind::volumes), QStringLiteral("Nothing to clean"));
    EXPECT_EQ(pruneCountLabel(en, cleanup, PruneKind::networks), QStringLiteral("1 not used by a container"));
    EXPECT_EQ(pruneCountLabel(en, cleanup, PruneKind::buildCache), QStringLiteral("4 unused entries"));
    cleanup.toggle(PruneKind::volumes);
    EXPECT_FALSE(cleanup.chosen().count(PruneKind::volumes)) << "nothing to clean there";
    cleanup.toggle(PruneKind::images);
    EXPECT_DOUBLE_EQ(cleanup.preview(), 1.27e9);
    EXPECT_EQ(cleanupRunLabel(en, cleanup), QStringLiteral("Clean up 1.3 GB"));
    // Stopped containers take their data and logs: asked for as images are.
    ASSERT_TRUE(cleanup.needsAsking());
    const auto ask = cleanupQuestion(en, cleanup);
    ASSERT_TRUE(ask);
    EXPECT_TRUE(ask->message.startsWith(
        QStringLiteral("Deletes: Stopped containers, Unused images, Build cache. Frees about 1.3 GB.")))
        << ask->message.toStdString();
    EXPECT_TRUE(ask->message.contains(QStringLiteral("Older images kept for rollbacks go too.")));
    int changes = 0;
    QObject::connect(&cleanup, &DockerCleanup::changed, [&] { ++changes; });
    cleanup.toggleShown(PruneKind::containers);
    EXPECT_EQ(changes, 0) << "only images and volumes list their items";

    // Docker names what it freed.
    cleanup.run();
    EXPECT_TRUE(cleanup.running());
    EXPECT_EQ(last().request.command, cli.prune({PruneKind::containers, PruneKind::images, PruneKind::buildCache}));
    EXPECT_EQ(last().request.timeout, std::chrono::seconds(600));
    last().finish(QStringLiteral("Total reclaimed space: 1.5GB\nTotal reclaimed space: 300MB\n"));
    EXPECT_FALSE(cleanup.running());
    EXPECT_EQ(last().request.command, cli.cleanupInfo()) << "the figures read again";
    last().finish(kDiskUse);
    ASSERT_TRUE(cleanup.freed());
    EXPECT_DOUBLE_EQ(*cleanup.freed(), 1.8e9);

    // Podman prints ids only: the drop of the reclaimable figures between the readings.
    cleanup.run();
    last().finish(QStringLiteral("3f1b2c\n9a8b7c\n"));
    last().finish(QStringLiteral(
        "{\"Active\":\"1\",\"Reclaimable\":\"0B\",\"TotalCount\":\"1\",\"Type\":\"Containers\"}\n"
        "{\"Active\":\"2\",\"Reclaimable\":\"200MB\",\"TotalCount\":\"2\",\"Type\":\"Images\"}\n"
        "{\"Active\":\"0\",\"Reclaimable\":\"20MB\",\"TotalCount\":\"4\",\"Type\":\"Build Cache\"}\nQV-NETS\n"));
    ASSERT_TRUE(cleanup.freed());
    EXPECT_DOUBLE_EQ(*cleanup.freed(), 1.05e9);
    EXPECT_EQ(cleanup.chosen(), (std::set<PruneKind>{PruneKind::images, PruneKind::buildCache}))
        << "kinds that emptied are no longer chosen";

    // A failed prune gives the runtime's words, and the figures are read all the same.
    std::optional<std::optional<QString>> failure;
    [](DockerCleanup &c, std::optional<std::optional<QString>> &out) -> QCoro::Task<void> {
        out = co_await c.run();
    }(cleanup, failure);
    last().finish(QStringLiteral("Error response from daemon: a prune operation is already running\n"), 1);
    last().finish(kDiskUse);
    ASSERT_TRUE(failure && *failure);
    EXPECT_EQ(**failure, QStringLiteral("Error response from daemon: a prune operation is already running"));

    // The unused images listed on demand.
    cleanup.toggleShown(PruneKind::images);
    ASSERT_TRUE(cleanup.list(PruneKind::images));
    EXPECT_EQ(last().request.command, cli.images());
}

TEST_F(ContainersModelTest, CleanupPageKeepsTheRowsAChoiceLeaves)
{
    ready(kWeb);
    const Ct en(QStringLiteral("en"));
    QWidget window;
    window.resize(360, 520);
    auto *layout = new QVBoxLayout(&window);
    auto *page = new DockerCleanupPage(*model, en, {});
    layout->addWidget(page);
    window.show();
    last().finish(kDiskUse);
    const auto settle = [] {
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    };
    settle();
    const auto rowOf = [page](PruneKind kind) {
        return page->findChild<QWidget *>(QStringLiteral("docker-prune-") + pruneKindName(kind));
    };
    QWidget *containers = rowOf(PruneKind::containers);
    QWidget *images = rowOf(PruneKind::images);
    QWidget *networks = rowOf(PruneKind::networks);
    auto *run = page->findChild<QWidget *>(QStringLiteral("docker-cleanup-run"));
    ASSERT_TRUE(containers && images && networks && run);
    ASSERT_FALSE(page->cleanup().chosen().count(PruneKind::images));

    page->cleanup().toggle(PruneKind::images);
    settle();
    EXPECT_EQ(rowOf(PruneKind::containers), containers) << "a row the choice left keeps its widget";
    EXPECT_EQ(rowOf(PruneKind::networks), networks);
    EXPECT_NE(rowOf(PruneKind::images), images) << "the chosen kind's row shows its tick";
    auto *size = page->findChild<kit::KitLabel *>(QStringLiteral("docker-prune-size-images"));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->palette().color(QPalette::WindowText), kit::T::text()) << "a chosen size stands out";
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("docker-cleanup-run")), run) << "the run button stays";
}

TEST_F(ContainersModelTest, CleanupRefusalsAndErrors)
{
    make(true);
    model->watch();
    last().finish(QStringLiteral("QV-RUNTIME docker\nQV-ACCESS-DIRECT\n") + kWeb);
    DockerCleanup cleanup(*model);
    cleanup.load();
    last().finish(kDiskUse);
    ASSERT_FALSE(cleanup.chosen().empty());
    const size_t before = runs.size();
    cleanup.run();
    EXPECT_EQ(runs.size(), before) << "a read-only host never prunes";
    EXPECT_FALSE(cleanup.running());

    // A run error keeps what was read; a failing script with no summary shows its words.
    cleanup.load();
    last().finish({}, 0, QStringLiteral("timed out"));
    EXPECT_EQ(cleanup.error(), QStringLiteral("timed out"));
    EXPECT_EQ(cleanup.uses().size(), 4u);
    DockerCleanup other(*model);
    other.load();
    last().finish(QStringLiteral("Cannot connect to the Docker daemon at unix:///var/run/docker.sock.\n"), 1);
    EXPECT_TRUE(other.uses().empty());
    EXPECT_EQ(other.error(), QStringLiteral("Cannot connect to the Docker daemon at unix:///var/run/docker.sock."));
    EXPECT_EQ(other.kinds(), std::vector<PruneKind>{PruneKind::networks});

    // Only unused volumes chosen, their size unknown: asked without naming a size.
    DockerCleanup volumes(*model);
    volumes.load();
    last().finish(QStringLiteral("{\"Active\":\"0\",\"TotalCount\":\"2\",\"Type\":\"Local Volumes\"}\nQV-NETS\n"));
    volumes.toggle(PruneKind::volumes);
    const auto ask = cleanupQuestion(Ct(QStringLiteral("en")), volumes);
    ASSERT_TRUE(ask);
    EXPECT_FALSE(ask->message.contains(QStringLiteral("Frees"))) << ask->message.toStdString();
    EXPECT_TRUE(ask->message.contains(QStringLiteral("The data in unused volumes is deleted for good.")));
}

// A container's line of the runtime's list, in the project "shop".
QString containerLine(int n, const QString &state, const QString &status)
{
    return QStringLiteral("{\"ID\":\"aaaaaaaaaa%1\",\"Names\":\"app-%1\",\"State\":\"%2\",\"Status\":\"%3\","
                          "\"Labels\":\"com.docker.compose.project=shop\"}\n")
        .arg(n, 2, 10, QLatin1Char('0'))
        .arg(state, status);
}

TEST_F(ContainersModelTest, PanelListKeepsItsRowsThroughALivePass)
{
    make();
    QWidget window;
    window.resize(320, 260);
    auto *layout = new QVBoxLayout(&window);
    auto *panel = new ContainersPanel(model.release(), QStringLiteral("en"), false);
    layout->addWidget(panel);
    window.show();
    const auto settle = [] {
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    };
    const auto pass = [](const QString &changed) {
        QString list;
        for (int n = 1; n <= 30; ++n)
            list += n == 5 ? changed : containerLine(n, QStringLiteral("running"), QStringLiteral("Up 1 hour"));
        return list;
    };
    last().finish(QStringLiteral("QV-RUNTIME docker\nQV-ACCESS-DIRECT\n") +
                  pass(containerLine(5, QStringLiteral("running"), QStringLiteral("Up 1 hour"))));
    settle();
    const auto loop = runs.back();
    ASSERT_TRUE(panel->model().loopRunId());
    // Shown, so that the one that stops stays in the list; the choice is the app run's.
    const bool stoppedShown = panel->model().showStopped();
    panel->model().setShowStopped(true);
    settle();
    const auto rowOf = [panel](int n) {
        return panel->findChild<QWidget *>(QStringLiteral("container-aaaaaaaaaa%1").arg(n, 2, 10, QLatin1Char('0')));
    };
    const auto statusOf = [](QWidget *row) {
        auto *status = row ? row->findChild<QLabel *>(QStringLiteral("container-status")) : nullptr;
        return status ? status->text() : QString();
    };
    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("containers-list"));
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    std::vector<QWidget *> before;
    for (int n = 1; n <= 30; ++n) before.push_back(rowOf(n));
    ASSERT_TRUE(std::all_of(before.begin(), before.end(), [](QWidget *w) { return w; }));

    struct Case {
        const char *what;
        QString line;
        bool sameWidget;
        QString status;
    };
    const Case cases[] = {
        {"its status text changes in place", containerLine(5, QStringLiteral("running"), QStringLiteral("Up 2 hours")),
         true, QStringLiteral("Up 2 hours")},
        {"it stops: its dot and colours are made again",
         containerLine(5, QStringLiteral("exited"), QStringLiteral("Exited (0) 1 second ago")), false,
         containerStateLabel(Ct(QStringLiteral("en")), ContainerState::stopped)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        QWidget *fifth = rowOf(5);
        loop->request.onOutput(pass(k.line) + QStringLiteral("QV-PS-END\n"));
        settle();
        for (int n = 1; n <= 30; ++n)
            if (n != 5) {
                EXPECT_EQ(rowOf(n), before[size_t(n - 1)]) << "row " << n << " keeps its widget";
            }
        EXPECT_EQ(rowOf(5) == fifth, k.sameWidget);
        EXPECT_EQ(statusOf(rowOf(5)), k.status);
        EXPECT_EQ(bar->value(), scrolled) << "the list stays where it was scrolled";
    }
    panel->model().setShowStopped(stoppedShown);
}

} // namespace containers_model_test
