// The session's own logic against a recording core: the write path, frames and their order,
// sizing, the events and the status derived from them.
#include "FakeSessionCore.h"
#include "SessionFrames.h"

#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

#include "core_api/CoreErrors.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <QTest>

#include <gtest/gtest.h>

using namespace terminal;
using namespace session_frames;

namespace {

struct TerminalSessionFixture {
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    TerminalSession session{QStringLiteral("web-1"), TerminalFont{}, TerminalTheme::defaultTheme(), core};

    // Opens a local shell and lets the stream's listener attach.
    void open()
    {
        session.openLocal();
        QCoreApplication::processEvents();
    }
    void push(wire::TerminalEvent event) { core->stream.push(std::move(event)); }
    void connect()
    {
        open();
        push(wire::TerminalEventConnected{});
        core->clear();
    }
};

TEST(TerminalSessionWrite, ReturnHookHoldsTheEnterOfATypedLine)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool hookAnswer;
        QByteArray sent;
        QString typedLineAfter;
        QStringList hookSaw;
    };
    const Case cases[] = {
        {"held Enter after text", "ls\r", true, "ls", "ls", {"ls"}},
        {"a lone held Enter sends nothing", "\r", true, "", "", {""}},
        {"Enter not last: no hook", "ls\rpwd", true, "ls\rpwd", "", {}},
        {"ESC present: no hook", "\x1b\r", true, "\x1b\r", "", {}},
        {"hook declines", "ls\r", false, "ls\r", "", {"ls"}},
    };
    for (const Case &c : cases) {
        TerminalSessionFixture f;
        f.connect();
        QStringList seen;
        f.session.hooks().onReturn = [&](const QString &line) {
            seen << line;
            return c.hookAnswer;
        };
        f.session.write(c.bytes);
        EXPECT_EQ(f.core->written(), c.sent) << c.name;
        EXPECT_EQ(f.session.typedLine(), c.typedLineAfter) << c.name;
        EXPECT_EQ(seen, c.hookSaw) << c.name;
    }
}

TEST(TerminalSessionWrite, HeldEnterIsReleasedAndTheTypedLineCarriesEarlierTyping)
{
    TerminalSessionFixture f;
    f.connect();
    QStringList seen;
    f.session.hooks().onReturn = [&](const QString &line) {
        seen << line;
        return true;
    };
    f.session.write("cl");
    f.session.write("aude\r");
    EXPECT_EQ(seen, QStringList{QStringLiteral("claude")});
    EXPECT_EQ(f.core->written(), QByteArray("claude"));
    f.session.releaseReturn();
    EXPECT_EQ(f.core->written(), QByteArray("claude\r"));
    EXPECT_TRUE(f.session.typedLine().isEmpty());
    EXPECT_EQ(f.session.inputs(), 3);
}

TEST(TerminalSessionWrite, ClosedBlockedAndSilentWrites)
{
    TerminalSessionFixture f;
    f.connect();
    int blocked = 0;
    f.session.hooks().onBlockedInput = [&] { ++blocked; };
    f.session.settings().inputBlocked = true;
    f.session.write("x");
    f.session.writeSecret(QStringLiteral("hunter2"));
    EXPECT_EQ(blocked, 2);
    EXPECT_TRUE(f.core->calls.empty());

    f.session.settings().inputBlocked = false;
    f.session.writeSecret(QStringLiteral("hunter2"));
    ASSERT_EQ(f.core->named("writeSecret").size(), 1u);
    EXPECT_EQ(f.core->named("writeSecret")[0].bytes, QByteArray("hunter2\r"));
    EXPECT_TRUE(f.session.typedLine().isEmpty()) << "a secret never reaches the typed line";

    f.push(wire::TerminalEventClosed{std::nullopt});
    f.core->clear();
    const int before = f.session.inputs();
    f.session.write("dropped");
    f.session.writeSilently("\x1b[I");
    EXPECT_EQ(f.core->written(), QByteArray("\x1b[I")) << "only the silent write reaches a closed session";
    EXPECT_EQ(f.session.inputs(), before + 1);
}

TEST(TerminalSessionWrite, PasteIsBracketedOnlyWhenTheProgramAskedForIt)
{
    TerminalSessionFixture f;
    f.connect();
    const QString text = QStringLiteral("a\r\nb\nc\x1b[201~d");
    f.session.paste(text);
    EXPECT_EQ(f.core->written(), QByteArray("a\rb\rc\x1b[201~d"));

    f.push(frameEvent({.modes = 0x800 | 0x100}));
    f.core->clear();
    f.session.paste(text);
    EXPECT_EQ(f.core->written(), QByteArray("\x1b[200~a\rb\rcd\x1b[201~"));

    f.core->clear();
    pasteSnippet(f.session, QStringLiteral("\n"));
    EXPECT_TRUE(f.core->calls.empty());
    pasteSnippet(f.session, QStringLiteral("make\n\n"));
    EXPECT_EQ(f.core->written(), QByteArray("\x1b[200~make\x1b[201~"));
}

