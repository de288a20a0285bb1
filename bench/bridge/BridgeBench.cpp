// Codec throughput and call round trips through a core library's real entry points.
//   build/bench/bridge/bridge_bench
// Prints encode and decode MB/s for 10,000 records of three ~100-byte Strings, and the median
// round trip of an empty asynchronous call through the event loop and of a synchronous one.

#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

struct Entity {
    std::string recordType;
    std::string uuid;
    std::string content;
    QV_WIRE_FIELDS(recordType, uuid, content)
};

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    std::vector<Entity> list(10000);
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = {std::string(100, 'h'), std::string(100, char('a' + i % 26)), std::string(100, 'c')};

    constexpr int rounds = 50;
    size_t bytes = 0;
    std::vector<double> enc, dec;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        wire::Writer w;
        wire::encode(w, list);
        const auto t1 = Clock::now();
        wire::Reader reader(w.data(), size_t(w.size()));
        auto back = wire::decodeValue<std::vector<Entity>>(reader);
        const auto t2 = Clock::now();
        if (!reader.ok() || back.size() != list.size()) return 1;
        bytes = size_t(w.size());
        enc.push_back(seconds(t0, t1));
        dec.push_back(seconds(t1, t2));
    }
    std::printf("codec: %zu records, %.1f MB per list\n", list.size(), bytes / 1e6);
    std::printf("  encode: %.0f MB/s (median)\n", bytes / 1e6 / median(enc));
    std::printf("  decode: %.0f MB/s (median)\n", bytes / 1e6 / median(dec));

    core::Zelvik zelvik({QV_TEST_CORE_DIR "/libzelvik.so", "none", "none"});
    testing_support::awaitTask(zelvik.init());
    const auto &api = zelvik.api();
    // The test core's raw-reply operation answers from its worker threads with what it is given.
    const std::vector<uint8_t> emptySuccess{0};
    std::vector<double> asyncTimes, syncTimes;
    for (int i = 0; i < 2000; ++i) {
        const auto t0 = Clock::now();
        testing_support::awaitTask(api.callAsync<void>(3, core::ErrorKind::None, emptySuccess));
        asyncTimes.push_back(seconds(t0, Clock::now()));
        const auto t1 = Clock::now();
        api.callSync<std::string>(1, core::ErrorKind::Message, std::string());
        syncTimes.push_back(seconds(t1, Clock::now()));
    }
    std::printf("calls (median of 2000):\n");
    std::printf("  async round trip through the event loop: %.1f us\n", median(asyncTimes) * 1e6);
    std::printf("  sync round trip: %.2f us\n", median(syncTimes) * 1e6);
    return 0;
}
