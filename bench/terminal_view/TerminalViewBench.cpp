// Throughput of the whole terminal path and the cost of painting a screen.
//
// 1. A local shell in a real TerminalView (offscreen) runs `cat` of a generated file of mixed
//    colourful output; prints the seconds until the marker after it appears (the prompt is back)
//    and the frames applied and painted per second meanwhile.
// 2. The median time to paint one full 200x60 screen of coloured text from nothing (every row
//    recorded anew), as after a full redraw.
//
// The cat runs twice, first with the session alone (nothing painted) to tell the core's and the
// view's shares apart.
//
// Usage: quorvane_terminal_view_bench [megabytes=50] [paint-rounds=60]
#include "terminal/TermFrame.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include "core_api/Zelvik.h"

#include "bench/support/ColourfulLog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

using namespace terminal;

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Runs the event loop until `done` holds, looking again every `everyMs` and whenever `wake`
// fires, without spinning: a busy wait would take the main thread from the view.
bool waitUntil(const std::function<bool()> &done, int timeoutMs, QObject *sender = nullptr,
               const char *signal = nullptr, int everyMs = 50)
{
    if (done()) return true;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    tick.start(everyMs);
    if (sender && signal) QObject::connect(sender, signal, &loop, SLOT(quit()));
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        loop.exec();
    }
    return true;
}

// A full 200x60 screen of coloured words; `round` varies the text so that each round paints a
// different screen.
TermFrame colourfulScreen(int round)
{
    static const QString words[] = {
        QStringLiteral("deploy"), QStringLiteral("config"),     QStringLiteral("logs"),   QStringLiteral("current"),
        QStringLiteral("run.sh"), QStringLiteral("app.tar.gz"), QStringLiteral("error:"), QStringLiteral("warning:"),
        QStringLiteral("0x1F"),   QStringLiteral("README.md")};
    TermFrame frame;
    frame.full = true;
    frame.cols = 200;
    frame.rows = 60;
    frame.modes = mode::cursorVisible;
    for (int row = 0; row < 60; ++row) {
        TermRuns runs;
        int col = 0;
        int w = round + row;
        while (col < 199) {
            const QString &word = words[w % 10];
            TermRun run;
            run.col = col;
            run.fg = (w % 4 == 3) ? 0xFF000000u | uint32_t(w * 2654435761u & 0xFFFFFF) : 0x01000000u | uint32_t(w % 16);
            run.attrs = (w % 3 == 0) ? attr::bold : 0;
            for (QChar c : word) {
                if (col >= 200) break;
                run.cells.push_back(TermCell{col++, 1, QString(c)});
            }
            runs.push_back(std::move(run));
            ++col;
            ++w;
        }
        frame.changedRows.emplace_back(row, std::move(runs));
    }
    frame.seq = uint32_t(round + 1);
    return frame;
}

