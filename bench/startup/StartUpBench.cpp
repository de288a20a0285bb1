// The app's start-up as the host program runs it, over a vault of 10,000 hosts. Each run is a
// fresh process (this program started again in its --start mode) that makes the application and
// the main window as the host does and runs the app's entry point. Two ways in, each its own
// section of runs:
// - remembered (the cold start of a device that made or opened its vault before): the lock screen
//   shows the logo and opens the vault by itself; prints the median of
//     (a) the process start (just before it is spawned) to the first painted lock screen (the logo),
//     (b) the start of the remembered opening to the first painted frame of the shell with the
//         vault loaded,
//     their sum, and the process start to the painted shell (the opening begins before the
//     logo's first paint, so the sum counts that overlap twice);
// - password (a device without the remembered copy): the lock screen falls back to the password
//   form; once the launch splash has gone the password is typed, as a user would; prints (a), (b)
//   from the unlock to the painted shell, and the password's key derivation alone;
// each with the time of each start-up step, the marks of (b), and the idle proportional set size
// (Pss) of the process with the shell open.
//
// Needs a Secret Service for the device's local key; run it on a private one:
//   tests/support/keyring/with-keyring.sh build/bench/startup/quorvane_startup_bench [remembered|password]
// (both sections without an argument).

#include "app/AppEntry.h"
#include "app/channels/BinaryMessenger.h"
#include "app/sessions/AppController.h"
#include "app/shell/AppShell.h"
#include "app/shell/LaunchSplash.h"
#include "app/shell/PhoneLock.h"
#include "app/shell/Root.h"
#include "app/shell/RootGates.h"
#include "app/shell/SecretKeyFlow.h"
#include "app/shell/VaultLocation.h"
#include "bench/support/LargeVault.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "data/vault/AppData.h"
#include "data/vault/LoadMarks.h"
#include "data/vault/VaultStore.h"
#include "data/vault/ZelvikVaultCore.h"
#include "host/AppLockBridge.h"
#include "host/AppLockKey.h"
#include "host/HeapPolicy.h"
#include "host/LaunchEnvironment.h"
#include "host/MainWindow.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <malloc.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using testing_support::awaitTask;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 7;
constexpr int kTimeoutMs = 600000;
constexpr int kStartTimeoutMs = 30000;
constexpr const char *kPassword = "bench password";

// steady_clock is CLOCK_MONOTONIC, one clock for every process: the parent's spawn time and the
// child's marks compare directly.
long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long procKiB(const char *file, const char *field)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// CPU time (user and system) in ms and minor page faults, of the process or of this thread.
struct Usage {
    double cpuMs = 0;
    long faults = 0;
};

Usage usage(int who)
{
    rusage r{};
    getrusage(who, &r);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {ms(r.ru_utime) + ms(r.ru_stime), r.ru_minflt};
}

template<typename T> bool under(QObject *object)
{
    for (; object; object = object->parent())
        if (qobject_cast<T *>(object)) return true;
    return false;
}

// Notes when a widget of the unlock screen and of the shell has been painted for the first time:
// after the paint event ran, so the frame's content exists.
class WatchedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    long long gatePainted = 0;
    long long shellPainted = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool paint = event->type() == QEvent::Paint;
        const bool handled = QApplication::notify(receiver, event);
        if (paint) {
            if (!gatePainted && under<shell::PhoneLock>(receiver)) gatePainted = nowNs();
            if (!shellPainted && under<shell::AppShell>(receiver)) shellPainted = nowNs();
        }
        return handled;
    }
};

bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > kStartTimeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// QV_BENCH_PLAIN_HEAP=1 starts each run directly, without the launcher's heap tunables, for a
// comparison.
bool plainHeap() { return qEnvironmentVariableIntValue("QV_BENCH_PLAIN_HEAP") != 0; }

