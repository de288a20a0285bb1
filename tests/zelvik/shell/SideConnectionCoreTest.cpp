// Side connections through the real libzelvik.so against a throw-away sshd on loopback: one comes
// up after its server-key question, its home and a folder list over SFTP (files, a folder, a link
// to a folder, a dangling link), a missing folder fails with a message, closing ends its stream
// without an error and later listings fail; a refused sign-in ends the stream with the reason
// before any "connected"; the same listing of this machine without a connection id.

#include "tests/support/RealCore.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/TerminalRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <variant>

namespace side_connection_core_test {

namespace fs = std::filesystem;
using qv::test::RealCore;
using qv::test::TestSshd;
using Log = qv::test::StreamLog<wire::TerminalEvent>;

enum : int32_t {
    kAnswerHostKey = 44,
    kConnectionClose = 90,
    kConnectionDetails = 91,
    kConnectionOpen = 96,
    kFsHome = 144,
    kFsList = 145,
    kOpenSsh = 180,
    kTerminalClose = 322,
};

RealCore &core() { return RealCore::instance(); }

template<class V> bool has(const Log &log)
{
    for (const auto &e : log.events)
        if (std::holds_alternative<V>(e)) return true;
    return false;
}

// The decoded result of an asynchronous call, or its error message.
template<class R> struct Answer {
    std::optional<R> value;
    std::string error;
};
template<class R> Answer<R> call(int32_t id, const std::optional<uint64_t> &connection,
                                 const std::optional<std::string> &path = std::nullopt)
{
    RealCore::Message reply = path ? core().async(id, connection, *path) : core().async(id, connection);
    if (reply.empty()) return {std::nullopt, "no reply"};
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    if (reply[0] != uint8_t(wire::ReplyAction::Success)) return {std::nullopt, reader.string()};
    R out{};
    wire::decode(reader, out);
    return {std::move(out), {}};
}

class SideConnectionCore : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core().loaded()) << core().loadError();
        std::random_device random;
        _folder = fs::temp_directory_path() / ("qv-side-" + std::to_string(random()));
        fs::create_directories(_folder / "sub");
        std::ofstream(_folder / "a.txt") << "hello";
        fs::create_directory_symlink(_folder / "sub", _folder / "to-sub");
        fs::create_symlink(_folder / "gone", _folder / "dangling");
    }
    void TearDown() override { fs::remove_all(_folder); }

    static wire::SshHop hop()
    {
        wire::SshHop h;
        h.address = _sshd->address();
        h.port = _sshd->port();
        h.username = _sshd->userName();
        h.auths.push_back(wire::SshAuthKey{_sshd->userPrivateKey(), std::nullopt});
        return h;
    }

    // Waits by the connection's events until `done`; answers its server-key question.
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

    void checkListing(const std::vector<wire::FileItem> &items)
    {
        ASSERT_EQ(items.size(), 4u);
        struct Expected {
            const char *name;
            bool isDir;
            bool isLink;
        };
        const Expected expected[] = {
            {"a.txt", false, false}, {"dangling", false, true}, {"sub", true, false}, {"to-sub", true, true}};
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(items[i].name, expected[i].name);
            EXPECT_EQ(items[i].path, (_folder / expected[i].name).string());
            EXPECT_EQ(items[i].isDir, expected[i].isDir);
            EXPECT_EQ(items[i].isLink, expected[i].isLink);
        }
        EXPECT_EQ(items[0].size, 5u);
        // The mode carries the type bits with the permissions.
        EXPECT_EQ(items[0].mode, 0100000u | uint32_t(fs::status(_folder / "a.txt").permissions() & fs::perms::all));
        EXPECT_EQ(items[2].mode & 0170000u, 0040000u);
        EXPECT_EQ(items[3].mode & 0170000u, 0120000u);
        EXPECT_TRUE(items[0].modified.has_value());
        EXPECT_TRUE(items[0].uid.has_value());
    }

    static inline uint64_t _nextId = 7'700'000;
    fs::path _folder;
};

