#include "core_api/Zelvik.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace core {

namespace {
constexpr int32_t kInitAppId = 160;

ZelvikShutdownFn g_shutdown = nullptr;
void runShutdown()
{
    if (g_shutdown) g_shutdown();
}

std::string hex32(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", uint32_t(value));
    return text;
}
} // namespace

Zelvik &Zelvik::instance()
{
    static Zelvik zelvik(ZelvikLibrary::defaultCandidates());
    return zelvik;
}

Zelvik::Zelvik(ZelvikLibrary::Candidates candidates) : _candidates(std::move(candidates)) { }

void Zelvik::load()
{
    if (_state || _initialising) throw StateError("The core library bindings must not be initialised twice.");
    if (_loaded) return;
    auto state = std::make_unique<State>(State{ZelvikLibrary::open(_candidates), nullptr});
    const int32_t hash = state->library.interfaceHash();
    if (hash != kZelvikInterfaceHash)
        throw StateError("The core library's interface hash " + hex32(hash) + " differs from the " +
                         hex32(kZelvikInterfaceHash) +
                         " the app was built for: the app's and the core "
                         "library's code are out of step (" +
                         state->library.description() + ").");
    state->library.resolveEntryPoints();
    state->api = std::make_unique<ZelvikApiImpl>(&state->library);

    state->library.storePost(&ReplyPorts::post);
    const ZelvikRuntimeApi runtime{kZelvikRuntimeApiVersion, &ReplyPorts::post};
    if (state->library.initRuntime(&runtime) != 0)
        throw StateError("The core library refused the runtime interface (" + state->library.description() + ").");
    static std::once_flag shutdownOnce;
    ZelvikShutdownFn shutdown = state->library.shutdownCallback();
    std::call_once(shutdownOnce, [shutdown] {
        g_shutdown = shutdown;
        std::atexit(&runShutdown);
    });
    _loaded = std::move(state);
}

QCoro::Task<void> Zelvik::init()
{
    load();
    _initialising = true;
    try {
        co_await _loaded->api->callAsync<void>(kInitAppId, ErrorKind::None);
    } catch (...) {
        _initialising = false;
        throw;
    }
    _initialising = false;
    // Only a completed start-up makes the bindings initialised.
    _state = std::move(_loaded);
}

const ZelvikApiImpl &Zelvik::api() const
{
    if (!_state)
        throw StateError("The core library bindings have not been initialised: "
                         "Zelvik::init() must run first (was the initialisation call forgotten?).");
    return *_state->api;
}

std::string Zelvik::description() const
{
    const State *state = _state ? _state.get() : _loaded.get();
    return state ? state->library.description() : std::string();
}

const ZelvikApiImpl &api() { return Zelvik::instance().api(); }

} // namespace core
