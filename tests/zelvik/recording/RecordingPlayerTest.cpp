// A recording played back through the real libzelvik.so: written here into a store folder with
// the test's key, opened by the core, then played into a session's stream, sought, paused and
// sped up; its outline taken from OSC 133 marks, its text searched, its notes replaced whole.

#include "zelvik/recording/RecordingFile.h"
#include "zelvik/recording/RecordingStore.h"
#include "zelvik/vault/LocalKeyStore.h"

#include "tests/support/FrameText.h"
#include "tests/support/RealCore.h"

#include "core_api/wire/records/RecordingRecords.h"
#include "core_api/wire/records/TerminalRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace recording_player_test {

namespace fs = std::filesystem;
using qv::test::RealCore;
using testing_support::messageShows;
using zelvik::recording::BlockKind;

enum : int32_t {
    kPlayerClose = 184,
    kPlayerOpen = 185,
    kPlayerPlay = 186,
    kPlayerSeek = 187,
    kPlayerSpeed = 189,
    kPlayerState = 190,
    kLocalKeyRef = 166,
    kNewSessionId = 175,
    kRecordingInit = 197,
    kRecordingNotes = 199,
    kRecordingNotesSave = 200,
    kRecordingOutline = 201,
    kRecordingSearch = 202,
};

RealCore &core() { return RealCore::instance(); }

template<class T> T resultOf(const RealCore::Message &reply)
{
    T value{};
    EXPECT_TRUE(!reply.empty() && reply[0] == uint8_t(wire::ReplyAction::Success));
    if (reply.empty() || reply[0] != uint8_t(wire::ReplyAction::Success)) return value;
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    wire::decode(reader, value);
    return value;
}

std::string size(uint16_t cols, uint16_t rows)
{
    return {char(cols & 0xff), char(cols >> 8), char(rows & 0xff), char(rows >> 8)};
}

class RecordingPlayer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core().loaded()) << core().loadError();
        if (!std::getenv("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
        std::random_device random;
        _root = fs::temp_directory_path() / ("qv-recording-player-" + std::to_string(random()));
        _folder = _root / "recordings";
        const auto keyRef = resultOf<std::vector<uint8_t>>(core().async(kLocalKeyRef));
        {
            const auto key = zelvik::vault::LocalKeyStore::shared().resolve(keyRef);
            zelvik::recording::RecordingStore store(_folder, key);
            zelvik::recording::RecordingMeta meta;
            meta.title = "web-1";
            meta.cols = 40;
            meta.rows = 10;
            meta = store.create(meta);
            _id = meta.id;
            zelvik::recording::RecordingFileWriter writer(store.partFile(_id), store.streamKey(), _id);
            std::string message;
            zelvik::recording::appendBlock(message, BlockKind::Resize, 0, size(40, 10));
            zelvik::recording::appendBlock(message, BlockKind::Output, 100, "first-line\r\n");
            // Ten seconds of nothing, then a prompt marked by the shell, a command and its output.
            zelvik::recording::appendBlock(message, BlockKind::Output, 10100,
                                           "\x1b]133;A\x07$ \x1b]133;B\x07make deploy\r\n\x1b]133;C\x07"
                                           "deploying-now\r\n");
            zelvik::recording::appendBlock(message, BlockKind::Output, 10200, "last-line\r\n");
            writer.write(message);
            writer.finish();
            meta.durationMs = 10300;
            meta.sizeBytes = writer.bytesWritten();
            store.update(meta);
        }
        const auto opened = core().async(kRecordingInit, _folder.string(), keyRef);
        ASSERT_EQ(opened.at(0), uint8_t(wire::ReplyAction::Success));
        _session = core().sync<uint64_t>(kNewSessionId);
    }
    void TearDown() override
    {
        if (_session) core().sync<std::monostate>(kPlayerClose, _session);
        if (!_root.empty()) fs::remove_all(_root);
    }

    bool shown(const std::string &text)
    {
        const auto messages = core().waitFor(_events, [&](const std::vector<RealCore::Message> &all) {
            return std::any_of(all.begin(), all.end(), [&](const auto &m) { return messageShows(m, text); });
        });
        return std::any_of(messages.begin(), messages.end(), [&](const auto &m) { return messageShows(m, text); });
    }
    std::optional<wire::PlayerView> state()
    {
        return core().sync<std::optional<wire::PlayerView>>(kPlayerState, _session);
    }

    fs::path _root;
    fs::path _folder;
    std::string _id;
    uint64_t _session = 0;
    int64_t _events = 0;
};

