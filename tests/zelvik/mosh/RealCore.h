#pragma once

// The real libzelvik.so, opened with dlopen and driven through its C entry points alone, as the
// app's bridge drives it: arguments in vectors the core allocated, replies and stream events
// posted to ports of the test's own.

#include "core_api/wire/Abi.h"
#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/Writer.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

class RealCore final {
public:
    using Message = std::vector<uint8_t>;

    static RealCore &instance()
    {
        static RealCore core;
        return core;
    }

    bool loaded() const { return _handle != nullptr; }
    const std::string &loadError() const { return _error; }

    // Starts an asynchronous call; its reply arrives on the returned port.
    int64_t callAsync(int32_t id, const wire::Writer &args)
    {
        const int64_t port = newPort();
        dispatch(id, port, args);
        return port;
    }
    // Opens a stream (the event sink is added to `args`): the set-up reply arrives on `setupPort`,
    // the events on the returned port.
    int64_t openStream(int32_t id, wire::Writer &args, int64_t &setupPort)
    {
        const int64_t events = newPort();
        setupPort = newPort();
        wire::encode(args, std::to_string(events));
        dispatch(id, setupPort, args);
        return events;
    }
    Message callSync(int32_t id, const wire::Writer &args)
    {
        uint8_t *data = copyIn(args);
        const ZelvikBuffer reply = sym<ZelvikDispatchSyncFn>(ZELVIK_SYM_DISPATCH_SYNC)(
            id, data, std::max(args.size(), 1), args.size());
        Message out(reply.data, reply.data + reply.length);
        sym<ZelvikFreeReplyFn>(ZELVIK_SYM_FREE_REPLY)(reply);
        return out;
    }

    // The next message posted to the port, waiting at most `limit`.
    std::optional<Message> next(int64_t port, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock lock(_mutex);
        if (!_arrived.wait_for(lock, limit, [&] { return !_messages[port].empty(); })) return std::nullopt;
        Message first = std::move(_messages[port].front());
        _messages[port].pop_front();
        return first;
    }

private:
    RealCore()
    {
        _handle = dlopen(QV_CORE_LIB, RTLD_NOW | RTLD_LOCAL);
        if (!_handle) {
            _error = dlerror();
            return;
        }
        static const ZelvikRuntimeApi api{kZelvikRuntimeApiVersion, &RealCore::post};
        sym<ZelvikInitRuntimeFn>(ZELVIK_SYM_INIT_RUNTIME)(&api);
    }

    static bool post(int64_t port, const uint8_t *data, int32_t length)
    {
        RealCore &core = instance();
        {
            std::lock_guard lock(core._mutex);
            core._messages[port].emplace_back(data, data + length);
        }
        core._arrived.notify_all();
        return true;
    }

    template<class F> F sym(const char *name) { return reinterpret_cast<F>(dlsym(_handle, name)); }

    uint8_t *copyIn(const wire::Writer &args)
    {
        uint8_t *data = sym<ZelvikNewVecFn>(ZELVIK_SYM_NEW_VEC)(std::max(args.size(), 1));
        if (args.size() > 0) std::memcpy(data, args.data(), static_cast<size_t>(args.size()));
        return data;
    }

    void dispatch(int32_t id, int64_t port, const wire::Writer &args)
    {
        uint8_t *data = copyIn(args);
        sym<ZelvikDispatchAsyncFn>(ZELVIK_SYM_DISPATCH_ASYNC)(id, port, data, std::max(args.size(), 1), args.size());
    }

    int64_t newPort()
    {
        std::lock_guard lock(_mutex);
        return ++_lastPort;
    }

    void *_handle = nullptr;
    std::string _error;
    std::mutex _mutex;
    std::condition_variable _arrived;
    std::map<int64_t, std::deque<Message>> _messages;
    int64_t _lastPort = 90000;
};

} // namespace qv::test
