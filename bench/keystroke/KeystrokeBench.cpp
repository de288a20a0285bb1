// Keystroke to painted glyph in the real app's window on a real X server.
//
// Starts its own Xvfb, runs the app through its own entry point on the xcb platform (a vault made
// on the private keyring of with-keyring.sh), opens a local terminal and splits it. The focused
// pane runs `cat` with the cursor hidden, so the only pixels that change in its cursor row are the
// echoed glyph's. A thread of its own X connection presses `x` with XTest and times, from just
// before the press, until XGetImage of that row differs from the row before the press, woken by
// XDamage; then BackSpace and waits until the row is as it was. Measured idle, and while the other
// pane prints a flood of colourful output in a loop.
//
// Usage (from the build folder):
//   tests/support/keyring/with-keyring.sh build/bench/keystroke/quorvane_keystroke_bench [keystrokes=400]
#include "app/AppEntry.h"
#include "app/channels/BinaryMessenger.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "app/shell/PhoneLock.h"
#include "app/shell/Root.h"
#include "app/shell/RootGates.h"
#include "core_api/modules/Vault.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include "bench/support/ColourfulLog.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/home/PrivateHome.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPainter>
#include <QPoint>
#include <QTemporaryDir>
#include <QTest>

// After Qt's headers: X11's macros (None, Status) break them.
#include "bench/keystroke/Typist.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::keystroke::Band;
using bench::keystroke::Clock;
using bench::keystroke::OwnXServer;
using bench::keystroke::report;
using bench::keystroke::Typist;
using testing_support::awaitTask;
using testing_support::spinUntil;

constexpr int kWait = 60000;

terminal::TerminalView *viewOf(QWidget *root, const app::TerminalPane &pane)
{
    for (auto *view : root->findChildren<terminal::TerminalView *>())
        if (view->isVisible() && view->session() == &pane.session()) return view;
    return nullptr;
}

bool screenHas(terminal::TerminalSession &session, const QString &text)
{
    return session.screenRows().join(QLatin1Char('\n')).contains(text);
}

