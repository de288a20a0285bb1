// vtebench-style throughput of the terminal emulator and its frame encoder, with libvterm fed
// the same streams in the same run for comparison. Prints MB/s per stream, the ratio, and the
// memory that one history line of 200 columns costs.
//
//   zelvik_terminal_bench [megabytes per stream, default 50] [only streams whose name has this text]

#include "zelvik/terminal/Emulator.h"

#include "bench/support/ColourfulLog.h"

#if QV_BENCH_VTERM
#include <vterm.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <time.h>
#include <vector>

using namespace zelvik::term;

namespace {

constexpr int kCols = 200;
constexpr int kRows = 60;
constexpr uint32_t kScrollback = 10000;
constexpr size_t kChunk = 64 * 1024; // what one read from the connection hands over
constexpr int kPasses = 3;

struct Stream {
    const char *name;
    std::string bytes;
};

void appendUtf8(std::string &s, uint32_t cp)
{
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::vector<Stream> makeStreams(size_t size)
{
    std::mt19937 rng(42);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Stream> streams;

    // Plain ASCII lines of random length, scrolling the screen.
    Stream plain{"plain ascii scrolling", {}};
    while (plain.bytes.size() < size) {
        const int n = pick(0, 120);
        for (int i = 0; i < n; ++i) plain.bytes.push_back(static_cast<char>(pick(0x20, 0x7E)));
        plain.bytes += "\r\n";
    }
    streams.push_back(std::move(plain));

    // Lines that fill the whole width, each with a colour change, scrolling.
    Stream filled{"scrolling filled lines", {}};
    while (filled.bytes.size() < size) {
        filled.bytes += "\x1b[3" + std::to_string(pick(0, 7)) + "m";
        for (int i = 0; i < kCols; ++i) filled.bytes.push_back(static_cast<char>(pick(0x21, 0x7E)));
        filled.bytes += "\x1b[m\r\n";
    }
    streams.push_back(std::move(filled));

    // Random positions on the alternate screen, 256 colours, short texts.
    Stream alt{"alt screen random writes", "\x1b[?1049h"};
    while (alt.bytes.size() < size) {
        alt.bytes += "\x1b[" + std::to_string(pick(1, kRows)) + ";" + std::to_string(pick(1, kCols)) + "H";
        alt.bytes += "\x1b[38;5;" + std::to_string(pick(0, 255)) + ";48;5;" + std::to_string(pick(0, 255)) + "m";
        const int n = pick(1, 40);
        for (int i = 0; i < n; ++i) alt.bytes.push_back(static_cast<char>(pick(0x21, 0x7E)));
    }
    streams.push_back(std::move(alt));

    // Random positions, text of accented letters, CJK, box drawing and emoji.
    Stream uni{"unicode random writes", {}};
    static const uint32_t kRanges[][2] = {{0x00C0, 0x00FF}, {0x0400, 0x04FF}, {0x2500, 0x257F},
                                          {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0x1F600, 0x1F64F}};
    while (uni.bytes.size() < size) {
        uni.bytes += "\x1b[" + std::to_string(pick(1, kRows)) + ";" + std::to_string(pick(1, kCols)) + "H";
        const int n = pick(1, 30);
        for (int i = 0; i < n; ++i) {
            const auto &r = kRanges[pick(0, 5)];
            appendUtf8(uni.bytes, static_cast<uint32_t>(pick(static_cast<int>(r[0]), static_cast<int>(r[1]))));
        }
    }
    streams.push_back(std::move(uni));

    streams.push_back({"colourful log lines", bench::colourfulLog(size, "\r\n")});
    return streams;
}

// Processor time of this thread: the figures then hold on a machine that is busy with other
// work, where wall-clock time would mostly measure waiting.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Feeds the stream in reads of kChunk bytes. With `framePeriod` 0 a frame is taken after
// every read; otherwise at most one per period of processor time, as a session paces them,
// and one at the end.
double runOurs(Emulator &e, const std::string &bytes, double framePeriod, size_t &frames)
{
    std::vector<uint8_t> frame;
    frame.reserve(1 << 20);
    frames = 0;
    const double start = cpuSeconds();
    double lastFrame = start;
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
        const size_t n = std::min(kChunk, bytes.size() - at);
        e.feed(reinterpret_cast<const uint8_t *>(bytes.data() + at), n);
        const bool last = at + n >= bytes.size();
        if (framePeriod > 0 && !last) {
            const double now = cpuSeconds();
            if (now - lastFrame < framePeriod) continue;
            lastFrame = now;
        }
        if (e.takeFrame(frame)) ++frames;
    }
    return cpuSeconds() - start;
}

#if QV_BENCH_VTERM
double runVterm(VTerm *vt, const std::string &bytes)
{
    VTermScreen *screen = vterm_obtain_screen(vt);
    const double start = cpuSeconds();
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
        const size_t n = std::min(kChunk, bytes.size() - at);
        vterm_input_write(vt, bytes.data() + at, n);
        vterm_screen_flush_damage(screen);
    }
    return cpuSeconds() - start;
}
#endif

