#include "zelvik/sftp/TransferOps.h"

#include "zelvik/Implement.h"
#include "zelvik/sftp/FileLists.h"
#include "zelvik/sftp/Transfer.h"

#include "core_api/wire/ops/ToolsOps.h"

#include <map>
#include <mutex>
#include <thread>

namespace zelvik::sftp {

namespace {

namespace ops = wire::ops::tools;

// Running transfers by id and their open questions by request id. Never destroyed: a transfer's
// thread may still finish while the process exits.
class TransferRegistry final {
public:
    static TransferRegistry &shared()
    {
        static auto *registry = new TransferRegistry();
        return *registry;
    }

    bool add(const std::shared_ptr<Transfer> &transfer)
    {
        std::lock_guard lock(_mutex);
        return _running.emplace(transfer->id(), transfer).second;
    }
    void remove(uint64_t id)
    {
        std::lock_guard lock(_mutex);
        _running.erase(id);
    }
    std::shared_ptr<Transfer> find(uint64_t id)
    {
        std::lock_guard lock(_mutex);
        auto it = _running.find(id);
        return it == _running.end() ? nullptr : it->second;
    }
    uint64_t openQuestion(std::weak_ptr<Transfer> transfer)
    {
        std::lock_guard lock(_mutex);
        const uint64_t id = ++_lastQuestion;
        _questions.emplace(id, std::move(transfer));
        return id;
    }
    void closeQuestion(uint64_t id)
    {
        std::lock_guard lock(_mutex);
        _questions.erase(id);
    }
    std::shared_ptr<Transfer> asking(uint64_t requestId)
    {
        std::lock_guard lock(_mutex);
        auto it = _questions.find(requestId);
        return it == _questions.end() ? nullptr : it->second.lock();
    }

private:
    std::mutex _mutex;
    std::map<uint64_t, std::shared_ptr<Transfer>> _running;
    std::map<uint64_t, std::weak_ptr<Transfer>> _questions;
    uint64_t _lastQuestion = 0;
};

} // namespace

void implementTransferOperations(Dispatcher &d)
{
    implement<ops::FsTransfer>(
        d,
        [](TypedReply<void> setup, TypedSink<wire::TransferEvent> sink, uint64_t id, std::optional<uint64_t> &&source,
           std::vector<std::string> &&sources, std::optional<uint64_t> &&destination, std::string &&folder, bool move) {
            auto &registry = TransferRegistry::shared();
            if (registry.find(id)) {
                // The caller hears of a failed set-up on the stream.
                sink.fail("the transfer " + std::to_string(id) + " is already running");
                setup.ok();
                return;
            }
            TransferRequest request{id, source, {}, destination, pathFromWire(folder), move};
            for (const auto &path : sources) request.sources.push_back(pathFromWire(path));
            Transfer::Hooks hooks;
            hooks.openQuestion = [](std::weak_ptr<Transfer> t) {
                return TransferRegistry::shared().openQuestion(std::move(t));
            };
            hooks.closeQuestion = [](uint64_t q) { TransferRegistry::shared().closeQuestion(q); };
            hooks.finished = [](uint64_t t) { TransferRegistry::shared().remove(t); };
            auto transfer = std::make_shared<Transfer>(std::move(request), std::move(sink), std::move(hooks));
            if (!registry.add(transfer)) {
                // Lost a race with another start under the same id: the transfer never runs, and its
                // sink, dropped open, tells the caller.
                setup.ok();
                return;
            }
            setup.ok();
            // Long work of its own: waiting for conflict answers and servers must not hold a worker.
            std::thread([transfer] { transfer->run(); }).detach();
        });
    implement<ops::FsTransferCancel>(d, [](TypedReply<void> reply, uint64_t id) {
        if (auto transfer = TransferRegistry::shared().find(id)) transfer->cancel();
        reply.ok();
    });
    implement<ops::FsAnswerConflict>(d, [](TypedReply<void> reply, uint64_t requestId, uint8_t answer, bool all) {
        if (auto transfer = TransferRegistry::shared().asking(requestId)) transfer->answer(requestId, answer, all);
        reply.ok();
    });
}

} // namespace zelvik::sftp
