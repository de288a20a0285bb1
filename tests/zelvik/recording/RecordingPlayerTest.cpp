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
        _keyRef = resultOf<std::vector<uint8_t>>(core().async(kLocalKeyRef));
        _id = record({{100, "first-line\r\n"},
                      // Ten seconds of nothing, then a prompt marked by the shell, a command and its output.
                      {10100,
                       "\x1b]133;A\x07$ \x1b]133;B\x07make deploy\r\n\x1b]133;C\x07"
                       "deploying-now\r\n"},
                      {10200, "last-line\r\n"}},
                     10300);
        // A program that began a synchronized update and never ended it (it was cut off, or the
        // recording stops inside the update).
        _openUpdateId = record({{100, "\x1b[?2026hdrawn-in-the-pause\r\n"},
                                // After ten recorded seconds (two played).
                                {10100, "\x1b[?2026l\x1b[?2026hdrawn-at-the-end\r\n"}},
                               10100);
        const auto opened = core().async(kRecordingInit, _folder.string(), _keyRef);
        ASSERT_EQ(opened.at(0), uint8_t(wire::ReplyAction::Success));
        _session = core().sync<uint64_t>(kNewSessionId);
    }
    // A recording of 40 by 10 of these outputs at their times; its id.
    std::string record(const std::vector<std::pair<uint64_t, std::string>> &outputs, uint64_t durationMs)
    {
        const auto key = zelvik::vault::LocalKeyStore::shared().resolve(_keyRef);
        zelvik::recording::RecordingStore store(_folder, key);
        zelvik::recording::RecordingMeta meta;
        meta.title = "web-1";
        meta.cols = 40;
        meta.rows = 10;
        meta = store.create(meta);
        zelvik::recording::RecordingFileWriter writer(store.partFile(meta.id), store.streamKey(), meta.id);
        std::string message;
        zelvik::recording::appendBlock(message, BlockKind::Resize, 0, size(40, 10));
        for (const auto &[atMs, bytes] : outputs)
            zelvik::recording::appendBlock(message, BlockKind::Output, atMs, bytes);
        writer.write(message);
        writer.finish();
        meta.durationMs = durationMs;
        meta.sizeBytes = writer.bytesWritten();
        store.update(meta);
        return meta.id;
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
    std::vector<uint8_t> _keyRef;
    std::string _id;
    std::string _openUpdateId;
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

// An update left open shows once the hold's cap has passed, in a pause of the recording and at
// its end, with no further output to bring it.
TEST_F(RecordingPlayer, AnUpdateLeftOpenShowsWithoutMoreOutput)
{
    _events = core().stream(kPlayerOpen, _session, _openUpdateId);
    const auto messages = core().waitFor(_events, [](const std::vector<RealCore::Message> &all) {
        return std::any_of(all.begin(), all.end(), [](const auto &m) { return messageShows(m, "drawn-at-the-end"); });
    });
    const auto first = std::find_if(messages.begin(), messages.end(),
                                    [](const auto &m) { return messageShows(m, "drawn-in-the-pause"); });
    ASSERT_NE(first, messages.end());
    EXPECT_FALSE(messageShows(*first, "drawn-at-the-end")) << "shown only by the next output";
    ASSERT_TRUE(shown("drawn-at-the-end"));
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
