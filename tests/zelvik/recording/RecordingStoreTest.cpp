// The store and the recorder without a session: what a recorder is handed comes back from its
// sealed parts redacted, in order and with its times; the folder holds no plain output; parts
// split at their size; the limit stops a recording as full or makes room by deleting the oldest;
// the list survives a restart, a recording a crashed run left open ends on reopening, and a run
// killed soon after its start keeps what it had shown.

#include "zelvik/recording/RecordingStore.h"
#include "zelvik/recording/RecordingFile.h"
#include "zelvik/recording/SessionRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zelvik::recording {
namespace {

namespace fs = std::filesystem;

class StoreFolder {
public:
    StoreFolder()
    {
        std::random_device random;
        _path = fs::temp_directory_path() / ("qv-recordings-" + std::to_string(random())) / "recordings";
    }
    ~StoreFolder() { fs::remove_all(_path.parent_path()); }
    const fs::path &path() const { return _path; }

private:
    fs::path _path;
};

// Every byte of every file in the folder, to look for plain text in.
std::string folderBytes(const fs::path &folder)
{
    std::string all;
    for (const auto &entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

class RecordingStoreTest : public testing::Test {
protected:
    std::shared_ptr<RecordingStore> open() { return std::make_shared<RecordingStore>(_folder.path(), _key); }

    static wire::RecordingStart options(uint64_t partBytes = 1u << 28, uint64_t limit = 1ull << 32,
                                        bool deleteOldest = false)
    {
        wire::RecordingStart o;
        o.hostId = "host-1";
        o.title = "web-1";
        o.redact = true;
        o.typedInput = true;
        o.appVersion = "1.0+1";
        o.partBytes = partBytes;
        o.limitBytes = limit;
        o.deleteOldest = deleteOldest;
        o.cols = 100;
        o.rows = 30;
        return o;
    }
    static std::vector<Redactor::Secret> secrets()
    {
        std::vector<Redactor::Secret> s;
        s.push_back({crypto::SecureBytes::fromText("hunter2-secret"), "password"});
        return s;
    }
    std::string outputOf(RecordingStore &store, const std::string &id, bool *intact = nullptr)
    {
        std::string out;
        const bool whole = store.readBlocks(id, [&](const Block &b) {
            if (b.kind == BlockKind::Output) out += b.bytes;
            return true;
        });
        if (intact) *intact = whole;
        return out;
    }

    StoreFolder _folder;
    crypto::SecureBytes _key = crypto::SecureBytes::random(32);
};

TEST_F(RecordingStoreTest, WhatARecorderIsHandedComesBackRedactedAndNothingIsPlainOnDisk)
{
    auto store = open();
    std::string id;
    {
        SessionRecorder recorder(store, options(), secrets());
        id = recorder.currentId();
        recorder.output("plain-marker-one\r\npassword is hunt");
        recorder.output("er2-secret ok\r\n");
        recorder.input("typed-marker\r");
        recorder.resized(120, 40);
        recorder.stop();
        EXPECT_EQ(recorder.state(), wire::RecordingState::Off);
    }
    bool intact = false;
    EXPECT_EQ(outputOf(*store, id, &intact), "plain-marker-one\r\npassword is [hidden password] ok\r\n");
    EXPECT_TRUE(intact);
    std::vector<Block> blocks;
    store->readBlocks(id, [&](const Block &b) {
        blocks.push_back(b);
        return true;
    });
    ASSERT_GE(blocks.size(), 4u);
    EXPECT_EQ(blocks.front().kind, BlockKind::Resize);
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(),
                            [](const Block &b) { return b.kind == BlockKind::Input && b.bytes == "typed-marker\r"; }));
    for (size_t i = 1; i < blocks.size(); ++i) EXPECT_LE(blocks[i - 1].atMs, blocks[i].atMs);

    const std::string disk = folderBytes(_folder.path());
    for (const char *plain : {"plain-marker-one", "typed-marker", "hunter2", "web-1", "host-1"})
        EXPECT_EQ(disk.find(plain), std::string::npos) << plain;
    EXPECT_EQ(fs::status(_folder.path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(store->partFile(id)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // After a restart: the same list, and a part that fails to open under another key.
    store.reset();
    auto again = open();
    const auto list = again->list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].title, "web-1");
    EXPECT_EQ(list[0].hostId, "host-1");
    EXPECT_TRUE(list[0].redacted);
    EXPECT_EQ(list[0].hiddenCount, 1u);
    EXPECT_FALSE(list[0].active);
    EXPECT_EQ(list[0].part, 1u);
    EXPECT_EQ(list[0].sizeBytes, fs::file_size(again->partFile(id)));
    EXPECT_EQ(again->usedBytes(), list[0].sizeBytes);
    const auto otherKey = crypto::SecureBytes::random(32);
    EXPECT_THROW(RecordingStore(_folder.path(), otherKey), std::runtime_error);
}

TEST_F(RecordingStoreTest, AChangedByteEndsTheReadingThere)
{
    auto store = open();
    std::string id;
    {
        SessionRecorder recorder(store, options(), secrets());
        id = recorder.currentId();
        recorder.output("first\r\n");
        recorder.stop();
    }
    {
        // Flipped, not set: a byte set to one value was that value already once in 256 runs.
        std::fstream f(store->partFile(id), std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(-3, std::ios::end);
        const char was = char(f.get());
        f.seekp(-3, std::ios::end);
        f.put(char(was ^ 0xff));
    }
    bool intact = true;
    outputOf(*store, id, &intact);
    EXPECT_FALSE(intact);
}

TEST_F(RecordingStoreTest, PartsSplitAtTheirSize)
{
    auto store = open();
    const std::string big(SessionRecorder::kMessageBytes + 10, 'x');
    {
        SessionRecorder recorder(store, options(8192), secrets());
        for (int i = 0; i < 3; ++i) recorder.output(big);
        recorder.stop();
    }
    const auto list = store->list();
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].part, 3 - i);
        EXPECT_EQ(list[i].title, "web-1");
        EXPECT_EQ(outputOf(*store, list[i].id), big);
        EXPECT_FALSE(list[i].active);
    }
    EXPECT_EQ(store->find(list[0].id)->firstPart, list[2].id);
}

