#pragma once

#include "zelvik/Reply.h"

#include "core_api/wire/Reader.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zelvik {

using wire::OpKind;

// The argument bytes of one call, adopted from the app without copying.
struct ArgBytes {
    std::shared_ptr<const uint8_t> data;
    size_t size = 0;
};

// Routes each call by function id to its module's handler. Every operation of the interface is
// declared with its name, kind and failure encoding; one without a handler answers a clear
// "not available in this build" error instead of made-up data.
class Dispatcher final {
public:
    static constexpr int32_t kMaxFunctionId = 422;

    // A handler reads its arguments from the reader and answers through the reply, at once or
    // later from any thread. Stream handlers read the event sink as their last argument.
    using Handler = std::function<void(wire::Reader &args, Reply reply)>;

    struct Operation {
        const char *name = nullptr;
        OpKind kind = OpKind::Async;
        FailKind failKind = FailKind::Message;
        Handler handler;
    };

    static Dispatcher &instance();

    void declare(int32_t id, const char *name, OpKind kind, FailKind failKind);
    void implement(int32_t id, Handler handler);
    const Operation *find(int32_t id) const;

    // Runs one call; `bytes` are owned by the dispatcher from here on.
    void dispatchAsync(int32_t id, int64_t port, ArgBytes args);
    std::vector<uint8_t> dispatchSync(int32_t id, ArgBytes args);

    static std::string notAvailable(int32_t id, const char *name);

private:
    Dispatcher();
    void run(int32_t id, const ArgBytes &args, Reply reply) const;

    std::array<Operation, kMaxFunctionId + 1> _ops{};
};

} // namespace zelvik