int catBenchmark(int megabytes, bool withView)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("colourful.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        file.write(QByteArray::fromStdString(bench::colourfulLog(std::size_t(megabytes) * 1024 * 1024, "\n")));
    }
    TerminalSession session(QStringLiteral("Local Terminal"));
    TerminalView view(&session);
    view.resize(1280, 800);
    if (withView) view.show();
    else session.resize(142, 42, 9, 18);
    session.openLocal();
    if (!waitUntil([&] { return session.state() == SessionState::connected; }, 15000)) {
        std::fprintf(stderr, "the shell did not start\n");
        return 1;
    }
    // The shell is ready once it has run a first command (its start-up files may take a while).
    waitUntil([&] { return (!withView || session.cols() == view.gridColumns()) && session.frames() > 0; }, 5000);
    session.writeText(QStringLiteral("echo READY-$((20+22))\r"));
    if (!waitUntil([&] { return session.screenRows().join(QLatin1Char('\n')).contains(QLatin1String("READY-42")); },
                   60000)) {
        std::fprintf(stderr, "the shell did not answer\n");
        return 1;
    }
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 300; }, 1000);

    const int framesBefore = session.frames();
    const int paintsBefore = view.paints();
    const double mainBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer timer;
    timer.start();
    session.writeText(QStringLiteral("cat '%1'; echo END-OF-$((6*7))\r").arg(path));
    // The marker is looked for once per applied frame, on the rows above the cursor only.
    bool seen = false;
    QObject::connect(&session, &TerminalSession::framesChanged, [&] {
        const TerminalRenderer &r = session.renderer();
        for (int row = std::max(0, r.cursorRow() - 2); row <= r.cursorRow() && !seen; ++row)
            seen = r.rowText(row).contains(QLatin1String("END-OF-42"));
    });
    const bool done = waitUntil([&] { return seen; }, 600000, &session, SIGNAL(framesChanged(int)), 200);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double mainCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainBefore;
    const double processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    if (!done) {
        std::fprintf(stderr, "the prompt did not come back\n");
        return 1;
    }
    const int frames = session.frames() - framesBefore;
    const int paints = view.paints() - paintsBefore;
    std::printf("cat of %d MB of colourful output, %dx%d, %s: %.3f s until the prompt returned\n", megabytes,
                session.cols(), session.rows(), withView ? "in a shown view" : "session only, nothing painted",
                seconds);
    std::printf("  frames applied: %d (%.1f/s), view paints: %d (%.1f/s); CPU: main thread %.2f s, whole process "
                "(with the core) %.2f s\n",
                frames, frames / seconds, paints, paints / seconds, mainCpu, processCpu);
    session.dispose();
    return 0;
}

void paintBenchmark(int rounds)
{
    TerminalRenderer renderer(TerminalFont{}, TerminalTheme::defaultTheme());
    const double ratio = 1.0;
    const CellMetrics m = renderer.metrics(ratio);
    const QSizeF size(200 * m.width, 60 * m.height);
    QImage target(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))),
                  QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms, cpu;
    for (int round = 0; round < rounds; ++round) {
        renderer.apply(colourfulScreen(round));
        QPainter p(&target);
        const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QElapsedTimer timer;
        timer.start();
        renderer.paintGrid(p, size, ratio);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back((cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore) * 1e3);
    }
    // The first rounds shape every distinct text once; the steady state is what a live screen sees.
    const double first = ms.front();
    std::vector<double> warm(ms.begin() + std::min<size_t>(10, ms.size() / 2), ms.end());
    std::vector<double> warmCpu(cpu.begin() + std::min<size_t>(10, cpu.size() / 2), cpu.end());
    std::sort(warm.begin(), warm.end());
    std::sort(warmCpu.begin(), warmCpu.end());
    std::sort(ms.begin(), ms.end());
    std::printf("full 200x60 coloured screen painted from nothing: median %.2f ms (warm), first round %.2f ms, "
                "worst %.2f ms, over %d rounds; processor time of all threads, median %.2f ms\n",
                warm[warm.size() / 2], first, ms.back(), rounds, warmCpu[warmCpu.size() / 2]);
    // The replay of cached rows, as a frame that changes nothing costs.
    std::vector<double> replay;
    for (int round = 0; round < rounds; ++round) {
        QPainter p(&target);
        QElapsedTimer timer;
        timer.start();
        renderer.paintGrid(p, size, ratio);
        replay.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(replay.begin(), replay.end());
    std::printf("  the same screen replayed from its row pictures: median %.3f ms\n", replay[replay.size() / 2]);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int rounds = argc > 2 ? std::max(12, std::atoi(argv[2])) : 60;

    paintBenchmark(rounds);

    bool initialised = false;
    auto init = [&]() -> QCoro::Task<void> {
        co_await core::Zelvik::instance().init();
        initialised = true;
    };
    auto task = init();
    if (!waitUntil([&] { return initialised; }, 15000)) {
        std::fprintf(stderr, "the core library did not start\n");
        return 1;
    }
    const bool viewFirst = qEnvironmentVariableIsSet("QV_BENCH_VIEW_FIRST");
    if (int rc = catBenchmark(megabytes, viewFirst)) return rc;
    return catBenchmark(megabytes, !viewFirst);
}
