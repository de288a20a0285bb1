// File transfers through the real libzelvik.so: on this computer, to and from a throw-away sshd on
// loopback, and between two connections to it. Folders with their contents, names with blanks,
// quotes, newlines and bytes that are not UTF-8, every conflict answer once and for all, cancelling
// in the middle of a file and a connection that dies in the middle of one (neither leaves a
// partial file), a folder refused when copied into itself, and moves that remove their sources
// only once copied.

#include "tests/support/FrameText.h"
#include "tests/support/RealCore.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"
#include "zelvik/sftp/FileLists.h"

#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/TerminalRecords.h"
#include "core_api/wire/records/ToolsRecords.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <variant>

namespace transfer_core_test {

namespace fs = std::filesystem;
using qv::test::RealCore;
using qv::test::TestSshd;
using Log = qv::test::StreamLog<wire::TransferEvent>;
using Conn = std::optional<uint64_t>;

enum : int32_t {
    kAnswerHostKey = 44,
    kConnectionClose = 90,
    kConnectionOpen = 96,
    kAnswerConflict = 137,
    kFsTransfer = 149,
    kFsTransferCancel = 150,
    kOpenSsh = 180,
    kTerminalClose = 322,
    kTerminalWrite = 354,
};

RealCore &core() { return RealCore::instance(); }

std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
void writeFile(const fs::path &p, const std::string &text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}
// Every entry below `root` by relative path: files with their contents, folders as "/".
std::map<std::string, std::string> tree(const fs::path &root)
{
    std::map<std::string, std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto &e : fs::recursive_directory_iterator(root)) {
        const std::string rel = e.path().lexically_relative(root).string();
        if (e.is_symlink()) out[rel] = "->" + fs::read_symlink(e.path()).string();
        else if (e.is_directory()) out[rel] = "/";
        else out[rel] = readFile(e.path());
    }
    return out;
}

const wire::TransferEventDone *doneOf(const Log &log)
{
    for (const auto &e : log.events)
        if (auto *d = std::get_if<wire::TransferEventDone>(&e)) return d;
    return nullptr;
}
const wire::TransferEventFailed *failedOf(const Log &log)
{
    for (const auto &e : log.events)
        if (auto *d = std::get_if<wire::TransferEventFailed>(&e)) return d;
    return nullptr;
}
std::vector<wire::TransferEventConflict> conflictsOf(const Log &log)
{
    std::vector<wire::TransferEventConflict> out;
    for (const auto &e : log.events)
        if (auto *c = std::get_if<wire::TransferEventConflict>(&e)) out.push_back(*c);
    return out;
}

struct Answer {
    uint8_t answer;
    bool all;
};