TEST_F(RecordingStoreTest, TheLimitStopsARecordingAsFullOrDeletesTheOldest)
{
    auto store = open();
    std::string oldest;
    {
        SessionRecorder first(store, options(), secrets());
        oldest = first.currentId();
        first.output(std::string(6000, 'a'));
        first.stop();
    }
    const uint64_t firstSize = store->usedBytes();
    {
        SessionRecorder full(store, options(1u << 28, firstSize + 2000, false), secrets());
        full.output(std::string(SessionRecorder::kMessageBytes + 10, 'b'));
        full.stop();
        EXPECT_EQ(full.state(), wire::RecordingState::Full);
    }
    EXPECT_TRUE(store->find(oldest));
    const auto afterFull = store->list();
    for (const auto &item : afterFull) EXPECT_FALSE(item.active);

    {
        SessionRecorder making(store, options(1u << 28, SessionRecorder::kMessageBytes + 8192, true), secrets());
        making.output(std::string(SessionRecorder::kMessageBytes + 10, 'c'));
        making.stop();
        EXPECT_EQ(making.state(), wire::RecordingState::Off);
    }
    EXPECT_FALSE(store->find(oldest));
    EXPECT_LE(store->usedBytes(), SessionRecorder::kMessageBytes + 8192);
    // The count before the deletion: the order in which a call's arguments are worked out is the
    // compiler's.
    const size_t left = store->list().size();
    EXPECT_EQ(store->enforceLimit(0), left);
    EXPECT_TRUE(store->list().empty());
}

