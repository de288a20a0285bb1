// Session alerts against sessions fed by a recording core: long commands, program notices,
// agent states told once per question, answers guarded by the question's mark and the
// production question, focus reports, the held agent command at Return.
#include "app/sessions/service/SessionAlerts.h"
#include "app/sessions/service/TmuxService.h"

#include "data/vault/Host.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/terminal/session/FakeSessionCore.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace app;
using namespace std::chrono_literals;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

struct AlertsFixture {
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    std::shared_ptr<vault::Host> host = std::make_shared<vault::Host>();
    terminal::TerminalSession session{QStringLiteral("web"), terminal::TerminalFont{},
                                      terminal::TerminalTheme::defaultTheme(), core};
    std::vector<AppNotice> shown;
    std::vector<QString> cleared;
    bool front = false;
    bool production = false;
    bool confirmAnswer = true;
    int confirms = 0;
    QString confirmedText;
    std::vector<std::pair<QString, QString>> askedNotices;
    std::optional<wire::AgentScreenInfo> screen;
    std::unique_ptr<SessionAlerts> alerts;

    AlertsFixture()
    {
        host->label = QStringLiteral("web");
        host->protocol = vault::HostProtocol::ssh;
        SessionAlerts::Hooks hooks;
        hooks.inFront = [this](const terminal::TerminalSession &) { return front; };
        hooks.showNotice = [this](const AppNotice &n) { shown.push_back(n); };
        hooks.clearNotice = [this](const QString &id) { cleared.push_back(id); };
        hooks.production = [this](const vault::Host &) { return production; };
        hooks.confirm = [this](QString, QString text, QStringList, QString) -> QCoro::Task<bool> {
            ++confirms;
            confirmedText = text;
            co_return confirmAnswer;
        };
        hooks.askNotices = [this](const QString &yes, const QString &no) { askedNotices.emplace_back(yes, no); };
        alerts = std::make_unique<SessionAlerts>(hooks);
        alerts->turnSettle = 1ms;
        alerts->readScreen = [this](terminal::TerminalSession &) { return screen; };
        session.openLocal();
        QCoreApplication::processEvents();
        core->stream.push(wire::TerminalEventConnected{});
        QCoreApplication::processEvents();
        alerts->attach(session, host);
    }
    void agent(const std::string &state, std::optional<wire::AgentWaitInfo> wait = std::nullopt)
    {
        screen = wire::AgentScreenInfo{"Claude Code", state, std::move(wait), {}, {}, {}, {}};
        alerts->read(session);
    }
};

TEST(SessionAlerts, LongCommandsAreToldWhenTheSessionIsNotInFront)
{
    AlertsFixture f;
    f.alerts->commandEnded(f.session, f.host.get(), QStringLiteral("make -j4"), 0, 30s);
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown[0].body, QStringLiteral("Command finished, 30 s\nmake -j4"));
    EXPECT_EQ(f.shown[0].title, QStringLiteral("web"));
    EXPECT_EQ(f.shown[0].thread, f.host->id);
    EXPECT_TRUE(f.shown[0].id.startsWith(QStringLiteral("alert:%1::").arg(f.session.id())));
    f.alerts->commandEnded(f.session, f.host.get(), QStringLiteral("make"), 0, 29999ms);
    EXPECT_EQ(f.shown.size(), 1u) << "29.999 s is too short";
    f.alerts->commandEnded(f.session, f.host.get(), QStringLiteral("false"), 2, 45s);
    EXPECT_EQ(f.shown.back().body, QStringLiteral("Command failed, exit code 2, 45 s\nfalse"));
    f.alerts->commandEnded(f.session, f.host.get(), QString(), std::nullopt, 2h + 5min);
    EXPECT_EQ(f.shown.back().body, QStringLiteral("Command finished, 2 h 5 min")) << "no empty second line";
    f.front = true;
    f.alerts->commandEnded(f.session, f.host.get(), QStringLiteral("make"), 0, 60s);
    EXPECT_EQ(f.shown.size(), 3u) << "nothing while in front";
}

