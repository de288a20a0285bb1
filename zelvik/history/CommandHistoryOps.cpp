#include "zelvik/history/CommandHistoryOps.h"

#include "zelvik/Implement.h"
#include "zelvik/history/CommandHistoryStore.h"
#include "zelvik/vault/LocalKeyStore.h"

#include "core_api/wire/ops/HistoryOps.h"

#include <memory>
#include <mutex>

namespace zelvik::history {

namespace {

namespace ops = wire::ops::history;

// The store this run opened; operations before the opening fail with a message. Opening again
// (another folder, a new local key) replaces it.
class OpenStore final {
public:
    void open(const std::string &path, const std::vector<uint8_t> &keyRef)
    {
        auto box = vault::SealedBox::fromReference(vault::LocalKeyStore::shared(), keyRef,
                                                   CommandHistoryStore::kStoreName);
        auto store = std::make_shared<CommandHistoryStore>(path, std::move(box));
        std::lock_guard lock(_mutex);
        _store = std::move(store);
    }
    std::shared_ptr<CommandHistoryStore> get()
    {
        std::lock_guard lock(_mutex);
        if (!_store) throw std::runtime_error("the command history is not open");
        return _store;
    }

private:
    std::mutex _mutex;
    std::shared_ptr<CommandHistoryStore> _store;
};

OpenStore &openStore()
{
    // Never destroyed: worker threads may still use it while the process exits.
    static auto *store = new OpenStore();
    return *store;
}

template<class R, class F> void answer(TypedReply<R> &reply, F &&f)
{
    try {
        if constexpr (std::is_void_v<R>) {
            f();
            reply.ok();
        } else {
            reply.ok(f());
        }
    } catch (const std::exception &e) {
        reply.fail(e.what());
    }
}

} // namespace

void implementCommandHistoryOperations(Dispatcher &d)
{
    implement<ops::HistoryInit>(
        d, [](TypedReply<void> reply, const std::string &path, const std::vector<uint8_t> &keyRef) {
            answer(reply, [&] { openStore().open(path, keyRef); });
        });
    implement<ops::HistoryLoad>(d, [](TypedReply<std::optional<std::string>> reply) {
        answer(reply, [] { return openStore().get()->load(); });
    });
    implement<ops::HistorySave>(d, [](TypedReply<void> reply, const std::string &json) {
        answer(reply, [&] { openStore().get()->save(json); });
    });
    implement<ops::HistoryWipe>(d, [](TypedReply<void> reply) { answer(reply, [] { openStore().get()->wipe(); }); });
}

} // namespace zelvik::history
