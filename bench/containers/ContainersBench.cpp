// The containers' two hot paths:
// 1. A live list of 1,000 containers: one loop block read and applied by the model (and the groups
//    a view reads from it), as each change of one container's status brings a new block.
// 2. The followed log of a container that prints as fast as it can, over a throw-away sshd whose
//    login finds a stand-in `docker` first on its PATH: the lines the desktop log page shows per
//    second, against what the same `logs -f` delivers to `wc -l` over the same connection in the
//    same run, with the processor time of the app's main thread.

#include "app/containers/ContainersPanel.h"
#include "app/containers/model/ContainerLog.h"
#include "app/containers/model/ContainersModel.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/app/stats/StatsModelFakes.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <time.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace containers;

namespace {

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool spin(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Docker's `ps --format '{{json .}}'`: 1,000 containers in 50 Compose projects, a third stopped;
// `changed` gets a new status.
QString listBlock(int changed, int round)
{
    QString out;
    out.reserve(1000 * 260);
    for (int i = 0; i < 1000; ++i) {
        const bool up = i % 3 != 0;
        const QString status = !up ? QStringLiteral("Exited (0) 3 hours ago")
            : i == changed         ? QStringLiteral("Up %1 seconds").arg(round)
                                   : QStringLiteral("Up 2 hours");
        out += QStringLiteral("{\"ID\":\"%1\",\"Image\":\"registry.example.com/team/app-%2:1.%3\",\"Names\":\"app-%4\","
                              "\"State\":\"%5\",\"Status\":\"%6\",\"Ports\":\"0.0.0.0:%7->80/tcp\","
                              "\"Labels\":\"com.docker.compose.project=project-%8,com.docker.compose.service=s%4\"}\n")
                   .arg(QStringLiteral("%1").arg(i, 24, 16, QLatin1Char('0')))
                   .arg(i % 40)
                   .arg(i % 7)
                   .arg(i)
                   .arg(up ? QStringLiteral("running") : QStringLiteral("exited"), status)
                   .arg(10000 + i)
                   .arg(i % 50);
    }
    return out + QStringLiteral("QV-PS-END\n");
}

void listChanges()
{
    std::vector<std::shared_ptr<stats::test::RunEnd>> ends;
    std::vector<ContainersModel::RunRequest> requests;
    ContainersModel::Ports ports;
    ports.run = [&](ContainersModel::RunRequest request) -> QCoro::Task<app::ServerRun> {
        auto end = std::make_shared<stats::test::RunEnd>();
        ends.push_back(end);
        requests.push_back(std::move(request));
        co_return co_await stats::test::RunEnd::Wait{end.get()};
    };
    uint64_t next = 0;
    ports.cancel = [](uint64_t) {};
    ports.newRunId = [&] { return ++next; };
    ports.locked = [] { return false; };
    ContainersModel model(QStringLiteral("bench"), false, ports);
    model.watch();
    ends.front()->finish(
        app::ServerRun{QStringLiteral("QV-RUNTIME docker\nQV-ACCESS-DIRECT\n") + listBlock(-1, 0), std::nullopt, 0});
    stats::test::FakeRun::pump();
    if (requests.size() < 2 || !requests.back().onOutput) {
        std::printf("the list loop did not start\n");
        return;
    }
    const auto feed = requests.back().onOutput;
    constexpr int kinds = 64;
    std::vector<QString> blocks;
    for (int i = 0; i < kinds; ++i) blocks.push_back(listBlock((i * 37) % 1000, i + 1));
    size_t groups = 0;
    double best = 1e9;
    for (int repeat = 0; repeat < 3; ++repeat) {
        constexpr int changes = 400;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < changes; ++i) {
            feed(blocks[size_t(i % kinds)]);
            groups += model.shownGroups().size();
        }
        best = std::min(best, double(clock.nsecsElapsed()) / 1e6 / changes);
    }
    std::printf("live list of %zu containers: %.3f ms a change read and applied (best of 3 x 400; %zu groups read)\n",
                model.containers().size(), best, groups / 1200);
    model.dispose();
    for (const auto &end : ends) end->finish(app::ServerRun{QString(), QStringLiteral("ended"), std::nullopt});
    stats::test::FakeRun::pump();
}

const char kFastDocker[] = R"SH(#!/bin/sh
case "$1" in
ps) echo '{"ID":"aaaaaaaaaaaa","Image":"chatty:1","Names":"chatty","State":"running","Status":"Up 1 second","Labels":""}' ;;
logs) exec awk 'BEGIN { for (i = 1; ; i++) printf "%d the quick brown fox jumps over the lazy dog again\n", i }' ;;
*) echo "unknown command: $1" >&2; exit 1 ;;
esac
)SH";

