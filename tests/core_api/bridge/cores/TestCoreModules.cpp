// The operations of a core library built only for the bridge's tests: echoes, raw replies and
// streams that exercise every reply action through the real entry points.

#include "zelvik/Dispatcher.h"
#include "zelvik/Implement.h"
#include "zelvik/modules/Modules.h"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testcore {

struct SyncEcho {
    static constexpr int32_t id = 1;
    static constexpr std::string_view name = "test.syncEcho";
    static constexpr wire::OpKind kind = wire::OpKind::Sync;
    static constexpr wire::FailKind fail = wire::FailKind::Message;
    using Result = std::string;
    using Args = std::tuple<std::string>;
};
struct AsyncEcho {
    static constexpr int32_t id = 2;
    static constexpr std::string_view name = "test.asyncEcho";
    static constexpr wire::OpKind kind = wire::OpKind::Async;
    static constexpr wire::FailKind fail = wire::FailKind::Message;
    using Result = uint64_t;
    using Args = std::tuple<uint64_t>;
};
struct Numbers {
    static constexpr int32_t id = 5;
    static constexpr std::string_view name = "test.numbers";
    static constexpr wire::OpKind kind = wire::OpKind::Stream;
    static constexpr wire::FailKind fail = wire::FailKind::Message;
    using Result = uint32_t;
    using Args = std::tuple<uint32_t, bool>;
};

struct Held {
    static constexpr int32_t id = 9;
    static constexpr std::string_view name = "test.held";
    static constexpr wire::OpKind kind = wire::OpKind::Stream;
    static constexpr wire::FailKind fail = wire::FailKind::Message;
    using Result = uint32_t;
    using Args = std::tuple<>;
};
struct HeldSend {
    static constexpr int32_t id = 10;
    static constexpr std::string_view name = "test.heldSend";
    static constexpr wire::OpKind kind = wire::OpKind::Sync;
    static constexpr wire::FailKind fail = wire::FailKind::Message;
    using Result = bool;
    using Args = std::tuple<uint32_t>;
};

// Never answered while the program runs: a call the app is still waiting for when it ends.
struct Unanswered {
    static constexpr int32_t id = 11;
    static constexpr std::string_view name = "test.unanswered";
    static constexpr wire::OpKind kind = wire::OpKind::Async;
    static constexpr wire::FailKind fail = wire::FailKind::Message;
    using Result = uint64_t;
    using Args = std::tuple<>;
};

// The sink of the last test.held stream, which stays open until the app lets it go.
std::mutex heldMutex;
std::optional<zelvik::TypedSink<uint32_t>> heldSink;
std::vector<zelvik::TypedReply<uint64_t>> unanswered;

} // namespace testcore

namespace zelvik {

void registerModules(Dispatcher &d)
{
    d.declare(160, "terminal.initApp", OpKind::Async, FailKind::CannotFail);
    d.implement(160, [](wire::Reader &, Reply reply) { reply.ok(); });

    implement<testcore::SyncEcho>(d, [](TypedReply<std::string> reply, std::string text) {
        if (text == "fail") reply.fail("asked to fail");
        else reply.ok(text);
    });
    implement<testcore::AsyncEcho>(d, [](TypedReply<uint64_t> reply, uint64_t value) {
        // Answer from another thread, as long-running work does.
        std::thread([reply, value]() mutable { reply.ok(value); }).detach();
    });
    // Replies with exactly the bytes it was given, to test how the app reads each reply action.
    d.declare(3, "test.rawReply", OpKind::Async, FailKind::CannotFail);
    d.implement(3, [](wire::Reader &args, Reply reply) { reply.sendRaw(args.bytes()); });
    d.declare(4, "test.rawSync", OpKind::Sync, FailKind::CannotFail);
    d.implement(4, [](wire::Reader &args, Reply reply) { reply.sendRaw(args.bytes()); });

    // Sends its events at once, before the app can listen, then closes or fails.
    implement<testcore::Numbers>(
        d, [](TypedReply<void> setup, TypedSink<uint32_t> sink, uint32_t count, bool endWithError) {
            setup.ok();
            for (uint32_t i = 0; i < count; ++i) sink.send(i);
            if (endWithError) sink.fail("stream broke");
            else sink.close();
        });
    d.declare(6, "test.refusedStream", OpKind::Stream, FailKind::Message);
    d.implement(6, [](wire::Reader &, Reply reply) { reply.fail("no such session"); });
    d.declare(7, "test.throws", OpKind::Async, FailKind::Message);
    d.implement(7, [](wire::Reader &, Reply) { throw std::runtime_error("boom"); });
    d.declare(8, "test.unimplemented", OpKind::Async, FailKind::Message);

    // A stream that stays open; test.heldSend sends one event on it and answers whether the app
    // still listens.
    implement<testcore::Held>(d, [](TypedReply<void> setup, TypedSink<uint32_t> sink) {
        {
            std::lock_guard lock(testcore::heldMutex);
            testcore::heldSink = std::move(sink);
        }
        setup.ok();
    });
    implement<testcore::HeldSend>(d, [](TypedReply<bool> reply, uint32_t value) {
        std::lock_guard lock(testcore::heldMutex);
        reply.ok(testcore::heldSink && testcore::heldSink->send(value));
    });
    implement<testcore::Unanswered>(d, [](TypedReply<uint64_t> reply) {
        std::lock_guard lock(testcore::heldMutex);
        testcore::unanswered.push_back(std::move(reply));
    });
}

} // namespace zelvik
