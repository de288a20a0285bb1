// Tab completion in a local bash of the real core library over a folder of 200 names: the time
// the shell takes to list them and the screen to settle, and the time from the settled screen to
// the model's 200 choices (reading the rows, parsing the candidates, writing each for the shell).
#include "terminal/TerminalRenderer.h"
#include "terminal/completion/Completion.h"
#include "terminal/completion/CompletionModel.h"
#include "terminal/session/TerminalSession.h"

#include "core_api/Zelvik.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace terminal;
using namespace terminal::completion;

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

template<class T> std::optional<T> wait(QCoro::Task<T> task, int ms)
{
    std::optional<T> out;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        out = co_await task;
        done = true;
    };
    auto runner = run();
    spin([&] { return done; }, ms);
    return out;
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home, folder;
    for (int i = 0; i < 200; ++i) {
        QFile f(folder.filePath(QStringLiteral("f%1.txt").arg(i, 3, 10, QChar('0'))));
        if (!f.open(QIODevice::WriteOnly)) return 1;
    }
    const QByteArray rc =
        "PS1='\\[\\e]133;A\\a\\]$ \\[\\e]133;B\\a\\]'\nPROMPT_COMMAND=\nbind 'set completion-query-items 1000'\n"
        "bind 'set page-completions off'\ncd '" +
        folder.path().toUtf8() + "'\n";
    for (const char *name : {"/.bashrc", "/.bash_profile"}) {
        QFile f(home.path() + name);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(rc);
    }
    qputenv("HOME", home.path().toUtf8());
    setenv("SHELL", "/usr/bin/bash", 1);
    if (!waitDone(core::Zelvik::instance().init(), 20000)) return 6;

    TerminalSession session(QStringLiteral("Local Terminal"));
    session.resize(200, 60, 8, 16);
    CompletionModel model(session, [](const QString &) { return QStringList(); });
    session.openLocal();
    if (!spin([&] { return session.state() == SessionState::connected; }, 20000)) return 2;
    if (!spin([&] { return session.renderer().rowText(session.renderer().cursorRow()).trimmed() == "$"; }, 20000))
        return 3;

    std::vector<double> settle, ours;
    for (int run = 0; run < 5; ++run) {
        session.writeText(QStringLiteral("cat f"));
        if (!spin([&] { return session.typedCommand() == QStringLiteral("cat f"); }, 10000)) return 4;
        QElapsedTimer t;
        t.start();
        const auto outcome = wait(model.complete(), 10000);
        const double whole = t.nsecsElapsed() / 1e6;
        if (outcome != CompleteOutcome::choices || model.shellChoices().size() != 200) {
            std::printf("run %d: outcome %d, %zu choices\n", run, outcome ? int(*outcome) : -1,
                        model.shellChoices().size());
            return 5;
        }
        // The settled screen as the model reads it, then the rows to choices, many times.
        const TerminalRenderer &r = session.renderer();
        QStringList rows;
        QElapsedTimer ownTimer;
        ownTimer.start();
        constexpr int repeats = 200;
        size_t made = 0;
        for (int k = 0; k < repeats; ++k) {
            rows.clear();
            for (int row = 0; row < r.rows(); ++row) rows.push_back(r.rowText(row, 0, r.cols()));
            const QStringList names = parseCandidates(rows.mid(0, r.cursorRow()), QStringLiteral("f"));
            Suggestions choices;
            for (const QString &c : names) {
                QString rest = writtenFor(c.mid(1), lineQuote(QStringLiteral("cat f")));
                rest.replace(QStringLiteral("\\/"), QStringLiteral("/"));
                choices.push_back(makeSuggestion(c, rest, true));
            }
            made = choices.size();
        }
        ours.push_back(ownTimer.nsecsElapsed() / 1e6 / repeats);
        settle.push_back(whole);
        if (made != 200) std::printf("run %d: %zu choices from the rows\n", run, made);
        session.writeText(QStringLiteral("\x15"));
        spin([&] { return !session.typedCommand().has_value(); }, 5000);
        session.writeText(QStringLiteral("clear\r"));
        spin([&] { return session.renderer().cursorRow() == 0; }, 5000);
    }
    std::printf("candidates 200, runs %zu\n", ours.size());
    std::printf("shell's Tab, Tab and settle (complete())  median %.1f ms\n", median(settle));
    std::printf("settled screen to 200 choices              median %.3f ms  (goal: under 2 ms)\n", median(ours));
    session.dispose();
    return 0;
}
