#include "zelvik/connhistory/ConnectionHistoryOps.h"

#include "zelvik/Implement.h"
#include "zelvik/connhistory/ConnectionHistoryStore.h"
#include "zelvik/vault/SealedStoreFile.h"

#include "core_api/wire/ops/ConnectionHistoryOps.h"

namespace zelvik::connhistory {

namespace {

namespace ops = wire::ops::connection_history;

vault::OpenedStore<ConnectionHistoryStore> &openStore()
{
    // Never destroyed: worker threads may still use it while the process exits.
    static auto *store = new vault::OpenedStore<ConnectionHistoryStore>("the connection history");
    return *store;
}

} // namespace

void implementConnectionHistoryOperations(Dispatcher &d)
{
    implement<ops::ConnectionHistoryInit>(
        d, [](TypedReply<void> reply, const std::string &path, const std::vector<uint8_t> &keyRef) {
            answerFrom(reply, [&] { openStore().open(path, keyRef); });
        });
    implement<ops::ConnectionHistoryList>(d, [](TypedReply<std::vector<wire::ConnectionRecord>> reply) {
        answerFrom(reply, [] { return openStore().get()->list(); });
    });
    implement<ops::ConnectionHistoryPut>(d, [](TypedReply<void> reply, const wire::ConnectionRecord &record) {
        answerFrom(reply, [&] { openStore().get()->put(record); });
    });
    implement<ops::ConnectionHistoryClear>(
        d, [](TypedReply<void> reply) { answerFrom(reply, [] { openStore().get()->clear(); }); });
}

} // namespace zelvik::connhistory
