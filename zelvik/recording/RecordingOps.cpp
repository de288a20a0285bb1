#include "zelvik/recording/RecordingOps.h"

#include "zelvik/Implement.h"
#include "zelvik/recording/Recordings.h"

#include "core_api/wire/ops/RecordingOps.h"

namespace zelvik::recording {

namespace ops = wire::ops::recording;

void implementRecordingOperations(Dispatcher &d)
{
    implement<ops::RecordingInit>(
        d, [](TypedReply<std::string> reply, const std::string &path, const std::vector<uint8_t> &keyRef) {
            answerFrom(reply, [&] {
                Recordings::shared().open(path, keyRef);
                return path;
            });
        });
    implement<ops::RecordingSettingsLoad>(d, [](TypedReply<std::optional<std::string>> reply) {
        answerFrom(reply, [] { return Recordings::shared().store()->loadSettings(); });
    });
    implement<ops::RecordingSettingsSave>(d, [](TypedReply<void> reply, const std::string &json) {
        answerFrom(reply, [&] { Recordings::shared().store()->saveSettings(json); });
    });
    implement<ops::RecordingStart>(
        d, [](TypedReply<std::string> reply, uint64_t sessionId, wire::RecordingStart options) {
            answerFrom(reply, [&] { return Recordings::shared().start(sessionId, std::move(options)); });
        });
    implement<ops::RecordingStop>(d, [](TypedReply<void> reply, uint64_t sessionId) {
        try {
            Recordings::shared().stop(sessionId);
        } catch (const std::exception &) {
            // Stopping cannot fail: a part that could not be closed reads up to its last message.
        }
        reply.ok();
    });
    implement<ops::RecordingState>(d, [](TypedReply<wire::RecordingState> reply, uint64_t sessionId) {
        reply.ok(Recordings::shared().state(sessionId));
    });
    implement<ops::RecordingList>(d, [](TypedReply<std::vector<wire::RecordingItem>> reply) {
        answerFrom(reply, [] { return Recordings::shared().store()->list(); });
    });
    implement<ops::RecordingUsedBytes>(d, [](TypedReply<uint64_t> reply) {
        answerFrom(reply, [] { return Recordings::shared().store()->usedBytes(); });
    });
    implement<ops::RecordingDelete>(d, [](TypedReply<void> reply, const std::string &id) {
        answerFrom(reply, [&] { Recordings::shared().store()->remove(id); });
    });
    implement<ops::RecordingEnforceLimit>(d, [](TypedReply<uint32_t> reply, uint64_t limitBytes) {
        answerFrom(reply, [&] { return Recordings::shared().store()->enforceLimit(limitBytes); });
    });
    implement<ops::RecordingNotes>(d,
                                   [](TypedReply<std::vector<wire::RecordingNoteItem>> reply, const std::string &id) {
                                       answerFrom(reply, [&] { return Recordings::shared().store()->notes(id); });
                                   });
    implement<ops::RecordingNotesSave>(
        d, [](TypedReply<void> reply, const std::string &id, const std::vector<wire::RecordingNoteItem> &notes) {
            answerFrom(reply, [&] { Recordings::shared().store()->saveNotes(id, notes); });
        });
}

} // namespace zelvik::recording
