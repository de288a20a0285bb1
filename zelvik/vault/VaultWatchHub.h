#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace zelvik::vault {

// The listeners of the vault watch stream. Each event is one signal word; local writes send
// "changed". Listeners are called on the thread that caused the event, never under a lock of
// the vault, and every stream ends with its end callback when it is stopped.
class VaultWatchHub final {
public:
    using EventFn = std::function<void(const std::string &word)>;
    using EndFn = std::function<void()>;

    static constexpr const char *kChanged = "changed";

    uint64_t watch(EventFn onEvent, EndFn onEnd);
    void stop(uint64_t id);
    void stopAll();
    void emit(const std::string &word);
    size_t size() const;

private:
    struct Listener {
        EventFn onEvent;
        EndFn onEnd;
    };
    mutable std::mutex _mutex;
    uint64_t _nextId = 1;
    std::map<uint64_t, Listener> _listeners;
};

} // namespace zelvik::vault
