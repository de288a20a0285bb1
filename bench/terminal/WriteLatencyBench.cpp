// Latency of typing during an output flood: `terminal.terminalWrite` called synchronously through
// the real libzelvik.so's entry points (as the app's bindings call it, on the app's thread) while a
// local shell cats a large file of coloured log lines. Prints the median, p90, p99 and the worst
// call, and the flood's throughput.
//
//   zelvik_write_latency_bench [megabytes, default 50] [rounds, default 3]

#include "core_api/wire/Abi.h"
#include "core_api/wire/Codec.h"
#include "core_api/wire/Reader.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/Writer.h"
#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/TerminalRecords.h"
#include "tests/support/FrameText.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kNewSessionId = 175;
constexpr int32_t kOpenLocal = 177;
constexpr int32_t kTerminalWrite = 354;
constexpr int64_t kSetupPort = 1;
constexpr int64_t kStreamPort = 2;
constexpr uint16_t kCols = 200;
constexpr uint16_t kRows = 60;
// Pause between two typed keys: a fast typist, and enough samples over a flood of a few seconds.
constexpr auto kKeyInterval = std::chrono::milliseconds(2);

struct Core {
    ZelvikInitRuntimeFn initRuntime = nullptr;
    ZelvikNewVecFn newVec = nullptr;
    ZelvikDispatchAsyncFn dispatchAsync = nullptr;
    ZelvikDispatchSyncFn dispatchSync = nullptr;
    ZelvikFreeReplyFn freeReply = nullptr;
};
Core g_core;

// What the session's stream has shown so far.
struct Screen {
    std::mutex mutex;
    std::condition_variable changed;
    bool connected = false;
    bool closed = false;
    std::string wanted; // a text to look for in the frames
    bool seen = false;
};
Screen g_screen;

using testing_support::frameShows;

bool post(int64_t port, const uint8_t *data, int32_t length)
{
    if (port != kStreamPort || length < 1) return true;
    std::lock_guard lock(g_screen.mutex);
    if (data[0] == uint8_t(wire::ReplyAction::Success)) {
        wire::Reader reader(data + 1, size_t(length - 1));
        wire::TerminalEvent event;
        wire::decode(reader, event);
        if (!reader.ok()) return true;
        if (std::holds_alternative<wire::TerminalEventConnected>(event)) g_screen.connected = true;
        if (const auto *frame = std::get_if<wire::TerminalEventFrame>(&event);
            frame && !g_screen.wanted.empty() && frameShows(frame->field0, g_screen.wanted))
            g_screen.seen = true;
        if (std::holds_alternative<wire::TerminalEventClosed>(event)) g_screen.closed = true;
    } else {
        g_screen.closed = true;
    }
    g_screen.changed.notify_all();
    return true;
}

// Copies the encoded arguments into memory the core allocated, as the bindings do.
std::pair<uint8_t *, int32_t> handOver(const wire::Writer &w)
{
    uint8_t *data = g_core.newVec(w.size());
    std::memcpy(data, w.data(), size_t(w.size()));
    return {data, w.size()};
}

ZelvikBuffer callSync(int32_t id, const wire::Writer &w)
{
    auto [data, size] = handOver(w);
    return g_core.dispatchSync(id, data, size, size);
}

void terminalWrite(uint64_t session, std::string_view text)
{
    wire::Writer w;
    wire::encode(w, session);
    wire::encode(w, std::vector<uint8_t>(text.begin(), text.end()));
    g_core.freeReply(callSync(kTerminalWrite, w));
}

template<class P> bool waitFor(P predicate, std::chrono::seconds limit = std::chrono::seconds(120))
{
    std::unique_lock lock(g_screen.mutex);
    return g_screen.changed.wait_for(lock, limit, predicate);
}

// Coloured log lines, like those a build or a server prints.
void writeFlood(const std::string &path, size_t size)
{
    static const char *kWords[] = {"deploy",  "config", "src/main.cpp", "warning", "GET /api/v1/items", "200",
                                   "timeout", "kernel", "systemd[1]:",  "build",   "linking",           "PASS"};
    std::mt19937 rng(7);
    std::string text;
    text.reserve(size + 256);
    for (int line = 0; text.size() < size; ++line) {
        text += "\x1b[1;32m[" + std::to_string(line + 1) + "]\x1b[0m ";
        const int words = 6 + int(rng() % 14);
        for (int i = 0; i < words; ++i) {
            if (rng() % 5 == 0) text += "\x1b[38;5;" + std::to_string(rng() % 256) + "m";
            text += kWords[rng() % std::size(kWords)];
            text += ' ';
        }
        text += "\x1b[0m\n";
    }
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

double percentile(std::vector<double> sorted, double p)
{
    const size_t at = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[at];
}

} // namespace

