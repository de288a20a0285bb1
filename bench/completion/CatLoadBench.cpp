// A 50 MB cat in a local shell of the real core library, the main thread's processor time with
// the pane's suggestions and agent watching on, against the same run with both off.
#include "app/sessions/service/SessionAlerts.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/completion/CompletionModel.h"
#include "terminal/session/TerminalSession.h"

#include "core_api/Zelvik.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

using namespace terminal;

namespace {

bool spin(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

bool waitDone(QCoro::Task<void> task, int ms)
{
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await task;
        done = true;
    };
    auto runner = run();
    return spin([&] { return done; }, ms);
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// One cat of the file; the main thread's processor time until the shell's marker is on screen.
std::optional<double> catOnce(bool watching, const QString &file, int run)
{
    TerminalSession session(QStringLiteral("Local Terminal"));
    std::unique_ptr<completion::CompletionModel> model;
    std::unique_ptr<app::SessionAlerts> alerts;
    if (watching) {
        model = std::make_unique<completion::CompletionModel>(session,
                                                              [](const QString &) { return QStringList{"cat x"}; });
        alerts = std::make_unique<app::SessionAlerts>(app::SessionAlerts::Hooks{});
        alerts->attach(session, nullptr);
    }
    session.openLocal();
    if (!spin([&] { return session.state() == SessionState::connected; }, 20000)) return std::nullopt;
    if (!spin([&] { return session.renderer().rowText(session.renderer().cursorRow()).trimmed() == "$"; }, 20000))
        return std::nullopt;
    const QString marker = QStringLiteral("END-%1-%2").arg(run).arg(watching);
    session.writeText(QStringLiteral("cat '") + file +
                      QStringLiteral("'; echo END-%1-$((%2))\r").arg(run).arg(int(watching)));
    const double before = threadCpuMs();
    const bool ended = spin([&] { return session.screenRows().join('\n').contains(marker); }, 300000);
    const double spent = threadCpuMs() - before;
    session.dispose();
    if (!ended) return std::nullopt;
    return spent;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    const QByteArray rc = "PS1='\\[\\e]133;A\\a\\]$ \\[\\e]133;B\\a\\]'\nPROMPT_COMMAND=\n";
    for (const char *name : {"/.bashrc", "/.bash_profile"}) {
        QFile f(home.path() + name);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(rc);
    }
    // 50 MB of text lines of varied width, as a log looks.
    const QString file = home.filePath(QStringLiteral("big.txt"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        QByteArray line;
        qint64 written = 0;
        for (int i = 0; written < 50ll * 1024 * 1024; ++i) {
            line = QByteArray::number(i) + " " + QByteArray(20 + (i * 7) % 90, char('a' + i % 26)) + "\n";
            written += f.write(line);
        }
    }
    qputenv("HOME", home.path().toUtf8());
    setenv("SHELL", "/usr/bin/bash", 1);
    if (!waitDone(core::Zelvik::instance().init(), 20000)) return 2;

    std::vector<double> off, on;
    // Alternating which goes first, so that the machine's load falls on both alike.
    constexpr int runs = 5;
    for (int run = 0; run < runs; ++run) {
        const bool onFirst = run % 2;
        const auto first = catOnce(onFirst, file, run);
        const auto second = catOnce(!onFirst, file, run);
        if (!first || !second) return 3;
        (onFirst ? on : off).push_back(*first);
        (onFirst ? off : on).push_back(*second);
    }
    std::sort(off.begin(), off.end());
    std::sort(on.begin(), on.end());
    const double bestOff = off[runs / 2];
    const double bestOn = on[runs / 2];
    std::printf("50 MB cat, main thread's processor time, median of %d (best off %.1f ms, on %.1f ms)\n", runs,
                off.front(), on.front());
    std::printf("  suggestions and agent watching off  %.1f ms\n", bestOff);
    std::printf("  suggestions and agent watching on   %.1f ms\n", bestOn);
    std::printf("  more with them on                   %.1f %%  (goal: at most 5 %%)\n", (bestOn / bestOff - 1) * 100);
    return 0;
}
