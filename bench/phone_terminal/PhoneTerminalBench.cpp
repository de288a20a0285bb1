// The phone terminal page as the app joins it (the phone shell, the terminal routes and the page's
// pieces), over the real core library, offscreen:
//
// 1. Overview: 16 local shells, every one printing lines at a steady rate (300 a second each unless
//    told, as a busy build log does; printing as fast as they can, the 16 would take both
//    processors from everything else), the session overview
//    open at 390 × 844 logical pixels and device pixel ratio 3. A frame is what the main thread
//    does for one refresh: the events that came in since the last one (the sessions' frames and
//    their tiles' repaints) and one full repaint of the overview; between frames the main thread
//    waits for the next 60 Hz boundary. Frame times: median, 95th percentile, worst, frames over
//    16.7 ms; and the overview's full repaint alone.
// 2. Held arrow: the key bar's up arrow held for ten seconds in a pane whose program prints as
//    fast as the terminal takes it and logs when each arrow arrives. The intervals between the
//    program's arrivals (and between the repeats as the app's typing hook is told of them),
//    against the nominal ones (380 ms before the first repeat, then 70 ms, 45 ms from 0.8 s and
//    25 ms from 2 s after it): mean and worst error; repeats sent against those the schedule
//    holds in the time, and arrivals against sends.
//
// Usage: quorvane_phone_terminal_bench [overview-seconds=10] [hold-seconds=10] [lines-per-second=300]
// (hold-seconds 0 leaves the held arrow out); it writes the overview's last frame to
// phone-overview-bench.png in the working folder. Run it with
// SHELL=/bin/sh and a HOME of its own so that the user's start-up files play no part, and with
// taskset for the processors it may use. It sets QT_SCALE_FACTOR=3 itself.
#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "bench/support/BenchLoop.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/terminal/JoinPhoneTerminal.h"
#include "mobile/terminal/JoinTerminalPieces.h"
#include "mobile/terminal/KeyBar.h"
#include "mobile/terminal/KeyboardInset.h"
#include "mobile/terminal/PageOverview.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/terminal/SessionOverview.h"
#include "mobile/terminal/TerminalPage.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

namespace {

using bench::initCore;
using bench::runUntil;

using mobile::term::TerminalPage;

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

double threadSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::floor(p * double(v.size() - 1) + 0.5)))];
}

double steadyMs()
{
    using namespace std::chrono;
    return double(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) / 1e6;
}

// The application, timing the paints of one widget (the overview's tiles repainted by the events).
class TimingApp final : public QApplication {
public:
    using QApplication::QApplication;
    QWidget *timed = nullptr;
    double paintingMs = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!timed || receiver != timed || event->type() != QEvent::Paint) return QApplication::notify(receiver, event);
        const double start = steadyMs();
        const bool done = QApplication::notify(receiver, event);
        paintingMs += steadyMs() - start;
        return done;
    }
};

TimingApp *timingApp() { return static_cast<TimingApp *>(QCoreApplication::instance()); }

// The phone shell with the terminal pages over one controller, as the app makes it.
struct Phone {
    app::AppController &controller;
    std::unique_ptr<mobile::PhoneShell> shell;
    mobile::term::TerminalRoutes *routes = nullptr;

