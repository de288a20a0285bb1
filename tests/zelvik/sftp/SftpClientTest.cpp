// The SFTP packet codec, and our client against OpenSSH's own sftp-server on a socket pair:
// the opening, blocking calls with names of any bytes, refusals that name the path, and the
// pipelined whole-file reads and writes in slices (short reads from a server that caps its
// answers, order kept, two jobs and blocking calls sharing one client, an abandoned job).

#include "zelvik/sftp/SftpClient.h"
#include "zelvik/sftp/FileLists.h"
#include "zelvik/sftp/RemoteRemoval.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

extern char **environ;

namespace sftp_client_test {

namespace fs = std::filesystem;
using namespace zelvik::sftp;

// -- Codec ---------------------------------------------------------------------------------------

TEST(SftpPacket, FramesRequestsAndReadsThemBack)
{
    const std::string name("a b\n\"q'\xff\xfe", 10);
    Attrs attrs;
    attrs.size = 0x0102030405060708ull;
    attrs.uid = 1000;
    attrs.gid = 50;
    attrs.permissions = 0100644;
    attrs.atime = 7;
    attrs.mtime = 0xFFFFFFF0u;
    attrs.extended = {{"x@example.com", std::string("\0v", 2)}};
    const std::string packet =
        PacketWriter(PacketType::Open, 0x11223344).string(name).u32(kOpenRead).attrs(attrs).finish();
    ASSERT_EQ(framedLength(packet), packet.size() - 4);
    EXPECT_EQ(packet.substr(0, 9), std::string("\0\0\0\x52\x03\x11\x22\x33\x44", 9));
    PacketReader r(std::string_view(packet).substr(4));
    EXPECT_EQ(r.u8(), 3);
    EXPECT_EQ(r.u32(), 0x11223344u);
    EXPECT_EQ(r.string(), name);
    EXPECT_EQ(r.u32(), uint32_t(kOpenRead));
    EXPECT_EQ(r.attrs(), attrs);
    EXPECT_TRUE(r.atEnd());
    EXPECT_TRUE(attrs.isRegular());
    EXPECT_FALSE(attrs.isDir());
}

TEST(SftpPacket, LeavesOutHalfGivenPairsAndRefusesShortPackets)
{
    // uid without gid (and atime without mtime) cannot be sent: the flags leave them out.
    Attrs half;
    half.uid = 5;
    half.mtime = 9;
    const std::string packet = PacketWriter(PacketType::Setstat, 1).string("/x").attrs(half).finish();
    PacketReader r(std::string_view(packet).substr(4 + 1 + 4));
    r.string();
    EXPECT_EQ(r.attrs(), Attrs{});

    EXPECT_EQ(framedLength(std::string("\0\0\0", 3)), std::nullopt);
    const std::string truncated("\0\0\0\x09/abc", 8);
    PacketReader s(truncated);
    EXPECT_THROW(s.string(), ProtocolError);
}

TEST(SftpPacket, StatusTextsNameThePath)
{
    struct Case {
        StatusCode code;
        const char *server;
        const char *text;
    };
    const Case cases[] = {
        {StatusCode::NoSuchFile, "No such file", "/a b: no such file or folder"},
        {StatusCode::PermissionDenied, "Permission denied", "/a b: permission denied"},
        {StatusCode::Failure, "Failure", "/a b: the server refused"},
        {StatusCode::Failure, "Disk quota", "/a b: the server refused: Disk quota"},
        {StatusCode::OpUnsupported, "", "/a b: the server does not support this"},
        {StatusCode::ConnectionLost, "", "/a b: the connection was lost"},
        // The server's words lose what could restyle or reorder the message.
        {StatusCode::Failure, "Disk\x1b[31m \xe2\x80\xaequota\r\n", "/a b: the server refused: Disk[31m quota"},
        {static_cast<StatusCode>(99), "odd\x07", "/a b: the server answered with error 99: odd"},
    };
    for (const auto &c : cases) EXPECT_EQ(describeStatus(c.code, "/a b", c.server), c.text);
    EXPECT_EQ(describeStatus(StatusCode::NoSuchFile, "", ""), "no such file or folder");
}

// Paths are bytes; the app's strings are UTF-8. Every byte string crosses and comes back
// exactly, as valid UTF-8, and UTF-8 names cross unchanged.
TEST(PathText, AnyBytesCrossAsUtf8AndComeBackExactly)
{
    std::vector<std::string> samples = {"plain/ascii name", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "new\nline"};
    for (int b = 0; b < 256; ++b) samples.push_back(std::string("x") + char(b) + "y");
    // Overlong, surrogate, beyond U+10FFFF, cut sequences, and characters in the escape range.
    samples.push_back("\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82");
    samples.push_back("\xf4\x8f\xbe\x80 \xf4\x8f\xbf\xbf \xf4\x8f\xbd\xbf");
    std::mt19937 gen(9);
    for (int i = 0; i < 200; ++i) {
        std::string random(gen() % 40, '\0');
        for (auto &c : random) c = char(gen());
        samples.push_back(random);
    }
    for (const auto &bytes : samples) {
        const std::string text = pathToWire(bytes);
        EXPECT_EQ(textFromBytes(text, false), text) << "not valid UTF-8";
        EXPECT_EQ(pathFromWire(text), bytes);
    }
    EXPECT_EQ(pathToWire(samples[1]), samples[1]);
    EXPECT_EQ(pathToWire("a\xff"), "a\xf4\x8f\xbf\xbf");
}

TEST(PathText, TextFromBytesReplacesFaultsAndDropsACutCharacter)
{
    EXPECT_EQ(textFromBytes("a\xffz", false), "a\xef\xbf\xbdz");
    EXPECT_EQ(textFromBytes("ab\xe2\x82", true), "ab");
    EXPECT_EQ(textFromBytes("ab\xe2\x82", false), "ab\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(textFromBytes("\xed\xa0\x80", false).substr(0, 3), "\xef\xbf\xbd");
}

// -- Against sftp-server -------------------------------------------------------------------------

// A socket to a child process.
class SocketPipe final : public SftpPipe {
public:
    explicit SocketPipe(int fd) : _fd(fd) { }
    ~SocketPipe() override { ::close(_fd); }
    void write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) throw SftpError("the server went away");
            bytes.remove_prefix(size_t(n));
        }
    }
    size_t read(char *into, size_t max, std::chrono::milliseconds timeout) override
    {
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, int(timeout.count())) == 0) return 0;
        const ssize_t n = ::recv(_fd, into, max, 0);
        if (n <= 0) throw SftpError("the server ended the file session");
        return size_t(n);
    }