// A coroutine of its own, not a lambda's: the frame must not point into a closure gone meanwhile.
// With `arrived`, the output is counted line by line as it reaches the app (no page).
QCoro::Task<void> countLines(ContainersModel *model, QString command, int seconds, long *count, bool *done,
                             std::function<void(const QString &)> arrived = {})
{
    ContainersModel::RunRequest request;
    request.command = std::move(command);
    request.onOutput = std::move(arrived);
    request.runId = model->newRunId();
    request.timeout = std::chrono::milliseconds((seconds + 30) * 1000);
    const app::ServerRun run = co_await model->run(std::move(request));
    *count = run.output.trimmed().toLong();
    *done = true;
}

long leadingNumber(const QString &line) { return line.section(QLatin1Char(' '), 0, 0).toLong(); }

void followFast(int seconds)
{
    QTemporaryDir fake;
    QDir(fake.path()).mkpath(QStringLiteral("bin"));
    {
        QFile program(fake.filePath(QStringLiteral("bin/docker")));
        program.open(QIODevice::WriteOnly);
        program.write(kFastDocker);
        program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    if (!core::Zelvik::instance().isInitialised()) {
        bool ready = false;
        [](bool &r) -> QCoro::Task<void> {
            co_await core::Zelvik::instance().init();
            r = true;
        }(ready);
        spin([&] { return ready; }, 20000);
    }
    qv::test::TestSshd::Options options;
    options.passwordUser = false;
    options.logLevel = "ERROR";
    options.userEnv = {"PATH=" + fake.filePath(QStringLiteral("bin")).toStdString() + ":/usr/bin:/bin"};
    qv::test::TestSshd sshd(options);
    sshd.start();
    vault::AppData data;
    app::AppController controller(data);
    auto asker = std::make_shared<FakeAsker>();
    asker->answer = false;
    controller.setAsker(asker);
    const auto host = qv::test::addLoopbackHost(data, sshd, QStringLiteral("chatty"));
    auto known = std::make_shared<vault::KnownHost>();
    known->host = QStringLiteral("127.0.0.1");
    known->port = sshd.port();
    known->openssh = QString::fromStdString(sshd.hostPublicKey());
    known->algorithm = known->openssh.section(QLatin1Char(' '), 0, 0);
    data.knownHosts.push_back(known);

    auto *model = ContainersModel::of(controller, host);
    auto *panel = new ContainersPanel(model, QStringLiteral("en"), false);
    panel->resize(420, 720);
    panel->show();
    if (!spin([&] { return model->phase() == ContainersPhase::ready && !model->containers().empty(); }, 30000)) {
        std::printf("the fake runtime was not reached: %s\n", qPrintable(model->error().value_or(QString())));
        delete panel;
        return;
    }
    const DockerContainer chatty = model->containers().front();

    // The log's window alone, without a connection: two million lines of the producer's form in
    // pieces of 32,768 characters, the window read every 50,000 lines (a page's fill every 50 ms at a million
    // lines a second).
    {
        ContainerLog window(*model, QStringLiteral("window"), [](const DockerCli &) { return QString(); });
        QString text;
        std::vector<QString> pieces;
        for (long i = 1; i <= 2000000; ++i) {
            text += QStringLiteral("%1 the quick brown fox jumps over the lazy dog again\n").arg(i);
            if (text.size() >= 32768) pieces.push_back(std::exchange(text, QString()));
        }
        pieces.push_back(text);
        long shown = 0;
        long fed = 0;
        const double before = threadSeconds();
        for (const QString &piece : pieces) {
            window.add(piece);
            fed += piece.count(QLatin1Char('\n'));
            if (fed - shown >= 50000) {
                shown = fed;
                if (window.text().isEmpty()) std::printf("the window was empty\n");
            }
        }
        const double spent = threadSeconds() - before;
        std::printf("the log's window alone: %.1f ms of the main thread per million lines (%zu lines kept)\n",
                    1000 * spent / 2, window.lines().size());
    }

    // The same command's output counted as it reaches the app over the same connection, without
    // a page: what the transport delivers.
    bool drained = false;
    long unused = 0;
    long arrivedLines = 0;
    QElapsedTimer arrival;
    countLines(model, QStringLiteral("timeout %1 %2").arg(seconds).arg(model->cli()->logs(chatty.id)), seconds, &unused,
               &drained, [&](const QString &piece) {
                   if (!arrival.isValid()) arrival.start();
                   arrivedLines += piece.count(QLatin1Char('\n'));
               });
    spin([&] { return drained; }, (seconds + 40) * 1000);
    const double arrivedRate = arrival.isValid() ? double(arrivedLines) / (double(arrival.nsecsElapsed()) / 1e9) : 0;

    // The model's followed log without a page, from its first line, for as long.
    double bareRate = 0;
    {
        ContainerLog *bare = model->logs(chatty, model);
        if (spin([&] { return !bare->lines().empty(); }, 30000)) {
            const long from = leadingNumber(bare->lines().back());
            QElapsedTimer bareClock;
            bareClock.start();
            runFor(seconds * 1000);
            bareRate = double(leadingNumber(bare->lines().back()) - from) / (double(bareClock.nsecsElapsed()) / 1e9);
        }
        bare->dispose();
        bare->deleteLater();
    }

    // The log page, from its first line, for as long, while the same command runs into wc -l on the
    // server over the same connection: both producers run at once, so a slower or faster moment of
    // the machine moves both figures alike (runs one after the other differed by half).
    bool counted = false;
    long baseline = 0;
    const int baselineSeconds = seconds + 2;
    countLines(model, QStringLiteral("timeout %1 %2 | wc -l").arg(baselineSeconds).arg(model->cli()->logs(chatty.id)),
               baselineSeconds, &baseline, &counted);
    panel->showLogs(chatty);
    ContainerLog *log = panel->log();
    if (!spin([&] { return log && !log->lines().empty(); }, 30000)) {
        std::printf("the log did not start: %s\n", qPrintable(log ? log->error().value_or(QString()) : QString()));
        spin([&] { return counted; }, (baselineSeconds + 40) * 1000);
        delete panel;
        return;
    }
    const long first = leadingNumber(log->lines().back());
    const double cpuBefore = threadSeconds();
    QElapsedTimer clock;
    clock.start();
    runFor(seconds * 1000);
    const long last = leadingNumber(log->lines().back());
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = threadSeconds() - cpuBefore;
    spin([&] { return counted; }, (baselineSeconds + 40) * 1000);
    const double shownRate = double(last - first) / wall;
    const double baseRate = double(baseline) / baselineSeconds;

    // The page again, for as long, while the same command's output is counted as it reaches the app
    // on another channel of the same connection: what the connection delivers at that moment.
    bool beside = false;
    long besideLines = 0;
    countLines(model, QStringLiteral("timeout %1 %2").arg(baselineSeconds).arg(model->cli()->logs(chatty.id)),
               baselineSeconds, &unused, &beside,
               [&](const QString &piece) { besideLines += piece.count(QLatin1Char('\n')); });
    spin([&] { return besideLines > 0; }, 30000);
    const long pageFrom = leadingNumber(log->lines().back());
    const long besideFrom = besideLines;
    QElapsedTimer besideClock;
    besideClock.start();
    runFor(seconds * 1000);
    const double besideWall = double(besideClock.nsecsElapsed()) / 1e9;
    const double pageBesideRate = double(leadingNumber(log->lines().back()) - pageFrom) / besideWall;
    const double besideRate = double(besideLines - besideFrom) / besideWall;
    spin([&] { return beside; }, (baselineSeconds + 40) * 1000);

    // OpenSSH's own client over the same sshd, into wc -l here, again beside the same command into
    // wc -l on the server: what a channel carries at all when the producer runs flat out.
    QFile key(fake.filePath(QStringLiteral("client-key")));
    key.open(QIODevice::WriteOnly);
    key.write(QByteArray::fromStdString(sshd.userPrivateKey()));
    key.close();
    key.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool counted2 = false;
    long baseline2 = 0;
    countLines(model, QStringLiteral("timeout %1 %2 | wc -l").arg(baselineSeconds).arg(model->cli()->logs(chatty.id)),
               baselineSeconds, &baseline2, &counted2);
    QProcess openssh;
    openssh.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("ssh -p %1 -i '%2' -o BatchMode=yes -o StrictHostKeyChecking=no "
                        "-o UserKnownHostsFile=/dev/null -o LogLevel=ERROR %3@127.0.0.1 \"timeout %4 %5\" | wc -l")
             .arg(sshd.port())
             .arg(key.fileName(), QString::fromStdString(sshd.userName()))
             .arg(seconds)
             .arg(model->cli()->logs(chatty.id))});
    spin([&] { return openssh.state() == QProcess::NotRunning; }, (seconds + 40) * 1000);
    spin([&] { return counted2; }, (baselineSeconds + 40) * 1000);
    const double opensshRate = openssh.readAllStandardOutput().trimmed().toDouble() / seconds;
    const double baseRate2 = double(baseline2) / baselineSeconds;
    std::printf("followed log over the test sshd, %d s each: page %.0f lines/s; the same logs -f counted as it "
                "arrives, no page, run alone %.0f lines/s (page %.1f %% of it); at the same time into wc -l on the "
                "server %.0f lines/s (page %.1f %%); main thread %.1f %% of a core; the model's log without a page "
                "%.0f lines/s; OpenSSH's ssh into wc -l %.0f lines/s, at the same time into wc -l on the server %.0f "
                "lines/s (ssh %.1f %%); page %.0f lines/s while the same command counted as it arrives on another "
                "channel of the connection %.0f lines/s (page %.1f %%)\n",
                seconds, shownRate, arrivedRate, arrivedRate > 0 ? 100 * shownRate / arrivedRate : 0.0, baseRate,
                baseRate > 0 ? 100 * shownRate / baseRate : 0.0, 100 * cpu / wall, bareRate, opensshRate, baseRate2,
                baseRate2 > 0 ? 100 * opensshRate / baseRate2 : 0.0, pageBesideRate, besideRate,
                besideRate > 0 ? 100 * pageBesideRate / besideRate : 0.0);
    delete panel;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    listChanges();
    followFast(seconds);
    return 0;
}
