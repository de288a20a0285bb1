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
#include <memory>
#include <span>
#include <string>
#include <type_traits>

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

struct PendingReply {
    QByteArray bytes;
    bool arrived = false;
    std::coroutine_handle<> waiter;
};

// co_await yields the reply bytes of a single-use port.
struct ReplyAwaitable {
    std::shared_ptr<PendingReply> pending;
    bool await_ready() const noexcept { return pending->arrived; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiter = handle; }
    QByteArray await_resume() { return std::move(pending->bytes); }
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
        auto pending = std::make_shared<detail::PendingReply>();
        dispatchAsync(functionId, w, openSinglePort(pending));
        return awaitReply<R>(std::move(pending), errorKind);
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
    static int64_t openSinglePort(std::shared_ptr<detail::PendingReply> pending);

    template<class R>
    static QCoro::Task<R> awaitReply(std::shared_ptr<detail::PendingReply> pending, ErrorKind errorKind)
    {
        // A named awaiter: g++ 12 may destroy a temporary awaiter of a co_await twice, which would
        // release the shared reply state twice.
        detail::ReplyAwaitable awaiter{std::move(pending)};
        const QByteArray bytes = co_await awaiter;
        if constexpr (std::is_void_v<R>) {
            decodeReply<void>(detail::asSpan(bytes), errorKind);
        } else {
            co_return decodeReply<R>(detail::asSpan(bytes), errorKind);
        }
    }

    const ZelvikLibrary *_lib;
};

} // namespace core
