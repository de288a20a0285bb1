// Sixteen panes of one tab over the real core library, each shown in a terminal view offscreen.
//
// 1. Opening: one local-shell tab split fifteen times; milliseconds until every session is
//    connected and until every screen shows a prompt.
// 2. Broadcast: one line typed into the first pane with the tab's broadcast on; the controller's
//    own cost of copying it to the fifteen others (median microseconds) and milliseconds until
//    every screen shows the line's output.
// 3. Re-theming: the app theme switched between two themes; median milliseconds of the switch
//    alone (all sixteen renderers invalidated, the core told) and of the switch with the views'
//    next paint.
//
// Usage: quorvane_sessions_bench [rounds=30]; run it with SHELL=/bin/sh and a HOME of its own so
// that the machine user's start-up files play no part.
#include "app/sessions/AppController.h"
#include "bench/support/BenchLoop.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QRegularExpression>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::initCore;
using bench::median;
using bench::runUntil;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    if (!initCore()) return 1;

    vault::AppData data;
    app::AppController c(data);
    QElapsedTimer clock;
    clock.start();
    c.openLocal();
    app::TerminalTab *tab = c.tabs().front().get();
    for (int i = 1; i < 16; ++i) c.split(tab, i % 4 == 0);
    QWidget window;
    auto *grid = new QGridLayout(&window);
    grid->setSpacing(2);
    for (int i = 0; i < 16; ++i) {
        auto *view = new terminal::TerminalView(&tab->panes[size_t(i)]->session());
        grid->addWidget(view, i / 4, i % 4);
    }
    window.resize(1600, 1000);
    window.show();
    auto all = [&](const std::function<bool(terminal::TerminalSession &)> &test) {
        return std::all_of(tab->panes.begin(), tab->panes.end(), [&](const auto &p) { return test(p->session()); });
    };
    if (!runUntil([&] { return all([](auto &s) { return s.state() == terminal::SessionState::connected; }); })) {
        std::fprintf(stderr, "not every shell connected\n");
        return 1;
    }
    const double connectedMs = double(clock.nsecsElapsed()) / 1e6;
    static const QRegularExpression prompt(QStringLiteral("[#$] *$"), QRegularExpression::MultilineOption);
    if (!runUntil([&] { return all([](auto &s) { return prompt.match(s.screenRows().join('\n')).hasMatch(); }); })) {
        std::fprintf(stderr, "not every shell showed a prompt:\n%s\n",
                     qPrintable(tab->panes.front()->session().screenRows().join('\n')));
        return 1;
    }
    const double promptMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("open 16 local-shell panes: all connected after %.1f ms, all prompts after %.1f ms\n", connectedMs,
                promptMs);

    c.setBroadcast(tab->scope(), true);
    std::vector<double> dispatchUs, roundMs;
    terminal::TerminalSession &first = tab->panes.front()->session();
    for (int r = 0; r < rounds; ++r) {
        const QString marker = QStringLiteral("bc%1x").arg(r * 7 + 1000);
        const QByteArray line =
            QStringLiteral("echo %1\r").arg(marker.left(2) + QStringLiteral("''") + marker.mid(2)).toUtf8();
        QElapsedTimer t;
        t.start();
        first.write(line);
        dispatchUs.push_back(double(t.nsecsElapsed()) / 1e3);
        if (!runUntil([&] { return all([&](auto &s) { return s.screenRows().join('\n').contains(marker); }); })) {
            std::fprintf(stderr, "broadcast round %d did not reach every pane\n", r);
            return 1;
        }
        roundMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (r % 3 == 2) {
            first.write("clear\r");
            runUntil(
                [&] { return all([](auto &s) { return !s.screenRows().join('\n').contains(QStringLiteral("bc")); }); },
                5000);
        }
    }
    std::printf("broadcast one line to 16 panes: copy to the 15 others %.1f us (median of %d), "
                "output on every screen after %.1f ms (median)\n",
                median(dispatchUs), rounds, median(roundMs));

    const auto themes = c.themes();
    const terminal::TerminalTheme a = themes.size() > 1 ? themes[0] : terminal::TerminalTheme::defaultTheme();
    const terminal::TerminalTheme b = themes.size() > 1 ? themes[1] : terminal::TerminalTheme::defaultTheme();
    std::vector<double> switchMs, paintedMs;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        c.setTheme(r % 2 ? a : b);
        switchMs.push_back(double(t.nsecsElapsed()) / 1e6);
        for (QWidget *view : window.findChildren<terminal::TerminalView *>()) view->repaint();
        paintedMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("re-theme 16 panes: %.2f ms for the switch, %.1f ms with every view painted again (medians of %d)\n",
                median(switchMs), median(paintedMs), rounds);
    const auto tabs = c.tabs();
    for (const auto &t : tabs) c.closeTab(t.get());
    QCoreApplication::processEvents();
    return 0;
}