size_t bytesPerHistoryLine()
{
    Emulator empty(kCols, kRows, kScrollback);
    Emulator full(kCols, kRows, kScrollback);
    std::string line(kCols, 'x');
    for (uint32_t i = 0; i < kScrollback + kRows; ++i) full.feed(line + "\r\n");
    return (full.memoryBytes() - empty.memoryBytes()) / full.scrollbackCount();
}

} // namespace

int main(int argc, char **argv)
{
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto streams = makeStreams(megabytes << 20);
    std::printf("grid %dx%d, %u lines of history, %zu KiB per feed; MB/s of processor time\n", kCols, kRows,
                kScrollback, kChunk / 1024);
    std::printf(
        "ours: emulator and frame encoder, frames paced at 60/s (and, in brackets, a frame after every feed)\n\n");
    std::printf("%-26s %6s %8s %10s %12s %10s %7s\n", "stream", "MB", "frames", "ours MB/s", "(every feed)",
                "vterm MB/s", "ratio");
    for (const auto &s : streams) {
        if (!only.empty() && std::string(s.name).find(only) == std::string::npos) continue;
        const double mb = static_cast<double>(s.bytes.size()) / (1 << 20);
        size_t frames = 0;
        size_t everyFeedFrames = 0;
        // Steady state, as in a terminal that has been running: the first pass fills the
        // history and pages it in, the best of the next passes counts.
        Emulator e(kCols, kRows, kScrollback);
        runOurs(e, s.bytes, 0, everyFeedFrames);
        double ours = 1e9;
        double everyFeed = 1e9;
        for (int pass = 0; pass < kPasses; ++pass) {
            ours = std::min(ours, runOurs(e, s.bytes, 1.0 / 60, frames));
            everyFeed = std::min(everyFeed, runOurs(e, s.bytes, 0, everyFeedFrames));
        }
#if QV_BENCH_VTERM
        VTerm *vt = vterm_new(kRows, kCols);
        vterm_set_utf8(vt, 1);
        vterm_screen_enable_altscreen(vterm_obtain_screen(vt), 1);
        vterm_screen_reset(vterm_obtain_screen(vt), 1);
        runVterm(vt, s.bytes);
        double theirs = 1e9;
        for (int pass = 0; pass < kPasses; ++pass) theirs = std::min(theirs, runVterm(vt, s.bytes));
        vterm_free(vt);
        std::printf("%-26s %6.1f %8zu %10.1f %12.1f %10.1f %6.1fx\n", s.name, mb, frames, mb / ours, mb / everyFeed,
                    mb / theirs, theirs / ours);
#else
        std::printf("%-26s %6.1f %8zu %10.1f %12.1f %10s %7s\n", s.name, mb, frames, mb / ours, mb / everyFeed, "-",
                    "-");
#endif
    }
    std::printf("\nmemory per history line of %d columns: %zu bytes\n", kCols, bytesPerHistoryLine());
    return 0;
}