TEST_F(RecordingStoreTest, ARecordingLeftOpenByACrashEndsOnReopening)
{
    auto store = open();
    RecordingMeta meta;
    meta.title = "crashed";
    meta.active = true;
    meta = store->create(meta);
    {
        RecordingFileWriter writer(store->partFile(meta.id), store->streamKey(), meta.id);
        std::string message;
        appendBlock(message, BlockKind::Output, 5, "before the crash");
        writer.write(message);
        message.clear();
        appendBlock(message, BlockKind::Output, 2400, " and after");
        writer.write(message);
        // No final message: the process died here.
    }
    EXPECT_THROW(store->remove(meta.id), std::runtime_error);
    store.reset();
    auto again = open();
    const auto list = again->list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].active);
    EXPECT_GT(list[0].sizeBytes, 0u);
    EXPECT_EQ(list[0].durationMs, 2400u) << "the length is that of what reached the file";
    // Cut short, not changed: it reads whole, as it does after a restart more.
    bool intact = false;
    EXPECT_EQ(outputOf(*again, meta.id, &intact), "before the crash and after");
    EXPECT_TRUE(intact);
    again.reset();
    again = open();
    EXPECT_EQ(outputOf(*again, meta.id, &intact), "before the crash and after");
    EXPECT_TRUE(intact);
    // Cut inside its last message, as a kill while writing leaves it: what was whole reads.
    const auto size = fs::file_size(again->partFile(meta.id));
    fs::resize_file(again->partFile(meta.id), size - 5);
    EXPECT_EQ(outputOf(*again, meta.id, &intact), "before the crash");
    EXPECT_TRUE(intact);
    // A changed byte in a cut recording is still a change: one in its first message, after the
    // 8-byte magic, the 24-byte stream header and the message's length.
    {
        std::fstream f(again->partFile(meta.id), std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(8 + 24 + 4 + 2);
        const char was = char(f.get());
        f.seekp(8 + 24 + 4 + 2);
        f.put(char(was ^ 0xff));
    }
    outputOf(*again, meta.id, &intact);
    EXPECT_FALSE(intact);
    again->remove(meta.id);
    EXPECT_FALSE(fs::exists(again->partFile(meta.id)));
}

TEST_F(RecordingStoreTest, ARunKilledUnderASecondAfterItsStartKeepsWhatItHadShown)
{
    // Output that keeps coming at about 400 KB/s (never a pause long enough to seal on its own)
    // for 0.6 s, less than one message's worth, and then the process is killed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SessionRecorder recorder(open(), options(), {});
        const std::string lines = [] {
            std::string text;
            while (text.size() < (8u << 10)) text += "line of output " + std::to_string(text.size()) + "\r\n";
            return text.substr(0, 8u << 10);
        }();
        for (int i = 0; i < 30; ++i) {
            recorder.output(lines);
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the rate of the output
        }
        ::_exit(0); // neither stopped nor closed, as after kill -9
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto store = open();
    const auto list = store->list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].active);
    bool intact = false;
    const std::string out = outputOf(*store, list[0].id, &intact);
    EXPECT_TRUE(intact) << "cut short, not changed";
    EXPECT_GE(out.size(), 64u << 10) << "what was shown in the first half second was lost";
    EXPECT_GT(list[0].durationMs, 0u);
}

TEST_F(RecordingStoreTest, NotesAndSettingsAreSealedAndReplacedWhole)
{
    auto store = open();
    std::string id;
    {
        SessionRecorder recorder(store, options(), secrets());
        id = recorder.currentId();
        recorder.stop();
    }
    EXPECT_EQ(store->loadSettings(), std::nullopt);
    store->saveSettings(R"({"always":true})");
    store->saveNotes(id, {{"a1", 10, "note-marker", 1700000000000}, {"a2", 20, "", 1700000000001}});
    store->saveNotes(id, {{"a2", 20, "", 1700000000001}});
    EXPECT_EQ(store->loadSettings(), R"({"always":true})");
    const auto notes = store->notes(id);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].id, "a2");
    EXPECT_EQ(folderBytes(_folder.path()).find("always"), std::string::npos);
    EXPECT_THROW(store->notes("nope"), std::runtime_error);
}

} // namespace
} // namespace zelvik::recording
