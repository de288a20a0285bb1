#pragma once

#include "core_api/Call.h"
#include "core_api/ZelvikLibrary.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <string>

namespace core {

// The entry point of the bindings: loads, checks and initialises the core library once, then
// hands out the API object every module function calls through.
class Zelvik final {
public:
    static Zelvik &instance();

    // A separate binding with its own candidates; the app uses instance(), tests use this.
    explicit Zelvik(ZelvikLibrary::Candidates candidates);
    Zelvik(const Zelvik &) = delete;
    Zelvik &operator=(const Zelvik &) = delete;

    // Opens the library, requires the interface hash, wires the runtime and runs
    // terminal.initApp. Throws StateError when called twice; a failure leaves it uninitialised
    // and a later call tries again.
    QCoro::Task<void> init();

    bool isInitialised() const { return _state != nullptr; }
    // Throws StateError before init() has completed its loading steps.
    const ZelvikApiImpl &api() const;
    std::string description() const;

private:
    struct State {
        ZelvikLibrary library;
        std::unique_ptr<ZelvikApiImpl> api;
    };
    void load();

    ZelvikLibrary::Candidates _candidates;
    // Set once terminal.initApp has completed; until then the bindings are not initialised.
    std::unique_ptr<State> _state;
    // A library opened and wired whose terminal.initApp has not completed yet. It is kept after a
    // failed start-up, since its runtime and shutdown callback are in place, and used again.
    std::unique_ptr<State> _loaded;
    bool _initialising = false;
};

// The API object of the process's bindings; what every module function calls. Throws
// StateError before Zelvik::instance().init().
const ZelvikApiImpl &api();

// Calls one operation by its descriptor through the process's bindings: sync operations return
// the result, async ones a task, stream ones the event stream.
template<wire::Operation Op, class... CallArgs> auto call(const CallArgs &...args)
{
    static_assert(sizeof...(CallArgs) == std::tuple_size_v<typename Op::Args>, "wrong number of arguments");
    constexpr ErrorKind errors = errorKindOf(Op::fail);
    if constexpr (Op::kind == wire::OpKind::Sync)
        return api().template callSync<typename Op::Result>(Op::id, errors, args...);
    else if constexpr (Op::kind == wire::OpKind::Async)
        return api().template callAsync<typename Op::Result>(Op::id, errors, args...);
    else return api().template callStream<typename Op::Result>(Op::id, errors, args...);
}

} // namespace core