// Child mode: one start of the app as host/main.cpp makes it, printing its marks as
// "<name> <monotonic ns>" lines. `password` types the password once the form is there.
int startOnce(int argc, char **argv, bool password)
{
    const long long entered = nowNs();
    host::restoreLaunchEnvironment();
    host::limitHeapArenas();
    host::takeLargeHeapSteps();
    host::openSecretServiceAhead();
    // The marks along the opening (the remembered opening or the password's, the core's unlock,
    // the load, the controller, the shell), in the order they are heard. Set before the entry
    // point, as the remembered opening starts with the lock screen.
    std::mutex marksMutex;
    std::vector<std::pair<std::string, long long>> openingMarks;
    vault::loadMarks() = [&](const char *name) {
        const long long at = nowNs();
        std::lock_guard lock(marksMutex);
        openingMarks.emplace_back(name, at);
    };
    WatchedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(QStringLiteral(QV_APP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quorvane"));
    std::vector<std::pair<QString, long long>> marks{{QStringLiteral("main"), entered},
                                                     {QStringLiteral("application"), nowNs()}};

    host::MainWindow mainWindow;
    channels::BinaryMessenger hostEnd;
    channels::BinaryMessenger appEnd;
    channels::BinaryMessenger::pair(hostEnd, appEnd);
    mainWindow.setUpChannels(&hostEnd);
    mainWindow.show();
    marks.emplace_back(QStringLiteral("window"), nowNs());

    bool failed = false;
    auto start = [&]() -> QCoro::Task<void> {
        try {
            co_await app::appMain({&mainWindow, &appEnd, &host::giveBackFreedHeapTops},
                                  [&marks](const QString &step) { marks.emplace_back(step, nowNs()); });
        } catch (const std::exception &e) {
            std::fprintf(stderr, "could not start: %s\n", e.what());
            failed = true;
        }
    };
    const Usage processBefore = usage(RUSAGE_SELF), threadBefore = usage(RUSAGE_THREAD);
    auto task = start();
    if (!spinUntil([&] { return failed || application.gatePainted; }) || failed) return 1;

    auto *root = qobject_cast<shell::QuorvaneApp *>(mainWindow.centralWidget());
    auto *gate = root ? qobject_cast<shell::PhoneLock *>(root->lockView()) : nullptr;
    if (!gate) {
        std::fprintf(stderr, "no lock screen: root %d\n", root != nullptr);
        return 1;
    }
    const auto opening = [&]() -> long long {
        std::lock_guard lock(marksMutex);
        for (const auto &[name, at] : openingMarks)
            if (name == "remembered opening") return at;
        return 0;
    };
    long long openingFrom = opening();
    long long splashGone = 0, splashFrom = 0;
    Usage before{processBefore}, threadStart{threadBefore};
    if (password) {
        if (!spinUntil([&] { return gate->step() == QStringLiteral("unlock"); })) {
            std::fprintf(stderr, "no password form: step %s\n", qPrintable(gate->step()));
            return 1;
        }
        // The launch splash plays its motion over the lock screen (2.2 s with a vault here) and
        // then fades; a user types the password once it has gone. Unlocking under it would time
        // the splash's frames, painted on the main thread, with the load.
        splashFrom = nowNs();
        if (!spinUntil([&] { return !root->splash() || root->splash()->ended(); })) {
            std::fprintf(stderr, "the launch splash did not end\n");
            return 1;
        }
        splashGone = nowNs();
        {
            std::lock_guard lock(marksMutex);
            openingMarks.clear();
        }
        before = usage(RUSAGE_SELF);
        threadStart = usage(RUSAGE_THREAD);
        openingFrom = nowNs();
        auto unlock = gate->unlock(QString::fromUtf8(kPassword));
        if (!spinUntil([&] { return application.shellPainted != 0; })) {
            std::fprintf(stderr, "the shell was not painted: unlocked %d, controller %d, error %s\n", unlock.isReady(),
                         root->controller() != nullptr, qPrintable(gate->error()));
            return 1;
        }
    } else {
        if (!spinUntil([&] { return application.shellPainted != 0 || gate->step() == QStringLiteral("unlock"); }) ||
            !application.shellPainted) {
            std::fprintf(stderr, "the vault did not open by itself: step %s, error %s\n", qPrintable(gate->step()),
                         qPrintable(gate->error()));
            return 1;
        }
        openingFrom = opening();
    }
    const Usage processAfter = usage(RUSAGE_SELF), threadAfter = usage(RUSAGE_THREAD);
    const size_t hosts = root->controller() ? root->controller()->data().hosts.size() : 0;
    std::vector<std::pair<std::string, long long>> heard;
    {
        std::lock_guard lock(marksMutex);
        heard = openingMarks;
    }
    vault::loadMarks() = nullptr;

    long long keyDerivation = 0;
    if (password) {
        // The password's key derivation alone, at the vault's cost (Argon2id, three passes over
        // 64 MiB), in this process once the shell is up: the floor a password unlock cannot go
        // under.
        const long long deriving = nowNs();
        unsigned char key[32];
        const unsigned char salt[crypto_pwhash_SALTBYTES] = {};
        if (sodium_init() < 0 ||
            crypto_pwhash(key, sizeof key, kPassword, std::strlen(kPassword), salt, 3, 64ull * 1024 * 1024,
                          crypto_pwhash_ALG_ARGON2ID13) != 0)
            return 1;
        keyDerivation = nowNs() - deriving;
    }

    // Idle with the shell open: what the load left queued has run and the store has handed the
    // freed heap back.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < vault::VaultStore::kTrimAfterLoadMs + 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);

    // For finding where the memory goes: the idle process's mappings, kept where asked.
    if (const QString keep = qEnvironmentVariable("QV_BENCH_SMAPS"); !keep.isEmpty()) {
        std::ifstream from("/proc/self/smaps");
        std::ofstream(QStringLiteral("%1.%2").arg(keep).arg(::getpid()).toStdString()) << from.rdbuf();
        if (FILE *heap = std::fopen(qPrintable(QStringLiteral("%1.%2.malloc").arg(keep).arg(::getpid())), "w")) {
            malloc_info(0, heap);
            std::fclose(heap);
        }
    }
    for (const auto &[name, at] : marks) std::printf("step %s %lld\n", qPrintable(name), at);
    for (const auto &[name, at] : heard) std::printf("mark %lld %s\n", at, name.c_str());
    std::printf("keyDerivation %lld\nsplashGone %lld\n", keyDerivation, splashGone - splashFrom);
    std::printf("cpu %.1f %.1f %ld\n", processAfter.cpuMs - before.cpuMs, threadAfter.cpuMs - threadStart.cpuMs,
                processAfter.faults - before.faults);
    std::printf("gatePainted %lld\nopening %lld\nshellPainted %lld\nhosts %zu\npss %ld\nhwm %ld\n",
                application.gatePainted, openingFrom, application.shellPainted, hosts,
                procKiB("/proc/self/smaps_rollup", "Pss:"), procKiB("/proc/self/status", "VmHWM:"));
    std::fflush(stdout);
    // The figures are out; the process's teardown is not what is measured.
    _exit(0);
}

struct Run {
    double toGate = 0, openingToShell = 0, toShell = 0;
    double pssMiB = 0, hwmMiB = 0;
    size_t hosts = 0;
    std::vector<std::pair<std::string, double>> steps; // name, ms from the process spawn
    std::vector<std::pair<std::string, double>> marks; // name, ms from the opening's start
    double keyDerivation = 0;
    double cpuMs = 0, mainCpuMs = 0; // of (b) with the password; from the entry point when remembered
    long faults = 0;                 // minor page faults in the same span
};

bool parse(const QByteArray &output, long long spawned, Run &run)
{
    long pss = 0, hwm = 0;
    long long gate = 0, opening = 0, shell = 0;
    const auto ms = [spawned](long long ns) { return (ns - spawned) / 1e6; };
    std::vector<std::pair<std::string, long long>> marks;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("mark ")) {
            const qsizetype space = line.indexOf(' ', 5);
            marks.emplace_back(line.mid(space + 1).toStdString(), line.mid(5, space - 5).toLongLong());
            continue;
        }
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 4 && words[0] == "cpu") {
            run.cpuMs = words[1].toDouble();
            run.mainCpuMs = words[2].toDouble();
            run.faults = words[3].toLong();
            continue;
        }
        if (words.size() == 3 && words[0] == "step")
            run.steps.emplace_back(words[1].toStdString(), ms(words[2].toLongLong()));
        else if (words.size() == 2) {
            if (words[0] == "gatePainted") gate = words[1].toLongLong();
            else if (words[0] == "opening") opening = words[1].toLongLong();
            else if (words[0] == "shellPainted") shell = words[1].toLongLong();
            else if (words[0] == "hosts") run.hosts = words[1].toULongLong();
            else if (words[0] == "pss") pss = words[1].toLong();
            else if (words[0] == "hwm") hwm = words[1].toLong();
            else if (words[0] == "keyDerivation") run.keyDerivation = words[1].toLongLong() / 1e6;
        }
    }
    if (!gate || !opening || !shell) return false;
    for (const auto &[name, at] : marks) run.marks.emplace_back(name, (at - opening) / 1e6);
    run.marks.emplace_back("shell painted", (shell - opening) / 1e6);
    run.toGate = ms(gate);
    run.openingToShell = (shell - opening) / 1e6;
    run.toShell = ms(shell);
    run.pssMiB = pss / 1024.0;
    run.hwmMiB = hwm / 1024.0;
    return true;
}

