#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace zelvik::sensitive {
class SpanFinder;
}

namespace zelvik::session {

class CoreSession;

// Every live terminal session of the core by its id, the ids handed out, and the defaults new
// sessions start with.
class SessionRegistry final {
public:
    static SessionRegistry &shared();

    uint64_t newId() { return _nextId.fetch_add(1); }
    // False when the id is taken by a live session.
    bool add(const std::shared_ptr<CoreSession> &session);
    std::shared_ptr<CoreSession> find(uint64_t id) const;
    void remove(uint64_t id);
    template<class F> void forEach(F &&f) const
    {
        std::unordered_map<uint64_t, std::shared_ptr<CoreSession>> copy;
        {
            std::lock_guard lock(_mutex);
            copy = _sessions;
        }
        for (auto &[id, s] : copy) f(*s);
    }

    // What a session covers. The app arms a session before it opens it: a finder told for an id
    // with no live session waits for the session of that id, which takes it when added.
    void setCover(uint64_t id, std::shared_ptr<const sensitive::SpanFinder> finder);

    // Typing for, and the closing of, a session that is not one of these (a joined share's
    // screen): the share module sets where they go.
    using ForeignWriter = bool (*)(uint64_t id, std::string_view bytes);
    void setForeignWriter(ForeignWriter writer) { _foreignWriter = writer; }
    bool writeForeign(uint64_t id, std::string_view bytes) const
    {
        const ForeignWriter writer = _foreignWriter.load();
        return writer && writer(id, bytes);
    }
    using ForeignCloser = void (*)(uint64_t id);
    void setForeignCloser(ForeignCloser closer) { _foreignCloser = closer; }
    void closeForeign(uint64_t id) const
    {
        if (const ForeignCloser closer = _foreignCloser.load()) closer(id);
    }

    uint32_t defaultScrollback() const { return _defaultScrollback; }
    void setDefaultScrollback(uint32_t lines) { _defaultScrollback = lines; }

private:
    mutable std::mutex _mutex;
    std::unordered_map<uint64_t, std::shared_ptr<CoreSession>> _sessions;
    // Bounded: ids that never open (a session that failed first) are not kept for ever.
    static constexpr size_t kMaxWaitingCovers = 256;
    std::unordered_map<uint64_t, std::shared_ptr<const sensitive::SpanFinder>> _waitingCovers;
    std::atomic<uint64_t> _nextId{1};
    std::atomic<uint32_t> _defaultScrollback{10000};
    std::atomic<ForeignWriter> _foreignWriter{nullptr};
    std::atomic<ForeignCloser> _foreignCloser{nullptr};
};

} // namespace zelvik::session