class TransferCore : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core().loaded()) << core().loadError();
        std::random_device random;
        _root = fs::temp_directory_path() / ("qv-xfer-" + std::to_string(random()));
        fs::create_directories(_root / "src");
        fs::create_directories(_root / "dst");
    }
    void TearDown() override
    {
        for (uint64_t id : _opened) core().async(kConnectionClose, id);
        std::error_code ignored;
        fs::permissions(_root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(_root, ignored);
    }

    static wire::SshHop hop()
    {
        wire::SshHop h;
        h.address = _sshd->address();
        h.port = _sshd->port();
        h.username = _sshd->userName();
        h.auths.push_back(wire::SshAuthKey{_sshd->userPrivateKey(), std::nullopt});
        return h;
    }

    // A side connection to the test server, connected.
    uint64_t connect()
    {
        const uint64_t id = ++_nextId;
        const int64_t port = core().stream(kConnectionOpen, id, hop(), std::vector<wire::SshHop>{});
        bool answered = false;
        auto log = core().waitForLog<wire::TerminalEvent>(port, [&](const auto &l) {
            for (const auto &e : l.events) {
                if (auto *q = std::get_if<wire::TerminalEventHostKeyRequest>(&e); q && !answered) {
                    core().async(kAnswerHostKey, q->requestId, true);
                    answered = true;
                }
                if (std::holds_alternative<wire::TerminalEventConnected>(e)) return true;
            }
            return l.closed;
        });
        bool up = false;
        for (const auto &e : log.events) up |= std::holds_alternative<wire::TerminalEventConnected>(e);
        EXPECT_TRUE(up) << log.error;
        _opened.push_back(id);
        return id;
    }

    // Runs a transfer to its end. `answer` answers each conflict; `watch` sees the events as they
    // come (with the transfer's id) and may act on them.
    Log transfer(Conn from, std::vector<std::string> sources, Conn to, const fs::path &folder, bool move = false,
                 std::function<Answer(const wire::TransferEventConflict &)> answer = {},
                 std::function<void(const Log &, uint64_t)> watch = {})
    {
        const uint64_t id = ++_nextId;
        const int64_t port = core().stream(kFsTransfer, id, from, sources, to, folder.string(), move);
        size_t asked = 0;
        return core().waitForLog<wire::TransferEvent>(
            port,
            [&](const Log &l) {
                const auto conflicts = conflictsOf(l);
                for (; asked < conflicts.size(); ++asked) {
                    const Answer a = answer ? answer(conflicts[asked]) : Answer{3, false};
                    core().async(kAnswerConflict, conflicts[asked].requestId, a.answer, a.all);
                }
                if (watch) watch(l, id);
                return l.closed;
            },
            std::chrono::seconds(120));
    }

    // No temporary file of a transfer anywhere below `root`.
    static void expectNoTemporaries(const fs::path &root)
    {
        for (const auto &e : fs::recursive_directory_iterator(root)) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.find(".quorvane-"), std::string::npos) << e.path();
        }
    }

    static inline uint64_t _nextId = 9'100'000;
    std::vector<uint64_t> _opened;
    fs::path _root;
};

void fillSample(const fs::path &at)
{
    writeFile(at / "a.txt", "alpha");
    writeFile(at / "with blank/b c.txt", "bravo charlie");
    writeFile(at / "with blank/deeper/'quoted\" name.txt", "delta");
    writeFile(at / "with blank/deeper/new\nline.txt", "echo");
    writeFile(at / "with blank/deeper/latin \xE9\xFF.bin", std::string("\0\1\2", 3));
    fs::create_directories(at / "with blank/empty");
}

TEST_F(TransferCore, CopiesFoldersOnThisComputerWithEveryKindOfName)
{
    fillSample(_root / "src");
    // A name that is not UTF-8 crosses the app's strings escaped, both ways.
    const std::string latin = "top \xE9\xFF.txt";
    writeFile(_root / "src" / latin, "foxtrot");
    writeFile(_root / "dst" / latin, "old");
    const Log log = transfer(std::nullopt,
                             {(_root / "src/a.txt").string(), (_root / "src/with blank").string(),
                              zelvik::sftp::pathToWire((_root / "src" / latin).string())},
                             std::nullopt, _root / "dst", false, [&](const wire::TransferEventConflict &c) {
                                 EXPECT_EQ(c.name, zelvik::sftp::pathToWire(latin));
                                 return Answer{1, false};
                             });
    ASSERT_TRUE(log.closed);
    ASSERT_EQ(log.error, "");
    const auto *done = doneOf(log);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->filesCopied, 6u);
    EXPECT_EQ(conflictsOf(log).size(), 1u);
    EXPECT_TRUE(done->failures.empty()) << done->failures.front();
    EXPECT_FALSE(done->cancelled);
    EXPECT_EQ(tree(_root / "dst"), tree(_root / "src"));
    // The progress reports every byte and file at the end; texts are valid UTF-8 (the log decoded).
    const auto *last = std::get_if<wire::TransferEventProgress>(&log.events[log.events.size() - 2]);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->bytesDone, last->bytesTotal);
    EXPECT_EQ(last->filesDone, 6u);
    EXPECT_EQ(last->filesTotal, 6u);
    expectNoTemporaries(_root);
}