TEST(SessionAlerts, ProgramNoticesAtMostOnePerGap)
{
    AlertsFixture f;
    for (int i = 0; i < 3; ++i)
        f.alerts->programNotice(f.session, f.host.get(), QStringLiteral("build"), QStringLiteral("done %1").arg(i));
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown[0].title, QStringLiteral("web: build"));
    f.alerts->programNotice(f.session, f.host.get(), QString(), QStringLiteral("   "));
    EXPECT_EQ(f.shown.size(), 1u) << "a blank body is dropped";
}

TEST(SessionAlerts, AnAgentQuestionIsToldOnceAndAnsweredOnlyWhileAsked)
{
    AlertsFixture f;
    const wire::AgentWaitInfo ask{
        "permission", "Run rm -rf build?", {}, std::vector<uint8_t>{'y'}, std::vector<uint8_t>{'n'}};
    f.agent("waiting", ask);
    f.agent("waiting", ask);
    f.agent("waiting", ask);
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown[0].body, QStringLiteral("Needs your permission: Run rm -rf build?"));
    EXPECT_EQ(f.shown[0].category, QStringLiteral("alert-answer"));
    const QString mark = f.shown[0].id.section(QLatin1Char(':'), 2, 2);
    EXPECT_EQ(mark.size(), 12);

    // Another question clears the first notification and raises a new one.
    auto other = ask;
    other.question = "Run git push?";
    f.agent("waiting", other);
    ASSERT_EQ(f.shown.size(), 2u);
    EXPECT_EQ(f.cleared, (std::vector<QString>{f.shown[0].id}));
    // An answer to the old question types nothing.
    f.core->clear();
    EXPECT_FALSE(awaitTask(f.alerts->answer(f.session, true, mark)));
    EXPECT_TRUE(f.core->written().isEmpty());
    // On a production server the answer waits for the user.
    f.production = true;
    f.confirmAnswer = false;
    const QString newMark = f.shown[1].id.section(QLatin1Char(':'), 2, 2);
    EXPECT_FALSE(awaitTask(f.alerts->answer(f.session, true, newMark)));
    EXPECT_EQ(f.confirms, 1);
    EXPECT_TRUE(f.core->written().isEmpty());
    f.confirmAnswer = true;
    EXPECT_TRUE(awaitTask(f.alerts->answer(f.session, false, newMark)));
    EXPECT_EQ(f.core->written(), QByteArray("n"));
}

// An agent offering a list: the picked label's bytes are typed, only while that question is
// asked; a production server is asked first with the label as the answer.
TEST(SessionAlerts, AChoiceIsTypedByItsLabelOnlyWhileAsked)
{
    AlertsFixture f;
    const wire::AgentWaitInfo ask{"choice",
                                  "Apply the edit?",
                                  {{"1. Yes", {'1'}}, {"2. Yes, and don't ask again", {'2'}}, {"3. No", {'\x1b'}}},
                                  std::nullopt,
                                  std::nullopt};
    f.agent("waiting", ask);
    ASSERT_EQ(f.shown.size(), 1u);
    const QString mark = f.shown[0].id.section(QLatin1Char(':'), 2, 2);
    f.core->clear();
    EXPECT_FALSE(awaitTask(f.alerts->answer(f.session, true, mark))) << "no yes or no keys";
    EXPECT_FALSE(awaitTask(f.alerts->choose(f.session, QStringLiteral("4. Maybe"), mark)));
    EXPECT_FALSE(awaitTask(f.alerts->choose(f.session, QStringLiteral("1. Yes"), QStringLiteral("000000000000"))));
    EXPECT_TRUE(f.core->written().isEmpty());
    f.production = true;
    EXPECT_TRUE(awaitTask(f.alerts->choose(f.session, QStringLiteral("2. Yes, and don't ask again"), mark)));
    EXPECT_EQ(f.confirms, 1);
    EXPECT_EQ(f.confirmedText, QStringLiteral("2. Yes, and don't ask again"));
    EXPECT_EQ(f.core->written(), QByteArray("2"));
    f.agent("working");
    f.core->clear();
    EXPECT_FALSE(awaitTask(f.alerts->choose(f.session, QStringLiteral("1. Yes"), mark))) << "no longer waiting";
    EXPECT_TRUE(f.core->written().isEmpty());
}

