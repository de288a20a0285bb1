#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace appdata {

namespace detail {

template<class... Args> struct EmissionValue {
    using type = std::tuple<std::decay_t<Args>...>;
};
template<class Arg> struct EmissionValue<Arg> {
    using type = std::decay_t<Arg>;
};

template<class Sender, class Owner, class... Args> class EmissionAwaiter {
public:
    using Value = typename EmissionValue<Args...>::type;

    EmissionAwaiter(Sender *sender, void (Owner::*signal)(Args...))
        : _sender(sender), _signal(signal), _state(std::make_shared<State>())
    { }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        _state->waiting = waiting;
        std::weak_ptr<State> weak = _state;
        // The connection ends at its first call, whether or not the waiting frame still exists.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            _sender, _signal, _sender,
            [weak, connection](const std::decay_t<Args> &...args) {
                QObject::disconnect(*connection);
                const std::shared_ptr<State> state = weak.lock();
                // A second emission queued before the first was delivered finds the waiter resumed.
                if (!state || !state->waiting) return;
                state->value.emplace(args...);
                std::exchange(state->waiting, nullptr).resume();
            },
            Qt::QueuedConnection);
    }
    Value await_resume() { return std::move(*_state->value); }

private:
    struct State {
        std::coroutine_handle<> waiting;
        std::optional<Value> value;
    };
    Sender *_sender;
    void (Owner::*_signal)(Args...);
    std::shared_ptr<State> _state;
};

} // namespace detail

// Waits for the sender's next emission of the signal, resumed from the event loop, as
// qCoro(sender, &Class::signal) does: no arguments give an empty tuple, one gives its value, more a
// tuple. QCoro 0.8 queues every emission to a slot that resumes the waiting coroutine and then
// writes into its frame: a second emission queued before the first was delivered wrote into the
// freed frame (a vault write queued behind two others corrupted the heap). For a signal that can
// be emitted twice in one turn of the event loop, use this one.
// The awaiter is a named local, and copies share its state: g++ 12 destroys some temporaries of a
// co_await expression twice.
template<class Sender, class Owner, class... Args>
requires std::is_base_of_v<Owner, Sender> && std::is_base_of_v<QObject, Owner>
    QCoro::Task<typename detail::EmissionValue<Args...>::type> nextEmission(Sender *sender,
                                                                            void (Owner::*signal)(Args...))
{
    detail::EmissionAwaiter<Sender, Owner, Args...> emission(sender, signal);
    co_return co_await emission;
}

} // namespace appdata
