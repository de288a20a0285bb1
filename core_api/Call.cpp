#include "core_api/Call.h"

#include "core_api/Refusal.h"

#include <cstdio>

namespace core {

namespace detail {

std::span<const uint8_t> asSpan(const QByteArray &bytes)
{
    return {reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
}

uint8_t *growInCore(void *library, uint8_t *old, int32_t oldCapacity, int32_t newCapacity)
{
    auto *lib = static_cast<const ZelvikLibrary *>(library);
    if (!old) return newCapacity > 0 ? lib->newVec(newCapacity) : nullptr;
    return lib->resizeVec(old, oldCapacity, newCapacity);
}

namespace {
std::string hexBytes(std::span<const uint8_t> bytes)
{
    std::string out;
    char pair[4];
    for (size_t i = 0; i < bytes.size() && i < 256; ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02x" : "%02x", bytes[i]);
        out += pair;
    }
    if (bytes.size() > 256) out += " …";
    return out;
}
} // namespace

void throwFailure(std::span<const uint8_t> reply, ErrorKind errorKind)
{
    const uint8_t action = reply[0];
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    if (action == uint8_t(wire::ReplyAction::Error)) {
        if (errorKind == ErrorKind::None) {
            // Keep the core's text readable when it is one, and the raw bytes either way.
            std::string text = "an error reply came for an operation that has no error decoder";
            wire::Reader probe(reply.data() + 1, reply.size() - 1);
            const std::string message = probe.string();
            if (probe.ok() && !message.empty()) text += ": " + message;
            throw BridgeFailure(text + " (reply bytes: " + hexBytes(reply) + ")");
        }
        std::string message = reader.string();
        if (!reader.ok()) throwDecodeError(reader.error());
        // A refusal is read into its fields here, once; callers catch it by its type.
        if (auto refusal = Refusal::fromReply(message)) throw std::move(*refusal);
        if (errorKind == ErrorKind::Message) throw CoreMessage(message);
        throw CoreError(std::move(message));
    }
    if (action == uint8_t(wire::ReplyAction::Panic)) {
        std::string message = reader.string();
        if (!reader.ok()) throwDecodeError(reader.error());
        throw CorePanic(std::move(message));
    }
    if (action == uint8_t(wire::ReplyAction::StreamClosed))
        throw BridgeFailure("a stream-closed reply came for a call");
    throw BridgeFailure("the core library answered with the unknown reply action " + std::to_string(action));
}

void throwDecodeError(const std::string &what)
{
    throw BridgeFailure("could not decode the core library's reply: " + what);
}
void throwEmptyReply() { throw BridgeFailure("the core library answered with an empty reply"); }

} // namespace detail

wire::Writer ZelvikApiImpl::argumentBuffer() const
{
    return wire::Writer(&detail::growInCore, const_cast<ZelvikLibrary *>(_lib));
}

ZelvikBuffer ZelvikApiImpl::dispatchSync(int32_t functionId, wire::Writer &w) const
{
    if (w.overflowed()) throw BridgeFailure("the arguments are too large to encode");
    const int32_t capacity = w.capacity(), size = w.size();
    uint8_t *data = w.release();
    return _lib->dispatchSync(functionId, data, capacity, size);
}

void ZelvikApiImpl::dispatchAsync(int32_t functionId, wire::Writer &w, int64_t port) const
{
    if (w.overflowed()) {
        ReplyPorts::instance().close(port);
        throw BridgeFailure("the arguments are too large to encode");
    }
    const int32_t capacity = w.capacity(), size = w.size();
    uint8_t *data = w.release();
    _lib->dispatchAsync(functionId, port, data, capacity, size);
}

} // namespace core
