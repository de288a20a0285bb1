// The desktop workspace over the real core library, offscreen, as the shell builds it: a deck
// with one tile and tab view per tab.
//
// 1. Tab switching: 20 local-shell tabs; each switch makes the next tab the active one (the
//    controller's showTab and the deck's page, as the shell does) and waits for the first paint of
//    that tab's terminal; milliseconds from the switch to that frame (median and worst).
// 2. Busy tiles: 16 tabs tiled 4 × 4, every shell printing lines as fast as it can; for `seconds`
//    seconds, the terminal frames painted per second (all tiles together and per tile) and the
//    main thread's processor time as a share of the wall time.
//
// Usage: quorvane_workspace_bench [switches=60] [seconds=5]; run it with SHELL=/bin/sh and a HOME
// of its own so that the machine user's start-up files play no part.
#include "app/sessions/AppController.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/SessionDeck.h"
#include "app/workspace/TabView.h"
#include "bench/support/BenchLoop.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

using bench::initCore;
using bench::runUntil;

double threadSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The deck of the shell: four pages, then a tile with a tab view for every tab.
void fillDeck(app::AppController &c, workspace::SessionDeck &deck)
{
    for (int i = 0; i < 4; ++i) deck.addWidget(new QWidget);
    for (const auto &tab : c.tabs())
        deck.addWidget(new workspace::SessionTile(c, *tab, new workspace::TerminalTabView(c, *tab)));
}

bool openTabs(app::AppController &c, int count)
{
    for (int i = 0; i < count; ++i) c.openLocal();
    return runUntil([&] {
        return std::all_of(c.tabs().begin(), c.tabs().end(), [](const auto &tab) {
            return tab->pane().session().state() == terminal::SessionState::connected;
        });
    });
}

void closeAll(app::AppController &c)
{
    for (const auto &tab : std::vector(c.tabs())) c.closeTab(tab.get());
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int switches = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    if (!initCore()) return 1;

    vault::AppData data;
    {
        app::AppController c(data);
        c.fillFromOpenTabs = false;
        if (!openTabs(c, 20)) {
            std::fprintf(stderr, "the shells did not start\n");
            return 1;
        }
        workspace::SessionDeck deck(c);
        fillDeck(c, deck);
        deck.resize(1280, 760);
        deck.show();
        c.showTab(0);
        deck.setCurrentIndex(4);
        runUntil([] { return false; }, 300);
        std::vector<double> ms;
        QElapsedTimer clock;
        for (int i = 1; i <= switches; ++i) {
            const int index = i % 20;
            terminal::TerminalView *view = workspace::terminalViewOf(&c.tabs()[size_t(index)]->pane());
            const int before = view ? view->paints() : 0;
            clock.start();
            c.showTab(index);
            deck.setCurrentIndex(4 + index);
            if (!view || !runUntil([&] { return view->paints() > before; }, 5000)) {
                std::fprintf(stderr, "tab %d never painted\n", index);
                return 1;
            }
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("switch between 20 tabs: first frame of the new tab after %.2f ms (median of %d), worst %.2f ms\n",
                    ms[ms.size() / 2], switches, ms.back());
        deck.hide();
        closeAll(c);
    }
    {
        app::AppController c(data);
        c.fillFromOpenTabs = false;
        if (!openTabs(c, 16)) {
            std::fprintf(stderr, "the shells did not start\n");
            return 1;
        }
        workspace::SessionDeck deck(c);
        fillDeck(c, deck);
        deck.resize(1600, 1000);
        deck.show();
        c.showTab(0);
        deck.setCurrentIndex(4);
        c.setTiled(true);
        runUntil([] { return false; }, 300);
        for (const auto &tab : c.tabs())
            tab->pane().session().write("i=0; while :; do i=$((i+1)); echo \"busy line $i of a tile that keeps "
                                        "printing\"; done\r");
        runUntil([] { return false; }, 500);
        std::vector<terminal::TerminalView *> views;
        int paintsBefore = 0;
        for (const auto &tab : c.tabs()) {
            views.push_back(workspace::terminalViewOf(&tab->pane()));
            paintsBefore += views.back() ? views.back()->paints() : 0;
        }
        const double cpuBefore = threadSeconds();
        QElapsedTimer wall;
        wall.start();
        runUntil([] { return false; }, seconds * 1000);
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = threadSeconds() - cpuBefore;
        int paints = -paintsBefore;
        for (terminal::TerminalView *view : views) paints += view ? view->paints() : 0;
        std::printf("4 x 4 tiles of busy panes: %.1f frames per second in all (%.1f per tile), main thread at %.0f %% "
                    "of one core\n",
                    paints / elapsed, paints / elapsed / 16, 100 * cpu / elapsed);
        for (const auto &tab : c.tabs()) tab->pane().session().write("\x03");
        deck.hide();
        closeAll(c);
    }
    return 0;
}
