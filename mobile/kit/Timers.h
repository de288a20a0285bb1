#pragma once

#include <chrono>
#include <functional>

namespace mobile {

// The clock seam of timed kit views (toasts): one-shot callbacks by id. The default runs them on
// QTimer; tests install a manual clock and advance it instead of waiting.
class Timers {
public:
    virtual ~Timers() = default;
    virtual int start(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    virtual void cancel(int id) = 0;

    // The timers in use (the QTimer ones unless replaced); never null.
    static Timers &current();
    // Replaces the timers; null restores the QTimer ones. The caller keeps ownership.
    static void use(Timers *timers);
};

} // namespace mobile