TEST_F(SideConnectionCore, ListsFoldersOverSftpUntilClosed)
{
    const uint64_t id = ++_nextId;
    const int64_t port = core().stream(kConnectionOpen, id, hop(), std::vector<wire::SshHop>{});
    Log log = waitFor(port, [](const Log &l) { return has<wire::TerminalEventConnected>(l) || l.closed; });
    ASSERT_TRUE(has<wire::TerminalEventConnected>(log)) << log.error;
    ASSERT_FALSE(has<wire::TerminalEventClosed>(log));

    const auto home = call<std::string>(kFsHome, id);
    ASSERT_TRUE(home.value) << home.error;
    EXPECT_EQ(home.value->substr(0, 1), "/");

    const auto listed = call<std::vector<wire::FileItem>>(kFsList, id, _folder.string());
    ASSERT_TRUE(listed.value) << listed.error;
    checkListing(*listed.value);

    const auto missing = call<std::vector<wire::FileItem>>(kFsList, id, (_folder / "nothing").string());
    ASSERT_FALSE(missing.value);
    EXPECT_NE(missing.error.find("no such file or folder"), std::string::npos) << missing.error;

    EXPECT_EQ(core().async(kConnectionClose, id).at(0), uint8_t(wire::ReplyAction::Success));
    log = waitFor(port, [](const Log &l) { return l.closed; });
    EXPECT_TRUE(log.error.empty()) << log.error;
    const auto *closed = std::get_if<wire::TerminalEventClosed>(&log.events.back());
    ASSERT_NE(closed, nullptr);
    EXPECT_FALSE(closed->error.has_value()) << *closed->error;

    // Gone from the core's side connections once its stream ended.
    const auto after = call<std::vector<wire::FileItem>>(kFsList, id, _folder.string());
    ASSERT_FALSE(after.value);
    EXPECT_FALSE(after.error.empty());
    // Closing again is no error.
    EXPECT_EQ(core().async(kConnectionClose, id).at(0), uint8_t(wire::ReplyAction::Success));
}

TEST_F(SideConnectionCore, RefusedSignInEndsTheStreamBeforeConnecting)
{
    wire::SshHop refused = hop();
    refused.auths = {wire::SshAuthPassword{"not-the-password"}};
    const int64_t port = core().stream(kConnectionOpen, ++_nextId, refused, std::vector<wire::SshHop>{});
    const Log log = waitFor(port, [](const Log &l) { return l.closed; });
    ASSERT_TRUE(log.closed);
    EXPECT_FALSE(has<wire::TerminalEventConnected>(log));
    const auto *closed = std::get_if<wire::TerminalEventClosed>(&log.events.back());
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(closed->error.has_value());
    EXPECT_FALSE(closed->error->empty());
}

// A terminal session's own connection carries the file operations too (its details say so), and
// names what it agreed with the server; libssh 0.10 has no post-quantum key exchange.
TEST_F(SideConnectionCore, ATerminalSessionsConnectionListsFolders)
{
    const uint64_t id = ++_nextId;
    wire::SshOpenOptions options;
    options.hop = hop();
    options.cols = 80;
    options.rows = 24;
    const int64_t port = core().stream(kOpenSsh, id, options);
    const Log log = waitFor(port, [](const Log &l) { return has<wire::TerminalEventConnected>(l) || l.closed; });
    ASSERT_TRUE(has<wire::TerminalEventConnected>(log)) << log.error;

    const auto details = core().sync<std::optional<wire::ConnectionDetails>>(kConnectionDetails, id);
    ASSERT_TRUE(details.has_value());
    EXPECT_FALSE(details->kex.value_or("").empty());
    EXPECT_FALSE(details->postQuantum);
    EXPECT_EQ(details->serverSoftware.value_or("").substr(0, 8), "SSH-2.0-");

    const auto listed = call<std::vector<wire::FileItem>>(kFsList, id, _folder.string());
    ASSERT_TRUE(listed.value) << listed.error;
    checkListing(*listed.value);
    core().async(kTerminalClose, id);
    waitFor(port, [](const Log &l) { return l.closed; });
}

TEST_F(SideConnectionCore, WithoutAConnectionThisMachineIsListed)
{
    const auto home = call<std::string>(kFsHome, std::optional<uint64_t>());
    ASSERT_TRUE(home.value) << home.error;
    EXPECT_EQ(home.value->substr(0, 1), "/");
    const auto listed = call<std::vector<wire::FileItem>>(kFsList, std::optional<uint64_t>(), _folder.string());
    ASSERT_TRUE(listed.value) << listed.error;
    checkListing(*listed.value);
}

} // namespace side_connection_core_test
