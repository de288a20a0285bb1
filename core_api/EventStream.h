#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace core {

// The events of one stream operation, in order, then an end: closed, or an error delivered last.
// Events that arrive before anybody listens are held for the first listener, so a caller may
// start a stream and subscribe later on the same turn of the event loop or after.
template<class E> class EventStream final {
public:
    using OnEvent = std::function<void(const E &)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using OnDone = std::function<void()>;

    EventStream() : _s(std::make_shared<State>()) { }

    // One listener per stream. Held events are delivered on the next turn of the event loop;
    // nothing is delivered once `context` is gone or after cancel().
    void listen(QObject *context, OnEvent onEvent, OnError onError = {}, OnDone onDone = {}) const
    {
        if (_s->listening) throw std::logic_error("a stream has one listener");
        _s->listening = true;
        _s->context = context;
        _s->onEvent = std::move(onEvent);
        _s->onError = std::move(onError);
        _s->onDone = std::move(onDone);
        QMetaObject::invokeMethod(
            context, [s = _s] { s->flush(); }, Qt::QueuedConnection);
    }
    // Stops delivery and lets the producer go: the bridge closes the stream's reply port, so
    // nothing more arrives and nothing more is decoded.
    void cancel() const
    {
        _s->cancelled = true;
        _s->pending.clear();
        if (auto release = std::exchange(_s->release, {})) release();
    }
    bool isDone() const { return _s->ended; }
    bool isCancelled() const { return _s->cancelled; }

    // Producer side: what cancel() runs once, such as closing the reply port events arrive on.
    void setRelease(std::function<void()> release) const { _s->release = std::move(release); }

    // Producer side, used by the bridge on the main thread.
    void push(E event) const
    {
        if (_s->ended || _s->cancelled) return;
        _s->pending.push_back(Item{std::move(event), nullptr, false});
        _s->flushIfListening();
    }
    void fail(std::exception_ptr error) const { end(Item{E{}, error, true}); }
    void close() const { end(Item{E{}, nullptr, true}); }

private:
    struct Item {
        E event;
        std::exception_ptr error;
        bool last;
    };
    struct State {
        std::deque<Item> pending;
        bool listening = false;
        bool cancelled = false;
        bool ended = false;
        bool flushing = false;
        QPointer<QObject> context;
        OnEvent onEvent;
        OnError onError;
        OnDone onDone;
        std::function<void()> release;

        void flushIfListening()
        {
            if (listening && !flushing) flush();
        }
        void flush()
        {
            if (flushing) return;
            flushing = true;
            while (!pending.empty() && !cancelled && context) {
                Item item = std::move(pending.front());
                pending.pop_front();
                if (!item.last) {
                    if (onEvent) onEvent(item.event);
                } else if (item.error) {
                    if (onError) onError(item.error);
                } else if (onDone) {
                    onDone();
                }
            }
            flushing = false;
        }
    };
    void end(Item item) const
    {
        if (_s->ended) return;
        _s->ended = true;
        _s->release = {}; // the port closed with the message that ended the stream
        if (_s->cancelled) return;
        _s->pending.push_back(std::move(item));
        _s->flushIfListening();
    }

    std::shared_ptr<State> _s;
};

} // namespace core
