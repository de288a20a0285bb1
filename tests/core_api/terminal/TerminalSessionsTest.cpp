#include "core_api/Zelvik.h"
#include "core_api/modules/Shell.h"
#include "core_api/modules/Terminal.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QObject>

#include <gtest/gtest.h>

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
        else if (auto *c = std::get_if<wire::TerminalEventClosed>(&event)) {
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

} // namespace
