#pragma once

#include "core_api/wire/Codec.h"
#include "core_api/wire/Operation.h"
#include "core_api/wire/Reply.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zelvik {

using wire::FailKind;

// The answer to one call. Copies share one state: the first answer wins, later ones are ignored,
// and when the last copy goes away unanswered the caller gets a panic reply instead of waiting for
// ever. Safe to answer from any thread.
class Reply final {
public:
    // Gets the reply's bytes, which live only for the call.
    using Deliver = std::function<void(std::span<const uint8_t> bytes)>;

    Reply(int32_t functionId, Deliver deliver);
    static Reply toPort(int32_t functionId, int64_t port);

    template<class T> void ok(const T &value)
    {
        // Written into one buffer of the right size: a listing's reply runs to megabytes, which
        // growing would copy and fault in several times over.
        wire::Writer w(&wire::Writer::defaultGrow, nullptr, initialCapacity(1 + wire::encodedSize(value)));
        w.u8(uint8_t(wire::ReplyAction::Success));
        wire::encode(w, value);
        send(w);
    }
    // Success with no result.
    void ok();
    // An error reply: a message text, or a CoreError object (both encode as one String).
    void fail(std::string_view message);
    void panic(std::string_view message);
    void sendRaw(std::vector<uint8_t> bytes);
    void sendRaw(std::span<const uint8_t> bytes);

    bool answered() const;
    int32_t functionId() const;

private:
    static int32_t initialCapacity(size_t size);
    void send(const wire::Writer &w);
    struct State;
    std::shared_ptr<State> _state;
};

// The receiving end of a stream in the app: events, then exactly one close or error.
class EventSink final {
public:
    explicit EventSink(int64_t port);
    // The sink port arrives as the call's last argument: a String holding its decimal number.
    static EventSink fromArgument(wire::Reader &args);

    template<class E> bool send(const E &event)
    {
        wire::Writer w;
        w.u8(uint8_t(wire::ReplyAction::Success));
        wire::encode(w, event);
        return post(w);
    }
    // An error event (a CoreError) that ends the stream.
    void fail(std::string_view message);
    void close();
    bool isOpen() const;
    int64_t port() const;

private:
    bool post(const wire::Writer &w);
    struct State;
    std::shared_ptr<State> _state;
};

// Posts bytes to an app reply port through the runtime's function; false when nobody listens.
bool postToPort(int64_t port, const uint8_t *data, int32_t length);

} // namespace zelvik
