// Output over SSH: the same file read through the core's SSH transport alone and printed into a
// terminal session (the core's emulator and the app's screen model), side by side in each round,
// straight to a throw-away sshd on loopback and through a second one as a jump host.
//
// - transport: the file read on the server through the core's run channel (`run.runCommand`),
//   every output byte counted as it reaches the app, in pieces of 7 MiB (one command's output is
//   limited to 8 MiB), each timed from its first byte to the end of its run (the connection's
//   set-up is not the data's) and the times added up;
// - terminal: an SSH terminal session opened once, then `cat FILE; echo MARK` typed into its
//   shell, timed until the marker shows on the screen (nothing painted: the session's frames
//   applied to its renderer, as the app's panes have them);
// - terminal in a view: the same with the session shown in a 1280x800 terminal view (offscreen).
//
// - OpenSSH: the same file through OpenSSH's own client to the same server, `ssh HOST cat FILE`
//   and `ssh -tt HOST cat FILE` (a pseudo-terminal of the server as the terminal has one, its
//   modes OpenSSH's), the output read and dropped, timed from its first byte to its end.
//
// Usage: quorvane_ssh_output_bench [megabytes=100] [rounds=5] [measures=all]
// `measures` is a list such as "terminal,openssh" of transport, pty, terminal, view, openssh.
// QV_BENCH_SERVER_CORES=11 runs the servers (and what they start) on the cores listed and the
// bench on the others it was given.
#include "core_api/Zelvik.h"
#include "core_api/modules/Run.h"
#include "core_api/modules/Terminal.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/SessionDelegate.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class Trusting final : public terminal::SessionDelegate {
public:
    QCoro::Task<std::optional<bool>> trustHostKey(terminal::HostKeyQuestion) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> answerPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
};

// Runs the event loop until `done` holds (looked at every `everyMs`, and whenever `sender`
// emits `signal`) or `ms` pass.
bool spin(const std::function<bool()> &done, int ms, QObject *sender = nullptr, const char *signal = nullptr,
          int everyMs = 50)
{
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    if (sender && signal) QObject::connect(sender, signal, &loop, SLOT(quit()));
    check.start(everyMs);
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        loop.exec();
    }
    return true;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

wire::SshHop hopTo(const qv::test::TestSshd &sshd)
{
    wire::SshHop h;
    h.address = sshd.address();
    h.port = sshd.port();
    h.username = sshd.userName();
    h.auths.push_back(wire::SshAuthKey{sshd.userPrivateKey(), std::nullopt});
    return h;
}

struct Measure {
    double seconds = -1;
    uint64_t bytes = 0;
    double cpu = 0;
};

// One command through the core's run channel; its output bytes are counted, never kept, and
// timed from the first byte to the end of the run (the connection's set-up is not the data's).
Measure runOnce(const wire::SshHop &hop, const std::vector<wire::SshHop> &jumps, const std::string &command)
{
    wire::RunOptions options;
    options.hop = hop;
    options.jumps = jumps;
    options.command = command;
    Measure m;
    bool ended = false;
    bool failed = false;
    Clock::time_point first{};
    Clock::time_point end{};
    const double cpuBefore = cpuSeconds();
    QObject context;
    auto stream = core::run::runCommand(core::terminal::newSessionId(), options);
    stream.listen(
        &context,
        [&](const wire::RunEvent &event) {
            if (auto *o = std::get_if<wire::RunEventOutput>(&event)) {
                if (m.bytes == 0 && !o->data.empty()) first = Clock::now();
                m.bytes += o->data.size();
            } else if (auto *f = std::get_if<wire::RunEventFinished>(&event)) {
                end = Clock::now();
                failed = f->exitCode.value_or(1) != 0;
                ended = true;
            } else if (auto *e = std::get_if<wire::RunEventFailed>(&event)) {
                std::fprintf(stderr, "run failed: %s\n", e->error.c_str());
                failed = ended = true;
            } else if (auto *q = std::get_if<wire::RunEventHostKeyRequest>(&event)) {
                [](uint64_t id) -> QCoro::Task<void> {
                    co_await core::terminal::answerHostKey(id, true);
                }(q->requestId);
            }
        },
        [&](std::exception_ptr) { failed = ended = true; }, [&] { ended = true; });
    spin([&] { return ended; }, 600000);
    m.cpu = cpuSeconds() - cpuBefore;
    if (failed || m.bytes == 0) return m;
    m.seconds = std::chrono::duration<double>(end - first).count();
    return m;
}

