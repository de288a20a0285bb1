// The cost of hiding sensitive data in a session that prints a lot: `cat` of a 50 MB log in a
// local shell through the real libzelvik.so as the app drives it, with hiding off and on (10
// known secrets, 20 learned rules, personal data covered), the runs of both modes taken in turn
// in one process. For each run: the wall time from the typed line to the frame that shows the
// line after the file, and this process's processor time over the same span (the core's reading,
// emulator, covering and frames; the shell and cat are other processes, the same in both modes).
//   taskset -c 7,8 ./build/bench/sensitive/zelvik_sensitive_cat_bench [MB] [runs]
#include "bench/support/CatRuns.h"
#include "tests/support/home/PrivateHome.h"

#include "core_api/wire/records/CommonRecords.h"
#include "zelvik/sensitive/SensitiveRules.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace bench_support;

constexpr int32_t kTerminalSetSensitive = 349;

std::vector<std::string> knownSecrets()
{
    std::vector<std::string> out;
    for (int i = 0; i < 10; ++i) out.push_back("S3cret-" + std::to_string(1000 + i * 37) + "-pass");
    return out;
}

std::vector<std::string> learnedRules()
{
    using namespace zelvik::sensitive;
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i) out.push_back(ruleText(labelRule(true, "APP_KEY_" + std::to_string(i))));
    for (int i = 0; i < 5; ++i) out.push_back(ruleText(prefixRule(true, "tk" + std::to_string(i) + "_")));
    for (int i = 0; i < 5; ++i) out.push_back(ruleText(exactRule(true, "opaque-value-" + std::to_string(i))));
    for (int i = 0; i < 3; ++i) out.push_back(ruleText(columnRule(true, "TOKEN" + std::to_string(i))));
    out.push_back(ruleText(exactRule(false, "10.0.0.1")));
    out.push_back(ruleText(labelRule(false, "hostname")));
    return out;
}

// What a real log holds now and then: addresses, e-mails, ids, tokens, the saved secrets.
void addSensitive(std::mt19937 &random, std::string &line)
{
    static const auto secrets = knownSecrets();
    switch (random() % 16) {
    case 0:
        line += " from 192.168." + std::to_string(random() % 256) + "." + std::to_string(random() % 256);
        break;
    case 1:
        line += " user=ann" + std::to_string(random() % 100) + "@example.com";
        break;
    case 2:
        line += " request 123e4567-e89b-12d3-a456-4266141740" + std::to_string(10 + random() % 90);
        break;
    case 3:
        line += " password=" + secrets[random() % secrets.size()];
        break;
    case 4:
        line += " APP_KEY_2=abc" + std::to_string(random() % 1000) + " tk3_zzz" + std::to_string(random() % 100);
        break;
    default:
        break;
    }
}

void hide(const CatSession &session, bool on)
{
    std::vector<wire::KnownSecret> secrets;
    for (const auto &s : knownSecrets()) secrets.push_back({s, "password"});
    wire::Writer w;
    wire::encode(w, session.id());
    wire::encode(w, on);
    wire::encode(w, true);
    wire::encode(w, secrets);
    wire::encode(w, learnedRules());
    catCore().callSync(kTerminalSetSensitive, w);
}

CatSession::Timed runOnce(bool hiding, const fs::path &file, int serial)
{
    CatSession session;
    if (!session.ok()) {
        std::fprintf(stderr, "the session did not open\n");
        std::exit(1);
    }
    hide(session, hiding);
    return session.timeCat(file, serial);
}

qv::test::RealCore &core() { return catCore(); }

} // namespace

int main(int argc, char **argv)
{
    const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (!core().loaded()) {
        std::fprintf(stderr, "the core did not load: %s\n", core().loadError().c_str());
        return 1;
    }
    qv::test::PrivateHome home;
    home.enter();
    const fs::path root = fs::path(home.path()) / "bench";
    fs::create_directories(root);
    const fs::path file = root / "big.log";
    writeLog(file, megabytes * 1000 * 1000, addSensitive);
    const double mb = double(fs::file_size(file)) / 1e6;
    std::printf("cat of %.1f MB in a local shell, 120 x 40, %d runs of each mode in turn, medians\n", mb, runs);
    int serial = 1000;
    // One run of each first that is not counted: the file in the page cache, the shell started.
    runOnce(false, file, serial++);
    runOnce(true, file, serial++);
    std::vector<double> walls[2], cpus[2];
    for (int i = 0; i < runs; ++i) {
        for (const bool hiding : {false, true}) {
            const CatSession::Timed r = runOnce(hiding, file, serial++);
            walls[hiding].push_back(r.wallMs);
            cpus[hiding].push_back(r.cpuMs);
        }
    }
    const double offWall = median(walls[0]), onWall = median(walls[1]);
    const double offCpu = median(cpus[0]), onCpu = median(cpus[1]);
    std::printf("  hiding off: to the last frame %7.0f ms (%.0f MB/s), processor %7.0f ms\n", offWall,
                mb / offWall * 1000, offCpu);
    std::printf("  hiding on:  to the last frame %7.0f ms (%.0f MB/s), processor %7.0f ms\n", onWall,
                mb / onWall * 1000, onCpu);
    const double share = offWall / onWall * 100;
    std::printf("  throughput with hiding on: %.1f %% of hiding off (goal: at least 90 %%): %s; processor %+.1f %%\n",
                share, share >= 90 ? "met" : "not met", (onCpu / offCpu - 1) * 100);
    return 0;
}
