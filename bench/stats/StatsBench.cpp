// Server statistics, two measures:
// 1. One Linux pass of the loop (with its process lists) read and applied: parseStatsSample and
//    ServerStats::add over passes this machine's own shell printed while it ran at least 300
//    processes (sleepers are started to make up the number).
// 2. Sixteen servers watched at once: sixteen throw-away sshd servers on loopback, one
//    ServerStatsModel each over the real core, as sixteen panels would have them. The processor
//    time of the main thread over a minute, as a share of one core; and on the server side the
//    processor time of each loop (its shell with every child it waited for) per pass, beside
//    `top -b -n 1` run as often on the same machine.
//   ./stats_bench [seconds of watching]
#include "app/sessions/AppController.h"
#include "app/stats/model/ServerStatsModel.h"
#include "core_api/Zelvik.h"
#include "data/stats/MarkedStream.h"
#include "data/stats/ServerStats.h"
#include "data/stats/StatsInfo.h"
#include "data/stats/StatsSample.h"
#include "data/stats/StatsScripts.h"
#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double childSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool spin(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer check;
    bool ok = done();
    if (ok) return true;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) ok = true;
        if (ok || t.elapsed() > ms) loop.quit();
    });
    check.start(50);
    loop.exec();
    return ok;
}

int processCount()
{
    int n = 0;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos) ++n;
    }
    return n;
}

// The shell's output for a script on its standard input, until `marker` was printed `count` times.
QString runLocally(const QString &script, const QString &marker, int count)
{
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl("/bin/sh", "sh", "-s", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    const QByteArray bytes = script.toUtf8();
    (void)!write(in[1], bytes.constData(), size_t(bytes.size()));
    close(in[1]);
    QByteArray got;
    char buffer[65536];
    while (got.count(marker.toUtf8()) < count) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, n);
    }
    kill(pid, SIGTERM);
    close(out[0]);
    waitpid(pid, nullptr, 0);
    return QString::fromUtf8(got);
}

void parseAndApply()
{
    // Enough processes for the lists to have something to sort.
    std::vector<pid_t> sleepers;
    while (processCount() < 300) {
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sleep", "sleep", "120", static_cast<char *>(nullptr));
            _exit(127);
        }
        sleepers.push_back(pid);
    }
    const int processes = processCount();
    const QString infoText = runLocally(stats::statsInfoScript(), QStringLiteral("\n"), 1 << 30);
    const stats::ServerInfo info = stats::parseStatsInfo(infoText);
    const QString marker = QString::fromLatin1(stats::kStatsEndMarker);
    // The first pass is a slow one (disks, sockets, sensors), the next few are not.
    stats::MarkedStream stream(marker);
    const QStringList passes = stream.add(runLocally(stats::statsLoopScript(true), marker, 5));
    for (pid_t pid : sleepers) kill(pid, SIGTERM);
    for (pid_t pid : sleepers) waitpid(pid, nullptr, 0);
    if (passes.size() < 5) {
        std::printf("the loop printed %d passes, not 5\n", int(passes.size()));
        return;
    }
    const int rounds = 20000;
    double best = 1e9;
    size_t rows = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        stats::ServerStats history;
        const double start = threadSeconds();
        for (int i = 0; i < rounds; ++i) {
            // A slow pass every fifth, as the loop sends them.
            const stats::StatsSample sample = stats::parseStatsSample(passes[i % 5], &info);
            history.add(sample, std::chrono::seconds(2), &info);
            rows = sample.topProcesses ? sample.topProcesses->size() : 0;
        }
        best = std::min(best, threadSeconds() - start);
    }
    std::printf("processes on the machine %d, process rows in a pass %zu, pass of %lld characters\n", processes, rows,
                static_cast<long long>(passes[1].size()));
    std::printf("parse + apply       %8.1f us a pass  (goal: under 1000)\n", best / rounds * 1e6);
}

