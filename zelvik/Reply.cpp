#include "zelvik/Reply.h"

#include "zelvik/PanicReports.h"
#include "zelvik/Runtime.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>

namespace zelvik {

bool postToPort(int64_t port, const uint8_t *data, int32_t length)
{
    ZelvikPostFn post = runtimePost();
    return post && post(port, data, length);
}

struct Reply::State {
    int32_t functionId;
    Deliver deliver;
    std::atomic<bool> answered{false};

    void answer(std::span<const uint8_t> bytes)
    {
        if (answered.exchange(true)) return;
        deliver(bytes);
    }
    ~State()
    {
        if (answered) return;
        wire::Writer w;
        w.u8(uint8_t(wire::ReplyAction::Panic));
        w.string("function " + std::to_string(functionId) + " ended without a reply");
        answer({w.data(), size_t(w.size())});
    }
};

Reply::Reply(int32_t functionId, Deliver deliver) : _state(std::make_shared<State>())
{
    _state->functionId = functionId;
    _state->deliver = std::move(deliver);
}

Reply Reply::toPort(int32_t functionId, int64_t port)
{
    return Reply(functionId,
                 [port](std::span<const uint8_t> bytes) { postToPort(port, bytes.data(), int32_t(bytes.size())); });
}

void Reply::send(const wire::Writer &w)
{
    if (w.overflowed()) {
        panic("reply too large to encode");
        return;
    }
    _state->answer({w.data(), size_t(w.size())});
}

int32_t Reply::initialCapacity(size_t size)
{
    // Past what a reply can hold, the writer reports the overflow as it grows.
    return size <= size_t(std::numeric_limits<int32_t>::max()) ? int32_t(size) : 64;
}

void Reply::ok()
{
    wire::Writer w;
    w.u8(uint8_t(wire::ReplyAction::Success));
    send(w);
}

void Reply::fail(std::string_view message)
{
    wire::Writer w;
    w.u8(uint8_t(wire::ReplyAction::Error));
    w.string(message);
    send(w);
}

void Reply::panic(std::string_view message)
{
    PanicReports::record("zelvik function " + std::to_string(_state->functionId), message);
    wire::Writer w;
    w.u8(uint8_t(wire::ReplyAction::Panic));
    w.string(message);
    _state->answer({w.data(), size_t(w.size())});
}

void Reply::sendRaw(std::vector<uint8_t> bytes)
{
    _state->answer(bytes);
    if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size()); // may hold entities in the clear
}
void Reply::sendRaw(std::span<const uint8_t> bytes) { _state->answer(bytes); }
bool Reply::answered() const { return _state->answered; }
int32_t Reply::functionId() const { return _state->functionId; }

struct EventSink::State {
    int64_t port;
    std::mutex mutex;
    bool open = true;

    bool post(const uint8_t *data, int32_t size, bool last)
    {
        std::lock_guard lock(mutex);
        if (!open) return false;
        if (last) open = false;
        if (!postToPort(port, data, size)) {
            open = false; // the app stopped listening
            return false;
        }
        return true;
    }
    ~State()
    {
        if (!open) return;
        wire::Writer w;
        w.u8(uint8_t(wire::ReplyAction::Error));
        w.string("the core ended the stream without closing it");
        postToPort(port, w.data(), w.size());
    }
};

EventSink::EventSink(int64_t port) : _state(std::make_shared<State>()) { _state->port = port; }

EventSink EventSink::fromArgument(wire::Reader &args)
{
    const std::string_view text = args.stringView();
    int64_t port = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (args.ok() && (ec != std::errc() || end != text.data() + text.size()))
        args.fail("the event sink is not a port number");
    EventSink sink(port);
    if (!args.ok()) sink._state->open = false;
    return sink;
}

bool EventSink::post(const wire::Writer &w) { return _state->post(w.data(), w.size(), false); }

void EventSink::fail(std::string_view message)
{
    wire::Writer w;
    w.u8(uint8_t(wire::ReplyAction::Error));
    w.string(message);
    _state->post(w.data(), w.size(), true);
}

void EventSink::close()
{
    const uint8_t closed = uint8_t(wire::ReplyAction::StreamClosed);
    _state->post(&closed, 1, true);
}

bool EventSink::isOpen() const
{
    std::lock_guard lock(_state->mutex);
    return _state->open;
}

int64_t EventSink::port() const { return _state->port; }

} // namespace zelvik