TEST(TerminalSessionFrames, SequenceNumbersDecideWhatIsApplied)
{
    TerminalSessionFixture f;
    f.connect();
    QSignalSpy ticks(&f.session, &TerminalSession::framesChanged);

    f.push(frameEvent({.seq = 5, .text = "five"}));
    EXPECT_EQ(f.session.frames(), 1);
    f.push(frameEvent({.seq = 5, .text = "again"}));
    EXPECT_EQ(f.session.frames(), 1) << "a repeat is dropped";
    EXPECT_EQ(f.session.renderer().rowText(0).trimmed(), QStringLiteral("five"));
    f.push(frameEvent({.seq = 0, .text = "zero"}));
    EXPECT_EQ(f.session.frames(), 2) << "sequence 0 is always applied";

    // Across the wrap: 16 is newer than 2^32 - 16.
    f.push(frameEvent({.seq = 0xFFFFFFF0u, .text = "late"}));
    f.core->clear();
    f.push(frameEvent({.seq = 16, .text = "wrapped"}));
    EXPECT_TRUE(f.core->named("redrawNow").empty());
    EXPECT_EQ(f.session.renderer().rowText(0).trimmed(), QStringLiteral("wrapped"));

    // A stale frame asks for a complete one and applies that instead.
    f.core->redraw = vec(frameBytes({.seq = 40, .kind = 1, .text = "redrawn"}));
    f.push(frameEvent({.seq = 0xFFFFFFF0u, .text = "stale"}));
    EXPECT_EQ(f.core->named("redrawNow").size(), 1u);
    EXPECT_EQ(f.session.renderer().rowText(0).trimmed(), QStringLiteral("redrawn"));
    EXPECT_EQ(f.session.renderer().seq(), 40u);
    EXPECT_EQ(ticks.count(), f.session.frames());
}

TEST(TerminalSessionFrames, AFrameThatDoesNotDecodeIsDroppedAndTheScreenRedrawn)
{
    TerminalSessionFixture f;
    f.connect();
    f.push(frameEvent({.seq = 3, .text = "before"}));
    f.core->redraw = vec(frameBytes({.seq = 9, .kind = 1, .text = "after"}));
    const QByteArray whole = frameBytes({.seq = 4, .text = "broken"});
    f.push(wire::TerminalEventFrame{vec(whole.left(30))});
    EXPECT_EQ(f.core->named("redrawNow").size(), 1u);
    EXPECT_EQ(f.session.renderer().rowText(0).trimmed(), QStringLiteral("after"));
    EXPECT_EQ(f.session.state(), SessionState::connected) << "the session goes on";

    // Nothing to redraw with: the bad frame is only dropped.
    f.core->redraw.reset();
    f.push(wire::TerminalEventFrame{{0x00, 0x50}});
    EXPECT_EQ(f.session.renderer().rowText(0).trimmed(), QStringLiteral("after"));
}

TEST(TerminalSessionFrames, ReopeningResetsTheSequenceSoTheFirstFrameApplies)
{
    TerminalSessionFixture f;
    f.connect();
    f.push(frameEvent({.seq = 100, .text = "old"}));
    f.open();
    f.push(frameEvent({.seq = 2, .text = "new"}));
    EXPECT_EQ(f.session.renderer().rowText(0).trimmed(), QStringLiteral("new"));
    EXPECT_TRUE(f.core->named("redrawNow").empty());
}

TEST(TerminalSessionSize, ResizeIsSentOnlyForANewGridOnceStarted)
{
    TerminalSessionFixture f;
    std::vector<std::pair<int, int>> sizes;
    f.session.hooks().onResize = [&](int c, int r) { sizes.emplace_back(c, r); };
    f.session.resize(100, 30, 8.4, 17.6);
    EXPECT_TRUE(f.core->calls.empty()) << "not started: only stored";
    f.open();
    ASSERT_EQ(f.core->named("openLocal").size(), 1u);
    EXPECT_EQ(f.core->named("openLocal")[0].args[1], 100);
    EXPECT_EQ(f.core->named("openLocal")[0].args[2], 30);

    f.core->clear();
    f.session.resize(100, 30, 9, 18);
    EXPECT_TRUE(f.core->calls.empty()) << "new cell pixels alone are not sent";
    f.session.resize(120, 40, 8.4, 17.6);
    ASSERT_EQ(f.core->calls.size(), 2u);
    EXPECT_EQ(f.core->calls[0].op, "resize");
    EXPECT_EQ(f.core->calls[1].op, "setCellPixels");
    EXPECT_EQ(f.core->calls[1].args[1], 8);
    EXPECT_EQ(f.core->calls[1].args[2], 18);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{100, 30}, {120, 40}}));

    f.core->clear();
    f.push(wire::TerminalEventConnected{});
    EXPECT_EQ(f.core->named("setTheme").size(), 1u);
    ASSERT_EQ(f.core->named("resize").size(), 1u);
    EXPECT_EQ(f.core->named("resize")[0].args[1], 120);
}

