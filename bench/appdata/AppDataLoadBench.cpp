// Loading a large vault into the app's model through the real core library, and writing one
// host edit back. The vault (10,000 hosts in 500 groups, 2,000 keys, 500 snippets) is built once
// by the app's own vault store, so every entity looks as the app writes it. Prints the median time
// of AppData::load (the store lists every record type through libzelvik.so and builds the model),
// the peak resident memory (VmHWM) and the idle proportional set size (Pss) of a fresh process that
// opens the vault and loads it once, and
// the median time for one host edit to be written back (VaultStore::save through flushQuietly).
// Before the loads it times the core's side alone: the public-key filling every load asks for,
// and the listings a load asks for at once, through the wire and decoded, without the model; after
// them, the same in fresh processes, as every start of the app asks them.
//
// Needs a Secret Service for the device's local key; run it on a private one:
//   tests/support/keyring/with-keyring.sh build/bench/appdata/quorvane_appdata_bench

#include "bench/support/LargeVault.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "data/vault/AppData.h"
#include "data/vault/LoadMarks.h"
#include "data/vault/VaultStore.h"
#include "data/vault/ZelvikVaultCore.h"
#include "host/HeapPolicy.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vault;
using testing_support::awaitTask;
using Clock = std::chrono::steady_clock;

namespace {

using bench_support::kGroups;
using bench_support::kHosts;
using bench_support::kKeys;
using bench_support::kSnippets;
constexpr int kLoadRuns = 7;
constexpr int kEditRuns = 101;
constexpr int kTimeoutMs = 600000;
constexpr const char *kPassword = "bench password";

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of every thread of this process (the app's and the core's) in milliseconds: on a shared
// machine it moves less than wall time.
double cpuMillis()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Minor page faults of the process so far: first touches of fresh memory, which a fresh process
// pays for and which move far less with the machine's load than its times.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// CPU time of this thread in milliseconds: the model's own work, which nothing overlaps.
double threadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A line of /proc/self/status in KiB, such as VmHWM (the peak resident set) or VmRSS.
long statusKiB(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
    return -1;
}

// The proportional set size (Pss) of this process in KiB, from /proc/self/smaps_rollup: its own
// pages whole, shared libraries' pages split among the processes that map them.
long pssKiB()
{
    std::ifstream in("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Pss:", 0) == 0) return std::atol(line.c_str() + 4);
    return -1;
}

struct Opened {
    Opened() : store(std::make_shared<ZelvikVaultCore>()), data(&store) { }
    VaultStore store;
    AppData data;
};

