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

using Clock = std::chrono::steady_clock;
using testing_support::awaitTask;
using testing_support::spinUntil;

constexpr int kWait = 60000;

// An X server of the bench's own on the first free display, which Xvfb picks and writes back.
struct OwnXServer {
    pid_t pid = -1;
    std::string display;

    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        size_t got = 0;
        while (got < sizeof buffer - 1) {
            const ssize_t n = read(fds[0], buffer + got, sizeof buffer - 1 - got);
            if (n <= 0) break;
            got += size_t(n);
            if (std::memchr(buffer, '\n', got)) break;
        }
        close(fds[0]);
        const int number = std::atoi(buffer);
        if (got == 0 || buffer[0] < '0' || buffer[0] > '9') return false;
        display = ":" + std::to_string(number);
        return true;
    }
    ~OwnXServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

struct Band {
    int x = 0, y = 0, width = 0, height = 0;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// Presses keys on its own connection to the X server and watches the window's pixels.
class Typist {
public:
    Typist(const std::string &display, Window window, Band band) : _window(window), _band(band)
    {
        _dpy = XOpenDisplay(display.c_str());
        if (!_dpy) return;
        int error = 0;
        int major = 0, minor = 0;
        if (!XTestQueryExtension(_dpy, &error, &error, &major, &minor) ||
            !XDamageQueryExtension(_dpy, &_damageEvent, &error)) {
            XCloseDisplay(_dpy);
            _dpy = nullptr;
            return;
        }
        _damage = XDamageCreate(_dpy, _window, XDamageReportRawRectangles);
        _x = XKeysymToKeycode(_dpy, XK_x);
        _backspace = XKeysymToKeycode(_dpy, XK_BackSpace);
        XSync(_dpy, False);
    }
    ~Typist()
    {
        if (!_dpy) return;
        XDamageDestroy(_dpy, _damage);
        XCloseDisplay(_dpy);
    }
    bool ready() const { return _dpy != nullptr; }

    // Milliseconds from each press of `x` until its glyph is painted; a glyph not painted within
    // two seconds counts as missed.
    std::vector<double> type(int keystrokes, int &missed)
    {
        std::vector<double> ms;
        std::mt19937 random(42);
        // Pauses between keystrokes that do not follow the frame clock, as a person types.
        std::uniform_int_distribution<int> pause(15, 45);
        for (int i = 0; i < keystrokes; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            const std::vector<char> before = grab();
            if (i == 0 && !_shots.isEmpty()) shot(_shots + QStringLiteral("/before.png"));
            drain();
            const auto start = Clock::now();
            XTestFakeKeyEvent(_dpy, _x, True, CurrentTime);
            XFlush(_dpy);
            const bool painted = waitFor([&] { return grab() != before; });
            const auto end = Clock::now();
            XTestFakeKeyEvent(_dpy, _x, False, CurrentTime);
            XFlush(_dpy);
            if (i == 0 && !_shots.isEmpty()) shot(_shots + QStringLiteral("/typed.png"));
            if (painted) ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            else ++missed;
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            XTestFakeKeyEvent(_dpy, _backspace, True, CurrentTime);
            XTestFakeKeyEvent(_dpy, _backspace, False, CurrentTime);
            XFlush(_dpy);
            if (!waitFor([&] { return grab() == before; })) {
                if (!_shots.isEmpty()) shot(_shots + QStringLiteral("/erased.png"));
                const std::vector<char> now = grab();
                int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, count = 0;
                const size_t stride = now.size() / size_t(_band.height);
                for (size_t i = 0; i < now.size() && i < before.size(); ++i)
                    if (now[i] != before[i]) {
                        const int px = int((i % stride) / 4), py = int(i / stride);
                        minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py),
                        maxY = std::max(maxY, py), ++count;
                    }
                std::fprintf(stderr, "%d bytes differ, x %d-%d, y %d-%d of the band\n", count, minX, maxX, minY, maxY);
                std::fprintf(stderr, "the row did not return to its pixels after BackSpace\n");
                ++missed;
                break;
            }
        }
        return ms;
    }

    void focus()
    {
        XSetInputFocus(_dpy, _window, RevertToParent, CurrentTime);
        XSync(_dpy, False);
    }

    // A click at a point of the window, as a user clicks into the pane they type in.
    void click(QPoint at)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(_dpy, _window, DefaultRootWindow(_dpy), at.x(), at.y(), &rootX, &rootY, &child);
        XTestFakeMotionEvent(_dpy, DefaultScreen(_dpy), rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(_dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(_dpy, 1, False, CurrentTime);
        XSync(_dpy, False);
    }

    // The window's pixels as the X server holds them, for a look at what the bench watches.
    void shot(const QString &path)
    {
        XWindowAttributes a{};
        XGetWindowAttributes(_dpy, _window, &a);
        XImage *image = XGetImage(_dpy, _window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image) return;
        QImage copy(reinterpret_cast<const uchar *>(image->data), image->width, image->height, image->bytes_per_line,
                    QImage::Format_RGB32);
        QImage framed = copy.copy();
        QPainter p(&framed);
        p.setPen(Qt::red);
        p.drawRect(_band.x, _band.y - 1, _band.width - 1, _band.height + 1);
        p.end();
        framed.save(path);
        XDestroyImage(image);
    }

private:
    std::vector<char> grab()
    {
        XImage *image = XGetImage(_dpy, _window, _band.x, _band.y, unsigned(_band.width), unsigned(_band.height),
                                  AllPlanes, ZPixmap);
        if (!image) return {};
        std::vector<char> pixels(image->data, image->data + size_t(image->bytes_per_line) * size_t(image->height));
        XDestroyImage(image);
        return pixels;
    }

    void drain()
    {
        while (XPending(_dpy)) {
            XEvent event;
            XNextEvent(_dpy, &event);
        }
        XDamageSubtract(_dpy, _damage, None, None);
    }

    bool touchesBand(const XDamageNotifyEvent &e) const
    {
        const XRectangle &a = e.area;
        return a.x < _band.x + _band.width && a.x + a.width > _band.x && a.y < _band.y + _band.height &&
            a.y + a.height > _band.y;
    }

    // Waits for damage on the band and looks at its pixels after each; looks every 50 ms anyway,
    // in case a paint's damage was drained before the look.
    template<class Done> bool waitFor(Done done)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        if (done()) return true;
        while (Clock::now() < deadline) {
            bool look = false;
            if (!XPending(_dpy)) {
                pollfd p{ConnectionNumber(_dpy), POLLIN, 0};
                if (poll(&p, 1, 50) == 0) look = true;
            }
            while (XPending(_dpy)) {
                XEvent event;
                XNextEvent(_dpy, &event);
                if (event.type == _damageEvent + XDamageNotify)
                    look = look || touchesBand(reinterpret_cast<const XDamageNotifyEvent &>(event));
            }
            if (look) {
                XDamageSubtract(_dpy, _damage, None, None);
                if (done()) return true;
            }
        }
        return false;
    }

    const QString _shots = qEnvironmentVariable("QV_BENCH_SHOTS");
    Display *_dpy = nullptr;
    Window _window;
    Band _band;
    Damage _damage = 0;
    int _damageEvent = 0;
    KeyCode _x = 0, _backspace = 0;
};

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

void report(const char *what, const std::vector<double> &ms, int missed)
{
    std::printf("%s: %zu keystrokes, p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, worst %.2f ms, missed %d\n", what,
                ms.size(), percentile(ms, 0.5), percentile(ms, 0.9), percentile(ms, 0.99),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), missed);
    std::fflush(stdout);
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
