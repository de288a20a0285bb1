// The phone Connections tab over the real core's sealed connection history, offscreen at phone
// size: 10,000 entries written to the store (as many days of use would), then, for a fresh
// controller each time, the tab opened until its first paint with the history read; and the
// frames of scrolling through the page, 40 pixels at a time, each a scroll and a paint.
#include "app/sessions/AppController.h"
#include "bench/support/BenchLoop.h"
#include "core_api/Zelvik.h"
#include "core_api/wire/records/ConnectionHistoryRecords.h"
#include "data/connections/ConnectionHistory.h"
#include "data/vault/AppData.h"
#include "mobile/connections/tab/ConnectionsTab.h"
#include "mobile/kit/LargePage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::median;
using bench::runUntil;
using bench::worst;

bool await(const std::function<QCoro::Task<void>()> &work)
{
    bool done = false, ok = true;
    auto task = [&]() -> QCoro::Task<void> {
        try {
            co_await work();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            ok = false;
        }
        done = true;
    };
    task();
    runUntil([&] { return done; }, 600000);
    return ok;
}

// Counts the paints of a widget.
class PaintCount final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

wire::ConnectionRecord recordOf(int i, qint64 nowMs)
{
    appdata::ConnectionEntry entry;
    entry.id = QStringLiteral("bench-%1").arg(i);
    const bool quick = i % 3 != 0;
    entry.hostKey = quick ? QStringLiteral("user%1@server-%2.example:22").arg(i % 7).arg(i % 97)
                          : QStringLiteral("saved-host-%1").arg(i % 50);
    entry.label = quick ? entry.hostKey : QStringLiteral("Server %1").arg(i % 50);
    entry.kind = i % 11 == 0 ? appdata::ConnectionKind::mosh : appdata::ConnectionKind::ssh;
    // One every 20 minutes, going back about 140 days.
    entry.startedAt = QDateTime::fromMSecsSinceEpoch(nowMs - qint64(i) * 20 * 60 * 1000);
    entry.durationMs = qint64(60000 + (i % 13) * 45000);
    entry.outcome = i % 17 == 0 ? appdata::ConnectionOutcome::authFailed : appdata::ConnectionOutcome::success;
    entry.recorded = i % 9 == 0;
    return appdata::ConnectionHistory::recordOf(entry);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int opens = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    if (!await([]() -> QCoro::Task<void> { co_await core::Zelvik::instance().init(); })) return 1;

    // The store, written one entry at a time, oldest first, as the app writes them.
    const auto store = appdata::ConnectionStore::core();
    QElapsedTimer clock;
    clock.start();
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    if (!await([&]() -> QCoro::Task<void> {
            co_await store->open();
            for (int i = entries - 1; i >= 0; --i) co_await store->put(recordOf(i, nowMs));
        }))
        return 1;
    const double writeMs = double(clock.nsecsElapsed()) / 1e6;
    size_t kept = 0;
    if (!await([&]() -> QCoro::Task<void> { kept = (co_await store->list()).size(); })) return 1;
    std::printf("wrote %d entries in %.0f ms (%.2f ms each); the store keeps %zu\n", entries, writeMs,
                writeMs / entries, kept);

    std::vector<double> openMs, rows;
    std::vector<double> frames;
    for (int run = 0; run < opens; ++run) {
        vault::AppData data;
        app::AppController controller(data);
        QWidget window;
        window.resize(390, 844);
        window.show();
        runUntil([] { return false; }, 50);
        PaintCount count;
        clock.start();
        auto *tab = new mobile::conntab::ConnectionsTab(controller, [] {});
        tab->setParent(&window);
        tab->setGeometry(window.rect());
        tab->installEventFilter(&count);
        tab->show();
        // The first paint once the history is read and listed: the page rebuilds a turn after the
        // history tells it changed.
        if (!runUntil([&] { return tab->rebuilds() >= 2; })) {
            std::fprintf(stderr, "the history was not listed\n");
            return 1;
        }
        const int before = count.paints;
        if (!runUntil([&] { return count.paints > before; }, 5000)) {
            std::fprintf(stderr, "the tab never painted\n");
            return 1;
        }
        openMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        rows.push_back(double(controller.connectionHistory().entries().size()));

        if (run == 0) {
            QScrollArea *scroll = tab->page()->scrollArea();
            QScrollBar *bar = scroll->verticalScrollBar();
            runUntil([] { return false; }, 100);
            for (int y = 0; y <= bar->maximum(); y += 40) {
                clock.start();
                bar->setValue(y);
                scroll->viewport()->repaint();
                frames.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
            for (int y = bar->maximum(); y >= 0; y -= 40) {
                clock.start();
                bar->setValue(y);
                scroll->viewport()->repaint();
                frames.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
            std::printf("page height %d px\n", scroll->widget()->height());
            // What a change costs: a session's output builds the live part again, a history
            // change the whole page; each then painted.
            for (const bool all : {false, true}) {
                std::vector<double> again;
                for (int i = 0; i < 20; ++i) {
                    clock.start();
                    if (all) tab->rebuildAll();
                    else tab->rebuildNow();
                    QCoreApplication::processEvents();
                    tab->repaint();
                    again.push_back(double(clock.nsecsElapsed()) / 1e6);
                }
                std::printf("%s: median %.1f ms, worst %.1f ms\n",
                            all ? "rebuild and paint after a history change"
                                : "rebuild and paint after a session change",
                            median(again), worst(again));
            }
        }
        delete tab;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf(
        "open to first paint (%g entries listed): median %.1f ms, worst %.1f ms over %d opens (goal < 200 ms)\n",
        rows.front(), median(openMs), worst(openMs), opens);
    std::printf("scrolling frames: median %.2f ms, worst %.2f ms over %zu frames (goal < 16.7 ms)\n", median(frames),
                worst(frames), frames.size());
    return 0;
}
