// The cost of recording a session that prints a lot: `cat` of a 50 MB text file in a local shell
// and over the test sshd, through the real libzelvik.so as the app drives it, with recording off
// and on (redaction and typed input on). For each run: the wall time from the typed line to the
// frame that shows the line after the file, and the processor time of this process over the same
// span (the core's reading, emulator, frames and the recorder's writer; the shell and cat are
// other processes, the same in both modes), then the output the recorder could not keep (the
// goal is none). Runs under tests/support/keyring/with-keyring.sh for the store's local key:
//   tests/support/keyring/with-keyring.sh taskset -c 11,12 ./build/bench/recordings/zelvik_recording_cat_bench [MB] [runs]
#include "tests/support/FrameText.h"
#include "tests/support/RealCore.h"
#include "tests/support/home/PrivateHome.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/records/RecordingRecords.h"
#include "core_api/wire/records/TerminalRecords.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qv::test::RealCore;
using Clock = std::chrono::steady_clock;

enum : int32_t {
    kAnswerHostKey = 44,
    kLocalKeyRef = 166,
    kNewSessionId = 175,
    kOpenLocal = 177,
    kOpenSsh = 180,
    kRecordingInit = 197,
    kRecordingList = 198,
    kRecordingStart = 205,
    kRecordingStop = 207,
    kTerminalClose = 322,
    kTerminalWrite = 354,
};

RealCore &core() { return RealCore::instance(); }

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool succeeded(const RealCore::Message &reply)
{
    return !reply.empty() && reply[0] == uint8_t(wire::ReplyAction::Success);
}

template<class T> T resultOf(const RealCore::Message &reply)
{
    T value{};
    if (!succeeded(reply)) return value;
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    wire::decode(reader, value);
    return value;
}

// Log-like lines of printable text, made with a fixed seed.
void writeFile(const fs::path &path, uint64_t bytes)
{
    std::mt19937 random(7);
    std::ofstream out(path, std::ios::binary);
    uint64_t written = 0;
    std::string line;
    while (written < bytes) {
        line = "2026-12-20T10:" + std::to_string(random() % 60) + " INFO worker-" + std::to_string(random() % 64) + ":";
        const size_t words = 6 + random() % 10;
        for (size_t w = 0; w < words; ++w) line += " item" + std::to_string(random() % 100000);
        line += '\n';
        out << line;
        written += line.size();
    }
}

class Session {
public:
    explicit Session(bool ssh, const qv::test::TestSshd *sshd) : _id(core().sync<uint64_t>(kNewSessionId))
    {
        wire::Writer args;
        int32_t op = kOpenLocal;
        if (ssh) {
            const auto &user = *sshd->passwordUser();
            wire::SshOpenOptions options;
            options.hop.address = sshd->address();
            options.hop.port = sshd->port();
            options.hop.username = user.name;
            options.hop.auths = {wire::SshAuthPassword{user.password}};
            options.cols = 120;
            options.rows = 40;
            wire::encode(args, _id);
            wire::encode(args, options);
            op = kOpenSsh;
        } else {
            wire::encode(args, _id);
            wire::encode(args, uint16_t(120));
            wire::encode(args, uint16_t(40));
            wire::encode(args, false);
        }
        int64_t setup = 0;
        _events = core().openStream(op, args, setup);
        _ok = succeeded(core().next(setup).value_or(RealCore::Message{}));
        type("echo READY-$((1+1))\r");
        _ok = _ok && waitShown("READY-2");
    }
    ~Session() { core().async(kTerminalClose, _id); }
    bool ok() const { return _ok; }
    uint64_t id() const { return _id; }
    void type(const std::string &text)
    {
        wire::Writer w;
        wire::encode(w, _id);
        wire::encode(w, std::vector<uint8_t>(text.begin(), text.end()));
        core().callSync(kTerminalWrite, w);
    }
    // Reads the session's events one by one until a frame shows the text (answering a host-key
    // question on the way).
    bool waitShown(const std::string &text)
    {
        const auto deadline = Clock::now() + std::chrono::minutes(5);
        while (Clock::now() < deadline) {
            const auto message = core().next(_events, std::chrono::seconds(60));
            if (!message) return false;
            if (testing_support::messageShows(*message, text)) return true;
            const auto event = testing_support::terminalEventOf(*message);
            if (!event) continue;
            if (auto *question = std::get_if<wire::TerminalEventHostKeyRequest>(&*event))
                core().async(kAnswerHostKey, question->requestId, true);
            if (std::holds_alternative<wire::TerminalEventClosed>(*event)) return false;
        }
        return false;
    }

private:
    uint64_t _id;
    int64_t _events = 0;
    bool _ok = false;
};

struct Run {
    double wallMs = 0;
    double cpuMs = 0;
    uint64_t dropped = 0;
};

Run runOnce(bool ssh, bool record, const fs::path &file, const qv::test::TestSshd *sshd, int serial)
{
    Run run;
    std::string recording;
    Session session(ssh, sshd);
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
    const std::string end = "CAT-" + std::to_string(serial) + "-END";
    const double cpu = cpuSeconds();
    const auto start = Clock::now();
    session.type("cat '" + file.string() + "'; echo CAT-$((" + std::to_string(serial) + "))-END\r");
    if (!session.waitShown(end)) {
        std::fprintf(stderr, "the end of the output never showed\n");
        std::exit(1);
    }
    run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.cpuMs = (cpuSeconds() - cpu) * 1000;
    if (record) {
        core().async(kRecordingStop, session.id());
        const auto list = resultOf<std::vector<wire::RecordingItem>>(core().async(kRecordingList));
        for (const auto &item : list)
            if (item.id == recording) run.dropped += item.droppedBytes;
    }
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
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
    writeFile(file, megabytes * 1000 * 1000);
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
