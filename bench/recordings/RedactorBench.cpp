// The recorder's own work over a big stream of log lines cut into reads, with a session password,
// the key and token forms, and a few secrets and tokens planted in it: the redactor alone, then a
// SessionRecorder (redaction, its queue and writer thread, sealing, a store in a temporary folder)
// handed the same reads, with the processor time of the whole process. So the share of recording
// a busy session can be told apart from the terminal's, without a shell or sshd in the figures.
// With a rate, the reads are handed at that many MB/s, as a busy session's transport hands them,
// and the processor time of the same paced loop without a recorder is taken off: what a writer
// costs per wake-up shows there, where a loop that hands everything at once hides it.
//   taskset -c 13,14 ./build/bench/recordings/zelvik_redactor_bench [MB] [read size] [MB/s]
#include "zelvik/recording/RecordingStore.h"
#include "zelvik/recording/Redactor.h"
#include "zelvik/recording/SessionRecorder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using zelvik::recording::Redactor;

// Log lines as the cat bench prints them, with a password, a token and a key block now and then.
std::string logText(size_t bytes, const std::string &password)
{
    std::mt19937 random(7);
    std::string text;
    text.reserve(bytes + 4096);
    size_t lines = 0;
    while (text.size() < bytes) {
        text += "2026-12-20T10:" + std::to_string(random() % 60) + " INFO worker-" + std::to_string(random() % 64) +
            ":";
        const size_t words = 6 + random() % 10;
        for (size_t w = 0; w < words; ++w) text += " item" + std::to_string(random() % 100000);
        if (++lines % 5000 == 0) text += " login " + password + " token ghp_16C7e42F292c6912E7710c838347Ae178B4a";
        if (lines % 20000 == 0)
            text += "\r\n-----BEGIN OPENSSH PRIVATE KEY-----\r\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\r\n"
                    "-----END OPENSSH PRIVATE KEY-----";
        text += "\r\n";
    }
    return text;
}

double run(const std::string &text, size_t readSize, const std::string &password, uint64_t &hidden)
{
    std::vector<Redactor::Secret> secrets;
    secrets.push_back({zelvik::crypto::SecureBytes::fromText(password), "password"});
    secrets.push_back({zelvik::crypto::SecureBytes::fromText("second-secret-phrase"), "passphrase"});
    Redactor redactor(std::move(secrets), true);
    std::string out;
    out.reserve(readSize * 2);
    const auto began = std::chrono::steady_clock::now();
    for (size_t at = 0; at < text.size(); at += readSize) {
        out.clear();
        redactor.feed(std::string_view(text).substr(at, readSize), out);
    }
    out.clear();
    redactor.finish(out);
    hidden = redactor.hiddenCount();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Recorded {
    double wall = 0;
    double cpu = 0;
    uint64_t dropped = 0;
};

// A recorder (or none) handed every read, at `rate` MB/s when given, then stopped: until what it
// was handed is sealed and closed.
Recorded record(const std::string &text, size_t readSize, const std::string &password, double rate, bool withRecorder)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("qv-recorder-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    auto store = std::make_shared<zelvik::recording::RecordingStore>(folder / "recordings",
                                                                     zelvik::crypto::SecureBytes::random(32));
    wire::RecordingStart start;
    start.title = "bench";
    start.redact = true;
    start.typedInput = true;
    start.partBytes = 1u << 28;
    start.limitBytes = 1ull << 36;
    start.cols = 120;
    start.rows = 40;
    std::vector<Redactor::Secret> secrets;
    secrets.push_back({zelvik::crypto::SecureBytes::fromText(password), "password"});
    Recorded r;
    const double cpu = cpuSeconds();
    const auto began = std::chrono::steady_clock::now();
    {
        std::optional<zelvik::recording::SessionRecorder> recorder;
        if (withRecorder) recorder.emplace(store, start, std::move(secrets));
        for (size_t at = 0; at < text.size(); at += readSize) {
            if (recorder) recorder->output(std::string_view(text).substr(at, readSize));
            if (rate > 0) {
                std::this_thread::sleep_until(began + std::chrono::microseconds(int64_t(double(at) / rate)));
                continue;
            }
            // A session's reads come no faster than the writer can seal them here; a loop that
            // outran it would fill the queue and have output dropped rather than recorded.
            while (at > store->usedBytes() + (8u << 20)) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (recorder) {
            recorder->stop();
            r.dropped = recorder->droppedBytes();
        }
    }
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    r.cpu = cpuSeconds() - cpu;
    fs::remove_all(folder);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const size_t readSize = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4096;
    const double rate = argc > 3 ? std::strtod(argv[3], nullptr) : 0;
    const std::string password = "sesame-0pen-wide";
    const std::string text = logText(megabytes * 1000 * 1000, password);
    std::vector<double> seconds;
    uint64_t hidden = 0;
    for (int r = 0; r < 5; ++r) seconds.push_back(run(text, readSize, password, hidden));
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("redaction of %zu bytes in reads of %zu: median %.1f ms, %.0f MB/s, %llu hidden\n", text.size(),
                readSize, median * 1000, double(text.size()) / median / 1e6, static_cast<unsigned long long>(hidden));
    std::vector<double> walls, cpus;
    uint64_t dropped = 0;
    std::vector<double> paced;
    if (rate > 0)
        for (int r = 0; r < 5; ++r) paced.push_back(record(text, readSize, password, rate, false).cpu);
    std::sort(paced.begin(), paced.end());
    for (int r = 0; r < 5; ++r) {
        const Recorded one = record(text, readSize, password, rate, true);
        walls.push_back(one.wall);
        cpus.push_back(one.cpu);
        dropped += one.dropped;
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    std::printf("recorder handed the same reads, then stopped: median %.1f ms, processor %.1f ms (%.0f MB/s of "
                "one core), dropped %llu bytes\n",
                walls[2] * 1000, cpus[2] * 1000, double(text.size()) / cpus[2] / 1e6,
                static_cast<unsigned long long>(dropped));
    if (rate > 0)
        std::printf("handed at %.0f MB/s: the loop alone %.1f ms of processor, the recorder adds %.1f ms\n", rate,
                    paced[2] * 1000, (cpus[2] - paced[2]) * 1000);
    return 0;
}