// Runs a task to its end in an event loop that sleeps between events, so that the main thread's
// CPU time is the work done there (awaitTask polls the loop, which would count too).
template<class T> T awaitSleeping(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr failure;
    const auto run = [&]() -> QCoro::Task<void> {
        try {
            T got = co_await task;
            value.emplace(std::move(got));
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    QCoro::Task<void> running = run();
    QTimer::singleShot(kTimeoutMs, &loop, [&loop] { loop.quit(); });
    if (!done) loop.exec();
    if (!done) throw std::runtime_error("the task did not finish in time");
    if (failure) std::rethrow_exception(failure);
    return std::move(*value);
}

std::unique_ptr<Opened> load()
{
    auto opened = std::make_unique<Opened>();
    // AppData::load gives no value: wrapped so that the one waiting helper serves it.
    const auto loading = [](AppData &data) -> QCoro::Task<bool> {
        co_await data.load();
        co_return true;
    };
    awaitSleeping(loading(opened->data));
    return opened;
}

// The record types a load lists, all asked at once as VaultStore::loadInto asks them.
constexpr std::array kListedTypes = {
    "ssh_key",    "proxy",      "identity",  "snippet_package", "snippet",       "ssh_config",
    "host_chain", "group",      "tag",       "telnet_config",   "host",          "tag_host",
    "port_rule",  "known_host", "workgroup", "terminal_theme",  "sensitive_rule"};

struct Listed {
    size_t entities = 0;
    size_t bytes = 0;
};

QCoro::Task<Listed> listAllAtOnce()
{
    std::vector<QCoro::Task<std::vector<wire::StoredEntity>>> listings;
    for (const char *type : kListedTypes) listings.push_back(core::vault::entityList(type));
    Listed listed;
    for (auto &listing : listings) {
        const std::vector<wire::StoredEntity> entities = co_await listing;
        listed.entities += entities.size();
        for (const auto &entity : entities) listed.bytes += entity.content.size();
    }
    co_return listed;
}

// Child mode: a fresh process that opens the vault without the password (the quick unlock with
// the local key) and loads it into a model once; prints VmHWM before and after the load.
int loadOnce(const std::string &path)
{
    awaitTask(core::Zelvik::instance().init());
    const auto localKey = awaitTask(core::vault::keychainLocalKeyRef());
    awaitTask(core::vault::vaultUnlockRemembered(path, localKey, std::nullopt), kTimeoutMs);
    const long before = statusKiB("VmHWM:");
    const long pssBefore = pssKiB();
    const auto opened = load();
    const long hwm = statusKiB("VmHWM:");
    // Idle: what the load left queued has run (the store hands the heap the load freed back
    // once loads have stopped for a while), the model stands as a screen would hold it.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < VaultStore::kTrimAfterLoadMs + 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    std::printf("%zu %ld %ld %ld %ld\n", opened->data.hosts.size(), before, hwm, pssBefore, pssKiB());
    return 0;
}

// Child mode: a fresh process, as every start of the app is one, opens the vault without the
// password and asks what a load asks of the core first: the public-key filling, then the listings
// all at once (as the store asks them, beside it). Prints both times and the process's CPU time.
int listOnce(const std::string &path)
{
    awaitTask(core::Zelvik::instance().init());
    const auto localKey = awaitTask(core::vault::keychainLocalKeyRef());
    awaitTask(core::vault::vaultUnlockRemembered(path, localKey, std::nullopt), kTimeoutMs);
    const double cpuStart = cpuMillis();
    const long faultsStart = minorFaults();
    const auto start = Clock::now();
    auto filling = core::vault::vaultFillPublicKeys();
    auto listing = listAllAtOnce();
    const uint32_t filled = awaitSleeping(std::move(filling));
    const double fill = millisSince(start);
    const Listed listed = awaitSleeping(std::move(listing));
    std::printf("%u %.2f %.2f %.2f %zu %ld\n", filled, fill, millisSince(start), cpuMillis() - cpuStart,
                listed.entities, minorFaults() - faultsStart);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The host program's arena cap, before any thread, as the app starts with it.
    host::limitHeapArenas();
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--load-once") == 0) return loadOnce(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--list-once") == 0) return listOnce(argv[2]);
    if (qEnvironmentVariableIsEmpty("QV_TEST_KEYRING")) {
        std::fprintf(stderr,
                     "run this through tests/support/keyring/with-keyring.sh, which gives it a private keyring\n");
        return 2;
    }

    const auto folder = std::filesystem::temp_directory_path() / ("qv-appdata-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    qputenv("QUORVANE_APP_SUPPORT", QByteArray::fromStdString(folder.string()));
    const std::string path = (folder / "vault.db").string();
    awaitTask(core::Zelvik::instance().init());
    const auto localKey = awaitTask(core::vault::keychainLocalKeyRef());
    awaitTask(core::vault::vaultCreate(path, localKey, "bench@vault.invalid", kPassword), kTimeoutMs);
    awaitTask(core::vault::vaultRemember(kPassword), kTimeoutMs);

    auto start = Clock::now();
    {
        Opened building;
        bench_support::fillLargeVault(building.data);
        if (!awaitTask(building.data.flushQuietly(), kTimeoutMs) || !building.data.refused().empty()) {
            std::fprintf(stderr, "building the vault failed: %s\n", qPrintable(building.store.lastError()));
            return 1;
        }
    }
    std::printf("built %d hosts in %d groups, %d keys, %d snippets through the app's store in %.0f ms\n", kHosts,
                kGroups, kKeys, kSnippets, millisSince(start));

    // The core's side alone. The first filling in a process opens every key; later ones only keys
    // written since.
    double cpuStart = cpuMillis();
    start = Clock::now();
    const uint32_t filled = awaitTask(core::vault::vaultFillPublicKeys(), kTimeoutMs);
    const double firstFill = millisSince(start), firstFillCpu = cpuMillis() - cpuStart;
    std::vector<double> fills, fillsCpu, listings, listingsCpu, listingsMain;
    for (int run = 0; run < kLoadRuns; ++run) {
        cpuStart = cpuMillis();
        start = Clock::now();
        awaitTask(core::vault::vaultFillPublicKeys(), kTimeoutMs);
        fills.push_back(millisSince(start));
        fillsCpu.push_back(cpuMillis() - cpuStart);
    }
    std::printf("public keys filled (%u filled): first call %.1f ms (CPU %.1f ms), then median %.2f ms (CPU %.1f ms) "
                "of %d\n",
                filled, firstFill, firstFillCpu, median(fills), median(fillsCpu), kLoadRuns);
    Listed listed;
    for (int run = 0; run < kLoadRuns; ++run) {
        cpuStart = cpuMillis();
        start = Clock::now();
        const double mainStart = threadCpuMillis();
        listed = awaitSleeping(listAllAtOnce());
        listings.push_back(millisSince(start));
        listingsCpu.push_back(cpuMillis() - cpuStart);
        listingsMain.push_back(threadCpuMillis() - mainStart);
    }
    std::printf("the %zu listings of a load asked at once (%zu entities, %.1f MiB of texts), listed, sent and "
                "decoded: median %.1f ms of %d (min %.1f), CPU median %.1f ms, of it the main thread %.1f ms\n",
                kListedTypes.size(), listed.entities, listed.bytes / 1048576.0, median(listings), kLoadRuns,
                *std::min_element(listings.begin(), listings.end()), median(listingsCpu), median(listingsMain));

    // QV_BENCH_LOAD_RUNS gives more loads, for a profiler to see.
    const int loadRuns = std::max(1, qEnvironmentVariableIntValue("QV_BENCH_LOAD_RUNS"));
    std::vector<double> loads, cpu, mainCpu, faults;
    std::unique_ptr<Opened> opened;
    // The load's own marks, from the start of each load, for where its time goes.
    std::map<std::string, std::vector<double>> marks;
    vault::loadMarks() = [&](const char *name) { marks[name].push_back(millisSince(start)); };
    for (int run = 0; run < std::max(kLoadRuns, loadRuns); ++run) {
        opened.reset();
        start = Clock::now();
        const double cpuStart = cpuMillis();
        const double mainStart = threadCpuMillis();
        const long faultsStart = minorFaults();
        opened = load();
        loads.push_back(millisSince(start));
        cpu.push_back(cpuMillis() - cpuStart);
        mainCpu.push_back(threadCpuMillis() - mainStart);
        faults.push_back(double(minorFaults() - faultsStart));
    }
    std::printf(
        "load into AppData (%zu hosts, %zu groups, %zu keys, %zu snippets): median %.1f ms of %d runs (min %.1f, max %.1f)\n",
        opened->data.hosts.size(), opened->data.groups.size(), opened->data.keys.size(), opened->data.snippets.size(),
        median(loads), int(loads.size()), *std::min_element(loads.begin(), loads.end()),
        *std::max_element(loads.begin(), loads.end()));
    vault::loadMarks() = nullptr;
    std::printf("the load's stages, medians from its start:");
    for (const char *stage : {"public keys filled", "hosts listed", "hosts parsed", "group", "host", "mapped",
                              "baseline set", "model loaded"})
        if (const auto times = marks.find(stage); times != marks.end())
            std::printf(" %s %.1f ms%s", stage, median(times->second), std::strcmp(stage, "model loaded") ? "," : "");
    std::printf("\n");
    std::printf("CPU time of a load, all threads: median %.1f ms\n", median(cpu));
    std::printf("CPU time of a load, main thread: median %.1f ms\n", median(mainCpu));
    std::printf("minor page faults of a load: median %.0f\n", median(faults));

    // One host changed at a time, as a saved form writes it.
    // QV_BENCH_EDIT_RUNS gives more edits, for a profiler to see.
    const int editRuns = std::max(kEditRuns, qEnvironmentVariableIntValue("QV_BENCH_EDIT_RUNS"));
    // Named as the host form names it, then without a name: the write then compares the whole
    // model, as every write did before edits named their items.
    for (const bool named : {true, false}) {
        std::vector<double> edits;
        const uint64_t wholeBefore = opened->store.wholeWrites();
        for (int run = 0; run < editRuns; ++run) {
            vault::Host &host = *opened->data.hosts[size_t(run) * 37 % opened->data.hosts.size()];
            host.label = QStringLiteral("edited %1%2").arg(run).arg(QLatin1String(named ? "" : " again"));
            if (named) opened->data.changed(host.id);
            start = Clock::now();
            const bool written = awaitTask(opened->data.flushQuietly(), kTimeoutMs);
            edits.push_back(millisSince(start));
            if (!written) {
                std::fprintf(stderr, "the edit was not written: %s\n", qPrintable(opened->store.lastError()));
                return 1;
            }
        }
        std::printf("write one host edit back%s: median %.2f ms of %d (min %.2f, max %.2f; the first after the load "
                    "%.2f; %llu of them over the whole model)\n",
                    named ? "" : ", the edit not named (the whole model compared)", median(edits), editRuns,
                    *std::min_element(edits.begin(), edits.end()), *std::max_element(edits.begin(), edits.end()),
                    edits.front(), static_cast<unsigned long long>(opened->store.wholeWrites() - wholeBefore));
    }
    opened.reset();
    awaitTask(core::vault::vaultLock());

    // What each start of the app asks first, in fresh processes (the vault's keys were looked
    // through by the loads above). QV_BENCH_FRESH_RUNS gives more of them, for steadier medians.
    const int freshRuns = std::max(kLoadRuns, qEnvironmentVariableIntValue("QV_BENCH_FRESH_RUNS"));
    std::vector<double> freshFills, freshLists, freshCpu, freshFaults;
    size_t freshEntities = 0;
    for (int run = 0; run < freshRuns; ++run) {
        QProcess fresh;
        fresh.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--list-once"), QString::fromStdString(path)});
        fresh.waitForFinished(kTimeoutMs);
        unsigned filledThere = 0;
        double fill = 0, list = 0, cpuThere = 0;
        long faults = 0;
        if (std::sscanf(fresh.readAllStandardOutput().constData(), "%u %lf %lf %lf %zu %ld", &filledThere, &fill, &list,
                        &cpuThere, &freshEntities, &faults) != 6) {
            std::fprintf(stderr, "the list-once child failed: %s\n", fresh.readAllStandardError().constData());
            return 1;
        }
        freshFills.push_back(fill);
        freshLists.push_back(list);
        freshCpu.push_back(cpuThere);
        freshFaults.push_back(double(faults));
    }
    std::printf("a fresh process: public keys filled in %.1f ms, the %zu listings (%zu entities) asked beside it "
                "decoded in %.1f ms (min %.1f), CPU %.1f ms, %.0f minor page faults: medians of %d\n",
                median(freshFills), kListedTypes.size(), freshEntities, median(freshLists),
                *std::min_element(freshLists.begin(), freshLists.end()), median(freshCpu), median(freshFaults),
                freshRuns);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load-once"), QString::fromStdString(path)});
    child.waitForFinished(kTimeoutMs);
    size_t hosts = 0;
    long before = 0, after = 0, pssBefore = 0, pssAfter = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%zu %ld %ld %ld %ld", &hosts, &before, &after,
                    &pssBefore, &pssAfter) == 5) {
        std::printf(
            "peak memory (VmHWM) of a fresh process: %.1f MiB after opening the vault, %.1f MiB after loading %zu hosts\n",
            before / 1024.0, after / 1024.0, hosts);
        std::printf("idle memory (Pss) of that process, the core and the app's model without any screen: %.1f MiB "
                    "after opening the vault, %.1f MiB with the vault loaded\n",
                    pssBefore / 1024.0, pssAfter / 1024.0);
    } else std::fprintf(stderr, "the load-once child failed: %s\n", child.readAllStandardError().constData());

    std::error_code ec;
    std::printf("vault.db: %.1f MiB\n", std::filesystem::file_size(path, ec) / 1048576.0);
    std::filesystem::remove_all(folder, ec);
    return 0;
}