TEST_F(RecordingPlayer, PlaysSeeksPausesAndChangesSpeed)
{
    EXPECT_EQ(state(), std::nullopt); // no player yet
    _events = core().stream(kPlayerOpen, _session, _id);
    ASSERT_TRUE(shown("first-line"));
    auto view = state();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->playing);
    EXPECT_EQ(view->durationMs, 10300u);
    EXPECT_EQ(view->cols, 40u);
    EXPECT_EQ(view->rows, 10u);
    EXPECT_DOUBLE_EQ(view->speed, 1.0);

    core().sync<std::monostate>(kPlayerPlay, _session, false);
    core().sync<std::monostate>(kPlayerSeek, _session, uint64_t(10150));
    ASSERT_TRUE(shown("deploying-now"));
    view = state();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->playing);
    EXPECT_EQ(view->positionMs, 10150u);

    core().sync<std::monostate>(kPlayerSpeed, _session, 4.0);
    EXPECT_DOUBLE_EQ(state()->speed, 4.0);
    // Back to the start: the screen is replayed from there.
    core().sync<std::monostate>(kPlayerSeek, _session, uint64_t(0));
    EXPECT_EQ(state()->positionMs, 0u);
    core().sync<std::monostate>(kPlayerSeek, _session, uint64_t(99999));
    EXPECT_EQ(state()->positionMs, 10300u); // held to the length
    ASSERT_TRUE(shown("last-line"));
}

TEST_F(RecordingPlayer, OutlineFromShellMarksAndSearchHits)
{
    const auto outline = resultOf<wire::RecordingOutline>(core().async(kRecordingOutline, _id));
    EXPECT_TRUE(outline.intact);
    ASSERT_EQ(outline.commands.size(), 1u);
    EXPECT_EQ(outline.commands[0].command, "make deploy");
    EXPECT_EQ(outline.commands[0].atMs, 10100u);
    EXPECT_TRUE(outline.commands[0].typed);

    const auto hits = resultOf<std::vector<wire::SearchHit>>(
        core().async(kRecordingSearch, _id, std::string("DEPLOY")));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].text, "make deploy");
    EXPECT_EQ(hits[1].text, "deploying-now");
    EXPECT_EQ(hits[1].atMs, 10100u);
    EXPECT_TRUE(
        resultOf<std::vector<wire::SearchHit>>(core().async(kRecordingSearch, _id, std::string("nowhere"))).empty());
}

TEST_F(RecordingPlayer, NotesAreReplacedWhole)
{
    const std::vector<wire::RecordingNoteItem> one{{"a0", 100, "", 1700000000000}};
    const std::vector<wire::RecordingNoteItem> two{{"a0", 100, "", 1700000000000}, {"b1", 200, "look", 1700000000001}};
    EXPECT_EQ(core().async(kRecordingNotesSave, _id, one).at(0), uint8_t(wire::ReplyAction::Success));
    EXPECT_EQ(core().async(kRecordingNotesSave, _id, two).at(0), uint8_t(wire::ReplyAction::Success));
    const auto notes = resultOf<std::vector<wire::RecordingNoteItem>>(core().async(kRecordingNotes, _id));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].text, "look");
}

} // namespace recording_player_test
