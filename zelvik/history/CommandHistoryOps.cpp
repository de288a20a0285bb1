#include "zelvik/history/CommandHistoryOps.h"

#include "zelvik/Implement.h"
#include "zelvik/history/CommandHistoryStore.h"
#include "zelvik/vault/SealedStoreFile.h"

#include "core_api/wire/ops/HistoryOps.h"

namespace zelvik::history {

namespace {

namespace ops = wire::ops::history;

vault::OpenedStore<CommandHistoryStore> &openStore()
{
    // Never destroyed: worker threads may still use it while the process exits.
    static auto *store = new vault::OpenedStore<CommandHistoryStore>("the command history");
    return *store;
}

} // namespace

void implementCommandHistoryOperations(Dispatcher &d)
{
    implement<ops::HistoryInit>(
        d, [](TypedReply<void> reply, const std::string &path, const std::vector<uint8_t> &keyRef) {
            answerFrom(reply, [&] { openStore().open(path, keyRef); });
        });
    implement<ops::HistoryLoad>(d, [](TypedReply<std::optional<std::string>> reply) {
        answerFrom(reply, [] { return openStore().get()->load(); });
    });
    implement<ops::HistorySave>(d, [](TypedReply<void> reply, const std::string &json) {
        answerFrom(reply, [&] { openStore().get()->save(json); });
    });
    implement<ops::HistoryWipe>(d,
                                [](TypedReply<void> reply) { answerFrom(reply, [] { openStore().get()->wipe(); }); });
}

} // namespace zelvik::history
