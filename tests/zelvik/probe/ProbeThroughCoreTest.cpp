// The system probe and completion through the real libzelvik.so, over an SSH session the core
// opened to the test sshd: the side commands run on that session's own connection, a folder
// with shell syntax in its name stays an argument, and a session that cannot run them answers
// nothing.

#include "tests/support/RealCore.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/TerminalRecords.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <algorithm>
#include <filesystem>

namespace {

using qv::test::RealCore;
using qv::test::TestSshd;
using Names = std::optional<std::vector<std::string>>;

template<class T> std::optional<T> result(const RealCore::Message &reply)
{
    if (reply.empty() || reply[0] != uint8_t(wire::ReplyAction::Success)) return std::nullopt;
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    T value{};
    wire::decode(reader, value);
    if (!reader.ok()) return std::nullopt;
    return value;
}

// True when the reply is a success whose optional result is absent.
template<class T> bool answeredNothing(const RealCore::Message &reply)
{
    const auto value = result<std::optional<T>>(reply);
    return value && !*value;
}

template<class... Args> RealCore::Message call(int32_t id, const Args &...args)
{
    wire::Writer w;
    (wire::encode(w, args), ...);
    return RealCore::instance().next(RealCore::instance().callAsync(id, w)).value_or(RealCore::Message{});
}

class ProbeThroughTheCore : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestSshd::Options options;
        options.passwordUser = false;
        _sshd = new TestSshd(options);
        _sshd->start();
    }
    static void TearDownTestSuite()
    {
        delete _sshd;
        _sshd = nullptr;
    }

    // Opens an SSH session through the core and waits until it is connected.
    void openSession()
    {
        RealCore &core = RealCore::instance();
        ASSERT_TRUE(core.loaded()) << core.loadError();
        wire::SshOpenOptions options;
        options.hop.address = _sshd->address();
        options.hop.port = _sshd->port();
        options.hop.username = _sshd->userName();
        options.hop.auths = {wire::SshAuthKey{_sshd->userPrivateKey(), std::nullopt}};
        options.cols = 80;
        options.rows = 24;
        wire::Writer args;
        wire::encode(args, _sessionId);
        wire::encode(args, options);
        int64_t setup = 0;
        _events = core.openStream(180, args, setup);
        ASSERT_EQ(core.next(setup).value_or(RealCore::Message{1}).at(0), uint8_t(wire::ReplyAction::Success));
        while (true) {
            const auto message = core.next(_events);
            ASSERT_TRUE(message && message->at(0) == uint8_t(wire::ReplyAction::Success)) << "the session ended";
            wire::Reader reader(message->data() + 1, message->size() - 1);
            wire::TerminalEvent event;
            wire::decode(reader, event);
            if (auto *question = std::get_if<wire::TerminalEventHostKeyRequest>(&event)) {
                call(44, question->requestId, true);
            } else if (std::holds_alternative<wire::TerminalEventConnected>(event)) {
                return;
            } else if (auto *closed = std::get_if<wire::TerminalEventClosed>(&event)) {
                FAIL() << closed->error.value_or("closed");
            }
        }
    }

    void TearDown() override { call(322, _sessionId); }

    static TestSshd *_sshd;
    static inline uint64_t _lastId = 880000;
    uint64_t _sessionId = ++_lastId;
    int64_t _events = 0;
};

TestSshd *ProbeThroughTheCore::_sshd = nullptr;

TEST_F(ProbeThroughTheCore, DetectsThisMachinesSystem)
{
    ASSERT_NO_FATAL_FAILURE(openSession());
    const auto os = result<std::optional<wire::ServerOsInfo>>(call(101, _sessionId, uint64_t(5000)));
    ASSERT_TRUE(os && *os);
    const wire::ServerOsInfo &info = **os;
    utsname names{};
    uname(&names);
    EXPECT_EQ(info.family, "linux");
    EXPECT_EQ(info.id, "debian");
    EXPECT_EQ(info.name, "Debian GNU/Linux");
    EXPECT_FALSE(info.version.empty());
    EXPECT_EQ(info.kernel, names.release);
    EXPECT_EQ(info.pm, "apt");
    EXPECT_FALSE(info.shell.empty());
    EXPECT_EQ(info.shell.find('/'), std::string::npos);
}

TEST_F(ProbeThroughTheCore, ListsTheBranchesOfAFolderWhoseNameHoldsShellSyntax)
{
    ASSERT_NO_FATAL_FAILURE(openSession());
    const std::string folder = _sshd->folder() + "/it's a \"repo\"; touch pwned $(touch pwned2)";
    std::filesystem::create_directories(folder);
    const std::string git = "git -C '" + std::string(folder).replace(folder.find('\''), 1, "'\\''") + "' ";
    ASSERT_EQ(std::system((git + "init -q -b main && " + git + "-c user.name=t -c user.email=t@t commit -q " +
                           "--allow-empty -m one && " + git + "branch feature/one")
                              .c_str()),
              0);
    const auto branches = result<Names>(call(85, _sessionId, std::string("host-1"), folder));
    ASSERT_TRUE(branches && *branches);
    EXPECT_EQ(**branches, (std::vector<std::string>{"feature/one", "main"}));
    EXPECT_FALSE(std::filesystem::exists(_sshd->home() + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists(_sshd->home() + "/pwned2"));

    // Not absolute, or not a repository: nothing.
    using List = std::vector<std::string>;
    EXPECT_TRUE(answeredNothing<List>(call(85, _sessionId, std::string("host-1"), std::string("repo"))));
    EXPECT_TRUE(answeredNothing<List>(call(85, _sessionId, std::string("host-1"), _sshd->folder())));
}

TEST_F(ProbeThroughTheCore, ListsTheServersCommands)
{
    ASSERT_NO_FATAL_FAILURE(openSession());
    const auto commands = result<Names>(call(86, _sessionId, std::string("host-1")));
    ASSERT_TRUE(commands && *commands);
    for (const char *name : {"sh", "ls", "git"}) {
        EXPECT_TRUE(std::binary_search((*commands)->begin(), (*commands)->end(), name)) << name;
    }
}

TEST(ProbeWithoutASession, AnswersNothing)
{
    ASSERT_TRUE(RealCore::instance().loaded()) << RealCore::instance().loadError();
    EXPECT_TRUE(answeredNothing<wire::ServerOsInfo>(call(101, uint64_t(424242), uint64_t(5000))));
    EXPECT_TRUE(answeredNothing<std::vector<std::string>>(call(86, uint64_t(424242), std::string("h"))));
}

} // namespace