private:
    int _fd;
};

class SftpServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        _folder = fs::temp_directory_path() / ("qv-sftpc-" + std::to_string(random()));
        fs::create_directories(_folder);
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char program[] = "/usr/lib/openssh/sftp-server";
        char *argv[] = {program, nullptr};
        ASSERT_EQ(posix_spawn(&_pid, program, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        _client = std::make_shared<SftpClient>(std::make_unique<SocketPipe>(pair[0]), std::chrono::seconds(20));
    }
    void TearDown() override
    {
        _client.reset();
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
        fs::remove_all(_folder);
    }

    std::string path(const std::string &name) const { return (_folder / name).string(); }
    static std::string randomBytes(size_t n, unsigned seed)
    {
        std::mt19937 gen(seed);
        std::string out(n, '\0');
        for (auto &c : out) c = char(gen());
        return out;
    }
    static std::string contentOf(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path _folder;
    pid_t _pid = -1;
    std::shared_ptr<SftpClient> _client;
};

TEST_F(SftpServer, OpensVersionThreeAndLearnsTheLimits)
{
    EXPECT_EQ(_client->version(), 3u);
    EXPECT_TRUE(_client->hasExtension("limits@openssh.com"));
    // OpenSSH answers reads of at most 255 KiB.
    EXPECT_GT(_client->limits().maxRead, 32768u);
    EXPECT_LT(_client->limits().maxWrite, _client->limits().maxPacket);
    EXPECT_EQ(_client->realpath(_folder.string() + "/./"), fs::canonical(_folder).string());
}

TEST_F(SftpServer, BlockingCallsKeepNamesAsBytes)
{
    const std::string names[] = {"with space", "quote'\"", "new\nline", std::string("bytes\xff\xfe\x80", 8)};
    for (const auto &name : names) {
        SCOPED_TRACE(name);
        const std::string p = path(name);
        const std::string handle = _client->open(p, kOpenWrite | kOpenCreate | kOpenExclusive);
        _client->write(handle, 0, name);
        const Attrs own = _client->fstat(handle, p);
        _client->close(handle, p);
        EXPECT_TRUE(own.isRegular());
        EXPECT_EQ(contentOf(p), name);
        const std::string reading = _client->open(p, kOpenRead);
        EXPECT_EQ(_client->read(reading, 0, 100, p), name);
        EXPECT_EQ(_client->read(reading, name.size(), 100, p), std::nullopt);
        _client->close(reading, p);
    }
    std::vector<std::string> listed;
    for (const auto &e : _client->listFolder(_folder.string()))
        if (e.name != "." && e.name != "..") listed.push_back(e.name);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected(std::begin(names), std::end(names));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    _client->mkdir(path("dir"));
    EXPECT_TRUE(_client->stat(path("dir")).isDir());
    fs::create_directory_symlink(path("dir"), path("link"));
    EXPECT_TRUE(_client->lstat(path("link")).isLink());
    EXPECT_TRUE(_client->stat(path("link")).isDir());
    EXPECT_EQ(_client->readlink(path("link")), path("dir"));
    _client->rename(path("dir"), path("dir 2"));
    Attrs mode;
    mode.permissions = 0750;
    _client->setstat(path("dir 2"), mode);
    EXPECT_EQ(*_client->lstat(path("dir 2")).permissions & 07777, 0750u);
    _client->rmdir(path("dir 2"));
    _client->remove(path("link"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("link"))));
}