    explicit Phone(app::AppController &c) : controller(c)
    {
        mobile::PhoneShell::Pages pages;
        mobile::term::giveTerminalPages(pages, c);
        shell = std::make_unique<mobile::PhoneShell>(c, std::move(pages));
        routes = &mobile::term::attachRoutes(*shell, c);
        shell->setHandset(true);
        shell->resize(390, 844);
        shell->show();
        runFor(200);
    }
    ~Phone()
    {
        shell.reset();
        for (const auto &tab : std::vector(controller.tabs())) controller.closeTab(tab.get());
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
    bool open(int count) const
    {
        for (int i = 0; i < count; ++i) controller.openLocal();
        return runUntil([&] {
            return std::all_of(controller.tabs().begin(), controller.tabs().end(), [](const auto &tab) {
                return tab->pane().session().state() == terminal::SessionState::connected;
            });
        });
    }
    TerminalPage *show(app::TerminalTab *tab) const
    {
        routes->openTerminal(tab);
        runFor(800);
        return routes->shown();
    }
};

int overviewBench(app::AppController &c, int seconds, int linesPerSecond)
{
    Phone phone(c);
    if (!phone.open(16)) {
        std::fprintf(stderr, "the shells did not start\n");
        return 1;
    }
    TerminalPage *page = phone.show(c.tabs().front().get());
    if (!page) {
        std::fprintf(stderr, "no terminal page\n");
        return 1;
    }
    mobile::term::PageOverview &layer = mobile::term::PageOverview::of(*page);
    layer.openAt(0, false);
    runFor(300);
    mobile::SessionOverview *overview = layer.overview();
    if (!overview || !overview->isVisible()) {
        std::fprintf(stderr, "no overview\n");
        return 1;
    }
    for (const auto &tab : c.tabs())
        tab->pane().session().write(
            QStringLiteral("python3 '%1' %2\r").arg(QStringLiteral(QV_BUSY_PRINTER)).arg(linesPerSecond).toUtf8());
    runFor(1000);

    const double frameMs = 1000.0 / 60;
    std::vector<double> frames, repaints, tilePaints;
    timingApp()->timed = overview;
    const double cpuBefore = threadSeconds();
    QElapsedTimer wall;
    wall.start();
    double next = steadyMs() + frameMs;
    while (wall.elapsed() < seconds * 1000) {
        // Wait for the refresh without doing any of the main thread's work.
        const double wait = next - steadyMs();
        if (wait > 0) QThread::usleep(static_cast<unsigned long>(wait * 1000));
        next = std::max(next + frameMs, steadyMs());
        const double start = steadyMs();
        timingApp()->paintingMs = 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        tilePaints.push_back(timingApp()->paintingMs);
        const double painting = steadyMs();
        overview->repaint();
        const double end = steadyMs();
        frames.push_back(end - start);
        repaints.push_back(end - painting);
    }
    timingApp()->timed = nullptr;
    const double elapsed = double(wall.elapsed()) / 1000;
    const double cpu = threadSeconds() - cpuBefore;
    const long over = std::count_if(frames.begin(), frames.end(), [&](double ms) { return ms > frameMs; });
    std::printf("overview of 16 shells printing %d lines a second each at 390 x 844, ratio %.0f: %zu frames in "
                "%.1f s\n",
                linesPerSecond, overview->devicePixelRatioF(), frames.size(), elapsed);
    std::printf("  frame (events and full repaint): median %.2f ms, 95th %.2f ms, worst %.2f ms, %ld over 16.7 ms "
                "(%.1f %%)\n",
                percentile(frames, 0.5), percentile(frames, 0.95), percentile(frames, 1), over,
                100.0 * double(over) / double(std::max<size_t>(1, frames.size())));
    std::printf("  full repaint of the overview alone: median %.2f ms, 95th %.2f ms, worst %.2f ms\n",
                percentile(repaints, 0.5), percentile(repaints, 0.95), percentile(repaints, 1));
    std::printf("  the events' own repaints of the overview: median %.2f ms, 95th %.2f ms\n",
                percentile(tilePaints, 0.5), percentile(tilePaints, 0.95));
    std::printf("  main thread busy %.0f %% of the time\n", 100 * cpu / elapsed);
    // What the last frame showed, to look at: the tiles at the screen's density.
    overview->grab().save(QStringLiteral("phone-overview-bench.png"));
    for (const auto &tab : c.tabs()) tab->pane().session().write("\x03");
    runFor(300);
    return 0;
}

// The nominal schedule of a held key: the first send 380 ms after the press, then the key bar's
// gap by the time since that first send.
double nominalGap(double sinceFirst) { return mobile::term::KeyBar::repeatGap(qint64(sinceFirst)); }

struct Errors {
    double mean = 0;
    double worst = 0;
    size_t count = 0;
};

// Intervals after the first against the gaps the key bar means by then.
Errors errorsOf(const std::vector<double> &times)
{
    Errors e;
    if (times.size() < 2) return e;
    double sum = 0;
    for (size_t i = 1; i < times.size(); ++i) {
        const double error = std::abs((times[i] - times[i - 1]) - nominalGap(times[i - 1] - times[0]));
        sum += error;
        e.worst = std::max(e.worst, error);
    }
    e.count = times.size() - 1;
    e.mean = sum / double(e.count);
    return e;
}

// Sends the schedule holds within `ms` of the press.
int nominalSends(double ms)
{
    if (ms < mobile::term::KeyBar::holdMs) return 0;
    int sends = 1;
    double at = 0; // since the first send
    const double end = ms - mobile::term::KeyBar::holdMs;
    while (true) {
        at += nominalGap(at);
        if (at > end) break;
        ++sends;
    }
    return sends;
}

void sendMouse(QWidget *to, QEvent::Type type)
{
    const QPointF at = QRectF(to->rect()).center();
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

int holdBench(app::AppController &c, int seconds)
{
    appdata::DevicePrefs::shared().keyBar = {QStringLiteral("esc"),  QStringLiteral("ctrl"), QStringLiteral("tab"),
                                             QStringLiteral("left"), QStringLiteral("down"), QStringLiteral("up"),
                                             QStringLiteral("right")};
    mobile::term::KeyboardInset::shared().report(300);
    Phone phone(c);
    if (!phone.open(1)) {
        std::fprintf(stderr, "the shell did not start\n");
        return 1;
    }
    app::TerminalTab *tab = c.tabs().front().get();
    TerminalPage *page = phone.show(tab);
    mobile::term::KeyBar *bar = page ? page->keyBar() : nullptr;
    mobile::term::KeyCap *up = bar ? bar->cap(QStringLiteral("up")) : nullptr;
    if (!up) {
        std::fprintf(stderr, "no key bar with an up arrow\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("arrivals"));
    terminal::TerminalSession &session = tab->pane().session();
    session.write(QStringLiteral("python3 '%1' '%2'\r").arg(QStringLiteral(QV_ARROW_SINK), log).toUtf8());
    if (!runUntil([&] { return QFile::exists(log); }, 10000)) {
        std::fprintf(stderr, "the printing program did not start\n");
        return 1;
    }
    runFor(1000);
    std::vector<double> sends;
    auto chained = session.hooks().onTyped;
    session.hooks().onTyped = [&sends, chained](const QByteArray &bytes) {
        if (bytes == "\x1b[A" || bytes == "\x1bOA") sends.push_back(steadyMs());
        if (chained) chained(bytes);
    };
    const double cpuBefore = threadSeconds();
    const double pressed = steadyMs();
    sendMouse(up, QEvent::MouseButtonPress);
    runFor(seconds * 1000);
    const double released = steadyMs();
    sendMouse(up, QEvent::MouseButtonRelease);
    const double cpu = threadSeconds() - cpuBefore;
    runFor(1000);
    session.hooks().onTyped = chained;
    session.write("q");
    runFor(1000);

    std::vector<double> arrivals;
    QFile file(log);
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty()) arrivals.push_back(double(line.toLongLong()) / 1e6);
    const Errors sent = errorsOf(sends);
    const Errors arrived = errorsOf(arrivals);
    const int nominal = nominalSends(released - pressed);
    std::printf("up arrow held %.1f s while the pane prints: %zu sends, %d in the schedule, %zu arrived\n",
                (released - pressed) / 1000, sends.size(), nominal, arrivals.size());
    if (!arrivals.empty())
        std::printf("  first arrival %.1f ms after the press (nominal %d ms)\n", arrivals.front() - pressed,
                    mobile::term::KeyBar::holdMs);
    // The repeats are written by the session's own thread; the app's typing hook hears of them on
    // the main thread, so these intervals carry the main thread's lateness.
    std::printf("  intervals between repeats as the app is told of them: mean error %.2f ms, worst %.2f ms over "
                "%zu\n",
                sent.mean, sent.worst, sent.count);
    std::printf("  intervals between arrivals: mean error %.2f ms, worst %.2f ms over %zu\n", arrived.mean,
                arrived.worst, arrived.count);
    std::printf("  main thread busy %.0f %% of the hold\n", 100 * cpu / ((released - pressed) / 1000));
    mobile::term::KeyboardInset::shared().report(std::nullopt);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "3");
    TimingApp app(argc, argv);
    const int overviewSeconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int holdSeconds = argc > 2 ? std::max(0, atoi(argv[2])) : 10; // 0: the overview alone
    const int linesPerSecond = argc > 3 ? std::max(1, atoi(argv[3])) : 300;
    if (!initCore()) return 1;
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    kit::Motion::setReduced(true);
    mobile::term::joinPhoneTerminal();
    mobile::joinTerminalPieces();
    vault::AppData data;
    int failed = 0;
    {
        app::AppController c(data);
        c.fillFromOpenTabs = false;
        failed += overviewBench(c, overviewSeconds, linesPerSecond);
    }
    if (holdSeconds > 0) {
        app::AppController c(data);
        c.fillFromOpenTabs = false;
        failed += holdBench(c, holdSeconds);
    }
    return failed ? 1 : 0;
}
