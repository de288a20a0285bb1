// The new vault password's strength as the first open asks it on every keystroke: the core's
// vault.passwordStrength through the app's bindings to the real libzelvik.so, for each prefix of
// a typed password up to 256 characters, several passes. Goal: every answer within one 60 Hz
// frame (16.7 ms).
//   ./enrolment_password_strength_bench [passes]
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

bool runUntil(const std::function<bool()> &done, int timeoutMs = 60'000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

template<class T> std::optional<T> await(QCoro::Task<T> task)
{
    std::optional<T> out;
    auto wrap = [&](QCoro::Task<T> inner) -> QCoro::Task<void> { out = co_await std::move(inner); };
    wrap(std::move(task));
    runUntil([&] { return out.has_value(); });
    return out;
}

// What a person types: words, digits, punctuation, repeats and a year, so that every rule of the
// estimate has something to look at, made 256 characters long.
std::string typedPassword()
{
    const std::string piece = "Correct horse 1987! battery staple qwerty aaaa abcd 2468 Tangerine-orchard ";
    std::string out;
    while (out.size() < 256) out += piece;
    out.resize(256);
    return out;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bool started = false;
    auto init = [&]() -> QCoro::Task<void> {
        co_await core::Zelvik::instance().init();
        started = true;
    };
    init();
    if (!runUntil([&] { return started; })) {
        std::fprintf(stderr, "the core did not start\n");
        return 1;
    }
    const std::string password = typedPassword();
    const std::string email = "nora.lindqvist@example.com";
    // Per length bucket (1-64, 65-128, 129-192, 193-256) and overall, in milliseconds.
    std::vector<std::vector<double>> buckets(4);
    std::vector<double> all;
    uint8_t last = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (size_t length = 1; length <= password.size(); ++length) {
            QElapsedTimer t;
            t.start();
            const auto score = await(core::vault::passwordStrength(password.substr(0, length), email));
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (!score) {
                std::fprintf(stderr, "no answer at %zu characters\n", length);
                return 1;
            }
            last = *score;
            buckets[(length - 1) / 64].push_back(ms);
            all.push_back(ms);
        }
    }
    std::printf("keystrokes %zu (%d passes of 1 to 256 characters), last score %u\n", all.size(), passes,
                unsigned(last));
    const char *names[] = {"  1- 64", " 65-128", "129-192", "193-256"};
    for (size_t b = 0; b < buckets.size(); ++b)
        std::printf("%s chars   median %7.3f ms   p99 %7.3f ms   worst %7.3f ms\n", names[b],
                    percentile(buckets[b], 0.5), percentile(buckets[b], 0.99),
                    *std::max_element(buckets[b].begin(), buckets[b].end()));
    const double worst = *std::max_element(all.begin(), all.end());
    std::printf("all           median %7.3f ms   p99 %7.3f ms   worst %7.3f ms   (goal: under 16.7 ms)\n",
                percentile(all, 0.5), percentile(all, 0.99), worst);
    return worst < 1000.0 / 60 ? 0 : 2;
}
