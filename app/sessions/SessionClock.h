#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace app {

// The time and the one-shot timers of session management (reconnect waits, the once-a-second
// network check, the once-a-minute back-off reset). The app uses the system clock and Qt timers
// on the event loop; tests put a clock of their own in its place and move it by hand.
class SessionClock {
public:
    virtual ~SessionClock() = default;
    // Milliseconds on a steady clock.
    virtual int64_t nowMs() const = 0;
    // Calls `fire` once after `ms` on the event loop; returns a handle above 0.
    virtual int start(int64_t ms, std::function<void()> fire) = 0;
    // Cancels a timer that has not fired; an unknown or fired handle is ignored.
    virtual void cancel(int handle) = 0;

    static std::shared_ptr<SessionClock> system();
};

} // namespace app
