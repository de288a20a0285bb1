// A shared terminal over the loopback relay: keystroke to the guest's screen against the host's
// own echo in the same run, and `cat` of a large file in a session shared with four guests
// against the same session unshared.
//
// - latency: a local shell runs `cat`; each keystroke ("x", after a random pause of 15-45 ms) is
//   timed until the host's own session shows its echo, and until the guest's session does (its
//   frames come from the host's core through quorvane-sync on loopback, sealed both ways);
// - flood: `cat FILE; echo MARK` typed into the host's shell, timed until the marker shows on the
//   host's screen, in rounds of one run unshared and one shared with four admitted guests (the
//   order alternating), and until it shows on each guest's screen; medians and spread. The
//   producer's speed swings round by round by more than sharing costs it, hence many rounds.
//
// Usage (needs a Secret Service for the vault it makes):
//   tests/support/keyring/with-keyring.sh build/bench/share/quorvane_share_bench [keystrokes=300] [megabytes=50] [rounds=20]
#include "core_api/Zelvik.h"
#include "core_api/modules/Share.h"
#include "core_api/modules/Vault.h"
#include "terminal/session/TerminalSession.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::awaitTask;

QString screen(terminal::TerminalSession &s) { return s.screenRows().join(QLatin1Char('\n')); }

