// Mosh sessions: the server's CONNECT line read strictly, and whole sessions against the test sshd
// with Debian's mosh-server and mosh-client on loopback: typing reaches the remote shell and its
// output comes back after the SSH connection (and the whole SSH server) is gone, the session key
// never shows on mosh-client's command line, and each way the start can fail says why.

#include "zelvik/transport/mosh/MoshSession.h"
#include "zelvik/transport/mosh/MoshConnectLine.h"
#include "zelvik/transport/ssh/QuestionRouter.h"

#include "tests/support/RealCore.h"
#include "tests/support/sshd/TestSshd.h"
#include "tests/zelvik/transport/RecordingListener.h"

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/MoshRecords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

using namespace zelvik::mosh;
using namespace zelvik::transport;
using qv::test::RealCore;
using qv::test::RecordingListener;
using qv::test::TestSshd;

namespace {

// --- The CONNECT line ------------------------------------------------------------------------

constexpr const char *kKey = "4NeCCgvZFe2RnPgrcU1PQw"; // 22 characters, the last one's spare bits zero

struct LineCase {
    const char *name;
    std::string output;
    MoshConnectStatus status;
    uint16_t port = 0;
};

class MoshConnectLineTable : public testing::TestWithParam<LineCase> { };

TEST_P(MoshConnectLineTable, ReadsOnlyAWellFormedLine)
{
    const LineCase &c = GetParam();
    const MoshConnectResult result = findMoshConnect(c.output, MoshPortRange{60000, 61000});
    EXPECT_EQ(result.status, c.status);
    if (c.status == MoshConnectStatus::Found) {
        ASSERT_TRUE(result.connect);
        EXPECT_EQ(result.connect->port, c.port);
        EXPECT_EQ(result.connect->key, kKey);
    } else {
        EXPECT_FALSE(result.connect);
    }
}

const std::string key = kKey;

INSTANTIATE_TEST_SUITE_P(
    Lines, MoshConnectLineTable,
    testing::Values(
        LineCase{"AsPrinted", "\r\nMOSH CONNECT 60001 " + key + "\r\n\r\nmosh-server (mosh 1.4.0)\r\n",
                 MoshConnectStatus::Found, 60001},
        LineCase{"AfterStartupNoise", "Welcome!\nMOSH CONNECT 61000 " + key + "\n", MoshConnectStatus::Found, 61000},
        LineCase{"RepeatedIdentically", "MOSH CONNECT 60000 " + key + "\r\nMOSH CONNECT 60000 " + key + "\r\n",
                 MoshConnectStatus::Found, 60000},
        LineCase{"Nothing", "", MoshConnectStatus::Missing},
        LineCase{"OnlyOtherText", "bash: mosh-server: command not found\r\n", MoshConnectStatus::Missing},
        LineCase{"PortBelowTheRange", "MOSH CONNECT 59999 " + key + "\r\n", MoshConnectStatus::Malformed},
        LineCase{"PortAboveTheRange", "MOSH CONNECT 61001 " + key + "\r\n", MoshConnectStatus::Malformed},
        LineCase{"PortTooLarge", "MOSH CONNECT 160001 " + key + "\r\n", MoshConnectStatus::Malformed},
        LineCase{"PortWithLeadingZero", "MOSH CONNECT 060001 " + key + "\r\n", MoshConnectStatus::Malformed},
        LineCase{"PortSigned", "MOSH CONNECT +60001 " + key + "\r\n", MoshConnectStatus::Malformed},
        LineCase{"KeyShort", "MOSH CONNECT 60001 " + key.substr(1) + "\r\n", MoshConnectStatus::Malformed},
        LineCase{"KeyLong", "MOSH CONNECT 60001 " + key + "A\r\n", MoshConnectStatus::Malformed},
        LineCase{"KeyPadded", "MOSH CONNECT 60001 " + key.substr(0, 20) + "==\r\n", MoshConnectStatus::Malformed},
        LineCase{"KeyOutsideTheAlphabet", "MOSH CONNECT 60001 " + key.substr(0, 21) + "-\r\n",
                 MoshConnectStatus::Malformed},
        LineCase{"KeyWithSpareBitsSet", "MOSH CONNECT 60001 " + key.substr(0, 21) + "x\r\n",
                 MoshConnectStatus::Malformed},
        LineCase{"TrailingText", "MOSH CONNECT 60001 " + key + " ; rm -rf ~\r\n", MoshConnectStatus::Malformed},
        LineCase{"TwoSpaces", "MOSH CONNECT  60001 " + key + "\r\n", MoshConnectStatus::Malformed},
        LineCase{"NoKey", "MOSH CONNECT 60001\r\n", MoshConnectStatus::Malformed},
        LineCase{"EmbeddedNul", std::string("MOSH CONNECT 60001 ") + key.substr(0, 10) + '\0' + key.substr(11) + "\n",
                 MoshConnectStatus::Malformed},
        LineCase{"TwoDifferentSessions", "MOSH CONNECT 60001 " + key + "\r\nMOSH CONNECT 60002 " + key + "\r\n",
                 MoshConnectStatus::Conflict},
        LineCase{"LowerCase", "mosh connect 60001 " + key + "\r\n", MoshConnectStatus::Missing}),
    [](const testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

// --- Whole sessions against the test sshd ------------------------------------------------------

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MoshSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestSshd::Options options;
        options.passwordUser = false;
        _sshd = std::make_unique<TestSshd>(options);
        _sshd->start();
    }

    MoshOpenConfig config() const
    {
        MoshOpenConfig c;
        c.ssh.hop.address = _sshd->address();
        c.ssh.hop.port = _sshd->port();
        c.ssh.hop.username = _sshd->userName();
        c.ssh.hop.auths = {zelvik::ssh::KeyAuth{_sshd->userPrivateKey(), std::nullopt}};
        c.ssh.hop.knownKeys = {{"ssh-ed25519", _sshd->hostPublicKey()}};
        c.ssh.cols = 100;
        c.ssh.rows = 30;
        return c;
    }

    std::unique_ptr<MoshSession> open(MoshOpenConfig c)
    {
        auto session = std::make_unique<MoshSession>(std::move(c), _listener, _router);
        session->start();
        return session;
    }

    std::string endError()
    {
        const auto end = _listener.waitClosed(std::chrono::seconds(60));
        if (!end) return "(no end)";
        return end->error.value_or("(no error)");
    }

    std::unique_ptr<TestSshd> _sshd;
    zelvik::ssh::QuestionRouter _router;
    RecordingListener _listener{_router};
};

TEST_F(MoshSessionTest, TypesAndReadsAfterTheSshServerIsGoneAndKeepsTheKeyOffTheCommandLine)
{
    auto session = open(config());
    ASSERT_TRUE(_listener.waitConnected(std::chrono::seconds(60))) << endError() << "\n" << _sshd->log();
    const pid_t client = session->clientPid();
    ASSERT_GT(client, 0);

    // The SSH connection ended by design once mosh-server detached; the SSH server itself goes
    // now too, with every process it still had for its connections.
    _sshd->stop();

    session->write("echo mosh-$((6*7))\r");
    EXPECT_TRUE(_listener.waitOutput("mosh-42", std::chrono::seconds(30))) << _listener.output();

    const std::string environment = readFile("/proc/" + std::to_string(client) + "/environ");
    const auto at = environment.find(std::string("MOSH_KEY="));
    ASSERT_NE(at, std::string::npos);
    const std::string sessionKey = environment.substr(at + 9, 22);
    ASSERT_TRUE(parseMoshConnectLine("MOSH CONNECT 60000 " + sessionKey, {}));
    const std::string commandLine = readFile("/proc/" + std::to_string(client) + "/cmdline");
    EXPECT_NE(commandLine.find("127.0.0.1"), std::string::npos) << commandLine;
    EXPECT_EQ(commandLine.find(sessionKey), std::string::npos);

    EXPECT_EQ(session->connectionDetails().value_or(ConnectionDetails{}).peerAddress, "127.0.0.1");
    EXPECT_EQ(_listener.stages().back(), "Starting session");

    session->write("exit\r");
    const auto end = _listener.waitClosed(std::chrono::seconds(30));
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
    EXPECT_EQ(_listener.closedCount(), 1);
}

struct FailureCase {
    const char *name;
    const char *serverCommand;
    const char *clientProgram;
    const char *expected;
};

class MoshFailures : public MoshSessionTest, public testing::WithParamInterface<FailureCase> { };

TEST_P(MoshFailures, SayWhatWentWrong)
{
    MoshOpenConfig c = config();
    c.serverCommand = GetParam().serverCommand;
    c.clientProgram = GetParam().clientProgram;
    auto session = open(std::move(c));
    const std::string error = endError();
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
    EXPECT_FALSE(_listener.connected());
    EXPECT_EQ(_listener.closedCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, MoshFailures,
    testing::Values(FailureCase{"ServerMissing", "/nonexistent/mosh-server", "mosh-client",
                                "mosh-server is not installed on 127.0.0.1"},
                    FailureCase{"NoConnectLine", "echo hello from the server; true", "mosh-client",
                                "printed no MOSH CONNECT line (it said: hello from the server)"},
                    FailureCase{"HostileConnectLine", "printf 'MOSH CONNECT 22 4NeCCgvZFe2RnPgrcU1PQw\\r\\n'; true",
                                "mosh-client", "MOSH CONNECT line that is not valid"},
                    FailureCase{"ClientMissing", "printf 'MOSH CONNECT 60000 4NeCCgvZFe2RnPgrcU1PQw\\r\\n'; true",
                                "/nonexistent/mosh-client", "mosh-client is not installed on this computer"}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(MoshSessionTest, ClosedWhileSigningInEndsOnceWithoutError)
{
    MoshOpenConfig c = config();
    c.ssh.hop.knownKeys.clear(); // the host-key question stays open
    _listener.holdQuestions = true;
    auto session = open(std::move(c));
    ASSERT_TRUE(_listener.waitHostKeyRequest());
    session->close();
    const auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error) << *end->error;
    EXPECT_EQ(_listener.closedCount(), 1);
}

// --- Through the real libzelvik.so ---------------------------------------------------------------

TEST_F(MoshSessionTest, OpensThroughTheCoreAndEndsWhenTheRemoteShellExits)
{
    RealCore &core = RealCore::instance();
    ASSERT_TRUE(core.loaded()) << core.loadError();

    wire::MoshOpenOptions options;
    options.hop.address = _sshd->address();
    options.hop.port = _sshd->port();
    options.hop.username = _sshd->userName();
    options.hop.auths = {wire::SshAuthKey{_sshd->userPrivateKey(), std::nullopt}};
    options.cols = 80;
    options.rows = 24;
    options.predict = "never";
    const uint64_t sessionId = 770001;
    wire::Writer args;
    wire::encode(args, sessionId);
    wire::encode(args, options);
    int64_t setupPort = 0;
    const int64_t events = core.openStream(178, args, setupPort);
    const auto setup = core.next(setupPort);
    ASSERT_TRUE(setup);
    ASSERT_EQ((*setup)[0], uint8_t(wire::ReplyAction::Success));

    bool connected = false;
    std::optional<wire::TerminalEventClosed> closed;
    while (!closed) {
        const auto message = core.next(events);
        ASSERT_TRUE(message) << "no event";
        if ((*message)[0] != uint8_t(wire::ReplyAction::Success)) break;
        wire::Reader reader(message->data() + 1, message->size() - 1);
        wire::TerminalEvent event;
        wire::decode(reader, event);
        ASSERT_TRUE(reader.ok()) << reader.error();
        if (auto *question = std::get_if<wire::TerminalEventHostKeyRequest>(&event)) {
            EXPECT_EQ(question->openssh.substr(0, 11), "ssh-ed25519");
            wire::Writer answer;
            wire::encode(answer, question->requestId);
            wire::encode(answer, true);
            core.next(core.callAsync(44, answer));
        } else if (std::holds_alternative<wire::TerminalEventConnected>(event)) {
            connected = true;
            wire::Writer typed;
            wire::encode(typed, sessionId);
            wire::encode(typed, std::vector<uint8_t>{'e', 'x', 'i', 't', '\r'});
            core.callSync(354, typed);
        } else if (auto *end = std::get_if<wire::TerminalEventClosed>(&event)) {
            closed = *end;
        }
    }
    EXPECT_TRUE(connected);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closed->error) << *closed->error;
}

} // namespace