TEST_F(SftpServer, RefusalsNameThePathAndKeepTheSessionUsable)
{
    const std::string missing = path("no such\nfile");
    try {
        _client->open(missing, kOpenRead);
        FAIL() << "opened a missing file";
    } catch (const SftpError &e) {
        EXPECT_EQ(e.status(), StatusCode::NoSuchFile);
        EXPECT_EQ(std::string(e.what()), missing + ": no such file or folder");
    }
    std::ofstream(path("there")) << "x";
    try {
        _client->open(path("there"), kOpenWrite | kOpenCreate | kOpenExclusive);
        FAIL() << "an exclusive create opened an existing file";
    } catch (const SftpError &e) {
        EXPECT_EQ(e.status(), StatusCode::Failure);
    }
    EXPECT_EQ(contentOf(path("there")), "x");
    EXPECT_THROW(_client->rmdir(path("there")), SftpError);
    EXPECT_TRUE(_client->usable());
    EXPECT_TRUE(_client->lstat(path("there")).isRegular());
}

TEST_F(SftpServer, PipelinedReadInSlicesHandlesShortReadsInOrder)
{
    // 256 KiB requests against a server that answers at most 255 KiB: every answer is short.
    const std::string content = randomBytes(3 * 1024 * 1024 + 12345, 1);
    std::ofstream(path("big"), std::ios::binary) << content;
    const std::string handle = _client->open(path("big"), kOpenRead);
    std::string got;
    RemoteFileReader::Options options;
    options.chunk = 256 * 1024;
    options.window = 8;
    RemoteFileReader reader(
        *_client, handle, [&](std::string_view b) { got.append(b); }, options);
    int steps = 0;
    while (!reader.step(Budget{Clock::now() + std::chrono::seconds(10), 512 * 1024})) {
        ++steps;
        ASSERT_LT(steps, 1000);
    }
    EXPECT_GT(steps, 2); // it came in slices
    EXPECT_EQ(got.size(), content.size());
    EXPECT_TRUE(got == content);
    EXPECT_EQ(reader.bytesDone(), content.size());
    EXPECT_EQ(_client->outstanding(), 0u);
    _client->close(handle);
}

