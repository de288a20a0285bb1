// The agents hub over the application controller with a session core double: the order of the
// agents, the waiting count and each agent's `since` on a clock set by hand, which refreshes tell
// the listeners, messages as typed (flattened or bracketed), the checks before anything is typed
// (at the prompt, connected, the production confirmation declined, an agent that quits while the
// confirmation is open), the modes read off the screen, the controls and the agent texts.
#include "tests/app/agents/AgentWorld.h"

#include "app/agents/service/AgentsHub.h"
#include "app/assistant/service/AskHome.h"
#include "app/sessions/AppController.h"
#include "app/sessions/service/SessionAlerts.h"
#include "assist/AskCache.h"
#include "assist/CommandAssistant.h"
#include "data/agents/AT.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "terminal/session/TerminalSession.h"
#include "tests/assist/FakeModelCore.h"
#include "tests/support/AwaitTask.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

using agents::AgentControls;
using agents::AgentEntry;
using agents::AgentsHub;
using agenttest::question;
using agenttest::World;
using testing_support::awaitTask;

namespace {

TEST(AgentsHub, OrdersByUrgencyAndWaitingLongestFirst)
{
    World w;
    auto &idle = w.local();
    auto &working = w.local();
    auto &later = w.local();
    auto &done = w.local();
    auto &erring = w.local();
    auto &first = w.local();
    w.agent(idle, "claude", "idle");
    w.agent(working, "codex", "working");
    w.agent(later, "gemini", "waiting", question("Later?"));
    w.status(done, "done");
    w.status(erring, "error");
    w.now = w.now.addSecs(-30); // waiting since earlier than the other question
    w.agent(first, "claude", "waiting", question("First?"));
    w.now = w.now.addSecs(30);

    std::vector<terminal::TerminalSession *> order;
    for (const AgentEntry &e : w.hub->entries()) order.push_back(e.session);
    EXPECT_EQ(order, (std::vector<terminal::TerminalSession *>{&first, &later, &erring, &working, &done, &idle}))
        << "waiting first, the one waiting longest ahead, then error, working, done, the rest";
    EXPECT_EQ(w.hub->waitingCount(), 2);
    EXPECT_EQ(w.hub->shown()->session, &first) << "no selection: the most urgent";
    w.hub->select(&idle);
    EXPECT_EQ(w.hub->shown()->session, &idle);
    w.quits(idle);
    EXPECT_EQ(w.hub->shown()->session, &first) << "the selected agent's state is gone: the first again";
    EXPECT_EQ(w.hub->selected(), &idle) << "the selection stays while the session lives";
}

TEST(AgentsHub, SinceFollowsTheStateAndQuietRefreshesStaySilent)
{
    World w;
    auto &a = w.local();
    auto &b = w.local();
    w.agent(a, "claude", "working");
    const QDateTime started = w.now;
    w.now = w.now.addSecs(40);
    w.agent(b, "codex", "waiting", question("Run it?"));
    EXPECT_EQ(w.entry(a).since, started);
    EXPECT_EQ(w.entry(a).turnSecs(w.now), 40);
    EXPECT_EQ(w.entry(b).since, w.now);

    // Working → waiting is a new state; the older waiter keeps its place ahead.
    w.now = w.now.addSecs(5);
    w.agent(a, "claude", "waiting", question("Edit main.c?"));
    EXPECT_EQ(w.entry(a).since, w.now);
    EXPECT_EQ(w.hub->entries().front().session, &b);
    // Another question while still waiting keeps the time.
    const QDateTime asked = w.now;
    w.now = w.now.addSecs(5);
    w.agent(a, "claude", "waiting", question("Edit util.c?"));
    EXPECT_EQ(w.entry(a).since, asked);

    QSignalSpy told(w.hub.get(), &AgentsHub::changed);
    w.hub->refresh();
    w.agent(a, "claude", "waiting", question("Edit util.c?"));
    EXPECT_EQ(told.count(), 0) << "nothing visible changed";
    w.agent(a, "claude", "waiting", question("Edit lib.c?"));
    EXPECT_EQ(told.count(), 1);

    // An agent that quits and comes back starts afresh.
    w.quits(b);
    EXPECT_EQ(w.hub->entryOf(&b), nullptr);
    w.now = w.now.addSecs(60);
    w.agent(b, "codex", "waiting", question("Run it?"));
    EXPECT_EQ(w.entry(b).since, w.now);
}

TEST(AgentsHub, OneHubPerOpenVaultWhicheverScreenAsksFirst)
{
    World w;
    app::SessionTabs &tabs = w.c;
    AgentsHub *fromTabs = AgentsHub::of(tabs);
    ASSERT_NE(fromTabs, nullptr) << "the tab bar's pill and the tabs' marks are lent only the tabs";
    EXPECT_EQ(&AgentsHub::of(agents::HubServices(w.c)), fromTabs) << "the page gets the same hub";
    EXPECT_EQ(AgentsHub::of(tabs), fromTabs);
    EXPECT_EQ(fromTabs->parent(), &w.c) << "it lives as long as the controller";
}

TEST(AgentsHub, TurnSecondsStayWithinBounds)
{
    World w;
    auto &a = w.local();
    w.agent(a, "claude", "working");
    AgentEntry e = w.entry(a);
    EXPECT_EQ(e.turnSecs(w.now.addSecs(-10)), 0) << "a since in the future";
    EXPECT_EQ(e.turnSecs(w.now.addSecs(100 * 3600)), 359999);
    e.state.turnSecs = 75;
    EXPECT_EQ(e.turnSecs(w.now.addSecs(5)), 75) << "the agent's own figure";
    e.state.state = QStringLiteral("idle");
    EXPECT_FALSE(e.turnSecs(w.now));
}

TEST(AgentsHub, MessagesAreTypedOnlyAtThePrompt)
{
    World w;
    auto &a = w.local();
    w.agent(a, "claude", "idle");
    EXPECT_FALSE(awaitTask(w.hub->message(w.entry(a), QStringLiteral("   "))));
    EXPECT_TRUE(w.typed(a).isEmpty());
    EXPECT_TRUE(awaitTask(w.hub->message(w.entry(a), QStringLiteral("a\r\nb"))));
    EXPECT_EQ(w.typed(a), QByteArray("a b\r")) << "bracketed paste is off: one line";

    w.core->writes.clear();
    w.agent(a, "claude", "working");
    EXPECT_FALSE(awaitTask(w.hub->message(w.entry(a), QStringLiteral("stop"))));
    EXPECT_FALSE(
        awaitTask(w.hub->send(w.entry(a), AgentControls::command(QStringLiteral("/model")), QStringLiteral("/model"))));
    EXPECT_TRUE(w.typed(a).isEmpty()) << "not at its prompt";
    EXPECT_TRUE(awaitTask(w.hub->nextMode(w.entry(a))));
    EXPECT_EQ(w.typed(a), QByteArray("\x1b[Z")) << "Shift+Tab goes any time";

    // A question that wants free text counts as the prompt; a choice does not.
    w.core->writes.clear();
    w.agent(a, "claude", "waiting", wire::AgentWaitInfo{"input", "Name?", {}, {}, {}});
    EXPECT_TRUE(w.entry(a).atPrompt());
    EXPECT_FALSE(w.entry(a).question());
    w.agent(a, "claude", "waiting", question("Run?"));
    EXPECT_FALSE(w.entry(a).atPrompt());

    // A closed session takes nothing, not even Shift+Tab.
    w.agent(a, "claude", "idle");
    const AgentEntry before = w.entry(a);
    w.core->closeWith(a.id(), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(awaitTask(w.hub->nextMode(before)));
    EXPECT_TRUE(w.typed(a).isEmpty());
}

TEST(AgentsHub, ProductionAsksFirstAndChecksAgainAfterTheQuestion)
{
    World w;
    auto &prod = w.production();
    w.agent(prod, "claude", "idle");
    ASSERT_TRUE(w.hub->entryOf(&prod));
    EXPECT_EQ(w.entry(prod).server, QStringLiteral("billing"));

    w.asker->answer = false;
    EXPECT_FALSE(awaitTask(w.hub->message(w.entry(prod), QStringLiteral("deploy"))));
    EXPECT_EQ(w.asker->inputQuestions, 1);
    EXPECT_TRUE(w.typed(prod).isEmpty()) << "declined";

    // The agent quits while the question is open: the shell must not get the message.
    w.asker->answer = true;
    w.asker->whileAsking = [&] { w.quits(prod); };
    EXPECT_FALSE(awaitTask(w.hub->message(w.entry(prod), QStringLiteral("deploy"))));
    EXPECT_TRUE(w.typed(prod).isEmpty());

    // A choice whose question left the screen while asked types nothing either.
    w.agent(prod, "claude", "waiting", question("Deploy now?"));
    w.asker->whileAsking = [&] { w.agent(prod, "claude", "working"); };
    EXPECT_FALSE(awaitTask(w.hub->choose(w.entry(prod), QStringLiteral("Yes"))));
    EXPECT_TRUE(w.typed(prod).isEmpty());
    w.agent(prod, "claude", "waiting", question("Deploy now?"));
    w.asker->whileAsking = [&] { w.agent(prod, "claude", "waiting", question("Drop the table?")); };
    EXPECT_FALSE(awaitTask(w.hub->choose(w.entry(prod), QStringLiteral("Yes")))) << "another question now";
    EXPECT_TRUE(w.typed(prod).isEmpty());

    w.asker->whileAsking = nullptr;
    w.agent(prod, "claude", "waiting", question("Deploy now?"));
    EXPECT_TRUE(awaitTask(w.hub->choose(w.entry(prod), QStringLiteral("Yes"))));
    EXPECT_EQ(w.typed(prod), QByteArray("1"));
}

TEST(AgentControls, MessagesAndCommandsAsTyped)
{
    EXPECT_EQ(AgentControls::message(QStringLiteral("a\r\nb"), true), QByteArray("\x1b[200~a\nb\x1b[201~\r"));
    EXPECT_EQ(AgentControls::message(QStringLiteral("x\x1b\x07y\tz") + QChar(0x85) + QStringLiteral(" \n "), false),
              QByteArray("xy\tz\r"))
        << "controls go, a tab stays, trailing white space is trimmed";
    EXPECT_EQ(AgentControls::effort(QStringLiteral("high")), QByteArray("/effort high\r"));
    EXPECT_TRUE(AgentControls::of(QStringLiteral("Claude Code")).any());
    EXPECT_EQ(AgentControls::of(QStringLiteral("Claude Code")).efforts.size(), 5);
    EXPECT_EQ(AgentControls::of(QStringLiteral("Codex")).permissions, QStringLiteral("/permissions"));
    EXPECT_EQ(AgentControls::of(QStringLiteral("Gemini CLI")).model, QStringLiteral("/model manage"));
    EXPECT_FALSE(AgentControls::of(QStringLiteral("Aider")).any());
}

TEST(AgentControls, ModesReadOffTheScreen)
{
    struct Case {
        const char *tool;
        QStringList rows;
        std::optional<QString> mode;
    };
    const Case cases[] = {
        {"Claude Code", {"> ", "  ⏵⏵ accept edits on (shift+tab to cycle)"}, QStringLiteral("acceptEdits")},
        {"Claude Code", {"> ", "  ⏸ plan mode on (shift+tab to cycle)"}, QStringLiteral("plan")},
        {"Claude Code", {"> ", "  ? for shortcuts"}, QStringLiteral("default")},
        {"Claude Code", {"plan mode on", "1", "2", "3", "4", "5", "6", "7", "8"}, std::nullopt},
        {"Codex", {"plan mode", "93% context left"}, QStringLiteral("plan")},
        {"Codex", {"93% context left"}, QStringLiteral("default")},
        {"Gemini CLI", {"YOLO mode (ctrl + y to toggle)"}, QStringLiteral("yolo")},
        {"Gemini CLI", {"accepting edits (shift + tab to toggle)"}, QStringLiteral("acceptEdits")},
        {"Gemini CLI", {"yolofile.txt"}, std::nullopt},
        {"Aider", {"plan mode on"}, std::nullopt},
        {"Codex", {}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(agents::agentModeOnScreen(QString::fromLatin1(c.tool), c.rows), c.mode)
            << c.tool << " " << c.rows.join(QLatin1Char('|')).toStdString();
}

TEST(AgentTexts, DurationsPhasesAndPlaces)
{
    const agents::AT en;
    EXPECT_EQ(en.took(59), QStringLiteral("59 s"));
    EXPECT_EQ(en.took(60), QStringLiteral("1 min 0 s"));
    EXPECT_EQ(en.took(3599), QStringLiteral("59 min 59 s"));
    EXPECT_EQ(en.took(3600), QStringLiteral("1 h 0 min"));
    EXPECT_EQ(en.phaseLabel(QStringLiteral("waiting")), QStringLiteral("Waiting for you"));
    EXPECT_EQ(en.phaseLabel(QStringLiteral("paused")), QStringLiteral("Ready"));
    EXPECT_EQ(agents::AT(QStringLiteral("fr_CA")).t(QStringLiteral("sent")), QStringLiteral("Envoyé"));
    EXPECT_EQ(agents::AT(QStringLiteral("de")).t(QStringLiteral("sent")), QStringLiteral("Sent"));
    EXPECT_EQ(en.t(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));

    World w;
    auto &local = w.local();
    w.agent(local, "", "idle");
    const AgentEntry e = w.entry(local);
    EXPECT_EQ(e.server, QStringLiteral("Local terminal"));
    EXPECT_EQ(w.hub->where(e), QStringLiteral("Local terminal")) << "named like its server: once";
    EXPECT_EQ(w.hub->toolName(e), QStringLiteral("The AI tool"));
    AgentEntry elsewhere = e;
    elsewhere.server = QStringLiteral("web");
    EXPECT_EQ(w.hub->where(elsewhere), QStringLiteral("Local terminal on web"));

    // The tab's name as the tab bar shows it: the open workgroup's label while never named.
    app::WorkgroupScope group;
    group.label = QStringLiteral("Release night");
    w.c.tabs()[0]->workgroupScope = &group;
    w.agent(local, "", "working");
    EXPECT_EQ(w.entry(local).barName, QStringLiteral("Release night"));
    w.c.tabs()[0]->namedByUser = true;
    w.agent(local, "", "idle");
    EXPECT_EQ(w.entry(local).barName, QStringLiteral("Local terminal"));
    w.c.tabs()[0]->workgroupScope = nullptr;
}

// The assistant's home belongs to the open vault: one per controller, and leaving the vault writes
// the answers still waiting for their save and closes the cache.
TEST(AskHome, OnePerOpenVaultAndItsCacheClosesWhenTheVaultIsLeft)
{
    testing_support::FakeModelCore fake;
    World w;
    World other;
    int saves = 0;
    assist::AskCacheStore store;
    store.open = [](QString) -> QCoro::Task<void> { co_return; };
    store.load = []() -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; };
    store.save = [&saves](std::string) -> QCoro::Task<void> {
        ++saves;
        co_return;
    };
    store.wipe = []() -> QCoro::Task<void> { co_return; };
    auto cache = std::make_shared<assist::AskCache>(store, QStringLiteral("/nowhere"));
    auto *home = new assistant::AskHome(fake.module(), assist::AssistLibrary::none(), nullptr, cache,
                                        testing_support::fakeAssets(), &w.c);
    EXPECT_EQ(&assistant::AskHome::of(w.c), home);
    EXPECT_EQ(&assistant::AskHome::of(w.c), home) << "one home a vault";
    EXPECT_NE(&assistant::AskHome::of(other.c), home) << "another vault has its own";

    assist::CachedAnswer answer;
    answer.items.push_back({QStringLiteral("df -h"), QStringLiteral("Free space"), false, QStringLiteral("df"),
                            assist::Verification::verified});
    answer.state = QStringLiteral("unavailable");
    answer.at = QDateTime::currentDateTime();
    home->assistant().cache().put(QStringLiteral("k"), answer);
    ASSERT_TRUE(cache->savePending());
    testing_support::awaitTask(w.c.endEverything());
    EXPECT_EQ(saves, 1) << "the pending answer is written as the vault is left";
    EXPECT_TRUE(cache->closed());
    EXPECT_FALSE(cache->savePending());
    home->assistant().cache().put(QStringLiteral("k2"), answer);
    EXPECT_FALSE(cache->savePending()) << "a closed cache keeps answers in memory only";
    EXPECT_TRUE(home->assistant().cache().get(QStringLiteral("k2")));
}

} // namespace
