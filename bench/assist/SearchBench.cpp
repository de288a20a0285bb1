// The example index: how long the worker takes to decode the assets of each language and how much
// heap the decoded index keeps, then 1,000 searches (250 in each of English, Italian, French and
// Spanish) timed one by one for their percentiles. The requests are the pages' own example texts
// in each language, with a word dropped from every other one and a word of chatter added to every
// third, picked with a fixed seed.
//   ./assist_search_bench [requests per language]
#include "assist/BundledLibrary.h"
#include "assist/CommandIndex.h"
#include "assist/TldrIndex.h"

#include <QString>
#include <QStringList>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

size_t heapInUse() { return mallinfo2().uordblks; }

std::map<QString, QByteArray> filesOf(const QString &language)
{
    const assist::AssetBytes assets = assist::bundledAssets();
    std::map<QString, QByteArray> files;
    files[QStringLiteral("en")] = *assets(QStringLiteral("tldr-en.json.gz"));
    if (language != QLatin1String("en")) {
        files[language] = *assets(QStringLiteral("tldr-%1.json.gz").arg(language));
        files[QStringLiteral("text-") + language] = *assets(QStringLiteral("text-%1.json.gz").arg(language));
    }
    return files;
}

QStringList requestsOf(const assist::TldrIndex &index, const QString &language, int count, std::mt19937 &random)
{
    static const std::map<QString, QString> chatter{{QStringLiteral("en"), QStringLiteral("please")},
                                                    {QStringLiteral("it"), QStringLiteral("per favore")},
                                                    {QStringLiteral("fr"), QStringLiteral("s'il vous plaît")},
                                                    {QStringLiteral("es"), QStringLiteral("por favor")}};
    const auto pages = assist::TldrIndex::parsePages(
        assist::gunzip(*assist::bundledAssets()(QStringLiteral("tldr-en.json.gz"))), QStringLiteral("en"));
    QStringList texts;
    for (const auto &page : pages)
        for (const auto &example : page.examples) texts << index.say(example.first, QStringLiteral("en"), language);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QStringList words = texts[int(random() % uint32_t(texts.size()))].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (i % 2 == 1 && words.size() > 2) words.removeAt(int(random() % uint32_t(words.size())));
        if (i % 3 == 2) words << chatter.at(language);
        out << words.join(QLatin1Char(' '));
    }
    return out;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

} // namespace

int main(int argc, char **argv)
{
    const int perLanguage = argc > 1 ? std::atoi(argv[1]) : 250;
    const QStringList languages{QStringLiteral("en"), QStringLiteral("it"), QStringLiteral("fr"), QStringLiteral("es")};
    std::mt19937 random(20261220);

    std::printf("decoding on this thread (what the worker runs), best of three\n");
    std::map<QString, std::shared_ptr<const assist::TldrIndex>> indexes;
    for (const QString &language : languages) {
        const auto files = filesOf(language);
        size_t packed = 0;
        for (const auto &[name, bytes] : files) packed += size_t(bytes.size());
        double best = 1e9;
        size_t kept = 0;
        for (int pass = 0; pass < 3; ++pass) {
            indexes.erase(language);
            malloc_trim(0);
            const size_t before = heapInUse();
            const double start = threadSeconds();
            auto index = std::make_shared<const assist::TldrIndex>(assist::TldrIndex::fromGzip(files));
            best = std::min(best, threadSeconds() - start);
            kept = heapInUse() - before;
            indexes[language] = std::move(index);
        }
        std::printf("  examples %s  %7.2f ms  heap kept %6.0f KiB  (assets %5.0f KiB packed)\n",
                    language.toUtf8().constData(), best * 1e3, double(kept) / 1024.0, double(packed) / 1024.0);
    }
    {
        const QByteArray bytes = *assist::bundledAssets()(QStringLiteral("commands.json.gz"));
        double best = 1e9;
        size_t kept = 0;
        for (int pass = 0; pass < 3; ++pass) {
            malloc_trim(0);
            const size_t before = heapInUse();
            const double start = threadSeconds();
            auto commands = std::make_shared<const assist::CommandIndex>(assist::CommandIndex::fromGzip(bytes));
            best = std::min(best, threadSeconds() - start);
            kept = heapInUse() - before;
        }
        std::printf("  command index %7.2f ms  heap kept %6.0f KiB  (asset %5.0f KiB packed)\n", best * 1e3,
                    double(kept) / 1024.0, double(bytes.size()) / 1024.0);
    }

    std::vector<double> all;
    std::vector<double> allCpu;
    size_t answered = 0;
    for (const QString &language : languages) {
        const assist::TldrIndex &index = *indexes.at(language);
        const QStringList requests = requestsOf(index, language, perLanguage, random);
        // One warm-up pass, so that the first searches do not pay for the page cache.
        for (const QString &request : requests) index.search(request, language, QStringLiteral("linux"));
        std::vector<double> times;
        std::vector<double> cpu;
        for (const QString &request : requests) {
            const auto start = Clock::now();
            const double startCpu = threadSeconds();
            const auto found = index.search(request, language, QStringLiteral("linux"));
            cpu.push_back((threadSeconds() - startCpu) * 1e6);
            times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            answered += found.empty() ? 0 : 1;
        }
        std::printf("search %s  wall p50 %7.1f us  p99 %7.1f us  max %7.1f us   processor p99 %7.1f us\n",
                    language.toUtf8().constData(), percentile(times, 0.5), percentile(times, 0.99),
                    percentile(times, 1.0), percentile(cpu, 0.99));
        all.insert(all.end(), times.begin(), times.end());
        allCpu.insert(allCpu.end(), cpu.begin(), cpu.end());
    }
    const double p99 = percentile(all, 0.99);
    // The wall time counts the thread's preemption by other work on its core (a tick of 4 ms);
    // the processor time is the search's own.
    std::printf("all %zu requests, %zu with examples: wall p50 %.1f us  p99 %.1f us  max %.1f us; processor p99 "
                "%.1f us  max %.1f us  (goal: p99 under 1000 us)\n",
                all.size(), answered, percentile(all, 0.5), p99, percentile(all, 1.0), percentile(allCpu, 0.99),
                percentile(allCpu, 1.0));
    return p99 < 1000.0 ? 0 : 1;
}