TEST_F(TransferCore, ConflictsGetEachAnswerOnceOrForAll)
{
    struct Case {
        const char *name;
        std::vector<Answer> answers; // in the order asked; the last repeats
        size_t asked;                // conflict events seen
        uint64_t copied, skipped;
        bool cancelled;
        std::map<std::string, std::string> expected; // below dst, besides "victim"
    };
    const std::map<std::string, std::string> untouched = {
        {"a.txt", "->../victim"}, {"f", "/"}, {"f/b.txt", "old b"}, {"f/c.txt", "old c"}};
    const Case cases[] = {
        {"skip each",
         {{0, false}},
         3,
         1,
         3,
         false,
         {{"a.txt", "->../victim"}, {"f", "/"}, {"f/b.txt", "old b"}, {"f/c.txt", "old c"}, {"f/d.txt", "new d"}}},
        {"replace all: a link at the target is replaced, not followed",
         {{1, true}},
         1,
         4,
         0,
         false,
         {{"a.txt", "new a"}, {"f", "/"}, {"f/b.txt", "new b"}, {"f/c.txt", "new c"}, {"f/d.txt", "new d"}}},
        {"replace once, then skip for all",
         {{1, false}, {0, true}},
         2,
         2,
         2,
         false,
         {{"a.txt", "new a"}, {"f", "/"}, {"f/b.txt", "old b"}, {"f/c.txt", "old c"}, {"f/d.txt", "new d"}}},
        {"keep both for all",
         {{2, true}},
         1,
         4,
         0,
         false,
         {{"a.txt", "->../victim"},
          {"a 2.txt", "new a"},
          {"f", "/"},
          {"f/b.txt", "old b"},
          {"f/b 2.txt", "new b"},
          {"f/c.txt", "old c"},
          {"f/c 2.txt", "new c"},
          {"f/d.txt", "new d"}}},
        {"stop ends the transfer as cancelled", {{3, false}}, 1, 0, 0, true, untouched},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove_all(_root / "src");
        fs::remove_all(_root / "dst");
        writeFile(_root / "src/a.txt", "new a");
        writeFile(_root / "src/f/b.txt", "new b");
        writeFile(_root / "src/f/c.txt", "new c");
        writeFile(_root / "src/f/d.txt", "new d");
        writeFile(_root / "victim", "keep me");
        writeFile(_root / "dst/f/b.txt", "old b");
        writeFile(_root / "dst/f/c.txt", "old c");
        fs::create_symlink("../victim", _root / "dst/a.txt");
        size_t n = 0;
        const Log log = transfer(
            std::nullopt, {(_root / "src/a.txt").string(), (_root / "src/f").string()}, std::nullopt, _root / "dst",
            false, [&](const wire::TransferEventConflict &) { return k.answers[std::min(n++, k.answers.size() - 1)]; });
        const auto *done = doneOf(log);
        ASSERT_NE(done, nullptr) << log.error;
        EXPECT_EQ(conflictsOf(log).size(), k.asked);
        EXPECT_EQ(done->filesCopied, k.copied);
        EXPECT_EQ(done->filesSkipped, k.skipped);
        EXPECT_EQ(done->cancelled, k.cancelled);
        EXPECT_TRUE(done->failures.empty());
        EXPECT_EQ(tree(_root / "dst"), k.expected);
        EXPECT_EQ(readFile(_root / "victim"), "keep me");
        expectNoTemporaries(_root);
    }
}

