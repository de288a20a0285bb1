// The cost of recording a session that prints a lot: `cat` of a 50 MB text file in a local shell
// and over the test sshd, through the real libzelvik.so as the app drives it, with recording off
// and on (redaction and typed input on). For each run: the wall time from the typed line to the
// frame that shows the line after the file, and the processor time of this process over the same
// span (the core's reading, emulator, frames and the recorder's writer; the shell and cat are
// other processes, the same in both modes), then the output the recorder could not keep (the
// goal is none). Runs under tests/support/keyring/with-keyring.sh for the store's local key:
//   tests/support/keyring/with-keyring.sh taskset -c 11,12 ./build/bench/recordings/zelvik_recording_cat_bench [MB] [runs]
#include "bench/support/CatRuns.h"
#include "tests/support/home/PrivateHome.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/records/RecordingRecords.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace bench_support;

enum : int32_t {
    kLocalKeyRef = 166,
    kRecordingInit = 197,
    kRecordingList = 198,
    kRecordingStart = 205,
    kRecordingStop = 207,
};

qv::test::RealCore &core() { return catCore(); }

struct Run {
    double wallMs = 0;
    double cpuMs = 0;
    uint64_t dropped = 0;
};

Run runOnce(bool ssh, bool record, const fs::path &file, const qv::test::TestSshd *sshd, int serial)
{
    Run run;
    std::string recording;
    CatSession session(ssh ? sshd : nullptr);
    if (!session.ok()) {
        std::fprintf(stderr, "the session did not open\n");
        std::exit(1);
    }
    if (record) {
        wire::RecordingStart options;
        options.hostId = ssh ? std::optional<std::string>("bench-host") : std::nullopt;
        options.title = ssh ? "bench sshd" : "Local Terminal";
        if (ssh) options.secrets = {{sshd->passwordUser()->password, "password"}};
        options.redact = true;
        options.typedInput = true;
        options.appVersion = "bench";
        options.partBytes = 268435456;
        options.limitBytes = 64ull << 30;
        options.cols = 120;
        options.rows = 40;
        const auto started = core().async(kRecordingStart, session.id(), options);
        if (!succeeded(started)) {
            std::fprintf(stderr, "the recording did not start\n");
            std::exit(1);
        }
        recording = resultOf<std::string>(started);
    }
    const CatSession::Timed timed = session.timeCat(file, serial);
    run.wallMs = timed.wallMs;
    run.cpuMs = timed.cpuMs;
    if (record) {
        core().async(kRecordingStop, session.id());
        const auto list = resultOf<std::vector<wire::RecordingItem>>(core().async(kRecordingList));
        for (const auto &item : list)
            if (item.id == recording) run.dropped += item.droppedBytes;
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (!core().loaded()) {
        std::fprintf(stderr, "the core did not load: %s\n", core().loadError().c_str());
        return 1;
    }
    if (!std::getenv("QV_TEST_KEYRING")) {
        std::fprintf(stderr, "run it under tests/support/keyring/with-keyring.sh\n");
        return 2;
    }
    qv::test::PrivateHome home;
    home.enter();
    const fs::path root = fs::path(home.path()) / "bench";
    fs::create_directories(root);
    const fs::path file = root / "big.log";
    writeLog(file, megabytes * 1000 * 1000);
    const auto keyRef = resultOf<std::vector<uint8_t>>(core().async(kLocalKeyRef));
    if (!succeeded(core().async(kRecordingInit, (root / "recordings").string(), keyRef))) {
        std::fprintf(stderr, "the recordings store did not open\n");
        return 1;
    }
    qv::test::TestSshd sshd;
    sshd.start();
    std::printf("cat of %llu MB (%llu bytes), %d runs each, medians\n", (unsigned long long)megabytes,
                (unsigned long long)fs::file_size(file), runs);
    int serial = 1000;
    for (const bool ssh : {false, true}) {
        if (ssh && !sshd.passwordUser()) {
            std::printf("  over sshd: skipped, %s\n", sshd.passwordSkipReason().c_str());
            continue;
        }
        double offWall = 0, offCpu = 0;
        for (const bool record : {false, true}) {
            std::vector<double> walls, cpus;
            uint64_t dropped = 0;
            // One run first that is not counted: the file in the page cache, the shell started once.
            runOnce(ssh, record, file, &sshd, serial++);
            for (int i = 0; i < runs; ++i) {
                const Run r = runOnce(ssh, record, file, &sshd, serial++);
                walls.push_back(r.wallMs);
                cpus.push_back(r.cpuMs);
                dropped += r.dropped;
            }
            const double wall = median(walls), cpu = median(cpus);
            std::printf("  %-11s recording %-3s: to the last frame %7.0f ms, processor %7.0f ms",
                        ssh ? "over sshd," : "local,", record ? "on" : "off", wall, cpu);
            if (record)
                std::printf(" (%+.1f %% time, %+.1f %% processor), output not kept %llu bytes\n",
                            (wall / offWall - 1) * 100, (cpu / offCpu - 1) * 100, (unsigned long long)dropped);
            else std::printf("\n");
            if (!record) {
                offWall = wall;
                offCpu = cpu;
            }
        }
    }
    return 0;
}
