#pragma once

// Listeners on what a session shows and what its user types, by session id: the recording module
// attaches one before the session's connection opens (the id comes first), and the session feeds
// it from the threads its bytes pass on. A tap must return at once: it may not hold up the
// transport or the typing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace zelvik::session {

class SessionTap {
public:
    virtual ~SessionTap() = default;
    // Output as the transport read it, before the emulator.
    virtual void output(std::string_view bytes) = 0;
    // Whether typed bytes are wanted at all, so that the session asks whether a secret is being
    // typed only when it matters.
    virtual bool wantsInput() const = 0;
    // Typed bytes, only while the session does not ask for a secret.
    virtual void input(std::string_view bytes) = 0;
    virtual void resized(uint16_t cols, uint16_t rows) = 0;
    // The session closed; nothing more arrives.
    virtual void ended() = 0;
};

class SessionTaps final {
public:
    static SessionTaps &shared();

    // Replaces any tap of the id.
    void attach(uint64_t id, std::shared_ptr<SessionTap> tap);
    std::shared_ptr<SessionTap> detach(uint64_t id);
    // Without a lock while no tap is attached anywhere: the output path of every session asks.
    std::shared_ptr<SessionTap> find(uint64_t id) const
    {
        if (_count.load(std::memory_order_acquire) == 0) return nullptr;
        std::lock_guard lock(_mutex);
        const auto it = _taps.find(id);
        return it == _taps.end() ? nullptr : it->second;
    }

private:
    mutable std::mutex _mutex;
    std::unordered_map<uint64_t, std::shared_ptr<SessionTap>> _taps;
    std::atomic<size_t> _count{0};
};

} // namespace zelvik::session