// Takes away the copy that opens the vault without its password, as on a device that never
// proved the password; a password unlock keeps it again, so before every start of that section.
bool forgetRememberedCopy(const std::filesystem::path &database)
{
    sqlite3 *db = nullptr;
    bool done = sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "DELETE FROM meta WHERE name = 'wrap_device'", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_changes(db) == 1;
    sqlite3_close(db);
    return done;
}

int measure(bool password, int runs, const std::filesystem::path &database)
{
    const char *way = password ? "password" : "remembered";
    std::printf("\n== %s opening (%s) ==\n", way,
                plainHeap() ? "started directly: QV_BENCH_PLAIN_HEAP" : "started through the launcher");
    std::vector<Run> done;
    for (int i = 0; i < runs; ++i) {
        if (password && !forgetRememberedCopy(database)) {
            std::fprintf(stderr, "the remembered copy could not be taken away\n");
            return 1;
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const long long spawned = nowNs();
        // Started as users start the app: through its launcher, unless the plain heap is asked for.
        QStringList command;
        if (!plainHeap()) command << QStringLiteral(QV_LAUNCHER) << QStringLiteral("--program");
        // A tool the child runs under, for finding where the memory goes (e.g. "heaptrack -o file").
        command << qEnvironmentVariable("QV_BENCH_WRAP").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        command << QCoreApplication::applicationFilePath()
                << (password ? QStringLiteral("--start-password") : QStringLiteral("--start"));
        child.start(command.takeFirst(), command);
        child.waitForFinished(kTimeoutMs);
        Run run;
        if (child.exitCode() != 0 || !parse(child.readAllStandardOutput(), spawned, run)) {
            std::fprintf(stderr, "start %d failed\n", i + 1);
            return 1;
        }
        std::printf("start %d: lock screen painted %.1f ms after spawn, shell painted %.1f ms after the %s "
                    "(%.1f ms after spawn, %zu hosts), Pss %.1f MiB\n",
                    i + 1, run.toGate, run.openingToShell, password ? "unlock" : "remembered opening began",
                    run.toShell, run.hosts, run.pssMiB);
        done.push_back(std::move(run));
    }

    std::vector<double> gate, shell, sum, total, pss, hwm;
    for (const Run &run : done) {
        gate.push_back(run.toGate);
        shell.push_back(run.openingToShell);
        sum.push_back(run.toGate + run.openingToShell);
        total.push_back(run.toShell);
        pss.push_back(run.pssMiB);
        hwm.push_back(run.hwmMiB);
    }
    const auto range = [](const std::vector<double> &v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    std::printf(
        "\n(a) process start to the first painted lock screen (%s): median %.1f ms of %d (min %.1f, max %.1f)\n",
        password ? "the logo, then the password form" : "the logo", median(gate), runs, range(gate).first,
        range(gate).second);
    std::printf("(b) %s to the first painted shell frame, %zu hosts: median %.1f ms (min %.1f, max %.1f)\n",
                password ? "the password unlock" : "the start of the remembered opening", done.front().hosts,
                median(shell), range(shell).first, range(shell).second);
    std::printf("(a)+(b): median %.1f ms (goal: under 300 ms)\n", median(sum));
    if (!password)
        std::printf("process start to the first painted shell frame: median %.1f ms (min %.1f, max %.1f)\n",
                    median(total), range(total).first, range(total).second);
    std::printf("idle Pss with the shell open: median %.1f MiB (goal: under 120 MB = %.1f MiB); peak VmHWM %.1f MiB\n",
                median(pss), 120e6 / 1048576.0, median(hwm));

    // Where the time of (a) goes: each step's start, median over the runs, from the spawn.
    std::printf("\nstart-up steps, median ms from the spawn at which each starts:\n");
    for (size_t s = 0; s < done.front().steps.size(); ++s) {
        std::vector<double> at;
        for (const Run &run : done)
            if (s < run.steps.size()) at.push_back(run.steps[s].second);
        std::printf("  %-30s %7.1f\n", done.front().steps[s].first.c_str(), median(at));
    }
    std::printf("  %-30s %7.1f\n", "lock screen painted", median(gate));

    // Where the time of (b) goes: each mark, median over the runs, from the opening's start; the
    // steps between them: the keychain reads, the core's unlock (with the password mostly its
    // key derivation), the core's listing and the app's parsing, mapping into the model, the
    // baseline of writes, the controller, the shell's construction, its layout and first paint.
    std::printf("\n%s to shell, median ms from its start at which each mark is heard (and since the one before):\n",
                password ? "password unlock" : "remembered opening");
    // The listings arrive in no fixed order: each mark's median, in the order of the medians.
    std::map<std::string, std::vector<double>> heard;
    for (const Run &run : done)
        for (const auto &[name, at] : run.marks) heard[name].push_back(at);
    std::vector<std::pair<double, std::string>> medians;
    for (const auto &[name, at] : heard) medians.emplace_back(median(at), name);
    std::sort(medians.begin(), medians.end());
    double before = 0;
    for (const auto &[here, name] : medians) {
        std::printf("  %-30s %7.1f  (+%.1f)\n", name.c_str(), here, here - before);
        before = here;
    }
    std::vector<double> cpu, mainCpu, faults, derivation;
    for (const Run &run : done) {
        cpu.push_back(run.cpuMs);
        mainCpu.push_back(run.mainCpuMs);
        faults.push_back(double(run.faults));
        derivation.push_back(run.keyDerivation);
    }
    std::printf("  CPU time %s, median: %.1f ms every thread, %.1f ms the main thread; %.0f minor page faults\n",
                password ? "of (b)" : "from the entry point to the painted shell", median(cpu), median(mainCpu),
                median(faults));
    if (password)
        std::printf("  the password's key derivation alone (Argon2id, 3 passes, 64 MiB), median: %.1f ms\n",
                    median(derivation));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--start") == 0) return startOnce(argc, argv, false);
    if (argc == 2 && std::strcmp(argv[1], "--start-password") == 0) return startOnce(argc, argv, true);
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QV_TEST_KEYRING")) {
        std::fprintf(stderr,
                     "run this through tests/support/keyring/with-keyring.sh, which gives it a private keyring\n");
        return 2;
    }
    const QString section = argc >= 2 ? QString::fromUtf8(argv[1]) : QString();
    if (!section.isEmpty() && section != QLatin1String("remembered") && section != QLatin1String("password")) {
        std::fprintf(stderr, "usage: %s [remembered|password]\n", argv[0]);
        return 2;
    }

    // A private home for the app's settings and caches, the vault in a folder of its own.
    const auto folder = std::filesystem::temp_directory_path() / ("qv-startup-bench-" + std::to_string(getpid()));
    const auto home = folder / "home";
    const auto support = folder / "support";
    std::filesystem::create_directories(home / ".config");
    std::filesystem::create_directories(home / ".cache");
    std::filesystem::create_directories(support);
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / ".config").string()));
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((home / ".cache").string()));
    qputenv("QUORVANE_APP_SUPPORT", QByteArray::fromStdString(support.string()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The app keeps its vault in the support folder scoped as the host names it (a development
    // build's apart from an installed one's).
    const std::filesystem::path scoped = support.string() + host::AppLockBridge::keychainScope().toStdString();
    std::filesystem::create_directories(scoped);

    awaitTask(core::Zelvik::instance().init());
    // The local vault as the app's first-open screen makes it (its Secret Key kept in the store the
    // unlock reads, this device able to open it by itself), its recovery kit already confirmed so
    // the opening leads to the shell.
    shell::SecretKeyFlow flow(shell::VaultLocation::in(QString::fromStdString(scoped.string())));
    awaitTask(flow.create(QString::fromUtf8(kPassword)), kTimeoutMs);
    flow.kitSeen();
    const auto built = Clock::now();
    {
        vault::VaultStore store(std::make_shared<vault::ZelvikVaultCore>());
        vault::AppData data(&store);
        bench_support::fillLargeVault(data);
        if (!awaitTask(data.flushQuietly(), kTimeoutMs) || !data.refused().empty()) {
            std::fprintf(stderr, "building the vault failed: %s\n", qPrintable(store.lastError()));
            return 1;
        }
    }
    awaitTask(core::vault::vaultLock());
    std::printf("built %d hosts in %d groups, %d keys, %d snippets through the app's store in %.0f ms\n",
                bench_support::kHosts, bench_support::kGroups, bench_support::kKeys, bench_support::kSnippets,
                std::chrono::duration<double, std::milli>(Clock::now() - built).count());

#ifdef __GLIBC__
    // Each start forks this process, and a fork copies its page tables: the heap left from building
    // the vault (over 200 MiB resident) made every spawn slower than a launcher's. Handed back, the
    // spawn costs what it costs from a small process.
    malloc_trim(0);
#endif
    const int runs = std::max(kRuns, qEnvironmentVariableIntValue("QV_BENCH_START_RUNS"));
    int failed = 0;
    if (section.isEmpty() || section == QLatin1String("remembered"))
        failed = measure(false, runs, flow.location().databasePath.toStdString());
    if (!failed && (section.isEmpty() || section == QLatin1String("password")))
        failed = measure(true, runs, flow.location().databasePath.toStdString());

    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return failed;
}
