#pragma once

// The generic call machinery under every typed binding: encode the arguments into memory the
// core library allocated, dispatch by function id, decode the reply by the reply format.

#include "core_api/CoreErrors.h"
#include "core_api/EventStream.h"
#include "core_api/ReplyPorts.h"
#include "core_api/ZelvikLibrary.h"
#include "core_api/wire/Codec.h"
#include "core_api/wire/Operation.h"
#include "core_api/wire/Reply.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

namespace core {

// How an operation's error reply is decoded.
enum class ErrorKind { Message, Object, None };

constexpr ErrorKind errorKindOf(wire::FailKind fail)
{
    return fail == wire::FailKind::Message ? ErrorKind::Message
        : fail == wire::FailKind::Object   ? ErrorKind::Object
                                           : ErrorKind::None;
}

namespace detail {

// Throws the failure an error, panic or unknown reply stands for. `reply` starts at the action.
[[noreturn]] void throwFailure(std::span<const uint8_t> reply, ErrorKind errorKind);
[[noreturn]] void throwDecodeError(const std::string &what);
[[noreturn]] void throwEmptyReply();

// Grows argument vectors through the core library's own allocator.
uint8_t *growInCore(void *library, uint8_t *old, int32_t oldCapacity, int32_t newCapacity);

std::span<const uint8_t> asSpan(const QByteArray &bytes);

// The reply of one asynchronous call, decoded on the thread that posted it; the awaiting
// coroutine resumes on the main thread.
template<class R> struct Arrival {
    std::optional<R> value;
    std::exception_ptr failure;
    bool arrived = false;
    std::coroutine_handle<> waiter;
};
template<> struct Arrival<void> {
    std::exception_ptr failure;
    bool arrived = false;
    std::coroutine_handle<> waiter;
};

template<class R> struct ArrivalAwaitable {
    std::shared_ptr<Arrival<R>> arrival;
    bool await_ready() const noexcept { return arrival->arrived; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { arrival->waiter = handle; }
    R await_resume()
    {
        if (arrival->failure) std::rethrow_exception(arrival->failure);
        if constexpr (!std::is_void_v<R>) return std::move(*arrival->value);
    }
};

} // namespace detail

// Decodes one reply: the result on action 0, else throws the failure it stands for.
template<class R> R decodeReply(std::span<const uint8_t> reply, ErrorKind errorKind)
{
    if (reply.empty()) detail::throwEmptyReply();
    if (reply[0] != uint8_t(wire::ReplyAction::Success)) detail::throwFailure(reply, errorKind);
    if constexpr (std::is_void_v<R>) {
        return;
    } else {
        wire::Reader reader(reply.data() + 1, reply.size() - 1);
        R value{};
        wire::decode(reader, value);
        if (!reader.ok()) detail::throwDecodeError(reader.error());
        return value;
    }
}

// Calls the core library once it is loaded. Holds no state of its own beyond the library.
class ZelvikApiImpl final {
public:
    explicit ZelvikApiImpl(const ZelvikLibrary *library) : _lib(library) { }

    template<class R, class... Args> R callSync(int32_t functionId, ErrorKind errorKind, const Args &...args) const
    {
        wire::Writer w = argumentBuffer();
        wire::encodeAll(w, args...);
        const ZelvikBuffer reply = dispatchSync(functionId, w);
        struct Free {
            const ZelvikLibrary *lib;
            ZelvikBuffer buffer;
            ~Free() { lib->freeReply(buffer); }
        } freeAfterDecoding{_lib, reply};
        return decodeReply<R>({reply.data, size_t(reply.length > 0 ? reply.length : 0)}, errorKind);
    }

    template<class R, class... Args>
    QCoro::Task<R> callAsync(int32_t functionId, ErrorKind errorKind, const Args &...args) const
    {
        wire::Writer w = argumentBuffer();
        wire::encodeAll(w, args...);
        auto arrival = std::make_shared<detail::Arrival<R>>();
        const int64_t port = ReplyPorts::instance().openReading(
            [arrival, errorKind](std::span<const uint8_t> reply) {
                try {
                    if constexpr (std::is_void_v<R>) decodeReply<void>(reply, errorKind);
                    else arrival->value.emplace(decodeReply<R>(reply, errorKind));
                } catch (...) {
                    arrival->failure = std::current_exception();
                }
            },
            [arrival](std::exception_ptr ended) {
                if (ended) arrival->failure = std::move(ended);
                arrival->arrived = true;
                if (auto waiter = std::exchange(arrival->waiter, {})) waiter.resume();
            });
        dispatchAsync(functionId, w, port);
        return awaitReply<R>(std::move(arrival));
    }

    // Returns at once; events arrive on the main thread. A failed set-up reply is delivered on the
    // stream and ends it, so no listener waits for ever.
    template<class E, class... Args>
    EventStream<E> callStream(int32_t functionId, ErrorKind errorKind, const Args &...args) const
    {
        EventStream<E> stream;
        ReplyPorts &ports = ReplyPorts::instance();
        const int64_t sink = ports.open(ReplyPorts::Use::Stream, [stream](const QByteArray &m) {
            if (stream.isCancelled()) return; // queued before the port closed
            const auto bytes = detail::asSpan(m);
            if (!bytes.empty() && bytes[0] == uint8_t(wire::ReplyAction::StreamClosed)) {
                stream.close();
                return;
            }
            try {
                stream.push(decodeReply<E>(bytes, ErrorKind::Object));
            } catch (...) {
                stream.fail(std::current_exception());
            }
        });
        stream.setRelease([sink] { ReplyPorts::instance().close(sink); });
        try {
            wire::Writer w = argumentBuffer();
            wire::encodeAll(w, args...);
            wire::encode(w, std::to_string(sink));
            const int64_t setup = ports.open(ReplyPorts::Use::Single, [stream, sink, errorKind](const QByteArray &m) {
                try {
                    decodeReply<void>(detail::asSpan(m), errorKind);
                } catch (...) {
                    ReplyPorts::instance().close(sink);
                    stream.fail(std::current_exception());
                }
            });
            dispatchAsync(functionId, w, setup); // closes `setup` when it throws
        } catch (...) {
            ports.close(sink);
            throw;
        }
        return stream;
    }

private:
    wire::Writer argumentBuffer() const;
    ZelvikBuffer dispatchSync(int32_t functionId, wire::Writer &w) const;
    void dispatchAsync(int32_t functionId, wire::Writer &w, int64_t port) const;

    template<class R> static QCoro::Task<R> awaitReply(std::shared_ptr<detail::Arrival<R>> arrival)
    {
        // A named awaiter: g++ 12 may destroy a temporary awaiter of a co_await twice, which would
        // release the shared reply state twice.
        detail::ArrivalAwaitable<R> awaiter{std::move(arrival)};
        if constexpr (std::is_void_v<R>) {
            co_await awaiter;
        } else {
            R value = co_await awaiter;
            co_return std::move(value);
        }
    }

    const ZelvikLibrary *_lib;
};

} // namespace core
