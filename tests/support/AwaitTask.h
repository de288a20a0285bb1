#pragma once

// Runs the Qt event loop until a task finishes, with a time-out so that a reply that never comes
// fails the test instead of hanging it.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testing_support {

// Waits in the event loop until done() holds. processEvents with a time limit never sleeps (it
// drops WaitForMoreEvents), so a loop on it kept a core busy that the code under test and the
// tests beside it needed. This one sleeps until an event comes; the timer wakes it to look at
// conditions that no event of this thread announces, and at the time-out.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10000)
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
        // Then everything else that is ready before looking again, as callers have always had it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, kRecheckMs);
    }
    return true;
}

namespace detail {

template<class T> struct AwaitState {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    std::exception_ptr error;
    bool done = false;
};

// A coroutine of its own (not a lambda capturing the caller's locals): its frame owns the task
// and shares the state, so a task that finishes after awaitTask gave up resumes into live memory.
// QCoro frees the frame when it finishes.
template<class T> QCoro::Task<void> awaitInto(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) co_await task;
        else state->result = co_await task;
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
}

} // namespace detail

template<class T> T awaitTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    // Dropping the returned task does not stop the coroutine: QCoro keeps a started frame until
    // it finishes.
    detail::awaitInto(std::move(task), state);
    if (!spinUntil([&] { return state->done; }, timeoutMs)) throw std::runtime_error("the task did not finish in time");
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state->result);
}

} // namespace testing_support
