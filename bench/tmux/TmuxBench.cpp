// Eight tmux panes printing at once in one kept session: frames applied per second over all
// panes and the CPU of the main thread (which decodes and applies every pane's frames) against
// the whole process (the core's threads too). Real core, real tmux, a throw-away sshd on loopback.
#include "app/sessions/service/TmuxService.h"

#include "core_api/Zelvik.h"
#include "data/vault/Host.h"
#include "terminal/session/SessionDelegate.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/sshd/TestSshd.h"
#include "tests/support/sshd/TmuxServerGuard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace app;

namespace {

class Trusting final : public terminal::SessionDelegate {
public:
    QCoro::Task<std::optional<bool>> trustHostKey(terminal::HostKeyQuestion) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> answerPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
};

// Runs the event loop until `done` holds (checked every 50 ms, so the check costs the main thread
// next to nothing) or `ms` pass.
bool spin(const std::function<bool()> &done, int ms)
{
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    QElapsedTimer t;
    t.start();
    bool ok = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            ok = true;
            loop.quit();
        } else if (t.elapsed() > ms) {
            loop.quit();
        }
    });
    check.start(50);
    loop.exec();
    return ok;
}

double seconds(const timeval &tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; }
double cpu(int who)
{
    rusage u{};
    getrusage(who, &u);
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

bool finished(const std::shared_ptr<TmuxPane> &pane, int n)
{
    return pane->session->screenRows().join(QLatin1Char('\n')).contains(QStringLiteral("DONE-%1-42").arg(n));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 50000;
    bool ready = false;
    [](bool &done) -> QCoro::Task<void> {
        co_await core::Zelvik::instance().init();
        done = true;
    }(ready);
    if (!spin([&] { return ready; }, 20000)) return std::fprintf(stderr, "core did not start\n"), 1;

    QTemporaryDir tmuxDir(QDir::tempPath() + QStringLiteral("/qv-tmux-bench-XXXXXX"));
    qv::test::TmuxServerGuard tmuxServer(tmuxDir.path().toStdString());
    qv::test::TestSshd::Options options;
    options.userEnv = {"TMUX_TMPDIR=" + tmuxDir.path().toStdString()};
    qv::test::TestSshd sshd(options);
    sshd.start();
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("bench");
    TmuxService::Hooks hooks;
    hooks.optionsFor = [&](const vault::Host &) {
        wire::TmuxOpenOptions o;
        o.hop.address = sshd.address();
        o.hop.port = sshd.port();
        o.hop.username = sshd.userName();
        o.hop.auths = {wire::SshAuthKey{sshd.userPrivateKey(), std::nullopt}};
        return std::optional(o);
    };
    hooks.delegate = [] { return std::make_shared<Trusting>(); };
    TmuxService tmux(hooks);
    TmuxLink *link = tmux.open(host, std::nullopt, 240, 64);
    TmuxTab *tab = link->homeTab;
    if (!spin([&] { return link->state == TmuxState::attached && !tab->panes.empty(); }, 30000))
        return std::fprintf(stderr, "no tmux session: %s\n", qPrintable(link->lastTrackError.value_or(QString()))), 1;
    const int paneCount = argc > 3 ? std::atoi(argv[3]) : 8;
    for (int i = 1; i < paneCount; ++i) {
        const size_t before = tab->panes.size();
        tmux.split(tab, i % 2 == 0);
        if (!spin([&] { return tab->panes.size() > before; }, 20000)) return std::fprintf(stderr, "split failed\n"), 1;
    }
    // A Return in every pane draws a fresh prompt (the first pane may show nothing until output).
    spin(
        [&] {
            for (const auto &p : tab->panes)
                if (p->session->state() != terminal::SessionState::connected) return false;
            return true;
        },
        30000);
    for (const auto &p : tab->panes) p->session->writeText(QStringLiteral("\r"));
    if (!spin(
            [&] {
                for (const auto &p : tab->panes)
                    if (p->session->state() != terminal::SessionState::connected ||
                        !p->session->screenRows().join(QString()).contains(
                            QRegularExpression(QStringLiteral("[#$] *$"))))
                        return false;
                return true;
            },
            30000)) {
        for (const auto &p : tab->panes)
            std::fprintf(stderr, "pane %u state %d: %s\n", p->number, int(p->session->state()),
                         qPrintable(p->session->screenRows().join(QLatin1Char('|')).left(200)));
        return std::fprintf(stderr, "panes did not show their prompts\n"), 1;
    }

    int framesBefore = 0;
    for (const auto &p : tab->panes) framesBefore += p->session->frames();
    const double mainBefore = cpu(RUSAGE_THREAD), processBefore = cpu(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    int n = 0;
    for (const auto &p : tab->panes)
        // The marker as typed ("$((40+2))") differs from what echo prints, so the echoed command
        // line does not count as done.
        p->session->writeText(QStringLiteral("seq 1 %1; echo DONE-%2-$((40+2))\r").arg(lines).arg(n++));
    const bool done = spin(
        [&] {
            for (size_t i = 0; i < tab->panes.size(); ++i)
                if (!finished(tab->panes[i], int(i))) return false;
            return true;
        },
        argc > 2 ? std::atoi(argv[2]) * 1000 : 600000);
    const double secondsTaken = double(wall.elapsed()) / 1000.0;
    if (!done)
        for (const auto &p : tab->panes)
            std::fprintf(stderr, "pane %u: %s\n", p->number,
                         qPrintable(p->session->screenRows().join(QLatin1Char('|')).right(300)));
    int frames = -framesBefore;
    for (const auto &p : tab->panes) frames += p->session->frames();
    const double mainCpu = cpu(RUSAGE_THREAD) - mainBefore, processCpu = cpu(RUSAGE_SELF) - processBefore;
    std::printf("tmux, %zu panes, each `seq 1 %d` at once%s\n", tab->panes.size(), lines,
                done ? "" : " (did not finish)");
    std::printf("  wall time until every pane printed its marker: %.2f s\n", secondsTaken);
    std::printf("  frames applied over all panes: %d (%.1f per second, %.1f per pane per second)\n", frames,
                frames / secondsTaken, frames / secondsTaken / double(tab->panes.size()));
    std::printf("  main-thread CPU: %.2f s (%.0f %% of one core)\n", mainCpu, 100 * mainCpu / secondsTaken);
    std::printf("  whole-process CPU (core and app): %.2f s\n", processCpu);
    tmux.killAttached(link);
    spin([] { return false; }, 300);
    return done ? 0 : 2;
}