// Runs the typist on a thread of its own while the event loop serves the app.
std::vector<double> typeWhileServing(Typist &typist, int keystrokes, int &missed)
{
    std::atomic<bool> done = false;
    std::vector<double> ms;
    std::thread thread([&] {
        ms = typist.type(keystrokes, missed);
        done = true;
    });
    spinUntil([&] { return done.load(); }, 3600 * 1000);
    thread.join();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QV_TEST_KEYRING")) {
        std::fprintf(stderr, "run this through tests/support/keyring/with-keyring.sh\n");
        return 2;
    }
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
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());

    QApplication application(argc, argv);
    channels::BinaryMessenger messenger;
    auto window = std::make_unique<QMainWindow>();
    window->resize(1280, 800);
    window->show();
    int rc = 0;
    try {
        awaitTask(app::appMain({window.get(), &messenger}), kWait);
        auto *root = window->findChild<shell::QuorvaneApp *>();
        auto *gate = root ? qobject_cast<shell::PhoneLock *>(root->lockView()) : nullptr;
        if (!gate) throw std::runtime_error("the app did not show its lock screen");
        awaitTask(gate->create(QStringLiteral("keystroke bench"), QStringLiteral("keystroke bench")), kWait);
        if (!spinUntil([&] { return root->lockView() && root->lockView()->objectName() == "kit-panel"; }, kWait))
            throw std::runtime_error("no recovery kit was shown");
        QTest::mouseClick(root->lockView()->findChild<QWidget *>("kit-copy"), Qt::LeftButton);
        if (!spinUntil([&] { return root->lockView()->findChild<QWidget *>("kit-continue") != nullptr; }, kWait))
            throw std::runtime_error("the recovery kit was not kept");
        QTest::mouseClick(root->lockView()->findChild<QWidget *>("kit-continue"), Qt::LeftButton);
        if (!spinUntil([&] { return root->controller() != nullptr; }, kWait))
            throw std::runtime_error("the desktop shell did not open");
        app::AppController &c = *root->controller();

        c.openLocal();
        app::TerminalTab *tab = c.tabs().back().get();
        const auto connected = [&] {
            for (const auto &pane : tab->panes)
                if (pane->session().state() != terminal::SessionState::connected) return false;
            return true;
        };
        if (!spinUntil(connected, kWait)) throw std::runtime_error("the local shell did not start");
        c.split(tab, false);
        if (!spinUntil([&] { return tab->panes.size() == 2 && connected(); }, kWait))
            throw std::runtime_error("the split pane did not start");
        spinUntil([] { return false; }, 500);

        app::TerminalPane &typed = tab->pane();
        app::TerminalPane &flooding = *tab->panes[tab->panes[0].get() == &typed ? 1 : 0];
        terminal::TerminalView *view = viewOf(window.get(), typed);
        if (!view || !viewOf(window.get(), flooding)) throw std::runtime_error("the panes' views are not shown");

        // The typed pane: cat echoes through the pseudo-terminal, the cursor hidden so that no
        // blink or cursor move changes the row.
        typed.session().writeText(QStringLiteral("printf '\\033[?25l'; echo CAT-$((6*7)); cat\r"));
        if (!spinUntil([&] { return screenHas(typed.session(), QStringLiteral("CAT-42")); }, kWait))
            throw std::runtime_error("the typed pane's shell did not answer");
        spinUntil([] { return false; }, 500);
        const terminal::TerminalRenderer &r = typed.session().renderer();
        const terminal::CellMetrics m = view->cellMetrics();
        const QPoint top = view->mapTo(window.get(), QPoint(0, int(std::floor(r.cursorRow() * m.height))));
        const Band band{top.x(), top.y(), view->width(), int(std::ceil(m.height)) + 1};
        std::printf("app window %dx%d on Xvfb %s, panes %dx%d and %dx%d cells, typed row at y=%d\n", window->width(),
                    window->height(), x.display.c_str(), typed.session().cols(), typed.session().rows(),
                    flooding.session().cols(), flooding.session().rows(), band.y);

        Typist typist(x.display, Window(window->winId()), band);
        if (!typist.ready()) throw std::runtime_error("the X server has no XTEST or DAMAGE extension");
        // No window manager gives the window the keyboard: the typist does, then clicks into the
        // pane below the text, where a click selects nothing.
        typist.focus();
        typist.click(view->mapTo(window.get(), QPoint(view->width() / 2, view->height() - 20)));
        if (!spinUntil([&] { return view->hasFocus() && QApplication::activeWindow() == window.get(); }, 5000))
            throw std::runtime_error("the typed pane did not take the keyboard");
        // The focused pane is painted anew; the rows before that are no measure.
        spinUntil([] { return false; }, 500);
        int missed = 0;
        report("idle", typeWhileServing(typist, keystrokes, missed), missed);

        QTemporaryDir files;
        const QString log = files.filePath(QStringLiteral("flood.txt"));
        {
            QFile file(log);
            if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the flood's file");
            file.write(QByteArray::fromStdString(bench::colourfulLog(8u * 1024 * 1024, "\n")));
        }
        const int framesBefore = flooding.session().frames();
        flooding.session().writeText(QStringLiteral("while :; do cat '%1'; done\r").arg(log));
        spinUntil([] { return false; }, 1000);
        const auto floodStart = Clock::now();
        missed = 0;
        const std::vector<double> flood = typeWhileServing(typist, keystrokes, missed);
        const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
        report("while the other pane prints a flood", flood, missed);
        std::printf("  the flooding pane applied %.0f frames a second meanwhile\n",
                    (flooding.session().frames() - framesBefore) / (floodSeconds + 1.0));
        flooding.session().writeText(QStringLiteral("\x03"));
        typed.session().writeText(QStringLiteral("\x04"));
        spinUntil([] { return false; }, 300);

        for (const auto &open : std::vector(c.tabs())) c.closeTab(open.get());
        spinUntil([] { return false; }, 300);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvane_keystroke_bench: %s\n", e.what());
        rc = 1;
    }
    window.reset();
    spinUntil([] { return false; }, 200);
    try {
        awaitTask(core::vault::vaultLock());
    } catch (const std::exception &) { }
    return rc;
}
