#include "core_api/Zelvik.h"
#include "core_api/modules/Shell.h"
#include "core_api/modules/Terminal.h"
#include "core_api/wire/InputRefusal.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QObject>

#include <gtest/gtest.h>

#include <fstream>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

void terminalSessionsInitCore()
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
}

std::vector<uint8_t> terminalBytes(const std::string &text) { return {text.begin(), text.end()}; }

// Collects one session's events and answers its questions as the test says.
struct TerminalSessionProbe {
    uint64_t id = core::terminal::newSessionId();
    QObject context;
    std::vector<std::string> stages;
    std::vector<std::string> hostKeysAsked;
    int frames = 0;
    bool connected = false;
    bool closed = false;
    std::optional<std::string> closeError;
    std::string streamError;
    std::vector<std::string> refusals; // bodies of the notices that say input was not sent
    bool acceptHostKey = true;
    std::optional<std::vector<std::string>> promptAnswers;

    void listen(const core::EventStream<wire::TerminalEvent> &stream)
    {
        stream.listen(
            &context, [this](const wire::TerminalEvent &event) { onEvent(event); },
            [this](std::exception_ptr e) {
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception &ex) {
                    streamError = ex.what();
                }
                closed = true;
            });
    }
    void onEvent(const wire::TerminalEvent &event)
    {
        if (auto *s = std::get_if<wire::TerminalEventStage>(&event)) stages.push_back(s->field0);
        else if (std::holds_alternative<wire::TerminalEventConnected>(event)) connected = true;
        else if (std::holds_alternative<wire::TerminalEventFrame>(event)) ++frames;
        else if (auto *n = std::get_if<wire::TerminalEventNotice>(&event)) {
            if (n->title == wire::kInputRefusedTitle) refusals.push_back(n->body);
        } else if (auto *c = std::get_if<wire::TerminalEventClosed>(&event)) {
            closed = true;
            closeError = c->error;
        } else if (auto *k = std::get_if<wire::TerminalEventHostKeyRequest>(&event)) {
            hostKeysAsked.push_back(k->openssh);
            core::terminal::answerHostKey(k->requestId, acceptHostKey);
        } else if (auto *p = std::get_if<wire::TerminalEventPromptRequest>(&event)) {
            core::terminal::answerPrompts(p->requestId, promptAnswers);
        }
    }
    // The whole screen and history as text, read through the selection.
    std::string screenText()
    {
        core::terminal::terminalSelectAll(id);
        auto text = core::terminal::terminalSelectionText(id);
        core::terminal::terminalSelectClear(id);
        return text.value_or("");
    }
    bool waitForText(const std::string &needle)
    {
        return spinUntil([&] { return screenText().find(needle) != std::string::npos; }, 30000);
    }
    // Types only once the shell shows something, as a person would: a shell may drop what was
    // typed before it set up its terminal.
    bool waitForPrompt()
    {
        return spinUntil([&] { return screenText().find_first_not_of(" \n") != std::string::npos; }, 30000);
    }
};

TEST(TerminalSessions, LocalShellEchoesRunsCommandsAndEndsWithTheShell)
{
    terminalSessionsInitCore();
    TerminalSessionProbe probe;
    probe.listen(core::terminal::openLocal(probe.id, 100, 30, false));
    ASSERT_TRUE(probe.waitForPrompt());
    core::terminal::terminalWrite(probe.id, terminalBytes("echo quorvane-$((6*7))\r"));
    ASSERT_TRUE(probe.waitForText("quorvane-42")) << probe.screenText();
    EXPECT_GT(probe.frames, 0);

    core::terminal::terminalResize(probe.id, 90, 20);
    core::terminal::terminalWrite(probe.id, terminalBytes("stty size\r"));
    EXPECT_TRUE(probe.waitForText("20 90")) << probe.screenText();

    const auto full = core::terminal::terminalRedrawNow(probe.id);
    ASSERT_TRUE(full.has_value());
    EXPECT_FALSE(full->empty());

    core::terminal::terminalWrite(probe.id, terminalBytes("exit\r"));
    ASSERT_TRUE(spinUntil([&] { return probe.closed; }, 15000));
    EXPECT_FALSE(probe.closeError.has_value()) << *probe.closeError;
    // The session is gone: queries answer "nothing" instead of failing.
    EXPECT_TRUE(spinUntil([&] { return !core::terminal::terminalSelectionText(probe.id).has_value(); }));
}

TEST(TerminalSessions, OpeningAnIdThatIsInUseIsRefusedOnTheStream)
{
    terminalSessionsInitCore();
    TerminalSessionProbe first;
    first.listen(core::terminal::openLocal(first.id, 80, 24, false));
    ASSERT_TRUE(first.waitForPrompt());
    TerminalSessionProbe second;
    second.id = first.id;
    second.listen(core::terminal::openLocal(first.id, 80, 24, false));
    ASSERT_TRUE(spinUntil([&] { return second.closed; }));
    EXPECT_NE(second.streamError.find("already open"), std::string::npos) << second.streamError;
    awaitTask(core::terminal::terminalClose(first.id));
    EXPECT_TRUE(spinUntil([&] { return first.closed; }, 15000));
}

wire::SshOpenOptions sshOptions(const qv::test::TestSshd &sshd, std::vector<wire::SshAuth> auths, std::string user)
{
    wire::SshOpenOptions o;
    o.hop.address = sshd.address();
    o.hop.port = sshd.port();
    o.hop.username = std::move(user);
    o.hop.auths = std::move(auths);
    o.cols = 80;
    o.rows = 24;
    return o;
}