TEST_F(SftpServer, PipelinedReadFromAnOffsetUpToACapAndOfAnEmptyFile)
{
    const std::string content = randomBytes(700000, 2);
    std::ofstream(path("f"), std::ios::binary) << content;
    std::ofstream(path("empty"));
    struct Case {
        const char *name;
        uint64_t start;
        std::optional<uint64_t> end;
        std::optional<uint64_t> sizeHint;
        std::string expected;
    };
    const Case cases[] = {
        {"f", 1000, std::nullopt, std::nullopt, content.substr(1000)},
        {"f", 0, 100001, 700000, content.substr(0, 100001)},
        {"f", 0, 5000000, 700000, content},
        {"empty", 0, std::nullopt, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end.value_or(0)));
        const std::string handle = _client->open(path(c.name), kOpenRead);
        std::string got;
        RemoteFileReader::Options options;
        options.chunk = 32 * 1024;
        options.start = c.start;
        options.end = c.end;
        options.sizeHint = c.sizeHint;
        RemoteFileReader reader(
            *_client, handle, [&](std::string_view b) { got.append(b); }, options);
        while (!reader.step(Budget::unlimited())) { }
        EXPECT_TRUE(got == c.expected) << got.size() << " bytes against " << c.expected.size();
        _client->close(handle);
    }
}

TEST_F(SftpServer, PipelinedWriteAndReadShareTheClientWithBlockingCalls)
{
    const std::string source = randomBytes(2 * 1024 * 1024 + 777, 3);
    const std::string other = randomBytes(1500000, 4);
    std::ofstream(path("other"), std::ios::binary) << other;

    const std::string out = _client->open(path("copy"), kOpenWrite | kOpenCreate | kOpenTruncate);
    size_t taken = 0;
    // The source gives odd-sized pieces; the offsets still follow one another.
    RemoteFileWriter::Options wo;
    wo.chunk = 64 * 1024;
    RemoteFileWriter writer(
        *_client, out,
        [&](char *into, size_t max) {
            const size_t n = std::min({max, size_t(10007), source.size() - taken});
            std::memcpy(into, source.data() + taken, n);
            taken += n;
            return n;
        },
        wo);
    const std::string in = _client->open(path("other"), kOpenRead);
    std::string got;
    RemoteFileReader reader(*_client, in, [&](std::string_view b) { got.append(b); }, {});
    bool wrote = false, read = false;
    while (!wrote || !read) {
        wrote = writer.step(Budget::forMillis(1000, 128 * 1024));
        read = reader.step(Budget::forMillis(1000, 128 * 1024));
        // A blocking call between slices while both jobs have requests outstanding.
        EXPECT_TRUE(_client->stat(_folder.string()).isDir());
    }
    EXPECT_EQ(writer.bytesDone(), source.size());
    _client->close(out);
    _client->close(in);
    EXPECT_TRUE(contentOf(path("copy")) == source);
    EXPECT_TRUE(got == other);
}

TEST_F(SftpServer, AnAbandonedJobLeavesTheClientUsable)
{
    std::ofstream(path("f"), std::ios::binary) << randomBytes(4 * 1024 * 1024, 5);
    const std::string handle = _client->open(path("f"), kOpenRead);
    {
        RemoteFileReader reader(*_client, handle, [](std::string_view) {}, {});
        EXPECT_FALSE(reader.step(Budget{Clock::now() + std::chrono::seconds(5), 1}));
        EXPECT_GT(_client->outstanding(), 0u);
    }
    EXPECT_EQ(_client->outstanding(), 0u);
    // The replies to the abandoned requests arrive and are dropped.
    _client->close(handle);
    EXPECT_EQ(_client->realpath("/"), "/");
    // A failing sink ends the job with its own exception.
    const std::string again = _client->open(path("f"), kOpenRead);
    RemoteFileReader failing(*_client, again, [](std::string_view) { throw std::runtime_error("disk full"); }, {});
    EXPECT_THROW(failing.step(Budget::unlimited()), std::runtime_error);

    // A job whose client went (the connection ended) fails at its next step and goes quietly.
    RemoteFileReader orphan(*_client, again, [](std::string_view) {}, {});
    EXPECT_FALSE(orphan.step(Budget{Clock::now() + std::chrono::seconds(5), 1}));
    _client.reset();
    try {
        orphan.step(Budget::unlimited());
        FAIL() << "stepped without its client";
    } catch (const SftpError &e) {
        EXPECT_STREQ(e.what(), "the file session ended");
    }
}