TEST(TerminalSessionEvents, StateAndFieldsFollowTheEvents)
{
    TerminalSessionFixture f;
    f.open();
    f.push(wire::TerminalEventStage{"Connecting to web-1"});
    EXPECT_EQ(f.session.stage(), QStringLiteral("Connecting to web-1"));
    f.push(wire::TerminalEventConnected{});
    EXPECT_EQ(f.session.state(), SessionState::connected);
    f.push(wire::TerminalEventTitle{"vim"});
    f.push(wire::TerminalEventBanner{"h", "Authorised use only"});
    EXPECT_EQ(f.session.title(), QStringLiteral("vim"));
    EXPECT_EQ(f.session.banner(), QStringLiteral("Authorised use only"));

    int bells = 0;
    f.session.settings().bellSound = false;
    f.session.hooks().onBell = [&] { ++bells; };
    f.push(wire::TerminalEventBell{});
    EXPECT_EQ(bells, 1);

    f.push(wire::TerminalEventProgress{1, 40});
    ASSERT_TRUE(f.session.progress().has_value());
    EXPECT_EQ(f.session.progress()->value, 40);
    f.push(wire::TerminalEventProgress{0, 0});
    EXPECT_FALSE(f.session.progress().has_value());

    f.push(wire::TerminalEventProgramStatus{"working", "agent", "claude", std::nullopt, std::nullopt, uint8_t(30)});
    ASSERT_TRUE(f.session.programStatus().has_value());
    f.push(wire::TerminalEventProgramStatus{"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_FALSE(f.session.programStatus().has_value());

    std::optional<std::chrono::milliseconds> duration;
    f.session.hooks().onCommandEnded = [&](auto, auto, std::chrono::milliseconds d) { duration = d; };
    f.push(wire::TerminalEventCommandEnded{"make", 0, ~uint64_t(0)});
    EXPECT_EQ(duration->count(), std::numeric_limits<int64_t>::max()) << "clamped, not negative";

    f.push(wire::TerminalEventClosed{std::nullopt});
    EXPECT_EQ(f.session.state(), SessionState::closed);
    EXPECT_FALSE(f.session.error().has_value());
    EXPECT_NE(f.session.attention(), SessionAttention::failed) << "a clean end is no failure";
}

TEST(TerminalSessionEvents, QuestionsWithoutADelegateAreRefused)
{
    TerminalSessionFixture f;
    f.open();
    f.push(wire::TerminalEventHostKeyRequest{11, "h", 22, "ssh-ed25519", "SHA256:x", "ssh-ed25519 AAAA"});
    f.push(wire::TerminalEventPromptRequest{12, "h", false, "", "", {{"Password:", false}}});
    f.push(wire::TerminalEventDeviceSignRequest{13, "ref", "pub", "me", {1, 2}});
    QCoreApplication::processEvents();
    EXPECT_EQ(f.core->hostKeyAnswers, (std::vector<std::pair<uint64_t, bool>>{{11, false}}));
    ASSERT_EQ(f.core->promptAnswers.size(), 1u);
    EXPECT_FALSE(f.core->promptAnswers[0].second.has_value());
    ASSERT_EQ(f.core->named("answerDeviceSign").size(), 1u);
    EXPECT_EQ(f.core->named("answerDeviceSign")[0].args[1], 0) << "no signer: refused at once";
    EXPECT_EQ(f.session.questions(), 0);
    ASSERT_FALSE(f.session.connectLog().empty());
    EXPECT_EQ(f.session.connectLog().back().text, QStringLiteral("Server key ssh-ed25519 SHA256:x, asked"));
}

TEST(TerminalSessionEvents, AnOpenerTheCoreLacksEndsTheSessionWithItsMessage)
{
    TerminalSessionFixture f;
    f.session.openTmuxPane(3, 1);
    QCoreApplication::processEvents();
    f.core->stream.fail(
        std::make_exception_ptr(core::CoreError("tmux.tmuxPaneOpen (function 366) is not available in this build")));
    EXPECT_EQ(f.session.state(), SessionState::closed);
    EXPECT_EQ(f.session.error(), QStringLiteral("tmux.tmuxPaneOpen (function 366) is not available in this build"));
    EXPECT_EQ(f.session.attention(), SessionAttention::failed);
    EXPECT_EQ(f.session.tmuxPane(), 1u);
}

TEST(TerminalSessionEvents, ConnectLogKeepsTwoHundredEntries)
{
    TerminalSessionFixture f;
    f.open();
    for (int i = 0; i < 205; ++i) f.push(wire::TerminalEventStage{"Looking up " + std::to_string(i)});
    EXPECT_EQ(f.session.connectLog().size(), 200u);
    EXPECT_EQ(f.session.connectLog().back().text, QStringLiteral("Looking up 199"));
}

TEST(TerminalSessionStatus, AttentionLostAndMoshSilence)
{
    TerminalSessionFixture f;
    f.session.setStage(QStringLiteral("Login needed"));
    EXPECT_EQ(f.session.attention(), SessionAttention::waiting);
    f.connect();
    f.push(wire::TerminalEventStage{"Login needed"});
    EXPECT_EQ(f.session.attention(), SessionAttention::none) << "the stage counts only while connecting";
    f.core->secretAsked = true;
    EXPECT_EQ(f.session.attention(), SessionAttention::waiting);
    f.core->secretAsked = false;
    f.push(frameEvent({}));
    EXPECT_EQ(f.session.attention(), SessionAttention::newOutput);
    f.session.markSeen();
    EXPECT_EQ(f.session.attention(), SessionAttention::none);
    f.push(wire::TerminalEventClosed{"the connection was lost"});
    EXPECT_TRUE(f.session.lost());
    EXPECT_EQ(f.session.attention(), SessionAttention::failed);

    for (const char *text : {"the connection was lost.", "The connection was lost"}) {
        TerminalSessionFixture g;
        g.open();
        g.push(wire::TerminalEventClosed{text});
        EXPECT_FALSE(g.session.lost()) << text;
    }

    TerminalSessionFixture mosh;
    mosh.session.openMosh({});
    QCoreApplication::processEvents();
    mosh.push(wire::TerminalEventConnected{});
    mosh.push(wire::TerminalEventStage{"No contact for 12 s"});
    EXPECT_EQ(mosh.session.moshSilentSeconds(), 12);
    mosh.push(wire::TerminalEventStage{"No contact"});
    EXPECT_FALSE(mosh.session.moshSilentSeconds().has_value());
    f.push(wire::TerminalEventStage{"No contact for 12 s"});
    EXPECT_FALSE(f.session.moshSilentSeconds().has_value());

    EXPECT_TRUE(errorNeedsPerson(QStringLiteral("AUTHENTICATION FAILED for root")));
    EXPECT_FALSE(errorNeedsPerson(QStringLiteral("the connection was lost")));
}

// The news that frames arrived is told as such (the view painted them already and need not paint
// its whole screen for it); any other change, also one made while that news is told, is not.
TEST(TerminalSessionStatus, NewsOfFramesIsToldAsSuch)
{
    TerminalSessionFixture f;
    f.connect();
    std::vector<std::pair<QString, bool>> told;
    bool recordInside = true;
    QObject::connect(&f.session, &TerminalSession::changed, [&] {
        told.emplace_back(f.session.title(), f.session.tellsOfFramesOnly());
        if (f.session.tellsOfFramesOnly() && recordInside) {
            recordInside = false;
            f.session.setRecording(true);
        }
    });
    f.push(wire::TerminalEventTitle{"first"});
    f.push(frameEvent({.text = "output"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() >= 3; }, 3000));
    EXPECT_EQ(told[0], std::make_pair(QStringLiteral("first"), false));
    EXPECT_EQ(told[1], std::make_pair(QStringLiteral("first"), true)) << "the news of the frame";
    EXPECT_EQ(told[2], std::make_pair(QStringLiteral("first"), false)) << "the recording, told inside the news";
    EXPECT_FALSE(f.session.tellsOfFramesOnly());
}

TEST(TerminalSessionStatus, SettersNotifyOnChangeAndDisposeRunsItsCallbacksOnce)
{
    TerminalSessionFixture f;
    f.open();
    QSignalSpy changes(&f.session, &TerminalSession::changed);
    f.session.setRecording(true);
    f.session.setRecording(true);
    EXPECT_EQ(changes.count(), 1);

    int disposed = 0;
    f.session.hooks().onDispose = {[&] { ++disposed; }, [&] { throw std::runtime_error("ignored"); },
                                   [&] { ++disposed; }};
    f.core->clear();
    f.session.dispose();
    f.session.dispose();
    EXPECT_EQ(disposed, 2);
    EXPECT_EQ(f.core->named("close").size(), 1u);
    f.core->stream.push(wire::TerminalEventTitle{"late"});
    EXPECT_TRUE(f.session.title().isEmpty()) << "no events after dispose";
}

} // namespace
