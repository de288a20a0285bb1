#pragma once

// The real libzelvik.so, opened with dlopen and driven through its C entry points alone, as the
// app's bridge drives it: arguments in vectors the core allocated, replies and stream events
// posted to ports of the test's own, kept per port so that a test can read them in order or wait
// on all of them at once.

#include "core_api/wire/Abi.h"
#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/Writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qv::test {

// The events of one stream as they arrived, and whether and how it ended.
template<class E> struct StreamLog {
    std::vector<E> events;
    bool closed = false;
    std::string error;
};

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

    // A synchronous call with its arguments encoded in order; the decoded result of a success.
    template<class R, class... A> R sync(int32_t id, const A &...args)
    {
        wire::Writer w;
        (wire::encode(w, args), ...);
        const Message bytes = callSync(id, w);
        R out{};
        if (bytes.empty() || bytes[0] != uint8_t(wire::ReplyAction::Success)) {
            ADD_FAILURE() << "operation " << id << " failed";
            return out;
        }
        if constexpr (!std::is_same_v<R, std::monostate>) {
            wire::Reader reader(bytes.data() + 1, bytes.size() - 1);
            wire::decode(reader, out);
        }
        return out;
    }
    // An asynchronous call with its arguments encoded in order; its reply, empty if none came.
    template<class... A> Message async(int32_t id, const A &...args)
    {
        wire::Writer w;
        (wire::encode(w, args), ...);
        return next(callAsync(id, w), _wait).value_or(Message{});
    }
    // Opens a stream whose sink follows `args`; its events arrive on the returned port.
    template<class... A> int64_t stream(int32_t id, const A &...args)
    {
        const int64_t sink = newPort();
        const Message setup = async(id, args..., std::to_string(sink));
        EXPECT_TRUE(!setup.empty() && setup[0] == uint8_t(wire::ReplyAction::Success)) << "stream " << id;
        return sink;
    }

    // The next message posted to the port, waiting at most `limit`.
    std::optional<Message> next(int64_t port, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock lock(_mutex);
        Port &p = _ports[port];
        if (!_arrived.wait_for(lock, limit, [&] { return p.read < p.messages.size(); })) return std::nullopt;
        return p.messages[p.read++];
    }

    // Every message of the port so far, once `done` holds for them or at `limit`. `done` runs
    // without the mailbox held: it may call the core, whose threads post meanwhile.
    std::vector<Message> waitFor(int64_t port, const std::function<bool(const std::vector<Message> &)> &done,
                                 std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            std::vector<Message> messages;
            {
                std::lock_guard lock(_mutex);
                messages = _ports[port].messages;
            }
            if (done(messages) || std::chrono::steady_clock::now() >= deadline) return messages;
            std::unique_lock lock(_mutex);
            _arrived.wait_until(lock, deadline, [&] { return _ports[port].messages.size() != messages.size(); });
        }
    }
    // The same, with the messages read as a stream of `E` events.
    template<class E> StreamLog<E> waitForLog(int64_t port, const std::function<bool(const StreamLog<E> &)> &done,
                                              std::chrono::seconds limit = std::chrono::seconds(30))
    {
        return logOf<E>(waitFor(
            port, [&](const std::vector<Message> &m) { return done(logOf<E>(m)); }, limit));
    }

    template<class E> static StreamLog<E> logOf(const std::vector<Message> &messages)
    {
        StreamLog<E> log;
        for (const auto &m : messages) {
            if (m.empty()) continue;
            if (m[0] == uint8_t(wire::ReplyAction::Success)) {
                wire::Reader reader(m.data() + 1, m.size() - 1);
                E event;
                wire::decode(reader, event);
                log.events.push_back(std::move(event));
            } else {
                log.closed = true;
                if (m[0] == uint8_t(wire::ReplyAction::Error)) {
                    wire::Reader reader(m.data() + 1, m.size() - 1);
                    log.error = reader.string();
                }
            }
        }
        return log;
    }

    // From now on posts to the port are refused, as to an app stream that was cancelled.
    void deafen(int64_t port)
    {
        std::lock_guard lock(_mutex);
        _ports[port].deaf = true;
    }

private:
    struct Port {
        std::vector<Message> messages;
        size_t read = 0;
        bool deaf = false;
    };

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
            Port &p = core._ports[port];
            if (p.deaf) return false;
            p.messages.emplace_back(data, data + length);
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
    std::chrono::seconds _wait{30};
    std::mutex _mutex;
    std::condition_variable _arrived;
    std::map<int64_t, Port> _ports;
    int64_t _lastPort = 90000;
};

} // namespace qv::test