// The file through the run channel in pieces under the core's limit for one command's output
// (8 MiB), the pieces' times added up.
// With `throughPty` each piece is printed on a pseudo-terminal of the server (`script`, the
// terminal raw so that its bytes stay as they are), as a shell's output is.
Measure transport(const wire::SshHop &hop, const std::vector<wire::SshHop> &jumps, const std::string &file,
                  uint64_t size, bool throughPty)
{
    constexpr uint64_t kPiece = 7u << 20;
    Measure total;
    total.seconds = 0;
    for (uint64_t at = 0; at < size; at += kPiece) {
        const std::string piece = "tail -c +" + std::to_string(at + 1) + " '" + file + "' | head -c " +
            std::to_string(kPiece);
        const Measure m = runOnce(hop, jumps,
                                  throughPty ? "script -qfec \"stty raw; " + piece + "\" /dev/null" : piece);
        if (m.seconds < 0) return Measure{};
        total.seconds += m.seconds;
        total.bytes += m.bytes;
        total.cpu += m.cpu;
    }
    // A pseudo-terminal may add a few bytes of its own around each piece (before `stty raw`).
    const uint64_t extra = throughPty ? (size / kPiece + 1) * 16 : 0;
    if (total.bytes < size || total.bytes > size + extra) {
        std::fprintf(stderr, "the transport brought %llu bytes of %llu\n", static_cast<unsigned long long>(total.bytes),
                     static_cast<unsigned long long>(size));
        return Measure{};
    }
    return total;
}