TEST_F(TransferCore, AFolderIntoItselfIsRefusedAndADuplicateKeepsBoth)
{
    writeFile(_root / "src/f/x.txt", "x");
    for (const fs::path &into : {_root / "src/f", _root / "src/f/sub", _root / "src/./f//sub/.."}) {
        fs::create_directories(_root / "src/f/sub");
        const Log log = transfer(std::nullopt, {(_root / "src/f").string()}, std::nullopt, into);
        EXPECT_TRUE(log.events.empty());
        EXPECT_NE(log.error.find("into itself"), std::string::npos) << log.error;
    }
    // A sibling whose name starts alike is no subfolder.
    fs::create_directories(_root / "src/ff");
    const Log beside = transfer(std::nullopt, {(_root / "src/f").string()}, std::nullopt, _root / "src/ff");
    ASSERT_NE(doneOf(beside), nullptr) << beside.error;
    EXPECT_EQ(readFile(_root / "src/ff/f/x.txt"), "x");

    // Into its own folder: the folder itself conflicts (not each file in it), and keep both
    // duplicates it.
    const Log dup = transfer(std::nullopt, {(_root / "src/f").string()}, std::nullopt, _root / "src", false,
                             [](const auto &) {
                                 return Answer{2, true};
                             });
    ASSERT_NE(doneOf(dup), nullptr) << dup.error;
    ASSERT_EQ(conflictsOf(dup).size(), 1u);
    EXPECT_EQ(conflictsOf(dup)[0].name, "f");
    EXPECT_EQ(readFile(_root / "src/f 2/x.txt"), "x");
    EXPECT_EQ(readFile(_root / "src/f/x.txt"), "x");
}

TEST_F(TransferCore, MovesRemoveSourcesOnlyOnceCopied)
{
    fillSample(_root / "src");
    const auto before = tree(_root / "src");
    writeFile(_root / "src2/kept.txt", "new");
    writeFile(_root / "src2/gone.txt", "moved");
    writeFile(_root / "dst/kept.txt", "old");
    const Log log = transfer(std::nullopt,
                             {(_root / "src/a.txt").string(), (_root / "src/with blank").string(),
                              (_root / "src2/kept.txt").string(), (_root / "src2/gone.txt").string()},
                             std::nullopt, _root / "dst", true, [](const auto &) {
                                 return Answer{0, false};
                             });
    const auto *done = doneOf(log);
    ASSERT_NE(done, nullptr) << log.error;
    EXPECT_EQ(done->sourcesRemoved, 3u);
    EXPECT_EQ(done->filesSkipped, 1u);
    EXPECT_TRUE(done->failures.empty());
    EXPECT_TRUE(tree(_root / "src").empty());
    EXPECT_EQ(readFile(_root / "src2/kept.txt"), "new") << "a skipped source stays";
    EXPECT_FALSE(fs::exists(_root / "src2/gone.txt"));
    auto moved = tree(_root / "dst");
    EXPECT_EQ(moved["kept.txt"], "old");
    moved.erase("kept.txt");
    moved.erase("gone.txt");
    EXPECT_EQ(moved, before);
}

TEST_F(TransferCore, FailuresAreCountedPerItemAndTheRestGoesOn)
{
    writeFile(_root / "src/f/ok.txt", "ok");
    writeFile(_root / "src/f/locked.txt", "secret");
    fs::permissions(_root / "src/f/locked.txt", fs::perms::none);
    const bool root = ::geteuid() == 0;
    const Log log = transfer(std::nullopt, {(_root / "src/f").string(), (_root / "src/missing").string()}, std::nullopt,
                             _root / "dst", true);
    const auto *done = doneOf(log);
    ASSERT_NE(done, nullptr) << log.error;
    ASSERT_EQ(done->failures.size(), root ? 1u : 2u);
    EXPECT_EQ(done->failures.back(), "missing: no such file or folder");
    if (!root) {
        EXPECT_EQ(done->failures.front(), "f/locked.txt: Permission denied");
        EXPECT_TRUE(fs::exists(_root / "src/f/locked.txt")) << "a folder not copied whole stays";
        EXPECT_FALSE(fs::exists(_root / "dst/f/locked.txt"));
    }
    EXPECT_EQ(readFile(_root / "dst/f/ok.txt"), "ok");
    expectNoTemporaries(_root);

    const Log nowhere = transfer(std::nullopt, {(_root / "src/f").string()}, std::nullopt, _root / "nowhere");
    EXPECT_TRUE(nowhere.events.empty());
    EXPECT_NE(nowhere.error.find("no such folder"), std::string::npos) << nowhere.error;
}

