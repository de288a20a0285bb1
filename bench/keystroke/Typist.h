#pragma once

// What the keystroke benchmarks share: an X server of their own, and a typist on its own X
// connection that presses a key with XTest and times until its glyph is painted, woken by XDamage.

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <QtGlobal>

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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace bench::keystroke {

using Clock = std::chrono::steady_clock;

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

inline double percentile(std::vector<double> values, double p)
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
        _damages.push_back(Watched{XDamageCreate(_dpy, _window, XDamageReportRawRectangles), _window, 0, 0});
        _x = XKeysymToKeycode(_dpy, XK_x);
        _backspace = XKeysymToKeycode(_dpy, XK_BackSpace);
        XSync(_dpy, False);
    }
    ~Typist()
    {
        if (!_dpy) return;
        for (const Watched &w : _damages) XDamageDestroy(_dpy, w.damage);
        XCloseDisplay(_dpy);
    }
    bool ready() const { return _dpy != nullptr; }
    Display *display() const { return _dpy; }
    void setBand(Band band) { _band = band; }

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

    // The pointer over a point of the window, without a click: with no window manager the keys go
    // to the focused window's child under the pointer.
    void pointAt(QPoint at)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(_dpy, _window, DefaultRootWindow(_dpy), at.x(), at.y(), &rootX, &rootY, &child);
        XTestFakeMotionEvent(_dpy, DefaultScreen(_dpy), rootX, rootY, CurrentTime);
        XSync(_dpy, False);
    }

    // Finds the band a key's echo changes: presses `x` with the band the whole window, takes the
    // rows that changed, and erases the glyph again. False when nothing changed within two seconds.
    bool findEchoRow()
    {
        XWindowAttributes a{};
        XGetWindowAttributes(_dpy, _window, &a);
        _band = Band{0, 0, a.width, a.height};
        const std::vector<char> before = grab();
        drain();
        XTestFakeKeyEvent(_dpy, _x, True, CurrentTime);
        XTestFakeKeyEvent(_dpy, _x, False, CurrentTime);
        XFlush(_dpy);
        if (!waitFor([&] { return grab() != before; })) return false;
        // The echo may be painted in more than one step; the row is read once it is still.
        std::vector<char> typed = grab();
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::vector<char> now = grab();
            if (now == typed) break;
            typed = std::move(now);
        }
        const size_t stride = size_t(a.width) * 4;
        int top = -1, bottom = -1;
        for (size_t i = 0; i < typed.size() && i < before.size(); ++i)
            if (typed[i] != before[i]) {
                const int y = int(i / stride);
                if (top < 0) top = y;
                bottom = y;
            }
        XTestFakeKeyEvent(_dpy, _backspace, True, CurrentTime);
        XTestFakeKeyEvent(_dpy, _backspace, False, CurrentTime);
        XFlush(_dpy);
        if (!waitFor([&] { return grab() == before; }) || top < 0) return false;
        _band = Band{0, std::max(0, top - 1), a.width, std::min(a.height - std::max(0, top - 1), bottom - top + 3)};
        return true;
    }
    Band band() const { return _band; }

    // Watches the window's child windows as well: another program may draw its text in one.
    void watchChildren() { watchChildrenOf(_window, 0, 0); }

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
        subtractAll();
    }

    void subtractAll()
    {
        for (const Watched &w : _damages) XDamageSubtract(_dpy, w.damage, None, None);
    }

    void watchChildrenOf(Window parent, int x, int y)
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(_dpy, parent, &root, &up, &children, &count)) return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(_dpy, children[i], &a)) continue;
            _damages.push_back(
                Watched{XDamageCreate(_dpy, children[i], XDamageReportRawRectangles), children[i], x + a.x, y + a.y});
            watchChildrenOf(children[i], x + a.x, y + a.y);
        }
        if (children) XFree(children);
        XSync(_dpy, False);
    }

    // The damaged area in the watched window's coordinates.
    bool touchesBand(const XDamageNotifyEvent &e) const
    {
        int dx = 0, dy = 0;
        for (const Watched &w : _damages)
            if (w.window == e.drawable) dx = w.x, dy = w.y;
        const int ax = e.area.x + dx, ay = e.area.y + dy;
        return ax < _band.x + _band.width && ax + e.area.width > _band.x && ay < _band.y + _band.height &&
            ay + e.area.height > _band.y;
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
                subtractAll();
                if (done()) return true;
            }
        }
        return false;
    }

    const QString _shots = qEnvironmentVariable("QV_BENCH_SHOTS");
    Display *_dpy = nullptr;
    Window _window;
    Band _band;
    struct Watched {
        Damage damage;
        Window window;
        int x, y; // the window's place in the watched one
    };
    std::vector<Watched> _damages;
    int _damageEvent = 0;
    KeyCode _x = 0, _backspace = 0;
};

inline void report(const char *what, const std::vector<double> &ms, int missed)
{
    std::printf("%s: %zu keystrokes, p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, worst %.2f ms, missed %d\n", what,
                ms.size(), percentile(ms, 0.5), percentile(ms, 0.9), percentile(ms, 0.99),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), missed);
    std::fflush(stdout);
}

} // namespace bench::keystroke