// OpenSSH's client reading the file on the same server (through the jump host with -J), its
// output counted and dropped, timed from the first byte to its end; `pty`: -tt.
class OpenSsh {
public:
    OpenSsh(const qv::test::TestSshd &target, const qv::test::TestSshd *jump, const std::string &folder)
        : _target(target), _jump(jump), _config(folder + "/bench_ssh_config")
    {
        std::ofstream config(_config);
        config << "Host *\n";
        // Each server's own user key; the jump host's sign-in is OpenSSH's as well (-J).
        for (const qv::test::TestSshd *server : {&target, jump}) {
            if (server == nullptr) continue;
            const std::string key = folder + "/bench_id_" + std::to_string(server->port());
            std::ofstream(key) << server->userPrivateKey();
            std::filesystem::permissions(key, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            config << "  IdentityFile " << key << "\n";
        }
        config << "  StrictHostKeyChecking no\n  UserKnownHostsFile /dev/null\n  LogLevel ERROR\n"
                  "  BatchMode yes\n";
    }

    Measure cat(const std::string &file, bool pty) const
    {
        std::vector<std::string> argv{"/usr/bin/ssh", "-F", _config, "-p", std::to_string(_target.port())};
        if (_jump)
            argv.insert(argv.end(),
                        {"-J", _jump->userName() + "@" + _jump->address() + ":" + std::to_string(_jump->port())});
        if (pty) argv.push_back("-tt");
        argv.insert(argv.end(), {_target.userName() + "@" + _target.address(), "cat '" + file + "'"});
        int out[2];
        if (::pipe(out) != 0) return {};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char *> args;
            for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        Measure m;
        Clock::time_point first{};
        std::vector<char> buffer(256 * 1024);
        for (;;) {
            const ssize_t n = ::read(out[0], buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (m.bytes == 0) first = Clock::now();
            m.bytes += uint64_t(n);
        }
        const auto end = Clock::now();
        ::close(out[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || m.bytes == 0) return {};
        m.seconds = std::chrono::duration<double>(end - first).count();
        return m;
    }

private:
    const qv::test::TestSshd &_target;
    const qv::test::TestSshd *_jump;
    std::string _config;
};

class Terminal {
public:
    Terminal(const wire::SshHop &hop, const std::vector<wire::SshHop> &jumps, bool withView)
        : _session(QStringLiteral("bench"))
    {
        _session.hooks().delegate = std::make_shared<Trusting>();
        if (withView) {
            _view = std::make_unique<terminal::TerminalView>(&_session);
            _view->resize(1280, 800);
            _view->show();
        } else {
            _session.resize(142, 42, 9, 18);
        }
        wire::SshOpenOptions options;
        options.hop = hop;
        options.jumps = jumps;
        _session.openSsh(options);
    }
    ~Terminal() { _session.dispose(); }

    bool ready()
    {
        if (!spin([&] { return _session.state() == terminal::SessionState::connected; }, 30000)) return false;
        _session.writeText(QStringLiteral("echo READY-$((20+22))\r"));
        return spin([&] { return has(QStringLiteral("READY-42")); }, 30000);
    }

    Measure cat(const std::string &file)
    {
        ++_round;
        const QString marker = QStringLiteral("END-%1-OF-42").arg(_round);
        bool seen = false;
        // The marker is looked for once per applied frame, on the rows about the cursor only.
        auto watch = QObject::connect(&_session, &terminal::TerminalSession::framesChanged, [&] {
            const terminal::TerminalRenderer &r = _session.renderer();
            for (int row = std::max(0, r.cursorRow() - 2); row <= r.cursorRow() && !seen; ++row)
                seen = r.rowText(row).contains(marker);
        });
        Measure m;
        const double cpuBefore = cpuSeconds();
        const auto start = Clock::now();
        _session.writeText(
            QStringLiteral("cat '%1'; echo END-%2-OF-$((6*7))\r").arg(QString::fromStdString(file)).arg(_round));
        const bool done = spin([&] { return seen; }, 600000, &_session, SIGNAL(framesChanged(int)), 200);
        m.seconds = done ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
        m.cpu = cpuSeconds() - cpuBefore;
        QObject::disconnect(watch);
        return m;
    }

    int frames() const { return _session.frames(); }

private:
    bool has(const QString &text) { return _session.screenRows().join(QLatin1Char('\n')).contains(text); }

    terminal::TerminalSession _session;
    std::unique_ptr<terminal::TerminalView> _view;
    int _round = 0;
};

// The cores in a list such as "11" or "0,1".
cpu_set_t coreSet(const std::string &list)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t at = 0; at < list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        CPU_SET(std::stoi(list.substr(at, comma - at)), &set);
        at = comma + 1;
    }
    return set;
}

// Moves the servers (this process's sshd children, and so every process they start later) to
// `servers`, and this process, the core's threads with it, to the cores it had less those: the
// far end's pseudo-terminal and crypto then do not take the processor from the path measured.
void splitCores(const std::string &list)
{
    const cpu_set_t servers = coreSet(list);
    cpu_set_t mine;
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        long parent = 0;
        stat >> pid >> comm >> state >> parent;
        if (parent == getpid() && comm == "(sshd)") sched_setaffinity(std::stoi(pid), sizeof servers, &servers);
    }
    cpu_set_t rest;
    CPU_ZERO(&rest);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &mine) && !CPU_ISSET(c, &servers)) CPU_SET(c, &rest);
    // Every thread of the process: the core's threads started with the library.
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
        sched_setaffinity(std::stoi(task.path().filename().string()), sizeof rest, &rest);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string measures = argc > 3 ? argv[3] : "all";
    const auto wanted = [&](const std::string &name) {
        return measures == "all" || ("," + measures + ",").find("," + name + ",") != std::string::npos;
    };
    bool initialised = false;
    [](bool &done) -> QCoro::Task<void> {
        co_await core::Zelvik::instance().init();
        done = true;
    }(initialised);
    if (!spin([&] { return initialised; }, 20000)) return std::fprintf(stderr, "the core did not start\n"), 1;

    qv::test::TestSshd target;
    qv::test::TestSshd jump;
    try {
        target.start();
        jump.start();
    } catch (const std::exception &e) {
        return std::fprintf(stderr, "sshd did not start: %s\n", e.what()), 1;
    }
    if (const char *cores = std::getenv("QV_BENCH_SERVER_CORES"); cores && *cores) {
        splitCores(cores);
        std::printf("the servers on cores %s, this process on the others it was given\n", cores);
    }
    // Base64 of random bytes: 76 printable characters a line, the shape of a log or a dump.
    const std::string file = target.home() + "/output.txt";
    const std::string make = "head -c " + std::to_string(std::size_t(megabytes) * 1024 * 1024 * 3 / 4) +
        " /dev/urandom | base64 > '" + file + "'";
    if (qv::test::TestSshd::runProgram({"/bin/sh", "-c", make}) != 0)
        return std::fprintf(stderr, "could not write %s\n", file.c_str()), 1;
    const uint64_t size = std::filesystem::file_size(file);

    const wire::SshHop direct = hopTo(target);
    struct Route {
        const char *name;
        std::vector<wire::SshHop> jumps;
        const qv::test::TestSshd *jump;
    };
    const std::vector<Route> routes{{"direct", {}, nullptr}, {"through a jump host", {hopTo(jump)}, &jump}};
    int failures = 0;
    const auto summary = [](const char *what, const std::vector<double> &v) {
        if (v.empty()) return;
        std::printf("  %s: median %.3f, range %.3f-%.3f\n", what, median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
    };
    for (const Route &route : routes) {
        std::unique_ptr<Terminal> plain, shown;
        if (wanted("terminal")) plain = std::make_unique<Terminal>(direct, route.jumps, false);
        if (wanted("view")) shown = std::make_unique<Terminal>(direct, route.jumps, true);
        if ((plain && !plain->ready()) || (shown && !shown->ready()))
            return std::fprintf(stderr, "the terminal session did not open (%s)\n", route.name), 1;
        const OpenSsh openssh(target, route.jump, target.folder());
        std::printf("%d MB of base64 over SSH, %s, %d rounds (seconds; processor time of this process in brackets)\n",
                    megabytes, route.name, rounds);
        std::printf(
            "  round   transport        on a pty         terminal         in a view        ssh       ssh -tt\n");
        std::vector<double> ts, ptys, terms, views, sshs, ttys, ratios, viewRatios, ptyRatios, ttyRatios;
        const auto cell = [](const Measure &m) {
            if (m.seconds < 0) return std::string("               -");
            char text[32];
            std::snprintf(text, sizeof text, "%7.3f (%5.2f)", m.seconds, m.cpu);
            return std::string(text);
        };
        for (int r = 0; r < rounds; ++r) {
            Measure t, pty, s, v, ssh, tty;
            bool failed = false;
            const auto take = [&](const char *name, Measure &into, const std::function<Measure()> &run,
                                  std::vector<double> &list) {
                if (!wanted(name)) return;
                into = run();
                if (into.seconds <= 0) failed = true;
                else list.push_back(into.seconds);
            };
            take(
                "transport", t, [&] { return transport(direct, route.jumps, file, size, false); }, ts);
            take(
                "pty", pty, [&] { return transport(direct, route.jumps, file, size, true); }, ptys);
            take(
                "terminal", s, [&] { return plain->cat(file); }, terms);
            take(
                "view", v, [&] { return shown->cat(file); }, views);
            take(
                "openssh", ssh, [&] { return openssh.cat(file, false); }, sshs);
            take(
                "openssh", tty, [&] { return openssh.cat(file, true); }, ttys);
            if (failed) ++failures;
            if (t.seconds > 0 && s.seconds > 0) ratios.push_back(s.seconds / t.seconds);
            if (t.seconds > 0 && v.seconds > 0) viewRatios.push_back(v.seconds / t.seconds);
            if (pty.seconds > 0 && s.seconds > 0) ptyRatios.push_back(s.seconds / pty.seconds);
            if (tty.seconds > 0 && s.seconds > 0) ttyRatios.push_back(s.seconds / tty.seconds);
            std::printf("  %5d  %s  %s  %s  %s  %8.3f  %8.3f%s\n", r + 1, cell(t).c_str(), cell(pty).c_str(),
                        cell(s).c_str(), cell(v).c_str(), ssh.seconds, tty.seconds,
                        failed ? "  (a measure failed)" : "");
            std::fflush(stdout);
        }
        summary("transport s", ts);
        summary("transport on a pty s", ptys);
        summary("terminal s", terms);
        summary("in a view s", views);
        summary("ssh s", sshs);
        summary("ssh -tt s", ttys);
        summary("terminal / transport (goal 1.5)", ratios);
        summary("in a view / transport", viewRatios);
        summary("terminal / the transport on a pty", ptyRatios);
        summary("terminal / ssh -tt", ttyRatios);
        if (!terms.empty())
            std::printf("  slowest terminal round %.2fx the median (goal 2)\n",
                        *std::max_element(terms.begin(), terms.end()) / median(terms));
    }
    return failures ? 2 : 0;
}