TEST(TerminalSessions, SshSessionAsksForTheServerKeySignsInAndCarriesTheTerminal)
{
    terminalSessionsInitCore();
    qv::test::TestSshd sshd;
    sshd.start();
    TerminalSessionProbe probe;
    probe.listen(core::terminal::openSsh(
        probe.id, sshOptions(sshd, {wire::SshAuthKey{sshd.userPrivateKey(), std::nullopt}}, sshd.userName())));
    ASSERT_TRUE(spinUntil([&] { return probe.connected || probe.closed; }, 20000));
    ASSERT_TRUE(probe.connected) << probe.closeError.value_or(probe.streamError);
    ASSERT_EQ(probe.hostKeysAsked.size(), 1u);
    EXPECT_EQ(probe.hostKeysAsked[0].substr(0, 11), sshd.hostPublicKey().substr(0, 11));
    EXPECT_FALSE(probe.stages.empty());

    ASSERT_TRUE(probe.waitForPrompt());
    core::terminal::terminalWrite(probe.id, terminalBytes("echo remote-$((7*6))\r"));
    EXPECT_TRUE(probe.waitForText("remote-42")) << probe.screenText();
    ASSERT_TRUE(core::terminal::connectionDetails(probe.id).has_value());

    sshd.killSessions();
    ASSERT_TRUE(spinUntil([&] { return probe.closed; }, 20000));
    EXPECT_EQ(probe.closeError.value_or(""), "the connection was lost");
}

TEST(TerminalSessions, RefusingTheServerKeyEndsTheSession)
{
    terminalSessionsInitCore();
    qv::test::TestSshd sshd;
    sshd.start();
    TerminalSessionProbe probe;
    probe.acceptHostKey = false;
    probe.listen(core::terminal::openSsh(
        probe.id, sshOptions(sshd, {wire::SshAuthKey{sshd.userPrivateKey(), std::nullopt}}, sshd.userName())));
    ASSERT_TRUE(spinUntil([&] { return probe.closed; }, 20000));
    EXPECT_FALSE(probe.connected);
    EXPECT_TRUE(probe.closeError.has_value());
}

// The process's resident memory in KiB, from /proc/self/status.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A server that stops reading (its session processes stopped) while megabytes are pasted: what
// waits stays a few MiB, the session hears once that the rest was not sent, and once the server
// reads again, keys and a large paste go through.
TEST(TerminalSessions, WritesIntoAStalledServerWaitBoundedAndTheRestIsRefused)
{
    terminalSessionsInitCore();
    qv::test::TestSshd sshd;
    sshd.start();
    TerminalSessionProbe probe;
    probe.listen(core::terminal::openSsh(
        probe.id, sshOptions(sshd, {wire::SshAuthKey{sshd.userPrivateKey(), std::nullopt}}, sshd.userName())));
    ASSERT_TRUE(spinUntil([&] { return probe.connected || probe.closed; }, 20000));
    ASSERT_TRUE(probe.connected) << probe.closeError.value_or(probe.streamError);
    ASSERT_TRUE(probe.waitForPrompt());
    // Lines of x are read and dropped; only a line with the mark comes back.
    core::terminal::terminalWrite(
        probe.id, terminalBytes("stty raw -echo; echo rea''dy; exec grep -a --line-buffered 'mar[k]-'\r"));
    ASSERT_TRUE(probe.waitForText("ready")) << probe.screenText();

    sshd.freezeSessions();
    std::string line(1023, 'x');
    line += '\n';
    std::string piece;
    while (piece.size() < 256 * 1024) piece += line;
    const std::vector<uint8_t> pieceBytes = terminalBytes(piece);
    const long before = residentKiB();
    for (int i = 0; i < 256; ++i) core::terminal::terminalWrite(probe.id, pieceBytes); // 64 MiB
    const long grown = residentKiB() - before;
    EXPECT_LT(grown, 24 * 1024) << "KiB resident after 64 MiB written to a stalled server";
    ASSERT_TRUE(spinUntil([&] { return !probe.refusals.empty(); }, 20000)) << "no refusal heard";
    // Told once per run of refused pieces; the stalled server's socket may still take a little
    // between runs.
    for (const std::string &refusal : probe.refusals)
        EXPECT_NE(refusal.find("not reading"), std::string::npos) << refusal;
    EXPECT_LT(probe.refusals.size(), 32u) << "not one notice for each refused piece";
    // Keys typed one at a time are still taken while the paste is refused.
    core::terminal::terminalWrite(probe.id, terminalBytes("mark-1\n"));

    sshd.thawSessions();
    EXPECT_TRUE(probe.waitForText("mark-1")) << probe.screenText();
    core::terminal::terminalWrite(probe.id, terminalBytes("mark-2\n"));
    EXPECT_TRUE(probe.waitForText("mark-2")) << probe.screenText();
    // A paste of megabytes goes through a server that reads.
    for (int i = 0; i < 12; ++i) core::terminal::terminalWrite(probe.id, pieceBytes);
    core::terminal::terminalWrite(probe.id, terminalBytes("mark-3\n"));
    EXPECT_TRUE(probe.waitForText("mark-3")) << probe.screenText();
    awaitTask(core::terminal::terminalClose(probe.id));
    EXPECT_TRUE(spinUntil([&] { return probe.closed; }, 15000));
}

} // namespace
