// Keystroke to painted glyph in another terminal program's window, measured as the app's is.
//
// Starts its own Xvfb and two windows of the program (xterm, alacritty or kitty, as installed),
// side by side at the app's size: 640x800 each, as the app's two panes share its 1280x800 window.
// The first runs `cat` with the cursor hidden; the typist finds the row an `x` echoes in, then
// times presses as the app's bench does, idle and while the second window prints the same flood
// of colourful output in a loop. Each program runs with a home folder of its own, so no
// configuration of the user's is read.
//
// Usage (from the build folder, on the same cores as the app's bench):
//   build/bench/keystroke/quorvane_keystroke_peer_bench xterm|alacritty|kitty [keystrokes=400]
#include "bench/keystroke/Typist.h"
#include "bench/support/ColourfulLog.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace bench::keystroke;

constexpr int kPaneWidth = 640, kPaneHeight = 800;

// The program's command line for a window titled `title` that runs `command` in sh.
std::vector<std::string> commandLine(const std::string &program, const std::string &title, const std::string &command)
{
    if (program == "xterm") return {"xterm", "-T", title, "-e", "sh", "-c", command};
    if (program == "alacritty") return {"alacritty", "-t", title, "-e", "sh", "-c", command};
    if (program == "kitty") return {"kitty", "-T", title, "sh", "-c", command};
    throw std::runtime_error("unknown program " + program + " (xterm, alacritty or kitty)");
}

// Starts the program in a process group of its own, so that its helpers end with it.
struct Peer {
    pid_t pid = -1;
    explicit Peer(const std::vector<std::string> &argv)
    {
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            std::vector<char *> args;
            for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Peer()
    {
        if (pid <= 0) return;
        kill(-pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// The program's shown top-level window of that title.
Window findWindow(Display *dpy, const std::string &title)
{
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &up, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char *name = nullptr;
                XWindowAttributes a{};
                if (XFetchName(dpy, children[i], &name) && name) {
                    if (title == name && XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
                        found = children[i];
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("no window titled " + title + " appeared");
}

// Waits until the window's pixels hold still for half a second: the program has drawn its
// start-up and the shell's first line.
void waitStill(Display *dpy, Window window)
{
    auto grab = [&] {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy, window, &a);
        XImage *image = XGetImage(dpy, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image) return std::vector<char>{};
        std::vector<char> pixels(image->data, image->data + size_t(image->bytes_per_line) * size_t(image->height));
        XDestroyImage(image);
        return pixels;
    };
    std::vector<char> last = grab();
    int still = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (still < 5 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<char> now = grab();
        still = now == last ? still + 1 : 0;
        last = std::move(now);
    }
}

// An X error (a window gone between a look and the next) is told, not fatal: Xlib's own handler
// would end the bench with the programs and the X server still running.
int tellXError(Display *dpy, XErrorEvent *e)
{
    char text[256] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d)\n", text, int(e->request_code));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s xterm|alacritty|kitty [keystrokes=400]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    const int keystrokes = argc > 2 ? std::max(10, std::atoi(argv[2])) : 400;
    try {
        commandLine(program, "", "");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    char folder[] = "/tmp/qv-keystroke-peer-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string home = folder;
    const std::string log = home + "/flood.txt", go = home + "/go";
    {
        std::ofstream file(log, std::ios::binary);
        file << bench::colourfulLog(8u * 1024 * 1024, "\n");
    }
    if (mkfifo(go.c_str(), 0600) != 0) return 1;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("SHELL", "/bin/sh", 1);

    OwnXServer x;
    if (!x.start()) {
        std::fprintf(stderr, "Xvfb did not start (Debian's xvfb package)\n");
        return 1;
    }
    setenv("DISPLAY", x.display.c_str(), 1);
    XSetErrorHandler(tellXError);
    int rc = 0;
    try {
        Display *dpy = XOpenDisplay(x.display.c_str());
        if (!dpy) throw std::runtime_error("cannot open the X display");
        // The typed window echoes through cat; the other waits for the go to flood.
        Peer typedPeer(commandLine(program, "qv-typed", "printf '\\033[?25l'; echo CAT-$((6*7)); exec cat"));
        const Window typed = findWindow(dpy, "qv-typed");
        Peer floodPeer(commandLine(program, "qv-flood", "read go < '" + go + "'; while :; do cat '" + log + "'; done"));
        const Window flood = findWindow(dpy, "qv-flood");
        // Each window with its border within its half of the screen: a window partly off the
        // screen cannot be read.
        for (const auto &[window, left] : {std::pair{typed, 0}, std::pair{flood, kPaneWidth}}) {
            XWindowAttributes a{};
            XGetWindowAttributes(dpy, window, &a);
            const int b = a.border_width;
            XMoveResizeWindow(dpy, window, left, 0, unsigned(kPaneWidth - 2 * b), unsigned(kPaneHeight - 2 * b));
        }
        XSync(dpy, False);
        waitStill(dpy, typed);
        waitStill(dpy, flood);

        Typist typist(x.display, typed, Band{});
        if (!typist.ready()) throw std::runtime_error("the X server has no XTEST or DAMAGE extension");
        typist.watchChildren();
        typist.focus();
        typist.pointAt(QPoint(kPaneWidth / 2, kPaneHeight / 2));
        waitStill(dpy, typed);
        if (!typist.findEchoRow()) throw std::runtime_error("a key typed into " + program + " was not echoed");
        const Band band = typist.band();
        std::printf("%s: two windows of %dx%d on Xvfb %s, typed row at y=%d, %d high\n", program.c_str(), kPaneWidth,
                    kPaneHeight, x.display.c_str(), band.y, band.height);
        int missed = 0;
        report("idle", typist.type(keystrokes, missed), missed);

        {
            const int fd = open(go.c_str(), O_WRONLY);
            if (fd < 0 || write(fd, "go\n", 3) != 3) throw std::runtime_error("the flood did not start");
            close(fd);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        missed = 0;
        report("while the other window prints a flood", typist.type(keystrokes, missed), missed);
        XCloseDisplay(dpy);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvane_keystroke_peer_bench: %s\n", e.what());
        rc = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return rc;
}
