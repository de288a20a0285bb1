// Seeks in a full 256 MiB recording part through the player's screen with keyframes (the first
// pass over the part, which makes the keyframes, then seeks back and forth), and the export of a
// 100 MB recording as a report zip and as a player page. Output is coloured log lines made here
// with a fixed seed. Times are wall-clock milliseconds; run it on cores of its own:
//   taskset -c 11,12 ./build/bench/recordings/zelvik_recording_bench [part MiB] [export MB]
#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/recording/RecordingFile.h"
#include "zelvik/recording/RecordingStore.h"
#include "zelvik/recording/ReplayScreen.h"
#include "zelvik/recording/ReportExport.h"
#include "zelvik/terminal/Emulator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using zelvik::recording::Block;
using zelvik::recording::BlockKind;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Blocks of coloured log lines, 64 KiB of output each, 20 ms apart.
std::vector<Block> logBlocks(uint64_t bytes)
{
    std::mt19937 random(42);
    std::vector<Block> blocks;
    uint64_t made = 0;
    uint64_t at = 0;
    while (made < bytes) {
        std::string chunk;
        while (chunk.size() < 64 * 1024) {
            chunk += "\x1b[3" + std::to_string(random() % 8) + "m" + std::to_string(random()) + " INFO \x1b[0m";
            const size_t words = 4 + random() % 12;
            for (size_t w = 0; w < words; ++w) chunk += "word" + std::to_string(random() % 1000) + ' ';
            chunk += "\r\n";
        }
        made += chunk.size();
        blocks.push_back({BlockKind::Output, at += 20, std::move(chunk)});
    }
    return blocks;
}

void seeks(uint64_t partMiB)
{
    const std::vector<Block> blocks = logBlocks(partMiB << 20);
    zelvik::recording::ReplayScreen screen(blocks, 200, 60);
    const uint64_t end = blocks.back().atMs;
    auto start = Clock::now();
    screen.moveTo(end);
    std::printf("part of %llu MiB, %zu blocks: first pass to the end %.0f ms, %zu keyframes every %.1f MiB\n",
                (unsigned long long)partMiB, blocks.size(), msSince(start), screen.keyframes(),
                double(screen.keyframeEvery()) / (1 << 20));
    double worst = 0;
    for (const double share : {0.5, 0.1, 1.0, 0.75, 0.0, 1.0, 0.33, 0.99}) {
        start = Clock::now();
        screen.moveTo(uint64_t(double(end) * share));
        const double ms = msSince(start);
        worst = std::max(worst, ms);
        std::printf("  seek to %3.0f%%: %6.1f ms\n", share * 100, ms);
    }
    std::printf("  worst seek after the first pass: %.1f ms (goal: under 200)\n", worst);
}

void exports(uint64_t mb)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("qv-recording-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    zelvik::crypto::SecureBytes key(32);
    for (size_t i = 0; i < key.size(); ++i) key.data()[i] = uint8_t(i + 3);
    {
        zelvik::recording::RecordingStore store(root / "recordings", key);
        zelvik::recording::RecordingMeta meta;
        meta.title = "bench";
        meta.cols = 200;
        meta.rows = 60;
        meta = store.create(meta);
        const std::vector<Block> blocks = logBlocks(mb * 1000 * 1000);
        auto start = Clock::now();
        {
            zelvik::recording::RecordingFileWriter writer(store.partFile(meta.id), store.streamKey(), meta.id);
            std::string message;
            for (const Block &b : blocks) {
                zelvik::recording::appendBlock(message, b.kind, b.atMs, b.bytes);
                if (message.size() >= 1 << 20) {
                    writer.write(message);
                    message.clear();
                }
            }
            writer.write(message, true);
            writer.finish();
            meta.sizeBytes = writer.bytesWritten();
        }
        meta.durationMs = blocks.back().atMs;
        store.update(meta);
        std::printf("recording of %llu MB sealed in %.0f ms\n", (unsigned long long)mb, msSince(start));
        zelvik::recording::ExportRequest request;
        request.id = meta.id;
        request.labels = "{}";
        request.language = "en";
        request.reportName = "report.zip";
        for (const bool password : {false, true}) {
            request.password = password ? std::optional<std::string>("bench password") : std::nullopt;
            request.path = root / (password ? "report.html" : "report.zip");
            start = Clock::now();
            zelvik::recording::exportReport(store, request);
            std::printf("  report %s: %.0f ms, %.1f MB\n", password ? "page with a password" : "zip", msSince(start),
                        double(fs::file_size(request.path)) / 1e6);
            request.path = root / (password ? "player-sealed.html" : "player.html");
            start = Clock::now();
            zelvik::recording::exportPlayer(store, request);
            std::printf("  player page%s: %.0f ms, %.1f MB\n", password ? " with a password" : "", msSince(start),
                        double(fs::file_size(request.path)) / 1e6);
        }
    }
    fs::remove_all(root);
}

} // namespace

int main(int argc, char **argv)
{
    const uint64_t partMiB = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    const uint64_t exportMb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100;
    seeks(partMiB);
    exports(exportMb);
    return 0;
}