int main(int argc, char **argv)
{
    const size_t megabytes = argc > 1 ? size_t(std::atoi(argv[1])) : 50;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;

    // A home and a shell of the bench's own: no start-up files of the machine's user.
    char home[] = "/tmp/qv-write-latency-XXXXXX";
    if (!mkdtemp(home)) return 1;
    setenv("HOME", home, 1);
    setenv("SHELL", "/bin/sh", 1);
    setenv("PS1", "$ ", 1);
    unsetenv("ENV");
    const std::string flood = std::string(home) + "/flood.txt";
    writeFlood(flood, megabytes * 1000 * 1000);

    void *lib = dlopen(QV_BENCH_ZELVIK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "cannot open %s: %s\n", QV_BENCH_ZELVIK_LIBRARY, dlerror());
        return 1;
    }
    g_core.initRuntime = reinterpret_cast<ZelvikInitRuntimeFn>(dlsym(lib, ZELVIK_SYM_INIT_RUNTIME));
    g_core.newVec = reinterpret_cast<ZelvikNewVecFn>(dlsym(lib, ZELVIK_SYM_NEW_VEC));
    g_core.dispatchAsync = reinterpret_cast<ZelvikDispatchAsyncFn>(dlsym(lib, ZELVIK_SYM_DISPATCH_ASYNC));
    g_core.dispatchSync = reinterpret_cast<ZelvikDispatchSyncFn>(dlsym(lib, ZELVIK_SYM_DISPATCH_SYNC));
    g_core.freeReply = reinterpret_cast<ZelvikFreeReplyFn>(dlsym(lib, ZELVIK_SYM_FREE_REPLY));
    const ZelvikRuntimeApi api{kZelvikRuntimeApiVersion, &post};
    if (g_core.initRuntime(&api) != 0) return 1;

    uint64_t session = 0;
    {
        const ZelvikBuffer reply = callSync(kNewSessionId, wire::Writer());
        wire::Reader reader(reply.data + 1, size_t(reply.length - 1));
        wire::decode(reader, session);
        g_core.freeReply(reply);
    }
    {
        wire::Writer w;
        wire::encode(w, session);
        wire::encode(w, kCols);
        wire::encode(w, kRows);
        wire::encode(w, false);
        wire::encode(w, std::to_string(kStreamPort));
        auto [data, size] = handOver(w);
        g_core.dispatchAsync(kOpenLocal, kSetupPort, data, size, size);
    }
    if (!waitFor([] { return g_screen.connected; })) {
        std::fprintf(stderr, "the local shell did not start\n");
        return 1;
    }

    std::vector<double> latencies; // microseconds
    double floodSeconds = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string marker = "FLOOD-" + std::to_string(round) + "-DONE";
        {
            std::lock_guard lock(g_screen.mutex);
            g_screen.wanted = marker;
            g_screen.seen = false;
        }
        // The marker is computed by the shell, so the echoed command line does not show it.
        terminalWrite(session, "cat " + flood + "; echo FLOOD-$((" + std::to_string(round) + "))-DONE\n");
        const auto start = Clock::now();
        while (true) {
            {
                std::lock_guard lock(g_screen.mutex);
                if (g_screen.seen || g_screen.closed) break;
            }
            const auto t0 = Clock::now();
            terminalWrite(session, "x");
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            std::this_thread::sleep_for(kKeyInterval);
        }
        floodSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        // The keys typed meanwhile wait in the terminal's line: erase it (VKILL).
        terminalWrite(session, "\x15");
    }
    terminalWrite(session, "exit\n");
    waitFor([] { return g_screen.closed; }, std::chrono::seconds(30));
    std::filesystem::remove_all(home);

    if (latencies.empty()) return 1;
    std::sort(latencies.begin(), latencies.end());
    std::printf("terminal.terminalWrite during `cat` of %zu MB of coloured log lines, %d rounds, %zu calls\n",
                megabytes, rounds, latencies.size());
    std::printf("  median %.1f us   p90 %.1f us   p99 %.1f us   max %.1f us\n", percentile(latencies, 0.5),
                percentile(latencies, 0.9), percentile(latencies, 0.99), latencies.back());
    std::printf("  flood: %.1f MB/s through the session\n", double(megabytes) * rounds / floodSeconds);
    return 0;
}