TEST_F(SftpServer, JobsLetGoOnAnotherThreadLeaveTheirRepliesToTheClient)
{
    // A transfer may end on its own thread while the connection's thread still has the client:
    // its jobs go there, untouched by the client, and the replies still due come in afterwards.
    std::ofstream(path("f"), std::ios::binary) << randomBytes(4 * 1024 * 1024, 6);
    const std::string in = _client->open(path("f"), kOpenRead);
    const std::string out = _client->open(path("w"), kOpenWrite | kOpenCreate | kOpenTruncate);
    const std::string block = randomBytes(64 * 1024, 7);
    auto reader = std::make_unique<RemoteFileReader>(
        *_client, in, [](std::string_view) {}, RemoteFileReader::Options{});
    RemoteFileWriter::Options wo;
    wo.chunk = 64 * 1024;
    auto writer = std::make_unique<RemoteFileWriter>(
        *_client, out,
        [&](char *into, size_t max) {
            const size_t n = std::min(max, block.size());
            std::memcpy(into, block.data(), n);
            return n;
        },
        wo);
    // The writer's short answers may all be in by now; the reader's long ones cannot.
    EXPECT_FALSE(writer->step(Budget{Clock::now() + std::chrono::seconds(5), 4 * 64 * 1024}));
    EXPECT_FALSE(reader->step(Budget{Clock::now() + std::chrono::seconds(5), 1}));
    const size_t due = _client->outstanding();
    ASSERT_GT(due, 0u);
    std::thread([&] {
        reader->letGo();
        writer->letGo();
        reader.reset();
        writer.reset();
    }).join();
    EXPECT_EQ(_client->outstanding(), due);
    // The replies land in what the handlers keep, not in the jobs that are gone.
    _client->wait([&] { return _client->outstanding() == 0; });
    _client->close(in);
    _client->close(out);
    EXPECT_EQ(_client->realpath("/"), "/");
}

TEST_F(SftpServer, AWriteIntoAReadOnlyHandleFailsWithThePath)
{
    std::ofstream(path("ro")) << "x";
    const std::string handle = _client->open(path("ro"), kOpenRead);
    RemoteFileWriter::Options options;
    options.path = path("ro");
    bool given = false;
    RemoteFileWriter writer(
        *_client, handle,
        [&](char *into, size_t) {
            if (given) return size_t(0);
            given = true;
            into[0] = 'y';
            return size_t(1);
        },
        options);
    try {
        while (!writer.step(Budget::unlimited())) { }
        FAIL() << "wrote into a read-only handle";
    } catch (const SftpError &e) {
        EXPECT_EQ(std::string(e.what()).rfind(path("ro") + ": ", 0), 0u) << e.what();
    }
    _client->close(handle);
}

TEST_F(SftpServer, RemovesATreeInStepsWithoutFollowingLinks)
{
    fs::create_directories(_folder / "keep" / "inner");
    std::ofstream(_folder / "keep" / "inner" / "precious") << "x";
    const fs::path tree = _folder / "tree";
    for (int d = 0; d < 5; ++d) {
        const fs::path sub = tree / ("sub " + std::to_string(d)) / "deeper";
        fs::create_directories(sub);
        for (int f = 0; f < 120; ++f) std::ofstream(sub / ("f\n" + std::to_string(f))) << f;
    }
    fs::create_directory_symlink(_folder / "keep", tree / "link to keep");
    fs::create_directory_symlink(_folder / "keep", tree / "sub 0" / "link");

    RemoteRemoval removal(tree.string());
    int steps = 1;
    // A deadline already passed: each step does one turn of work.
    while (!removal.step(*_client, Clock::now())) ++steps;
    EXPECT_GT(steps, 10);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_TRUE(fs::exists(_folder / "keep" / "inner" / "precious"));
    EXPECT_EQ(_client->outstanding(), 0u);

    // A file, a link to a folder named on its own, and a missing path.
    std::ofstream(path("file")) << "x";
    fs::create_directory_symlink(_folder / "keep", _folder / "lonely");
    for (const char *name : {"file", "lonely"}) {
        RemoteRemoval single(path(name));
        EXPECT_TRUE(single.step(*_client, Clock::now()));
        EXPECT_FALSE(fs::exists(fs::symlink_status(path(name))));
    }
    EXPECT_TRUE(fs::exists(_folder / "keep" / "inner" / "precious"));
    RemoteRemoval missing(path("missing"));
    try {
        missing.step(*_client, Clock::now());
        FAIL() << "removed a missing path";
    } catch (const SftpError &e) {
        EXPECT_EQ(std::string(e.what()), path("missing") + ": no such file or folder");
    }
}

} // namespace sftp_client_test
