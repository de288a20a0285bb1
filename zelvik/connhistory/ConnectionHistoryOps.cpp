#include "zelvik/connhistory/ConnectionHistoryOps.h"

#include "zelvik/Implement.h"
#include "zelvik/connhistory/ConnectionHistoryStore.h"
#include "zelvik/vault/LocalKeyStore.h"

#include "core_api/wire/ops/ConnectionHistoryOps.h"

#include <memory>
#include <mutex>

namespace zelvik::connhistory {

namespace {

namespace ops = wire::ops::connection_history;

// The store this run opened; operations before the opening fail with a message.
class OpenStore final {
public:
    void open(const std::string &path, const std::vector<uint8_t> &keyRef)
    {
        auto box = vault::SealedBox::fromReference(vault::LocalKeyStore::shared(), keyRef,
                                                   ConnectionHistoryStore::kStoreName);
        auto store = std::make_shared<ConnectionHistoryStore>(path, std::move(box));
        std::lock_guard lock(_mutex);
        _store = std::move(store);
    }
    std::shared_ptr<ConnectionHistoryStore> get()
    {
        std::lock_guard lock(_mutex);
        if (!_store) throw std::runtime_error("the connection history is not open");
        return _store;
    }

private:
    std::mutex _mutex;
    std::shared_ptr<ConnectionHistoryStore> _store;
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

void implementConnectionHistoryOperations(Dispatcher &d)
{
    implement<ops::ConnectionHistoryInit>(
        d, [](TypedReply<void> reply, const std::string &path, const std::vector<uint8_t> &keyRef) {
            answer(reply, [&] { openStore().open(path, keyRef); });
        });
    implement<ops::ConnectionHistoryList>(d, [](TypedReply<std::vector<wire::ConnectionRecord>> reply) {
        answer(reply, [] { return openStore().get()->list(); });
    });
    implement<ops::ConnectionHistoryPut>(d, [](TypedReply<void> reply, const wire::ConnectionRecord &record) {
        answer(reply, [&] { openStore().get()->put(record); });
    });
    implement<ops::ConnectionHistoryClear>(
        d, [](TypedReply<void> reply) { answer(reply, [] { openStore().get()->clear(); }); });
}

} // namespace zelvik::connhistory