// Notification permission is asked once, the first time an agent shows in the pane in front, with
// the answer actions in the app's language; a later language reaches the notices' texts.
TEST(SessionAlerts, PermissionIsAskedOnceInFrontAndTextsFollowTheLanguage)
{
    AlertsFixture f;
    f.alerts->setLanguage(QStringLiteral("es"));
    f.agent("working");
    EXPECT_TRUE(f.askedNotices.empty()) << "not in front";
    f.front = true;
    f.agent("idle");
    f.agent("working");
    ASSERT_EQ(f.askedNotices.size(), 1u);
    EXPECT_NE(f.askedNotices[0].first, QStringLiteral("Yes")) << "Spanish titles";
    EXPECT_TRUE(f.alerts->askedNotices());
    f.front = false;
    const wire::AgentWaitInfo ask{"permission", "Borrar?", {}, std::vector<uint8_t>{'y'}, std::vector<uint8_t>{'n'}};
    f.agent("waiting", ask);
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown[0].body, QStringLiteral("Pide un permiso: Borrar?"));
    EXPECT_EQ(f.askedNotices.size(), 1u);
}

TEST(SessionAlerts, AFinishedTurnIsToldAfterItSettles)
{
    AlertsFixture f;
    f.agent("idle");
    EXPECT_TRUE(f.shown.empty()) << "never seen working";
    f.agent("working");
    f.agent("idle");
    ASSERT_TRUE(spinUntil([&] { return !f.shown.empty(); }, 2000));
    EXPECT_TRUE(f.shown[0].body.startsWith(QStringLiteral("Finished")));
}

TEST(SessionAlerts, AfterTheVaultIsLeftNothingIsTold)
{
    AlertsFixture f;
    awaitTask(f.alerts->vaultLeft());
    f.alerts->commandEnded(f.session, f.host.get(), QStringLiteral("make"), 0, 60s);
    f.alerts->programNotice(f.session, f.host.get(), QString(), QStringLiteral("hi"));
    EXPECT_TRUE(f.shown.empty());
}

TEST(SessionAlerts, AnAgentCommandAtAPlainPromptHoldsItsReturn)
{
    AlertsFixture f;
    TmuxService::Hooks hooks;
    hooks.optionsFor = [](const vault::Host &) { return std::optional(wire::TmuxOpenOptions{}); };
    TmuxService tmux(hooks, nullptr);
    tmux.setAlerts(f.alerts.get());
    tmux.atPrompt = [](terminal::TerminalSession &) { return true; };
    f.alerts->setTmux(&tmux);
    EXPECT_TRUE(f.alerts->holdReturn(f.session, f.host, 1, QStringLiteral("sudo env FOO=1 /usr/local/bin/claude")));
    ASSERT_TRUE(f.alerts->askOn(f.session));
    EXPECT_EQ(f.alerts->askOn(f.session)->tool, QStringLiteral("Claude Code"));
    EXPECT_FALSE(f.alerts->holdReturn(f.session, f.host, 1, QStringLiteral("claude --version")));
    EXPECT_FALSE(f.alerts->askOn(f.session));
    EXPECT_FALSE(f.alerts->holdReturn(f.session, f.host, 2, QStringLiteral("claude"))) << "two panes";
    f.alerts->holdReturn(f.session, f.host, 1, QStringLiteral("codex"));
    f.core->clear();
    f.alerts->startPlain(f.session);
    EXPECT_EQ(f.core->written(), QByteArray("\r")) << "the held Return goes through";
}

} // namespace
