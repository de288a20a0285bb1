#pragma once

namespace app {

class AppLock;

// The app lock as the open vault's controller (which implements it) follows it: the root's lock
// and the state the controller last acted upon. The tabs and the tool connections are virtually
// derived from it, so the controller has it once. It has no signal of its own: a change of the
// lock reaches the notifier of every aspect, and the lock tells its own changes.
class LockState {
public:
    // The root's app lock, none before it is set.
    virtual AppLock *appLock() const = 0;
    // The lock state last acted upon.
    virtual bool locked() const = 0;

protected:
    LockState() = default;
    ~LockState() = default;
    LockState(const LockState &) = delete;
    LockState &operator=(const LockState &) = delete;
};

} // namespace app
