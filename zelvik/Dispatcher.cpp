#include "zelvik/Dispatcher.h"

#include "zelvik/WorkerPool.h"
#include "zelvik/modules/Modules.h"

#include <exception>
#include <memory>
#include <mutex>

namespace zelvik {

Dispatcher &Dispatcher::instance()
{
    static Dispatcher dispatcher;
    return dispatcher;
}

Dispatcher::Dispatcher() { registerModules(*this); }

void Dispatcher::declare(int32_t id, const char *name, OpKind kind, FailKind failKind)
{
    if (id < 1 || id > kMaxFunctionId) return;
    auto &op = _ops[size_t(id)];
    op.name = name;
    op.kind = kind;
    op.failKind = failKind;
}

void Dispatcher::implement(int32_t id, Handler handler)
{
    if (id < 1 || id > kMaxFunctionId) return;
    _ops[size_t(id)].handler = std::move(handler);
}

const Dispatcher::Operation *Dispatcher::find(int32_t id) const
{
    if (id < 1 || id > kMaxFunctionId) return nullptr;
    return &_ops[size_t(id)];
}

std::string Dispatcher::notAvailable(int32_t id, const char *name)
{
    std::string text = name ? std::string(name) + " (function " + std::to_string(id) + ")"
                            : "function " + std::to_string(id);
    return text + " is not available in this build";
}

void Dispatcher::run(int32_t id, const ArgBytes &bytes, Reply reply) const
{
    const Operation *op = find(id);
    if (!op || !op->handler) {
        reply.fail(notAvailable(id, op ? op->name : nullptr));
        return;
    }
    try {
        wire::Reader args(bytes.data.get(), bytes.size);
        op->handler(args, reply);
    } catch (const std::exception &e) {
        reply.panic(std::string(op->name) + ": " + e.what());
    } catch (...) {
        reply.panic(std::string(op->name) + ": unknown failure");
    }
}

void Dispatcher::dispatchAsync(int32_t id, int64_t port, ArgBytes bytes)
{
    Reply reply = Reply::toPort(id, port);
    WorkerPool::shared().post(
        [this, id, reply, bytes = std::move(bytes)]() mutable { run(id, bytes, std::move(reply)); });
}

std::vector<uint8_t> Dispatcher::dispatchSync(int32_t id, ArgBytes bytes)
{
    struct Box {
        std::mutex mutex;
        std::vector<uint8_t> bytes;
        bool done = false;
    };
    auto box = std::make_shared<Box>();
    run(id, bytes, Reply(id, [box](std::span<const uint8_t> answer) {
            std::lock_guard lock(box->mutex);
            box->bytes.assign(answer.begin(), answer.end());
            box->done = true;
        }));
    std::lock_guard lock(box->mutex);
    if (box->done) return std::move(box->bytes);
    // The handler kept its reply to answer later, which a synchronous call cannot wait for.
    wire::Writer w;
    w.u8(uint8_t(wire::ReplyAction::Panic));
    w.string("function " + std::to_string(id) + " did not answer its synchronous call");
    return {w.data(), w.data() + w.size()};
}

} // namespace zelvik