// Processor seconds of a process and the children it waited for.
double processSeconds(const std::string &pid)
{
    std::ifstream file("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f;
    std::string word;
    while (fields >> word) f.push_back(word);
    if (f.size() < 15) return 0;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (std::stod(f[11]) + std::stod(f[12]) + std::stod(f[13]) + std::stod(f[14])) / ticks;
}

// The loops' shells: "sh -s" processes under the given servers.
std::vector<std::string> loopShells(const std::set<std::string> &servers)
{
    std::map<std::string, std::string> parent;
    std::map<std::string, std::string> command;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path().string() + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        std::string ppid;
        rest >> state >> ppid;
        parent[pid] = ppid;
        std::ifstream cmd(entry.path().string() + "/cmdline");
        command[pid] = std::string((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> shells;
    for (const auto &[pid, line] : command) {
        if (line != std::string("sh\0-s\0", 6)) continue;
        for (std::string up = parent[pid]; !up.empty() && up != "0" && up != "1"; up = parent[up]) {
            if (servers.count(up)) {
                shells.push_back(pid);
                break;
            }
        }
    }
    return shells;
}

void watchSixteen(int seconds)
{
    if (!core::Zelvik::instance().isInitialised()) {
        bool ready = false;
        [](bool &r) -> QCoro::Task<void> {
            co_await core::Zelvik::instance().init();
            r = true;
        }(ready);
        spin([&] { return ready; }, 20000);
    }
    vault::AppData data;
    app::AppController controller(data);
    // Runs check host keys only where the controller can ask; every key is known beforehand, so
    // nothing is asked and the asker refuses anything else.
    auto asker = std::make_shared<FakeAsker>();
    asker->answer = false;
    controller.setAsker(asker);
    std::vector<std::unique_ptr<qv::test::TestSshd>> servers;
    std::set<std::string> serverPids;
    std::vector<stats::ServerStatsModel *> models;
    for (int i = 0; i < 16; ++i) {
        qv::test::TestSshd::Options options;
        options.passwordUser = false;
        options.logLevel = "ERROR";
        servers.push_back(std::make_unique<qv::test::TestSshd>(options));
        servers.back()->start();
        std::ifstream pidFile(servers.back()->folder() + "/sshd.pid");
        std::string pid;
        pidFile >> pid;
        serverPids.insert(pid);
        const auto host = qv::test::addLoopbackHost(data, *servers.back(), QStringLiteral("server %1").arg(i));
        data.knownHosts.push_back([&] {
            auto known = std::make_shared<vault::KnownHost>();
            known->host = QStringLiteral("127.0.0.1");
            known->port = servers.back()->port();
            known->openssh = QString::fromStdString(servers.back()->hostPublicKey());
            // The connection offers only the algorithms of the keys it knows.
            known->algorithm = known->openssh.section(QLatin1Char(' '), 0, 0);
            return known;
        }());
        auto *model = stats::ServerStatsModel::of(controller, host);
        model->setVisible(true);
        model->watch();
        models.push_back(model);
    }
    std::map<stats::ServerStatsModel *, std::set<double>> passes;
    for (auto *model : models) {
        QObject::connect(model, &stats::ServerStatsModel::changed, model, [model, &passes] {
            const auto &latest = model->stats().latest;
            if (latest && latest->uptime) passes[model].insert(*latest->uptime);
        });
    }
    const bool allReady = spin(
        [&] {
            for (auto *model : models)
                if (model->phase() != stats::StatsPhase::ready) return false;
            return true;
        },
        60000);
    if (!allReady) {
        std::printf("not every server became ready\n");
        for (auto *model : models)
            if (model->problem()) std::printf("  problem: %s\n", model->problem()->toUtf8().constData());
        return;
    }
    spin([] { return false; }, 3000); // past the first, slow pass
    const std::vector<std::string> shells = loopShells(serverPids);
    std::map<std::string, double> loopBefore;
    for (const auto &pid : shells) loopBefore[pid] = processSeconds(pid);
    for (auto &[model, seen] : passes) seen.clear();
    const double mainBefore = threadSeconds();
    QElapsedTimer wall;
    wall.start();
    spin([] { return false; }, seconds * 1000);
    const double mainSeconds = threadSeconds() - mainBefore;
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    double loopSeconds = 0;
    for (const auto &pid : shells) loopSeconds += processSeconds(pid) - loopBefore[pid];
    size_t passCount = 0;
    for (const auto &[model, seen] : passes) passCount += seen.size();

    // top, as often as one loop passes, for as many passes.
    const int topRuns = 10;
    const double topBefore = childSeconds();
    for (int i = 0; i < topRuns; ++i) {
        if (std::system("top -b -n 1 >/dev/null 2>&1") != 0) break;
        spin([] { return false; }, 2000);
    }
    const double topPerRun = (childSeconds() - topBefore) / topRuns;

    std::printf("servers 16, loop shells found %zu, watched %.1f s, passes %zu\n", shells.size(), wallSeconds,
                passCount);
    std::printf("main thread        %8.2f %% of a core  (goal: under 5)\n", 100.0 * mainSeconds / wallSeconds);
    std::printf("loop on the server %8.1f ms a pass\n", passCount ? 1000.0 * loopSeconds / double(passCount) : 0.0);
    std::printf("top -b -n 1        %8.1f ms a run   (goal: the loop no more than top)\n", 1000.0 * topPerRun);
    for (auto *model : models) model->dispose();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    parseAndApply();
    watchSixteen(seconds);
    return 0;
}
