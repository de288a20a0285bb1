#pragma once

// The lock of a session's screen (its emulator), shared by a feed thread that emulates output in
// slices and by calls that must answer quickly (the app's synchronous calls, the frame pacer).
// A call waits for at most the slice being emulated: between slices the feed thread lets every
// waiting call go first, where a plain mutex would let it take the lock straight back.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zelvik::session {

class ScreenLock final {
public:
    ScreenLock() = default;
    ScreenLock(const ScreenLock &) = delete;
    ScreenLock &operator=(const ScreenLock &) = delete;

    // For calls (BasicLockable, so std::lock_guard and std::unique_lock work).
    void lock()
    {
        _waiting.fetch_add(1);
        _mutex.lock();
        _waiting.fetch_sub(1);
    }
    void unlock()
    {
        _mutex.unlock();
        _turn.notify_all();
    }

    // For the feed thread: waits until no call is waiting, then holds the lock for one slice.
    std::unique_lock<std::mutex> lockAfterCalls()
    {
        std::unique_lock lock(_mutex);
        _turn.wait(lock, [this] { return _waiting.load() == 0; });
        return lock;
    }

private:
    std::mutex _mutex;
    std::condition_variable _turn;
    std::atomic<int> _waiting{0};
};

} // namespace zelvik::session
