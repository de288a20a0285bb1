#pragma once

// Typed handlers over the dispatcher: an area implements an operation by its descriptor and gets
// decoded arguments and a reply that only takes the operation's result type.

#include "zelvik/Dispatcher.h"

#include "core_api/wire/Operation.h"
#include "core_api/wire/Wipe.h"

#include <exception>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace zelvik {

template<class R> class TypedReply final {
public:
    explicit TypedReply(Reply reply) : _reply(std::move(reply)) { }
    void ok(const R &value) { _reply.ok(value); }
    void fail(std::string_view message) { _reply.fail(message); }
    void panic(std::string_view message) { _reply.panic(message); }
    bool answered() const { return _reply.answered(); }

private:
    Reply _reply;
};

template<> class TypedReply<void> final {
public:
    explicit TypedReply(Reply reply) : _reply(std::move(reply)) { }
    void ok() { _reply.ok(); }
    void fail(std::string_view message) { _reply.fail(message); }
    void panic(std::string_view message) { _reply.panic(message); }
    bool answered() const { return _reply.answered(); }

private:
    Reply _reply;
};

// Answers `reply` with what `f` returns, or fails it with the message of what `f` throws.
template<class R, class F> void answerFrom(TypedReply<R> &reply, F &&f)
{
    try {
        if constexpr (std::is_void_v<R>) {
            f();
            reply.ok();
        } else {
            reply.ok(f());
        }
    } catch (const std::exception &e) {
        reply.fail(e.what());
    }
}

template<class E> class TypedSink final {
public:
    explicit TypedSink(EventSink sink) : _sink(std::move(sink)) { }
    bool send(const E &event) { return _sink.send(event); }
    void fail(std::string_view message) { _sink.fail(message); }
    void close() { _sink.close(); }
    bool isOpen() const { return _sink.isOpen(); }

private:
    EventSink _sink;
};

// Declares an operation so that calls to it answer "not available in this build" until it is
// implemented.
template<wire::Operation Op> void declare(Dispatcher &d) { d.declare(Op::id, Op::name.data(), Op::kind, Op::fail); }

// Installs the handler of an operation. Its arguments are decoded before the handler runs:
//   sync and async: handler(TypedReply<Result>, Args...)
//   stream:         handler(TypedReply<void> setup, TypedSink<Result>, Args...)
// A handler may keep the reply and the sink and answer later from any thread (not for sync).
template<wire::Operation Op, class Handler> void implement(Dispatcher &d, Handler handler)
{
    declare<Op>(d);
    d.implement(Op::id, [handler = std::move(handler)](wire::Reader &reader, Reply reply) mutable {
        typename Op::Args args{};
        // What the handler did not move out of the arguments is wiped as they go, however it ends.
        struct WipeArgs {
            typename Op::Args &args;
            ~WipeArgs()
            {
                std::apply([](auto &...arg) { (wire::wipe(arg), ...); }, args);
            }
        } wipeArgs{args};
        std::apply([&reader](auto &...arg) { (wire::decode(reader, arg), ...); }, args);
        if constexpr (Op::kind == wire::OpKind::Stream) {
            EventSink sink = EventSink::fromArgument(reader);
            if (!reader.ok()) {
                reply.fail(std::string(Op::name) + ": malformed arguments: " + reader.error());
                return;
            }
            std::apply(
                [&](auto &...arg) {
                    handler(TypedReply<void>(std::move(reply)), TypedSink<typename Op::Result>(std::move(sink)),
                            std::move(arg)...);
                },
                args);
        } else {
            if (!reader.ok()) {
                const std::string text = std::string(Op::name) + ": malformed arguments: " + reader.error();
                if (Op::fail == wire::FailKind::CannotFail) reply.panic(text);
                else reply.fail(text);
                return;
            }
            std::apply(
                [&](auto &...arg) { handler(TypedReply<typename Op::Result>(std::move(reply)), std::move(arg)...); },
                args);
        }
    });
}

} // namespace zelvik
