// Every file operation through the real libzelvik.so, on a side connection to a throw-away sshd
// (whose files are this machine's: the test runs sshd as its own user), on a terminal session's
// own connection, and on this machine (no connection id), each checked against the disk: names
// with spaces, quotes, newlines and bytes that are not UTF-8; a deleted folder that holds a link
// to a folder elsewhere (the link goes, the target stays); owners changed with one id absent;
// capped text reads; exclusive creation; and the messages of refusals.

#include "zelvik/sftp/FileLists.h"

#include "tests/support/RealCore.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/EditRecords.h"
#include "core_api/wire/records/TerminalRecords.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <variant>

namespace file_ops_core_test {

namespace fs = std::filesystem;
using qv::test::RealCore;
using qv::test::TestSshd;
using Log = qv::test::StreamLog<wire::TerminalEvent>;
using Machine = std::optional<uint64_t>;

enum : int32_t {
    kAnswerHostKey = 44,
    kConnectionClose = 90,
    kConnectionOpen = 96,
    kFsChmod = 138,
    kFsChown = 139,
    kFsCreateFile = 140,
    kFsDelete = 141,
    kFsList = 145,
    kFsMkdir = 146,
    kFsReadText = 147,
    kFsRename = 148,
    kOpenSsh = 180,
    kTerminalClose = 322,
};

RealCore &core() { return RealCore::instance(); }

// The decoded result of an asynchronous call, or its error message.
template<class R> struct Answer {
    std::optional<R> value;
    std::string error;
    bool ok() const { return value.has_value(); }
};

template<class R, class... A> Answer<R> call(int32_t op, const A &...args)
{
    const RealCore::Message reply = core().async(op, args...);
    if (reply.empty()) return {std::nullopt, "no reply"};
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    if (reply[0] != uint8_t(wire::ReplyAction::Success)) return {std::nullopt, reader.string()};
    R out{};
    if constexpr (!std::is_same_v<R, std::monostate>) wire::decode(reader, out);
    return {std::move(out), {}};
}
template<class... A> Answer<std::monostate> run(int32_t op, const A &...args)
{
    return call<std::monostate>(op, args...);
}

std::string contentOf(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct stat statOf(const fs::path &p)
{
    struct stat s { };
    EXPECT_EQ(::lstat(p.c_str(), &s), 0) << p;
    return s;
}

// A path as the app's strings carry it.
std::string w(const fs::path &p) { return zelvik::sftp::pathToWire(p.string()); }

bool present(const fs::path &p) { return fs::exists(fs::symlink_status(p)); }

class FileOpsCore : public qv::test::SshdSuite {
protected:
    static void SetUpTestSuite()
    {
        SshdSuite::SetUpTestSuite();
        _side = ++_nextId;
        const int64_t port = core().stream(kConnectionOpen, *_side, hop(), std::vector<wire::SshHop>{});
        const Log log = waitFor(port, [](const Log &l) { return connected(l) || l.closed; });
        ASSERT_TRUE(connected(log)) << log.error;
        _sidePort = port;
    }
    static void TearDownTestSuite()
    {
        if (_side) {
            core().async(kConnectionClose, *_side);
            waitFor(_sidePort, [](const Log &l) { return l.closed; });
        }
        SshdSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        ASSERT_TRUE(core().loaded()) << core().loadError();
        ASSERT_TRUE(_side.has_value());
        std::random_device random;
        _folder = fs::temp_directory_path() / ("qv-fsops-" + std::to_string(random()));
        fs::create_directories(_folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    static bool connected(const Log &log)
    {
        for (const auto &e : log.events)
            if (std::holds_alternative<wire::TerminalEventConnected>(e)) return true;
        return false;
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
    static Log waitFor(int64_t port, const std::function<bool(const Log &)> &done)
    {
        bool answered = false;
        return core().waitForLog<wire::TerminalEvent>(port, [&](const Log &log) {
            for (const auto &e : log.events) {
                if (auto *q = std::get_if<wire::TerminalEventHostKeyRequest>(&e); q && !answered) {
                    core().async(kAnswerHostKey, q->requestId, true);
                    answered = true;
                }
            }
            return done(log);
        });
    }

    // The side connection and this machine, each with its own folder.
    std::vector<std::pair<std::string, Machine>> machines() const
    {
        return {{"side connection", _side}, {"this machine", std::nullopt}};
    }
    fs::path folderFor(const std::string &label) const
    {
        const fs::path f = _folder / (label == "this machine" ? "local" : "remote");
        fs::create_directories(f);
        return f;
    }

    static inline uint64_t _nextId = 8'800'000;
    static inline std::optional<uint64_t> _side;
    static inline int64_t _sidePort = 0;
    fs::path _folder;
};

const std::string kOddNames[] = {"with space", "quote'\"", "new\nline", std::string("bytes\xff\xfe\x80", 8)};

TEST_F(FileOpsCore, MakesFoldersRenamesAndListsOddNamesExactly)
{
    for (const auto &[label, machine] : machines()) {
        SCOPED_TRACE(label);
        const fs::path base = folderFor(label);
        for (const auto &name : kOddNames) {
            const fs::path p = base / name;
            const auto made = run(kFsMkdir, machine, w(p));
            ASSERT_TRUE(made.ok()) << made.error;
            EXPECT_TRUE(fs::is_directory(p));
            EXPECT_EQ(run(kFsMkdir, machine, w(p)).error, w(p) + ": already exists");
        }
        const auto listed = call<std::vector<wire::FileItem>>(kFsList, machine, w(base));
        ASSERT_TRUE(listed.ok()) << listed.error;
        std::vector<std::string> names;
        for (const auto &item : listed.value.value()) {
            names.push_back(item.name);
            EXPECT_EQ(item.path, w(base) + "/" + item.name);
            // The name as listed goes back to the very entry.
            EXPECT_TRUE(fs::is_directory(zelvik::sftp::pathFromWire(item.path)));
            EXPECT_TRUE(item.isDir);
            EXPECT_EQ(item.mode & 0170000u, 0040000u);
        }
        std::vector<std::string> expected;
        for (const auto &name : kOddNames) expected.push_back(w(name));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);

        // Renaming onto an existing entry is refused and changes nothing.
        const fs::path from = base / kOddNames[2];
        const fs::path taken = base / kOddNames[3];
        std::ofstream(from / "inside") << "kept";
        EXPECT_EQ(run(kFsRename, machine, w(from), w(taken)).error, w(taken) + ": already exists");
        EXPECT_EQ(contentOf(from / "inside"), "kept");
        const fs::path to = base / "renamed \n\xc3\xa9\xff";
        ASSERT_TRUE(run(kFsRename, machine, w(from), w(to)).ok());
        EXPECT_FALSE(present(from));
        EXPECT_EQ(contentOf(to / "inside"), "kept");

        const std::string missing = w(base / "missing");
        EXPECT_EQ(run(kFsRename, machine, missing, w(to) + "2").error, missing + ": no such file or folder");
        EXPECT_EQ(run(kFsMkdir, machine, w(base / "missing" / "sub")).error.rfind(missing, 0), 0u);
    }
}

TEST_F(FileOpsCore, DeletesFoldersWithEverythingButNeverFollowsLinks)
{
    for (const auto &[label, machine] : machines()) {
        SCOPED_TRACE(label);
        const fs::path base = folderFor(label);
        // Outside the folder that is deleted: reached only through links.
        const fs::path target = base / "target";
        fs::create_directories(target / "deep");
        std::ofstream(target / "deep" / "precious") << "still here";
        std::ofstream(target / "file") << "also";

        const fs::path tree = base / "tree";
        fs::create_directories(tree / "a" / "b" / "c");
        for (const auto &name : kOddNames) std::ofstream(tree / "a" / name) << name;
        std::ofstream(tree / "a" / "b" / "c" / "leaf") << "x";
        fs::create_directory_symlink(target, tree / "a" / "link to folder");
        fs::create_symlink(target / "file", tree / "link to file");
        fs::create_symlink(base / "gone", tree / "dangling");
        ::mkfifo((tree / "fifo").c_str(), 0600);

        const auto deleted = run(kFsDelete, machine, w(tree));
        ASSERT_TRUE(deleted.ok()) << deleted.error;
        EXPECT_FALSE(present(tree));
        EXPECT_EQ(contentOf(target / "deep" / "precious"), "still here");
        EXPECT_EQ(contentOf(target / "file"), "also");

        // A link to a folder named on its own is removed as a link, also with a trailing slash.
        const fs::path link = base / "lonely link";
        fs::create_directory_symlink(target, link);
        ASSERT_TRUE(run(kFsDelete, machine, w(link)).ok());
        EXPECT_FALSE(present(link));
        EXPECT_TRUE(fs::is_directory(target / "deep"));
        if (!machine) {
            fs::create_directory_symlink(target, link);
            ASSERT_TRUE(run(kFsDelete, machine, w(link) + "/").ok());
            EXPECT_FALSE(present(link));
            EXPECT_TRUE(fs::exists(target / "deep" / "precious"));
        }

        // A single file, and a missing one.
        const fs::path file = base / kOddNames[2];
        std::ofstream(file) << "x";
        ASSERT_TRUE(run(kFsDelete, machine, w(file)).ok());
        EXPECT_FALSE(present(file));
        EXPECT_EQ(run(kFsDelete, machine, w(file)).error, w(file) + ": no such file or folder");
    }
}

TEST_F(FileOpsCore, ChangesModesAndOwnersWithAnAbsentIdKept)
{
    if (::geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
    for (const auto &[label, machine] : machines()) {
        SCOPED_TRACE(label);
        const fs::path base = folderFor(label);
        const fs::path file = base / "quote'\" file";
        std::ofstream(file) << "x";
        for (const uint32_t mode : {04755u, 02750u, 01777u, 0600u, 07000u}) {
            ASSERT_TRUE(run(kFsChmod, machine, w(file), mode).ok());
            EXPECT_EQ(statOf(file).st_mode & 07777, mode);
        }
        // Only the twelve bits count: the type bits of a listed mode passed back change nothing.
        ASSERT_TRUE(run(kFsChmod, machine, w(file), 0100640u).ok());
        EXPECT_EQ(statOf(file).st_mode, 0100640u);

        ASSERT_EQ(::chown(file.c_str(), 1111, 2222), 0);
        ASSERT_TRUE(run(kFsChown, machine, w(file), std::optional<uint32_t>(3333), std::optional<uint32_t>()).ok());
        EXPECT_EQ(statOf(file).st_uid, 3333u);
        EXPECT_EQ(statOf(file).st_gid, 2222u);
        ASSERT_TRUE(run(kFsChown, machine, w(file), std::optional<uint32_t>(), std::optional<uint32_t>(4444)).ok());
        EXPECT_EQ(statOf(file).st_uid, 3333u);
        EXPECT_EQ(statOf(file).st_gid, 4444u);
        ASSERT_TRUE(run(kFsChown, machine, w(file), std::optional<uint32_t>(55), std::optional<uint32_t>(66)).ok());
        EXPECT_EQ(statOf(file).st_uid, 55u);
        EXPECT_EQ(statOf(file).st_gid, 66u);
        ASSERT_TRUE(run(kFsChown, machine, w(file), std::optional<uint32_t>(), std::optional<uint32_t>()).ok());
        EXPECT_EQ(statOf(file).st_uid, 55u);

        const auto listed = call<std::vector<wire::FileItem>>(kFsList, machine, w(base));
        ASSERT_TRUE(listed.ok());
        ASSERT_EQ(listed.value->size(), 1u);
        EXPECT_EQ(listed.value->at(0).mode, 0100000u | 0640u);
        EXPECT_EQ(listed.value->at(0).uid, 55u);
        EXPECT_EQ(listed.value->at(0).gid, 66u);

        const std::string missing = w(base / "missing");
        EXPECT_EQ(run(kFsChmod, machine, missing, 0644u).error, missing + ": no such file or folder");
        EXPECT_EQ(run(kFsChown, machine, missing, std::optional<uint32_t>(1), std::optional<uint32_t>()).error,
                  missing + ": no such file or folder");
    }
}

TEST_F(FileOpsCore, ReadsTextUpToTheCap)
{
    struct Case {
        const char *what;
        std::string content;
        uint64_t cap;
        std::string text;
    };
    const Case cases[] = {
        {"whole", "root:x:0:0::/root:/bin/sh\n", 1048576, "root:x:0:0::/root:/bin/sh\n"},
        {"cut", "0123456789", 4, "0123"},
        // A character cut by the cap is left out, not replaced.
        {"cut inside a character", "ab\xc3\xa9", 3, "ab"},
        {"bytes that are not UTF-8",
         "a\xff"
         "b\xc3",
         100,
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"empty", "", 10, ""},
        {"zero cap", "abc", 0, ""},
    };
    for (const auto &[label, machine] : machines()) {
        const fs::path base = folderFor(label);
        for (const auto &c : cases) {
            SCOPED_TRACE(label + ": " + c.what);
            const fs::path file = base / ("new\nline " + std::string(c.what));
            std::ofstream(file, std::ios::binary) << c.content;
            const auto read = call<std::string>(kFsReadText, machine, w(file), c.cap);
            ASSERT_TRUE(read.ok()) << read.error;
            EXPECT_EQ(*read.value, c.text);
        }
        // More than one pipelined request's worth, capped in the middle.
        std::string big(3'000'000, 'x');
        for (size_t i = 0; i < big.size(); i += 97) big[i] = char('a' + i % 26);
        std::ofstream(base / "big", std::ios::binary) << big;
        const auto capped = call<std::string>(kFsReadText, machine, w(base / "big"), uint64_t(1048576));
        ASSERT_TRUE(capped.ok()) << capped.error;
        EXPECT_TRUE(*capped.value == big.substr(0, 1048576));

        EXPECT_EQ(call<std::string>(kFsReadText, machine, w(base), uint64_t(10)).error, w(base) + ": not a file");
        const std::string missing = w(base / "missing");
        EXPECT_EQ(call<std::string>(kFsReadText, machine, missing, uint64_t(10)).error,
                  missing + ": no such file or folder");
    }
}

TEST_F(FileOpsCore, CreatesEmptyFilesWithoutTruncatingExistingOnes)
{
    for (const auto &[label, machine] : machines()) {
        SCOPED_TRACE(label);
        const fs::path base = folderFor(label);
        for (const auto &name : kOddNames) {
            const fs::path file = base / name;
            const auto made = call<wire::EditFile>(kFsCreateFile, machine, w(file));
            ASSERT_TRUE(made.ok()) << made.error;
            EXPECT_EQ(made.value->path, w(file));
            EXPECT_EQ(made.value->item.name, w(name));
            EXPECT_EQ(made.value->item.path, w(file));
            EXPECT_FALSE(made.value->item.isDir);
            EXPECT_FALSE(made.value->item.isLink);
            EXPECT_EQ(made.value->item.size, 0u);
            EXPECT_EQ(made.value->item.mode & 0170000u, 0100000u);
            EXPECT_TRUE(made.value->item.modified.has_value());
            EXPECT_TRUE(made.value->content.empty());
            EXPECT_TRUE(fs::is_regular_file(file));
            EXPECT_EQ(fs::file_size(file), 0u);
        }
        const fs::path existing = base / "existing";
        std::ofstream(existing) << "keep me";
        EXPECT_EQ(call<wire::EditFile>(kFsCreateFile, machine, w(existing)).error, w(existing) + ": already exists");
        EXPECT_EQ(contentOf(existing), "keep me");
        // Nor through a link: the link itself exists.
        fs::create_symlink(base / "nowhere", base / "link");
        EXPECT_EQ(call<wire::EditFile>(kFsCreateFile, machine, w(base / "link")).error,
                  w(base / "link") + ": already exists");
        EXPECT_FALSE(present(base / "nowhere"));
        const std::string inMissing = w(base / "missing" / "f");
        EXPECT_EQ(call<wire::EditFile>(kFsCreateFile, machine, inMissing).error,
                  inMissing + ": no such file or folder");
    }
}

// A terminal session's own connection carries the same operations beside its shell.
TEST_F(FileOpsCore, ATerminalSessionsConnectionCarriesTheOperations)
{
    const uint64_t id = ++_nextId;
    wire::SshOpenOptions options;
    options.hop = hop();
    options.cols = 80;
    options.rows = 24;
    const int64_t port = core().stream(kOpenSsh, id, options);
    const Log log = waitFor(port, [](const Log &l) { return connected(l) || l.closed; });
    ASSERT_TRUE(connected(log)) << log.error;
    const Machine machine = id;
    const fs::path folder = _folder / "via terminal";
    ASSERT_TRUE(run(kFsMkdir, machine, w(folder)).ok());
    ASSERT_TRUE(call<wire::EditFile>(kFsCreateFile, machine, w(folder / "f")).ok());
    ASSERT_TRUE(run(kFsChmod, machine, w(folder / "f"), 0604u).ok());
    EXPECT_EQ(statOf(folder / "f").st_mode & 07777, 0604u);
    ASSERT_TRUE(run(kFsRename, machine, w(folder / "f"), w(folder / "g")).ok());
    std::ofstream(folder / "g") << "text";
    EXPECT_EQ(call<std::string>(kFsReadText, machine, w(folder / "g"), uint64_t(100)).value, "text");
    // Enough entries for the deletion to take several steps beside the shell.
    for (int d = 0; d < 4; ++d) {
        fs::create_directories(folder / std::to_string(d));
        for (int f = 0; f < 150; ++f) std::ofstream(folder / std::to_string(d) / std::to_string(f)) << f;
    }
    fs::create_directory_symlink(_folder, folder / "0" / "link to the test folder");
    const auto deleted = run(kFsDelete, machine, w(folder));
    ASSERT_TRUE(deleted.ok()) << deleted.error;
    EXPECT_FALSE(present(folder));
    EXPECT_TRUE(fs::is_directory(_folder));
    core().async(kTerminalClose, id);
    waitFor(port, [](const Log &l) { return l.closed; });
    // Gone with its session.
    EXPECT_FALSE(run(kFsMkdir, machine, w(folder)).ok());
}

} // namespace file_ops_core_test
