// Opening and saving files through the real libzelvik.so on a side connection to a throw-away
// sshd (whose files are this machine's: it runs as the test's user), checked against the disk:
// the stamp catches a change made on the server meanwhile, saving without a stamp overwrites,
// the safe way replaces the file whole and keeps its permissions (and, as root, its owner),
// writing in place keeps the file itself, links are followed, a folder that refuses new files and
// a file that cannot be written are told apart, a save cut by a dropped connection leaves no
// hidden copy for long; and the file history's operations over the sealed store with the local
// key from a private keyring.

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

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>
#include <variant>

namespace edit_core_test {

namespace fs = std::filesystem;
using qv::test::RealCore;
using qv::test::TestSshd;
using Log = qv::test::StreamLog<wire::TerminalEvent>;

enum : int32_t {
    kAnswerHostKey = 44,
    kConnectionClose = 90,
    kConnectionOpen = 96,
    kHistoryAdd = 130,
    kHistoryClear = 131,
    kHistoryEnforce = 132,
    kHistoryInit = 133,
    kHistoryList = 134,
    kHistoryRead = 135,
    kHistoryUsedBytes = 136,
    kFsEditOpen = 142,
    kFsEditSave = 143,
    kLocalKeyRef = 166,
};

constexpr uint64_t kLimit = 5'242'880;

RealCore &core() { return RealCore::instance(); }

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

std::string contentOf(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void write(const fs::path &p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }
std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
struct stat statOf(const fs::path &p)
{
    struct stat s { };
    EXPECT_EQ(::stat(p.c_str(), &s), 0) << p;
    return s;
}

// A relay from a port of 127.0.0.1 to another that, once armed, cuts both ways after the client
// has sent a given number of bytes more: a connection that drops at a known point of a transfer.
class CuttingRelay {
public:
    explicit CuttingRelay(uint16_t target) : _target(target)
    {
        _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (::bind(_listen, reinterpret_cast<sockaddr *>(&at), length) != 0 || ::listen(_listen, 1) != 0 ||
            ::getsockname(_listen, reinterpret_cast<sockaddr *>(&at), &length) != 0)
            return;
        _port = ntohs(at.sin_port);
        _accepting = std::thread([this] { serve(); });
    }
    ~CuttingRelay()
    {
        ::shutdown(_listen, SHUT_RDWR);
        cutNow();
        if (_accepting.joinable()) _accepting.join();
        for (std::thread &t : _pumps)
            if (t.joinable()) t.join();
        ::close(_listen);
        if (_client >= 0) ::close(_client);
        if (_server >= 0) ::close(_server);
    }
    uint16_t port() const { return _port; }
    void cutAfter(int64_t bytes) { _left = bytes; }
    // True once the armed cut happened (not when a side merely closed).
    bool cut() const { return _cut; }

private:
    void serve()
    {
        const int client = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(_target);
        _client = client;
        _server = server;
        if (::connect(server, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            cutNow();
            return;
        }
        _pumps.emplace_back([this] { pump(_client, _server, true); });
        _pumps.emplace_back([this] { pump(_server, _client, false); });
    }
    void pump(int from, int to, bool counted)
    {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(from, buffer, sizeof buffer);
            if (n <= 0) break;
            if (counted && _left >= 0 && (_left -= n) <= 0) {
                _cut = true;
                break;
            }
            for (ssize_t sent = 0; sent < n;) {
                const ssize_t w = ::send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
                if (w <= 0) return cutNow();
                sent += w;
            }
        }
        cutNow();
    }
    void cutNow()
    {
        if (_client >= 0) ::shutdown(_client, SHUT_RDWR);
        if (_server >= 0) ::shutdown(_server, SHUT_RDWR);
    }

    uint16_t _target;
    uint16_t _port = 0;
    int _listen = -1;
    std::atomic<int> _client{-1};
    std::atomic<int> _server{-1};
    std::atomic<int64_t> _left{-1};
    std::atomic<bool> _cut{false};
    std::thread _accepting;
    std::vector<std::thread> _pumps;
};

class EditCore : public qv::test::SshdSuite {
protected:
    static void SetUpTestSuite()
    {
        SshdSuite::SetUpTestSuite();
        _side = 9'100'001;
        if (auto port = connect(*_side, _sshd->port())) _port = *port;
        else _side.reset();
    }
    static void TearDownTestSuite()
    {
        if (_side) disconnect(*_side, _port);
        SshdSuite::TearDownTestSuite();
    }
    // Opens the side connection `id` to the test's sshd through `port` of 127.0.0.1; the port of
    // its events, or none when it did not connect.
    static std::optional<int64_t> connect(uint64_t id, uint16_t port)
    {
        wire::SshHop hop;
        hop.address = _sshd->address();
        hop.port = port;
        hop.username = _sshd->userName();
        hop.auths.push_back(wire::SshAuthKey{_sshd->userPrivateKey(), std::nullopt});
        const int64_t events = core().stream(kConnectionOpen, id, hop, std::vector<wire::SshHop>{});
        bool answered = false;
        const Log log = core().waitForLog<wire::TerminalEvent>(events, [&](const Log &l) {
            for (const auto &e : l.events) {
                if (auto *q = std::get_if<wire::TerminalEventHostKeyRequest>(&e); q && !answered) {
                    core().async(kAnswerHostKey, q->requestId, true);
                    answered = true;
                }
                if (std::holds_alternative<wire::TerminalEventConnected>(e)) return true;
            }
            return l.closed;
        });
        if (log.closed) return std::nullopt;
        return events;
    }
    static void disconnect(uint64_t id, int64_t events)
    {
        core().async(kConnectionClose, id);
        core().waitForLog<wire::TerminalEvent>(events, [](const Log &l) { return l.closed; });
    }
    void SetUp() override
    {
        ASSERT_TRUE(core().loaded()) << core().loadError();
        ASSERT_TRUE(_side.has_value()) << "the side connection did not open";
        std::random_device random;
        _folder = fs::temp_directory_path() / ("qv-edit-" + std::to_string(random()));
        fs::create_directories(_folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(_folder, fs::perms::owner_all, ignored);
        fs::remove_all(_folder, ignored);
    }

    static wire::EditFile opened(const fs::path &p)
    {
        const auto answer = call<wire::EditOpen>(kFsEditOpen, _side, p.string(), kLimit);
        EXPECT_TRUE(answer.ok()) << answer.error;
        if (!answer.ok()) return {};
        const auto *file = std::get_if<wire::EditOpenOpened>(&*answer.value);
        EXPECT_NE(file, nullptr) << "not opened: variant " << answer.value->index();
        return file ? file->field0 : wire::EditFile{};
    }
    static Answer<wire::EditSave> save(const fs::path &p, std::string_view text,
                                       const std::optional<wire::EditStamp> &expected,
                                       wire::SaveWay way = wire::SaveWay::Replace,
                                       std::optional<uint64_t> side = std::nullopt)
    {
        return call<wire::EditSave>(kFsEditSave, side ? side : _side, p.string(), bytes(text), expected, uint8_t(way),
                                    kLimit);
    }
    // The names in the folder of `file` that begin as its hidden copies do.
    std::vector<std::string> hiddenCopiesOf(const fs::path &file) const
    {
        const std::string head = "." + file.filename().string() + ".qv-";
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().rfind(head, 0) == 0) names.push_back(entry.path().filename());
        return names;
    }

    static inline std::optional<uint64_t> _side;
    static inline int64_t _port = 0;
    fs::path _folder;
};

TEST_F(EditCore, OpensSavesSafelyAndCatchesChangesMadeMeanwhile)
{
    const fs::path file = _folder / "app.conf";
    write(file, "port = 80\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const wire::EditFile first = opened(file);
    EXPECT_EQ(first.path, file.string());
    EXPECT_EQ(first.content, bytes("port = 80\n"));
    EXPECT_EQ(first.item.size, 10u);
    EXPECT_EQ(first.item.name, "app.conf");
    const ino_t before = statOf(file).st_ino;

    // The safe way: the whole file replaced, its permissions kept, no hidden file left behind.
    const auto saved = save(file, "port = 81\n", first.stamp);
    ASSERT_TRUE(saved.ok()) << saved.error;
    const auto *done = std::get_if<wire::EditSaveSaved>(&*saved.value);
    ASSERT_NE(done, nullptr) << saved.value->index();
    EXPECT_EQ(contentOf(file), "port = 81\n");
    EXPECT_NE(statOf(file).st_ino, before);
    EXPECT_EQ(statOf(file).st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(_folder), fs::directory_iterator()), 1);

    // The stamp of the first open no longer matches: the server's present text comes back.
    const auto stale = save(file, "port = 82\n", first.stamp);
    ASSERT_TRUE(stale.ok()) << stale.error;
    const auto *changed = std::get_if<wire::EditSaveChanged>(&*stale.value);
    ASSERT_NE(changed, nullptr) << stale.value->index();
    ASSERT_TRUE(changed->current.has_value());
    EXPECT_EQ(changed->current->content, bytes("port = 81\n"));
    EXPECT_EQ(contentOf(file), "port = 81\n");

    // The server already holds the text being saved (a save whose answer was lost after its
    // rename, sent again): saved, not a change made meanwhile.
    const auto resent = save(file, "port = 81\n", first.stamp);
    ASSERT_TRUE(resent.ok()) << resent.error;
    EXPECT_TRUE(std::holds_alternative<wire::EditSaveSaved>(*resent.value)) << resent.value->index();
    EXPECT_EQ(contentOf(file), "port = 81\n");

    // A change of the same size within the same second is still caught (the content's hash).
    write(file, "port = 99\n");
    const auto sameSize = save(file, "port = 83\n", done->stamp);
    ASSERT_TRUE(sameSize.ok()) << sameSize.error;
    EXPECT_TRUE(std::holds_alternative<wire::EditSaveChanged>(*sameSize.value));
    EXPECT_EQ(contentOf(file), "port = 99\n");

    // Without a stamp (the user chose to overwrite) it writes.
    const auto forced = save(file, "port = 84\n", std::nullopt);
    ASSERT_TRUE(forced.ok()) << forced.error;
    EXPECT_TRUE(std::holds_alternative<wire::EditSaveSaved>(*forced.value));
    EXPECT_EQ(contentOf(file), "port = 84\n");

    // Gone meanwhile: changed, with no present file.
    const wire::EditFile again = opened(file);
    fs::remove(file);
    const auto gone = save(file, "port = 85\n", again.stamp);
    ASSERT_TRUE(gone.ok()) << gone.error;
    const auto *goneChange = std::get_if<wire::EditSaveChanged>(&*gone.value);
    ASSERT_NE(goneChange, nullptr);
    EXPECT_FALSE(goneChange->current.has_value());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(EditCore, WritesInPlaceFollowsLinksAndRefusesWhatItCannotOpen)
{
    const fs::path file = _folder / "notes.txt";
    write(file, "one\n");
    const ino_t inode = statOf(file).st_ino;
    const auto inPlace = save(file, "two\n", opened(file).stamp, wire::SaveWay::InPlace);
    ASSERT_TRUE(inPlace.ok()) << inPlace.error;
    EXPECT_TRUE(std::holds_alternative<wire::EditSaveSaved>(*inPlace.value));
    EXPECT_EQ(contentOf(file), "two\n");
    EXPECT_EQ(statOf(file).st_ino, inode);

    // A link: its file is edited and the link stays a link.
    const fs::path link = _folder / "link.txt";
    fs::create_symlink(file, link);
    const wire::EditFile viaLink = opened(link);
    EXPECT_EQ(viaLink.path, file.string());
    const auto linked = save(link, "three\n", viaLink.stamp);
    ASSERT_TRUE(linked.ok()) << linked.error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(file), "three\n");

    const auto folder = call<wire::EditOpen>(kFsEditOpen, _side, _folder.string(), kLimit);
    ASSERT_TRUE(folder.ok()) << folder.error;
    EXPECT_TRUE(std::holds_alternative<wire::EditOpenNotAFile>(*folder.value));
    const auto large = call<wire::EditOpen>(kFsEditOpen, _side, file.string(), uint64_t(3));
    ASSERT_TRUE(large.ok()) << large.error;
    const auto *tooLarge = std::get_if<wire::EditOpenTooLarge>(&*large.value);
    ASSERT_NE(tooLarge, nullptr);
    EXPECT_EQ(tooLarge->size, 6u);
    const auto missing = call<wire::EditOpen>(kFsEditOpen, _side, (_folder / "missing").string(), kLimit);
    EXPECT_EQ(missing.error, (_folder / "missing").string() + ": no such file or folder");
    const auto local = call<wire::EditOpen>(kFsEditOpen, std::optional<uint64_t>(), file.string(), kLimit);
    EXPECT_FALSE(local.ok());
}

TEST_F(EditCore, TellsAFolderThatRefusesNewFilesFromAFileThatCannotBeWritten)
{
    if (::geteuid() == 0) {
        // Root writes anywhere; what it must keep is the owner of someone else's file.
        const fs::path file = _folder / "theirs.txt";
        write(file, "a\n");
        ASSERT_EQ(::chown(file.c_str(), 4242, 4343), 0);
        const auto saved = save(file, "b\n", opened(file).stamp);
        ASSERT_TRUE(saved.ok()) << saved.error;
        EXPECT_TRUE(std::holds_alternative<wire::EditSaveSaved>(*saved.value));
        EXPECT_EQ(statOf(file).st_uid, 4242u);
        EXPECT_EQ(statOf(file).st_gid, 4343u);
        EXPECT_EQ(contentOf(file), "b\n");
        return;
    }
    const fs::path writable = _folder / "writable.txt";
    const fs::path locked = _folder / "locked.txt";
    write(writable, "a\n");
    write(locked, "a\n");
    fs::permissions(locked, fs::perms::owner_read);
    const auto writableStamp = opened(writable).stamp;
    const auto lockedStamp = opened(locked).stamp;
    fs::permissions(_folder, fs::perms::owner_read | fs::perms::owner_exec);

    const auto refused = save(writable, "b\n", writableStamp);
    ASSERT_TRUE(refused.ok()) << refused.error;
    const auto *folder = std::get_if<wire::EditSaveFolderNotWritable>(&*refused.value);
    ASSERT_NE(folder, nullptr) << refused.value->index();
    ASSERT_TRUE(folder->item.has_value());
    EXPECT_EQ(folder->item->name, "writable.txt");
    const auto inPlace = save(writable, "b\n", writableStamp, wire::SaveWay::InPlace);
    ASSERT_TRUE(inPlace.ok()) << inPlace.error;
    EXPECT_TRUE(std::holds_alternative<wire::EditSaveSaved>(*inPlace.value));
    EXPECT_EQ(contentOf(writable), "b\n");

    const auto denied = save(locked, "b\n", lockedStamp, wire::SaveWay::InPlace);
    ASSERT_TRUE(denied.ok()) << denied.error;
    EXPECT_TRUE(std::holds_alternative<wire::EditSavePermissionDenied>(*denied.value));
    EXPECT_EQ(contentOf(locked), "a\n");
}

TEST_F(EditCore, ASaveCutByADroppedConnectionLeavesNoHiddenCopyForTheNextOpenOrSave)
{
    const std::string text(4 << 20, 'n');
    for (const bool thenSave : {false, true}) {
        SCOPED_TRACE(thenSave ? "saved again" : "opened again");
        const fs::path file = _folder / (thenSave ? "saved.txt" : "opened.txt");
        write(file, "old\n");
        CuttingRelay relay(_sshd->port());
        ASSERT_NE(relay.port(), 0);
        const uint64_t cutSide = thenSave ? 9'100'003 : 9'100'002;
        const auto events = connect(cutSide, relay.port());
        ASSERT_TRUE(events.has_value());

        // A quarter of the way into the hidden copy's text the connection is gone.
        relay.cutAfter(1 << 20);
        const auto cutShort = save(file, text, std::nullopt, wire::SaveWay::Replace, cutSide);
        EXPECT_FALSE(cutShort.ok());
        EXPECT_TRUE(relay.cut());
        EXPECT_EQ(contentOf(file), "old\n");
        ASSERT_EQ(hiddenCopiesOf(file).size(), 1u) << "the cut did not leave the copy it is about";

        // The next open or save of the file, on another connection to the server, removes it.
        if (thenSave) {
            const auto saved = save(file, "new\n", std::nullopt);
            ASSERT_TRUE(saved.ok()) << saved.error;
            EXPECT_TRUE(std::holds_alternative<wire::EditSaveSaved>(*saved.value));
            EXPECT_EQ(contentOf(file), "new\n");
        } else {
            EXPECT_EQ(opened(file).content, bytes("old\n"));
        }
        EXPECT_TRUE(hiddenCopiesOf(file).empty());
        disconnect(cutSide, *events);
    }
}

TEST_F(EditCore, ASafeSaveRemovesOnlyItsFilesOwnHiddenCopiesLeftLongAgo)
{
    const fs::path file = _folder / "notes.txt";
    write(file, "one\n");
    const auto now = ::time(nullptr);
    const auto plant = [&](const std::string &name, time_t at) {
        const fs::path p = _folder / name;
        write(p, "left\n");
        const timespec times[2] = {{at, 0}, {at, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        return p;
    };
    const time_t old = now - 3600;
    const fs::path gone = plant(".notes.txt.qv-0123456789ab.tmp", old);
    const std::vector<fs::path> kept = {
        plant(".notes.txt.qv-fedcba987654.tmp", now),      // may be a save still running
        plant(".notes.txt.qv-0123456789AB.tmp", old),      // not our digits
        plant(".notes.txt.qv-0123456789a.tmp", old),       // one digit short
        plant(".notes.txt.qv-0123456789abc.tmp", old),     // one digit more
        plant(".notes.txt.qv-0123456789ab.tmp.keep", old), // more after the name
        plant("x.notes.txt.qv-0123456789ab.tmp", old),     // more before it
        plant(".other.txt.qv-0123456789ab.tmp", old),      // another file's
        plant("notes.txt.qv-0123456789ab.tmp", old),       // not hidden
    };
    const fs::path target = plant("target.txt", old);
    const fs::path link = _folder / ".notes.txt.qv-aaaaaaaaaaaa.tmp";
    fs::create_symlink(target, link);
    const timespec times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    const fs::path folder = _folder / ".notes.txt.qv-bbbbbbbbbbbb.tmp";
    fs::create_directory(folder);

    const auto saved = save(file, "two\n", opened(file).stamp);
    ASSERT_TRUE(saved.ok()) << saved.error;
    EXPECT_TRUE(std::holds_alternative<wire::EditSaveSaved>(*saved.value));
    EXPECT_EQ(contentOf(file), "two\n");
    EXPECT_FALSE(fs::exists(gone));
    for (const fs::path &p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(target), "left\n");
    EXPECT_TRUE(fs::is_directory(folder));
}

// --- The file history through the core -----------------------------------------------------------

TEST(FileHistoryThroughTheCore, KeepsListsReadsPrunesAndClearsVersions)
{
    ASSERT_TRUE(core().loaded()) << core().loadError();
    if (!std::getenv("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
    EXPECT_EQ(call<std::vector<wire::FileVersionItem>>(kHistoryList, std::optional<std::string>(),
                                                       std::optional<std::string>())
                  .error,
              "the file history is not open");

    const auto keyRef = call<std::vector<uint8_t>>(kLocalKeyRef);
    ASSERT_TRUE(keyRef.ok()) << keyRef.error;
    std::random_device random;
    const fs::path folder = fs::temp_directory_path() / ("qv-edit-history-" + std::to_string(random()));
    const std::string store = (folder / "file-history").string();
    ASSERT_TRUE(call<std::monostate>(kHistoryInit, store, *keyRef.value).ok());
    const wire::FileHistoryLimits limits{50, 30, 104'857'600};
    const int64_t now = 1'765'000'000'000;
    ASSERT_TRUE(call<std::monostate>(kHistoryEnforce, now, limits).ok());

    const auto a = call<wire::FileVersionItem>(kHistoryAdd, std::string("h1"), std::string("web"),
                                               std::string("/etc/a"), bytes("old\n"), now, limits);
    ASSERT_TRUE(a.ok()) << a.error;
    const auto b = call<wire::FileVersionItem>(kHistoryAdd, std::string("h1"), std::string("web"),
                                               std::string("/etc/a"), bytes("older?\n"), now + 1, limits);
    ASSERT_TRUE(b.ok()) << b.error;
    EXPECT_EQ(a.value->serverLabel, "web");
    EXPECT_EQ(a.value->size, 4u);

    // Opened again, as after a restart.
    ASSERT_TRUE(call<std::monostate>(kHistoryInit, store, *keyRef.value).ok());
    const auto listed = call<std::vector<wire::FileVersionItem>>(kHistoryList, std::optional<std::string>("h1"),
                                                                 std::optional<std::string>("/etc/a"));
    ASSERT_TRUE(listed.ok()) << listed.error;
    ASSERT_EQ(listed.value->size(), 2u);
    EXPECT_EQ(listed.value->at(0).id, b.value->id);
    EXPECT_EQ(listed.value->at(1).id, a.value->id);
    EXPECT_TRUE(call<std::vector<wire::FileVersionItem>>(kHistoryList, std::optional<std::string>("h2"),
                                                         std::optional<std::string>("/etc/a"))
                    .value->empty());
    EXPECT_EQ(call<std::vector<uint8_t>>(kHistoryRead, a.value->id).value, bytes("old\n"));
    EXPECT_GT(call<uint64_t>(kHistoryUsedBytes).value.value_or(0), 0u);

    ASSERT_TRUE(call<std::monostate>(kHistoryClear).ok());
    EXPECT_EQ(call<uint64_t>(kHistoryUsedBytes).value, 0u);
    EXPECT_FALSE(call<std::vector<uint8_t>>(kHistoryRead, a.value->id).ok());
    fs::remove_all(folder);
}

} // namespace edit_core_test
