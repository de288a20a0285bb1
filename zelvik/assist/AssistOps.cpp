#include "zelvik/assist/AssistOps.h"

#include "zelvik/Implement.h"
#include "zelvik/assist/AskCacheStore.h"
#include "zelvik/vault/SealedStoreFile.h"

#include "core_api/wire/ops/AssistModelOps.h"
#include "core_api/wire/ops/AssistOps.h"

namespace zelvik::assist {

namespace {

namespace ops = wire::ops::assist;
namespace model = wire::ops::assist_model;

// Debian ships no runtime for a language model of this kind and no weights, and nothing is
// fetched at run time: the operations that would need one fail with this text.
constexpr const char *kNoModel = "there is no on-device model in this build";

vault::OpenedStore<AskCacheStore> &openStore()
{
    // Never destroyed: worker threads may still use it while the process exits.
    static auto *store = new vault::OpenedStore<AskCacheStore>("the answer cache");
    return *store;
}

void implementModelOperations(Dispatcher &d)
{
    implement<model::AssistModelSupported>(d, [](TypedReply<bool> reply) { reply.ok(false); });
    implement<model::AssistModelLoaded>(d, [](TypedReply<bool> reply) { reply.ok(false); });
    // No model is expected: no name, no size.
    implement<model::AssistModelFile>(d, [](TypedReply<wire::AssistModelFile> reply) { reply.ok({}); });
    implement<model::AssistModelStatus>(d, [](TypedReply<wire::AssistModelStatus> reply, const std::string &) {
        wire::AssistModelStatus status;
        status.state = "unsupported";
        reply.ok(status);
    });
    // Nothing runs and nothing downloads, so there is nothing to stop.
    implement<model::AssistModelCancel>(d, [](TypedReply<void> reply) { reply.ok(); });
    implement<model::AssistModelCancelDownload>(d, [](TypedReply<void> reply) { reply.ok(); });
    implement<model::AssistModelDelete>(d,
                                        [](TypedReply<uint64_t> reply, const std::string &) { reply.fail(kNoModel); });
    implement<model::AssistModelInit>(d,
                                      [](TypedReply<void> reply, const std::vector<uint8_t> &,
                                         const std::vector<std::vector<uint8_t>> &) { reply.fail(kNoModel); });
    implement<model::AssistModelLoad>(d, [](TypedReply<void> reply, const std::string &) { reply.fail(kNoModel); });
    implement<model::AssistModelDownload>(d,
                                          [](TypedReply<void> setup, TypedSink<wire::AssistModelProgress> sink,
                                             const std::string &, const std::optional<std::string> &) {
                                              sink.fail(kNoModel);
                                              setup.fail(kNoModel);
                                          });
    implement<model::AssistModelSuggest>(d,
                                         [](TypedReply<void> setup, TypedSink<wire::AssistModelEvent> sink,
                                            const std::string &, const wire::ServerOsInfo &, const std::string &,
                                            uint64_t) {
                                             sink.fail(kNoModel);
                                             setup.fail(kNoModel);
                                         });
}

} // namespace

void implementAssistOperations(Dispatcher &d)
{
    implement<ops::AssistCacheInit>(
        d, [](TypedReply<void> reply, const std::string &path, const std::vector<uint8_t> &keyRef) {
            answerFrom(reply, [&] { openStore().open(path, keyRef); });
        });
    implement<ops::AssistCacheLoad>(d, [](TypedReply<std::optional<std::string>> reply) {
        answerFrom(reply, [] { return openStore().get()->load(); });
    });
    implement<ops::AssistCacheSave>(d, [](TypedReply<void> reply, const std::string &json) {
        answerFrom(reply, [&] { openStore().get()->save(json); });
    });
    implement<ops::AssistCacheWipe>(
        d, [](TypedReply<void> reply) { answerFrom(reply, [] { openStore().get()->wipe(); }); });
    implementModelOperations(d);
}

} // namespace zelvik::assist