// Runs events until `done` holds, looking after each; false after `ms`. Between events it sleeps
// in the event loop, as the app does: a busy loop would hold one of the two cores that the core's
// threads, the server and the shell share, and delay what it measures.
template<class F> bool spin(F &&done, int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    QTimer wake; // for the time-out when no event comes
    wake.start(5);
    while (!done()) {
        if (Clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double cpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// For lining a profile up with the floods (perf record -k CLOCK_MONOTONIC).
double monotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

template<class E> struct Log {
    std::vector<E> got;
    template<class V> const V *last() const
    {
        for (auto it = got.rbegin(); it != got.rend(); ++it)
            if (const auto *v = std::get_if<V>(&*it)) return v;
        return nullptr;
    }
};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "share bench: %s\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int keystrokes = argc > 1 ? std::atoi(argv[1]) : 300;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 50;
    const int rounds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 20);
    char pattern[] = "/tmp/qv-sharebench.XXXXXX";
    if (!mkdtemp(pattern)) fail("no temporary folder");
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "support");
    qputenv("QUORVANE_APP_SUPPORT", QByteArray::fromStdString((root / "support").string()));
    setenv("QUORVANE_SHARE_SITES", "127.0.0.1", 1);
    setenv("SHELL", "/bin/sh", 1);
    awaitTask(core::Zelvik::instance().init());
    const auto localKey = awaitTask(core::vault::keychainLocalKeyRef());
    awaitTask(core::vault::vaultCreate((root / "support" / "vault.db").string(), localKey, "bench@vault.invalid",
                                       "correct horse battery staple"),
              60000);
    qvsync::test::ServerProcess server(
        {"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", (root / "sync.db").string()});
    if (!server.port()) fail("the sync server did not start");
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port());
    awaitTask(core::vault::accountSendCode(address, "bench@example.com", std::nullopt));
    const std::string mail = server.get("/test/v1/outbox?to=bench@example.com").json()["mails"].back()["body"];
    std::smatch code;
    if (!std::regex_search(mail, code, std::regex(R"(\b(\d{6})\b)"))) fail("no mailed code");
    awaitTask(core::vault::accountRegister(address, "bench@example.com", code[1].str(), "correct horse battery staple",
                                           "0123456789abcdef0123456789abcdef", "bench"),
              60000);

    std::fprintf(stderr, "share bench: signed in\n");
    terminal::TerminalSession host(QStringLiteral("host"));
    host.openLocal();
    if (!spin([&] { return host.state() == terminal::SessionState::connected; }, 20000)) fail("no local shell");
    host.resize(120, 40, 8, 16);
    auto hostContext = std::make_unique<QObject>();
    Log<wire::ShareHostEvent> hostLog;
    core::share::shareHostStart(host.id(), "bench", false, false, false, true, false)
        .listen(hostContext.get(), [&](const wire::ShareHostEvent &e) { hostLog.got.push_back(e); });
    if (!spin([&] { return hostLog.last<wire::ShareHostEventStarted>() != nullptr; }, 20000)) fail("no share");

    struct Guest {
        QObject context; // its stream's events end with it
        std::unique_ptr<terminal::TerminalSession> session;
        Log<wire::ShareGuestEvent> log;
    };
    std::vector<std::unique_ptr<Guest>> guests;
    // Four guests join the current share by code, one invite each, and are let in.
    const auto admitFour = [&](const std::string &prefix) {
        std::string codeText = hostLog.last<wire::ShareHostEventStarted>()->code;
        for (int i = 0; i < 4; ++i) {
            if (i > 0) codeText = awaitTask(core::share::shareHostInvite(host.id())).code;
            auto g = std::make_unique<Guest>();
            g->session = std::make_unique<terminal::TerminalSession>(QStringLiteral("guest"));
            g->session->openShared();
            auto *log = &g->log;
            const std::string name = prefix + std::to_string(i);
            core::share::shareGuestJoin(g->session->id(), codeText, address, name)
                .listen(&g->context, [log](const wire::ShareGuestEvent &e) { log->got.push_back(e); });
            std::string id;
            if (!spin(
                    [&] {
                        if (const auto *list = hostLog.last<wire::ShareHostEventGuests>())
                            for (const auto &guest : list->guests)
                                if (guest.name == name) id = guest.id;
                        return !id.empty();
                    },
                    20000))
                fail("a guest did not knock");
            core::share::shareHostAdmit(host.id(), id);
            if (!spin([&] { return g->log.last<wire::ShareGuestEventAdmitted>() != nullptr; }, 20000))
                fail("a guest was not let in");
            guests.push_back(std::move(g));
        }
    };
    admitFour("g");
    Guest &watcher = *guests.front();
    std::fprintf(stderr, "share bench: four guests inside\n");

    // Latency: the host's own echo and the guest's copy of it, keystroke by keystroke.
    host.writeText(QStringLiteral("clear; cat\r"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::mt19937 random(7);
    std::vector<double> own;
    std::vector<double> relayed;
    for (int i = 0; i < keystrokes; ++i) {
        const int before = screen(host).count(QLatin1Char('x'));
        const int guestBefore = screen(*watcher.session).count(QLatin1Char('x'));
        std::this_thread::sleep_for(std::chrono::milliseconds(15 + random() % 31));
        const auto start = Clock::now();
        host.writeText(QStringLiteral("x"));
        Clock::time_point ownAt{};
        Clock::time_point guestAt{};
        spin(
            [&] {
                const auto now = Clock::now();
                if (ownAt == Clock::time_point{} && screen(host).count(QLatin1Char('x')) > before) ownAt = now;
                if (guestAt == Clock::time_point{} && screen(*watcher.session).count(QLatin1Char('x')) > guestBefore)
                    guestAt = now;
                return ownAt != Clock::time_point{} && guestAt != Clock::time_point{};
            },
            2000);
        if (ownAt == Clock::time_point{} || guestAt == Clock::time_point{}) continue;
        own.push_back(std::chrono::duration<double, std::milli>(ownAt - start).count());
        relayed.push_back(std::chrono::duration<double, std::milli>(guestAt - start).count());
        if (i % 60 == 59) host.writeText(QStringLiteral("\r"));
    }
    std::printf("keystrokes %zu of %d\n", own.size(), keystrokes);
    std::printf("host echo      p50 %6.2f ms  p99 %6.2f ms\n", percentile(own, 0.5), percentile(own, 0.99));
    std::printf("guest's screen p50 %6.2f ms  p99 %6.2f ms\n", percentile(relayed, 0.5), percentile(relayed, 0.99));
    std::vector<double> added;
    for (size_t i = 0; i < own.size(); ++i) added.push_back(relayed[i] - own[i]);
    std::printf("added by relay p50 %6.2f ms  p99 %6.2f ms\n", percentile(added, 0.5), percentile(added, 0.99));
    host.writeText(QStringLiteral("\x03"));

    std::fflush(stdout);
    // Flood: rounds of the same `cat` with the share stopped and shared with four admitted guests,
    // in alternating order (the producer's own speed drifts over a run), compared round by round.
    const auto file = root / "flood.txt";
    {
        std::ofstream out(file);
        std::string line;
        for (size_t written = 0, n = 0; written < size_t(megabytes) << 20; ++n) {
            line = "line " + std::to_string(n) +
                " \033[32mok\033[0m some words of a log line that wraps now and then\n";
            out << line;
            written += line.size();
        }
    }
    struct Flood {
        double hostMs = 0;
        double lastGuestMs = 0;
        double cpuMs = 0;     // this process: the host's core and the four guests' sessions
        int guestScreens = 0; // the first guest's, from the typed line to the host's end
    };
    int floods = 0;
    const auto flood = [&](bool watched) {
        const QString marker = QStringLiteral("%1%2").arg(watched ? "SHARED" : "ALONE").arg(++floods);
        const double cpuBefore = cpuMs();
        const int screensBefore = watched ? guests.front()->session->frames() : 0;
        host.writeText(
            QStringLiteral("clear; cat %1; echo %2-$((1+1))\r").arg(QString::fromStdString(file.string()), marker));
        const auto start = Clock::now();
        const QString shown = marker + QStringLiteral("-2");
        // The host's screen is read once per frame it got, not once per event: the guests' frames
        // are events too, and reading it for each would make the shared run pay for the bench.
        int seen = -1;
        const auto ended = [&] {
            if (host.frames() == seen) return false;
            seen = host.frames();
            return screen(host).contains(shown);
        };
        if (!spin(ended, 300000)) fail("the flood did not end");
        Flood f;
        f.hostMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        f.cpuMs = cpuMs() - cpuBefore;
        if (watched) f.guestScreens = guests.front()->session->frames() - screensBefore;
        if (watched) {
            for (auto &g : guests)
                if (!spin([&] { return screen(*g->session).contains(shown); }, 30000)) fail("a guest missed the end");
            f.lastGuestMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        std::fprintf(stderr, "share bench: flood %s %.0f-%.0f\n", watched ? "shared" : "alone",
                     monotonicMs() - f.hostMs, monotonicMs());
        return f;
    };
    bool isShared = true;
    const auto unshare = [&] {
        awaitTask(core::share::shareHostStop(host.id(), "stopped"));
        for (auto &g : guests) g->session->dispose();
        guests.clear();
        isShared = false;
    };
    const auto shareAgain = [&] {
        hostLog = {};
        hostContext = std::make_unique<QObject>(); // the last share's events stop here
        core::share::shareHostStart(host.id(), "bench", false, false, false, true, false)
            .listen(hostContext.get(), [&](const wire::ShareHostEvent &e) { hostLog.got.push_back(e); });
        if (!spin([&] { return hostLog.last<wire::ShareHostEventStarted>() != nullptr; }, 20000))
            fail("no share again");
        admitFour("f" + std::to_string(floods));
        isShared = true;
    };
    std::vector<Flood> alone;
    std::vector<Flood> shared;
    for (int round = 0; round < rounds; ++round) {
        // Rounds alternate which goes first: unshared, shared; shared, unshared; ...
        for (int half = 0; half < 2; ++half) {
            const bool watched = (round % 2 == 1) == (half == 0);
            if (watched && !isShared) shareAgain();
            if (!watched && isShared) unshare();
            (watched ? shared : alone).push_back(flood(watched));
        }
    }
    std::vector<double> slower;
    std::vector<double> cpuMore;
    std::vector<double> guestAfter;
    std::printf("cat %d MB, %d rounds: unshared / shared with 4 guests (host's time, this process's processor time)\n",
                megabytes, rounds);
    for (int round = 0; round < rounds; ++round) {
        const Flood &a = alone[size_t(round)];
        const Flood &s = shared[size_t(round)];
        slower.push_back(100.0 * (s.hostMs - a.hostMs) / a.hostMs);
        cpuMore.push_back(100.0 * (s.cpuMs - a.cpuMs) / a.cpuMs);
        guestAfter.push_back(s.lastGuestMs - s.hostMs);
        std::printf(
            "round %d%s  %6.0f / %6.0f ms (%+6.1f %%)  cpu %6.0f / %6.0f ms (%+6.1f %%)  last guest %+4.0f ms  %d "
            "screens\n",
            round + 1, round % 2 ? " (shared first)" : "               ", a.hostMs, s.hostMs, slower.back(), a.cpuMs,
            s.cpuMs, cpuMore.back(), guestAfter.back(), s.guestScreens);
    }
    const auto hostMs = [](const std::vector<Flood> &v) {
        std::vector<double> out;
        for (const auto &f : v) out.push_back(f.hostMs);
        return out;
    };
    const auto range = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::pair<double, double>(v.front(), v.back());
    };
    std::printf("cat %d MB unshared          median %6.0f ms (%.0f-%.0f)\n", megabytes, median(hostMs(alone)),
                range(hostMs(alone)).first, range(hostMs(alone)).second);
    std::printf("cat %d MB shared, 4 guests  median %6.0f ms (%.0f-%.0f)\n", megabytes, median(hostMs(shared)),
                range(hostMs(shared)).first, range(hostMs(shared)).second);
    std::printf("shared slower, round by round: median %+.1f %% (%+.1f to %+.1f %%); processor time median %+.1f %%\n",
                median(slower), range(slower).first, range(slower).second, median(cpuMore));
    std::printf("last guest's screen after the host's: median %+.0f ms, at most %+.0f ms\n", median(guestAfter),
                range(guestAfter).second);
    if (isShared) unshare();
    host.dispose();
    for (auto &g : guests) g->session->dispose();
    std::filesystem::remove_all(root);
    return 0;
}