TEST_F(TransferCore, UploadsDownloadsAndCopiesBetweenServersWithFolders)
{
    fillSample(_root / "src");
    writeFile(_root / "src/big.bin", std::string(3 * 1024 * 1024 + 17, 'z'));
    const auto sample = tree(_root / "src");
    const uint64_t a = connect();
    const uint64_t b = connect();
    const std::vector<std::string> all = {(_root / "src/a.txt").string(), (_root / "src/with blank").string(),
                                          (_root / "src/big.bin").string()};
    struct Case {
        const char *name;
        Conn from;
        const char *source;
        Conn to;
        const char *target;
    };
    // Every step copies the three sources from the previous step's folder.
    const Case cases[] = {
        {"upload", std::nullopt, "src", a, "up"},
        {"one server to itself", a, "up", a, "same"},
        {"between two connections", a, "same", b, "across"},
        {"download", b, "across", std::nullopt, "down"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        fs::create_directories(_root / k.target);
        std::vector<std::string> sources;
        for (const char *n : {"a.txt", "with blank", "big.bin"}) sources.push_back((_root / k.source / n).string());
        const Log log = transfer(k.from, sources, k.to, _root / k.target);
        const auto *done = doneOf(log);
        ASSERT_NE(done, nullptr) << log.error << (failedOf(log) ? failedOf(log)->message : "");
        EXPECT_TRUE(done->failures.empty()) << done->failures.front();
        EXPECT_EQ(done->filesCopied, 6u);
        EXPECT_EQ(tree(_root / k.target), sample);
    }
    expectNoTemporaries(_root);
}

TEST_F(TransferCore, CopiesKeepTheModificationTimeOfTheirSources)
{
    // A small file (sent and fetched in batches), a large one (in pieces) and one in a folder.
    writeFile(_root / "src/small.txt", "small");
    writeFile(_root / "src/large.bin", std::string(2 * 1024 * 1024 + 5, 'y'));
    writeFile(_root / "src/folder/inner.txt", "inner");
    const std::map<std::string, int64_t> times = {
        {"small.txt", 1'300'000'000}, {"large.bin", 1'400'000'123}, {"folder/inner.txt", 1'500'000'456}};
    for (const auto &[name, seconds] : times) {
        const struct timespec both[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (_root / "src" / name).c_str(), both, 0), 0) << name;
    }
    const uint64_t server = connect();
    struct Case {
        const char *name;
        Conn from;
        const char *source;
        Conn to;
        const char *target;
    };
    for (const Case &k :
         {Case{"upload", std::nullopt, "src", server, "up"}, Case{"download", server, "up", std::nullopt, "down"},
          Case{"on this computer", std::nullopt, "src", std::nullopt, "here"}}) {
        SCOPED_TRACE(k.name);
        fs::create_directories(_root / k.target);
        std::vector<std::string> sources;
        for (const char *n : {"small.txt", "large.bin", "folder"}) sources.push_back((_root / k.source / n).string());
        const Log log = transfer(k.from, sources, k.to, _root / k.target);
        const auto *done = doneOf(log);
        ASSERT_NE(done, nullptr) << log.error;
        EXPECT_EQ(done->filesCopied, 3u);
        for (const auto &[name, seconds] : times) {
            struct stat st { };
            ASSERT_EQ(::stat((_root / k.target / name).c_str(), &st), 0) << name;
            EXPECT_EQ(int64_t(st.st_mtime), seconds) << name;
        }
    }
}

TEST_F(TransferCore, MovesWithAServerRemoveSourcesOnceCopied)
{
    fillSample(_root / "src");
    const auto sample = tree(_root / "src");
    const uint64_t a = connect();
    // Up to the server, then within it (a rename), then back down.
    const Log up = transfer(std::nullopt, {(_root / "src/a.txt").string(), (_root / "src/with blank").string()}, a,
                            _root / "dst", true);
    ASSERT_NE(doneOf(up), nullptr) << up.error;
    EXPECT_EQ(doneOf(up)->sourcesRemoved, 2u);
    EXPECT_TRUE(tree(_root / "src").empty());
    fs::create_directories(_root / "dst/inner");
    const Log within = transfer(a, {(_root / "dst/a.txt").string(), (_root / "dst/with blank").string()}, a,
                                _root / "dst/inner", true);
    ASSERT_NE(doneOf(within), nullptr) << within.error;
    EXPECT_EQ(doneOf(within)->sourcesRemoved, 2u);
    const Log down = transfer(a, {(_root / "dst/inner/a.txt").string(), (_root / "dst/inner/with blank").string()},
                              std::nullopt, _root / "src", true);
    ASSERT_NE(doneOf(down), nullptr) << down.error;
    EXPECT_EQ(doneOf(down)->sourcesRemoved, 2u);
    EXPECT_EQ(tree(_root / "src"), sample);
    EXPECT_EQ(tree(_root / "dst"), (std::map<std::string, std::string>{{"inner", "/"}}));
}

// A sparse file of this size takes a good while to copy, and none of its disk space.
void makeSparse(const fs::path &p, uint64_t size)
{
    fs::create_directories(p.parent_path());
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

TEST_F(TransferCore, CancellingInTheMiddleOfAFileLeavesNothingPartial)
{
    const uint64_t size = 8ull << 30;
    makeSparse(_root / "src/huge.bin", size);
    const uint64_t a = connect();
    struct Case {
        const char *name;
        Conn from;
        Conn to;
    };
    for (const Case &k : {Case{"upload", std::nullopt, a}, Case{"download", a, std::nullopt},
                          Case{"on this computer", std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(k.name);
        bool asked = false;
        const Log log = transfer(k.from, {(_root / "src/huge.bin").string()}, k.to, _root / "dst", false, {},
                                 [&](const Log &l, uint64_t id) {
                                     for (const auto &e : l.events) {
                                         auto *p = std::get_if<wire::TransferEventProgress>(&e);
                                         if (p && p->bytesDone > 0 && !asked) {
                                             asked = true;
                                             core().async(kFsTransferCancel, id);
                                         }
                                     }
                                 });
        const auto *done = doneOf(log);
        ASSERT_NE(done, nullptr) << log.error;
        EXPECT_TRUE(done->cancelled);
        EXPECT_EQ(done->filesCopied, 0u);
        EXPECT_TRUE(tree(_root / "dst").empty());
    }
}

TEST_F(TransferCore, ADroppedConnectionEndsTheTransferWithNothingPartialHere)
{
    makeSparse(_root / "src/huge.bin", 8ull << 30);
    const uint64_t a = connect();
    bool killed = false;
    const Log log = transfer(a, {(_root / "src/huge.bin").string()}, std::nullopt, _root / "dst", false, {},
                             [&](const Log &l, uint64_t) {
                                 for (const auto &e : l.events) {
                                     auto *p = std::get_if<wire::TransferEventProgress>(&e);
                                     if (p && p->bytesDone > 0 && !killed) {
                                         killed = true;
                                         _sshd->killSessions();
                                     }
                                 }
                             });
    const auto *failed = failedOf(log);
    ASSERT_NE(failed, nullptr) << log.error;
    EXPECT_NE(failed->message.find("connection was lost"), std::string::npos) << failed->message;
    EXPECT_EQ(doneOf(log), nullptr);
    EXPECT_TRUE(tree(_root / "dst").empty());
    _opened.clear(); // gone with the server's side
}

// Over a terminal session's own connection the copy runs in slices: the shell answers while a
// large upload is under way.
TEST_F(TransferCore, ATerminalSessionsShellKeepsFlowingDuringAnUpload)
{
    makeSparse(_root / "src/huge.bin", 8ull << 30);
    const uint64_t session = ++_nextId;
    wire::SshOpenOptions options;
    options.hop = hop();
    options.cols = 80;
    options.rows = 24;
    const int64_t terminal = core().stream(kOpenSsh, session, options);
    bool answered = false;
    auto opened = core().waitForLog<wire::TerminalEvent>(terminal, [&](const auto &l) {
        for (const auto &e : l.events) {
            if (auto *q = std::get_if<wire::TerminalEventHostKeyRequest>(&e); q && !answered) {
                core().async(kAnswerHostKey, q->requestId, true);
                answered = true;
            }
            if (std::holds_alternative<wire::TerminalEventConnected>(e)) return true;
        }
        return l.closed;
    });
    ASSERT_FALSE(opened.closed) << opened.error;

    bool typed = false;
    bool answeredDuringCopy = false;
    bool cancelled = false;
    const Log log = transfer(
        std::nullopt, {(_root / "src/huge.bin").string()}, session, _root / "dst", false, {},
        [&](const Log &l, uint64_t id) {
            if (cancelled) return;
            const auto *p = l.events.empty() ? nullptr : std::get_if<wire::TransferEventProgress>(&l.events.back());
            if (!p || p->bytesDone == 0) return;
            if (!typed) {
                typed = true;
                const std::string line = "echo qv-mark-$((6*7))\r";
                core().sync<std::monostate>(kTerminalWrite, session, std::vector<uint8_t>(line.begin(), line.end()));
                return;
            }
            const auto frames = core().waitFor(
                terminal, [](const auto &) { return true; }, std::chrono::seconds(0));
            for (const auto &m : frames) {
                const auto event = testing_support::terminalEventOf(m);
                const auto *frame = event ? std::get_if<wire::TerminalEventFrame>(&*event) : nullptr;
                if (frame && testing_support::frameShows(frame->field0, "qv-mark-42")) answeredDuringCopy = true;
            }
            if (answeredDuringCopy || p->bytesDone * 4 > p->bytesTotal) {
                cancelled = true;
                core().async(kFsTransferCancel, id);
            }
        });
    EXPECT_TRUE(answeredDuringCopy) << "the shell's answer came only after a quarter of the copy";
    const auto *done = doneOf(log);
    ASSERT_NE(done, nullptr) << log.error;
    EXPECT_TRUE(done->cancelled);
    EXPECT_TRUE(tree(_root / "dst").empty());
    core().async(kTerminalClose, session);
}

// Conflicts against a server: replacing a link there replaces the link (posix-rename), never
// what it points at; keep both finds the next free name there and here.
TEST_F(TransferCore, ConflictsWithAServerReplaceLinksAndKeepBoth)
{
    const uint64_t a = connect();
    writeFile(_root / "src/a.txt", "new a");
    writeFile(_root / "src/b.txt", "new b");
    writeFile(_root / "victim", "keep me");
    writeFile(_root / "dst/b.txt", "old b");
    writeFile(_root / "dst/b 2.txt", "old b 2");
    fs::create_symlink("../victim", _root / "dst/a.txt");
    const Log up = transfer(std::nullopt, {(_root / "src/a.txt").string(), (_root / "src/b.txt").string()}, a,
                            _root / "dst", false, [](const wire::TransferEventConflict &c) {
                                return c.name == "a.txt" ? Answer{1, false} : Answer{2, false};
                            });
    ASSERT_NE(doneOf(up), nullptr) << up.error;
    EXPECT_EQ(conflictsOf(up).size(), 2u);
    EXPECT_EQ(doneOf(up)->filesCopied, 2u);
    EXPECT_EQ(tree(_root / "dst"),
              (std::map<std::string, std::string>{
                  {"a.txt", "new a"}, {"b.txt", "old b"}, {"b 2.txt", "old b 2"}, {"b 3.txt", "new b"}}));
    EXPECT_EQ(readFile(_root / "victim"), "keep me");

    const Log down = transfer(a, {(_root / "dst/b.txt").string()}, std::nullopt, _root / "src", false,
                              [](const auto &) {
                                  return Answer{2, true};
                              });
    ASSERT_NE(doneOf(down), nullptr) << down.error;
    EXPECT_EQ(readFile(_root / "src/b 2.txt"), "old b");
    expectNoTemporaries(_root);
}

} // namespace transfer_core_test
