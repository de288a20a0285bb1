#pragma once

// What the app's benchmarks share: the event loop run until a condition holds, the core started
// as the app starts it, and the figures they print.

#include "core_api/Zelvik.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

namespace bench {

// False when `done` did not hold within `timeoutMs`. Between events it sleeps in the event loop,
// as the app does: processEvents with a time limit never sleeps, and the busy loop took a core
// from the work measured. The timer wakes it to look at conditions no event of this thread
// announces, and at the time-out.
inline bool runUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    constexpr int kRecheckMs = 5;
    QElapsedTimer timer;
    timer.start();
    // Without an event dispatcher (no application object) there is nothing to sleep in.
    const bool canSleep = QAbstractEventDispatcher::instance() != nullptr;
    QTimer wake;
    if (canSleep) wake.start(kRecheckMs);
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        if (canSleep) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        else QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// The core's start, its failure printed.
inline bool initCore()
{
    bool done = false;
    bool ok = true;
    auto task = [&]() -> QCoro::Task<void> {
        try {
            co_await core::Zelvik::instance().init();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "core: %s\n", e.what());
            ok = false;
        }
        done = true;
    };
    task();
    runUntil([&] { return done; });
    return ok;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline double worst(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace bench
