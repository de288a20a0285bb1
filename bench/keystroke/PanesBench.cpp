// Keystroke to painted glyph in two terminal panes of one window, without the rest of the app.
//
// The app's bench (KeystrokeBench.cpp) needs the whole app built; this one needs only the
// terminal's view, its session and the core library, and measures the same: its own Xvfb, a
// 1280x800 window on the xcb platform holding two TerminalViews of local shells side by side
// (640x800 each), the first running `cat` with the cursor hidden, the second `cat` of the same
// flood in a loop once the idle keystrokes are done; the typist of Typist.h times each `x`
// until its row's pixels change.
//
// Usage (from the build folder):
//   build/bench/keystroke/quorvane_keystroke_panes_bench [keystrokes=400]
#include "core_api/Zelvik.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include "bench/support/ColourfulLog.h"
#include "tests/support/home/PrivateHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

// After Qt's headers: X11's macros (None, Status) break them.
#include "bench/keystroke/Typist.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace terminal;
using namespace bench::keystroke;

namespace {

// Runs the event loop until `done` holds, looking every 20 ms, without spinning.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool screenHas(TerminalSession &session, const QString &text)
{
    return session.screenRows().join(QLatin1Char('\n')).contains(text);
}

// Runs the typist on a thread of its own while the event loop serves the window.
std::vector<double> typeWhileServing(Typist &typist, int keystrokes, int &missed)
{
    std::atomic<bool> done = false;
    std::vector<double> ms;
    std::thread thread([&] {
        ms = typist.type(keystrokes, missed);
        done = true;
    });
    waitUntil([&] { return done.load(); }, 3600 * 1000);
    thread.join();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    const int keystrokes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
    OwnXServer x;
    if (!x.start()) {
        std::fprintf(stderr, "Xvfb did not start (Debian's xvfb package)\n");
        return 1;
    }
    qputenv("DISPLAY", x.display.c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qv::test::PrivateHome home;
    home.enter();
    QApplication application(argc, argv);
    int rc = 0;
    try {
        bool initialised = false;
        auto init = [&]() -> QCoro::Task<void> {
            co_await core::Zelvik::instance().init();
            initialised = true;
        };
        auto task = init();
        if (!waitUntil([&] { return initialised; }, 15000)) throw std::runtime_error("the core library did not start");

        QWidget window;
        window.resize(1280, 800);
        TerminalSession typedSession(QStringLiteral("typed")), floodSession(QStringLiteral("flood"));
        TerminalView typed(&typedSession, &window), flood(&floodSession, &window);
        typed.setGeometry(0, 0, 640, 800);
        flood.setGeometry(640, 0, 640, 800);
        window.show();
        typedSession.openLocal();
        floodSession.openLocal();
        const auto connected = [&] {
            return typedSession.state() == SessionState::connected && floodSession.state() == SessionState::connected;
        };
        if (!waitUntil(connected, 15000)) throw std::runtime_error("the local shells did not start");
        typedSession.writeText(QStringLiteral("printf '\\033[?25l'; echo CAT-$((6*7)); cat\r"));
        floodSession.writeText(QStringLiteral("echo READY-$((6*7))\r"));
        if (!waitUntil([&] { return screenHas(typedSession, QStringLiteral("CAT-42")); }, 60000) ||
            !waitUntil([&] { return screenHas(floodSession, QStringLiteral("READY-42")); }, 60000))
            throw std::runtime_error("the shells did not answer");
        waitUntil([] { return false; }, 500);

        const TerminalRenderer &r = typedSession.renderer();
        const CellMetrics m = typed.cellMetrics();
        const QPoint top = typed.mapTo(&window, QPoint(0, int(std::floor(r.cursorRow() * m.height))));
        const Band band{top.x(), top.y(), typed.width(), int(std::ceil(m.height)) + 1};
        std::printf("window 1280x800 on Xvfb %s, panes %dx%d and %dx%d cells, typed row at y=%d\n", x.display.c_str(),
                    typedSession.cols(), typedSession.rows(), floodSession.cols(), floodSession.rows(), band.y);

        Typist typist(x.display, Window(window.winId()), band);
        if (!typist.ready()) throw std::runtime_error("the X server has no XTEST or DAMAGE extension");
        typist.focus();
        typist.click(typed.mapTo(&window, QPoint(typed.width() / 2, typed.height() - 20)));
        if (!waitUntil([&] { return typed.hasFocus() && QApplication::activeWindow() == &window; }, 5000))
            throw std::runtime_error("the typed pane did not take the keyboard");
        waitUntil([] { return false; }, 500);
        int missed = 0;
        report("idle", typeWhileServing(typist, keystrokes, missed), missed);

        QTemporaryDir files;
        const QString log = files.filePath(QStringLiteral("flood.txt"));
        {
            QFile file(log);
            if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the flood's file");
            file.write(QByteArray::fromStdString(bench::colourfulLog(8u * 1024 * 1024, "\n")));
        }
        const int framesBefore = floodSession.frames();
        floodSession.writeText(QStringLiteral("while :; do cat '%1'; done\r").arg(log));
        waitUntil([] { return false; }, 1000);
        QElapsedTimer floodClock;
        floodClock.start();
        missed = 0;
        const std::vector<double> ms = typeWhileServing(typist, keystrokes, missed);
        const double seconds = floodClock.elapsed() / 1000.0;
        report("while the other pane prints a flood", ms, missed);
        std::printf("  the flooding pane applied %.0f frames a second meanwhile\n",
                    (floodSession.frames() - framesBefore) / (seconds + 1.0));
        floodSession.writeText(QStringLiteral("\x03"));
        typedSession.writeText(QStringLiteral("\x04"));
        waitUntil([] { return false; }, 300);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvane_keystroke_panes_bench: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
