#include "zelvik/recording/RecordingOps.h"

#include "zelvik/Implement.h"
#include "zelvik/WorkerPool.h"
#include "zelvik/recording/DeviceKeys.h"
#include "zelvik/recording/Player.h"
#include "zelvik/recording/RecordingText.h"
#include "zelvik/recording/Recordings.h"
#include "zelvik/recording/ReportExport.h"
#include "zelvik/session/CoreSession.h"
#include "zelvik/session/SessionRegistry.h"

#include "core_api/wire/ops/RecordingOps.h"

namespace zelvik::recording {

namespace ops = wire::ops::recording;

namespace {

// Every block of a recording part, and whether it read whole.
std::vector<Block> blocksOf(const std::string &id, bool *intact = nullptr)
{
    std::vector<Block> blocks;
    const bool whole = Recordings::shared().store()->readBlocks(id, [&](const Block &b) {
        blocks.push_back(b);
        return true;
    });
    if (intact) *intact = whole;
    return blocks;
}

// The cursor's line of the session as it stands: a recording that starts at a prompt then holds
// the prompt before the command typed after it, as the outline needs to deduce that command.
std::string cursorLineOf(uint64_t sessionId)
{
    const auto session = session::SessionRegistry::shared().find(sessionId);
    if (!session) return {};
    return session->withEmulator([](term::Emulator &e) { return e.textBeforeCursor().value_or(std::string()); });
}

} // namespace

void implementRecordingOperations(Dispatcher &d)
{
    implement<ops::RecordingInit>(
        d, [](TypedReply<std::string> reply, const std::string &path, const std::vector<uint8_t> &keyRef) {
            answerFrom(reply, [&] {
                Recordings::shared().open(path, keyRef);
                publishOwnKeyQuietly(Recordings::shared().store()->signer());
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
            answerFrom(reply, [&] {
                return Recordings::shared().start(sessionId, std::move(options), cursorLineOf(sessionId));
            });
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
    implement<ops::RecordingExport>(
        d,
        [](TypedReply<void> reply, const std::string &id, const std::string &path, bool showServer,
           const std::string &appVersion, const std::optional<std::string> &password, const std::string &labels,
           const std::string &language, const std::string &reportName) {
            answerFrom(reply, [&] {
                exportReport(*Recordings::shared().store(),
                             {id, path, showServer, appVersion, password, labels, language, reportName});
            });
        });
    implement<ops::RecordingExportPlayer>(
        d,
        [](TypedReply<void> reply, const std::string &id, const std::string &path, bool showServer,
           const std::string &appVersion, const std::optional<std::string> &password, const std::string &labels,
           const std::string &language) {
            answerFrom(reply, [&] {
                exportPlayer(*Recordings::shared().store(),
                             {id, path, showServer, appVersion, password, labels, language, {}});
            });
        });
    implement<ops::RecordingVerify>(d, [](TypedReply<wire::ReportCheck> reply, const std::string &path) {
        answerFrom(reply, [&] { return verifyReportFile(*Recordings::shared().store(), path); });
    });
    implement<ops::PlayerOpen>(
        d, [](TypedReply<void> setup, TypedSink<wire::TerminalEvent> sink, uint64_t sessionId, const std::string &id) {
            try {
                const auto meta = Recordings::shared().store()->find(id);
                if (!meta) throw std::runtime_error("there is no such recording");
                if (meta->active) throw std::runtime_error("the recording is still being made");
                std::vector<Block> blocks = blocksOf(id);
                uint64_t duration = meta->durationMs;
                if (!blocks.empty()) duration = std::max(duration, blocks.back().atMs);
                setup.ok();
                Players::shared().add(
                    sessionId,
                    std::make_shared<Player>(std::move(blocks), duration, meta->cols, meta->rows, std::move(sink)));
            } catch (const std::exception &e) {
                setup.fail(e.what());
            }
        });
    implement<ops::PlayerState>(d, [](TypedReply<std::optional<wire::PlayerView>> reply, uint64_t sessionId) {
        const auto player = Players::shared().find(sessionId);
        reply.ok(player ? std::optional(player->view()) : std::nullopt);
    });
    implement<ops::PlayerPlay>(d, [](TypedReply<void> reply, uint64_t sessionId, bool play) {
        if (const auto player = Players::shared().find(sessionId)) player->play(play);
        reply.ok();
    });
    implement<ops::PlayerSeek>(d, [](TypedReply<void> reply, uint64_t sessionId, uint64_t positionMs) {
        if (const auto player = Players::shared().find(sessionId)) player->seek(positionMs);
        reply.ok();
    });
    implement<ops::PlayerSpeed>(d, [](TypedReply<void> reply, uint64_t sessionId, double speed) {
        if (const auto player = Players::shared().find(sessionId)) player->setSpeed(speed);
        reply.ok();
    });
    implement<ops::PlayerSkipPauses>(d, [](TypedReply<void> reply, uint64_t sessionId, bool skip) {
        if (const auto player = Players::shared().find(sessionId)) player->setSkipPauses(skip);
        reply.ok();
    });
    implement<ops::PlayerClose>(d, [](TypedReply<void> reply, uint64_t sessionId) {
        auto player = Players::shared().remove(sessionId);
        if (player) player->close();
        reply.ok();
        // The player's thread ends on a worker, not on the caller's.
        if (player) WorkerPool::shared().post([player = std::move(player)]() mutable { player.reset(); });
    });
    implement<ops::RecordingOutline>(d, [](TypedReply<wire::RecordingOutline> reply, const std::string &id) {
        answerFrom(reply, [&] {
            bool intact = false;
            const auto blocks = blocksOf(id, &intact);
            wire::RecordingOutline outline;
            outline.commands = outlineOf(blocks);
            outline.value = outline.commands.size();
            outline.intact = intact;
            return outline;
        });
    });
    implement<ops::RecordingSearch>(
        d, [](TypedReply<std::vector<wire::SearchHit>> reply, const std::string &id, const std::string &query) {
            answerFrom(reply, [&] { return searchBlocks(blocksOf(id), query); });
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
