// How long scrubbing one crash report takes at the largest the app reads: a message of 20,000
// characters and 64 frames of 2,000 characters each, for texts made to keep each rule busy (and
// one of every rule at once). Prints the median and the slowest of the runs per text, in
// milliseconds; the goal is under 5 ms, so that a report may be scrubbed on the event loop.
// The rules are compiled first and timed on their own, as the app compiles them on a pool thread
// once reports are on.
//
//   quorvane_scrub_bench [--runs N]
#include "data/diagnostics/CrashScrub.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMessageLength = 20'000;
constexpr int kFrames = 64;
constexpr int kFrameLength = 2'000;

// `piece` repeated (with a running number, so that no two copies are alike) up to `length`.
QString filled(const QString &piece, int length)
{
    QString out;
    out.reserve(length + piece.size() + 8);
    for (int n = 0; out.size() < length; ++n) out += QString(piece).replace(QStringLiteral("#"), QString::number(n));
    out.truncate(length);
    return out;
}

struct Shape {
    const char *name;
    QString piece;
};

std::vector<Shape> shapes()
{
    return {
        {"every rule at once",
         QStringLiteral("debug1: Connecting to build-#.example.net [10.0.#.7] port 22 as admin@db# with key "
                        "/home/alice/.ssh/id_ed25519 token=ghp_abcdefghijklmnopqrstuvwxyz0123456789# "
                        "Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl# "
                        "https://user:pw@host#.example.com/path?q=1 mail bob#@example.org uuid "
                        "123e4567-e89b-12d3-a456-42661417400# fe80::1:2:3:# $ sudo rm -rf /srv/data# "
                        "at qv:libApp.so:4660 in app::Session::open() ")},
        {"one long word", QStringLiteral("aB3xZ9qL")},
        {"dotted names", QStringLiteral("a#.b.c.")},
        {"address-like digits", QStringLiteral("1.2.#.")},
        {"colons and hex", QStringLiteral("fe:#a:")},
        {"paths", QStringLiteral("/usr/l#b/")},
        {"at signs", QStringLiteral("a#@b")},
        {"assignments", QStringLiteral("k#=v ")},
        {"key blocks",
         QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ#\n"
                        "-----END OPENSSH PRIVATE KEY-----\nssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI# a@b\n")},
        {"spaces", QStringLiteral(" ")},
    };
}

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char **argv)
{
    int runs = 50;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    std::printf("one report: a message of %d characters, %d frames of %d; %d runs a text; goal: under 5 ms\n",
                kMessageLength, kFrames, kFrameLength, runs);
    const auto compiling = std::chrono::steady_clock::now();
    product::prepareScrubbing();
    std::printf("the rules compiled ahead in %.3f ms\n", ms(std::chrono::steady_clock::now() - compiling));
    double worst = 0;
    for (const Shape &shape : shapes()) {
        const QString message = filled(shape.piece, kMessageLength);
        QStringList frames;
        for (int f = 0; f < kFrames; ++f) frames << filled(QString::number(f) + shape.piece, kFrameLength);
        std::vector<double> times;
        size_t kept = 0;
        for (int r = 0; r < runs; ++r) {
            const auto start = std::chrono::steady_clock::now();
            const QString text = product::scrubCrashText(message);
            const QStringList scrubbed = product::scrubFrames(frames);
            times.push_back(ms(std::chrono::steady_clock::now() - start));
            kept = size_t(text.size());
            for (const QString &frame : scrubbed) kept += size_t(frame.size());
        }
        std::sort(times.begin(), times.end());
        worst = std::max(worst, times.back());
        std::printf("%-22s median %7.3f ms, slowest %7.3f ms (%zu characters kept)\n", shape.name,
                    times[times.size() / 2], times.back(), kept);
    }
    std::printf("slowest of all: %.3f ms: goal %s\n", worst, worst < 5.0 ? "met" : "missed");
    return 0;
}
