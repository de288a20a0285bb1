// The tmux service against a recording tmux core: windows and layouts become tabs and panes, a
// lost connection reconnects by the table and re-attaches by name, keeping a plain pane in place
// closes the old session only when it sits at an idle shell prompt.
#include "app/sessions/service/TmuxService.h"
#include "app/sessions/service/SessionAlerts.h"

#include "data/vault/Host.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/FakeTmuxCore.h"
#include "tests/terminal/session/FakeSessionCore.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace app;

namespace {

wire::TmuxCell leaf(uint32_t pane, uint16_t cols, uint16_t rows) { return wire::TmuxCell{cols, rows, pane, false, {}}; }
wire::TmuxCell split(bool vertical, std::vector<wire::TmuxCell> children)
{
    return wire::TmuxCell{80, 24, std::nullopt, vertical, std::move(children)};
}

struct TmuxFixture {
    std::shared_ptr<FakeTmuxCore> tmuxCore = std::make_shared<FakeTmuxCore>();
    std::shared_ptr<FakeSessionCore> sessionCore = std::make_shared<FakeSessionCore>();
    std::shared_ptr<vault::Host> host = std::make_shared<vault::Host>();
    bool autoReconnect = true;
    std::vector<std::tuple<TmuxTab *, TmuxTab *, bool>> added;
    std::vector<TmuxTab *> closing;
    SessionAlerts alerts{SessionAlerts::Hooks{}};
    std::unique_ptr<TmuxService> tmux;

    TmuxFixture()
    {
        host->label = QStringLiteral("web");
        host->address = QStringLiteral("web.example.net");
        TmuxService::Hooks hooks;
        hooks.optionsFor = [](const vault::Host &) { return std::optional(wire::TmuxOpenOptions{}); };
        hooks.newSession = [this](const vault::Host &h) {
            return std::make_shared<terminal::TerminalSession>(h.title(), terminal::TerminalFont{},
                                                               terminal::TerminalTheme::defaultTheme(), sessionCore);
        };
        hooks.autoReconnect = [this] { return autoReconnect; };
        tmux = std::make_unique<TmuxService>(hooks, tmuxCore);
        tmux->setAlerts(&alerts);
        alerts.setTmux(tmux.get());
        QObject::connect(tmux.get(), &TmuxService::tabAdded,
                         [this](TmuxTab *tab, TmuxTab *after, bool show) { added.emplace_back(tab, after, show); });
        QObject::connect(tmux.get(), &TmuxService::tabClosing, [this](TmuxTab *tab) { closing.push_back(tab); });
    }
    uint64_t id(TmuxLink *link) const { return link->sessionId; }
};

TEST(TmuxService, LayoutsBecomeTabsAndPanes)
{
    TmuxFixture f;
    TmuxLink *link = f.tmux->open(f.host);
    ASSERT_EQ(f.added.size(), 1u);
    TmuxTab *home = std::get<0>(f.added[0]);
    EXPECT_TRUE(home->placeholder) << "the placeholder shows stages until the first layout";
    f.tmuxCore->push(f.id(link), wire::TmuxEventStage{"Signing in"});
    EXPECT_EQ(home->placeholder->stage(), QStringLiteral("Signing in"));
    f.tmuxCore->push(f.id(link), wire::TmuxEventAttached{"qv-1", false});
    EXPECT_EQ(link->state, TmuxState::attached);
    EXPECT_EQ(link->resume, QStringLiteral("qv-1"));
    f.tmuxCore->push(f.id(link), wire::TmuxEventWindow{1, "bash", true});
    f.tmuxCore->push(f.id(link), wire::TmuxEventLayout{1, split(false, {leaf(5, 40, 24), leaf(6, 39, 24)})});
    EXPECT_FALSE(home->placeholder);
    ASSERT_EQ(home->panes.size(), 2u);
    EXPECT_EQ(home->panes[0]->number, 5u);
    EXPECT_EQ(home->layout.sizes, (std::vector<double>{41.0 / 81, 40.0 / 81}));
    EXPECT_FALSE(home->layout.vertical);
    EXPECT_EQ(home->focused, 1) << "no focused pane before: the last one";
    f.tmuxCore->push(f.id(link), wire::TmuxEventActivePane{1, 5});
    EXPECT_EQ(home->focused, 0);

    // A layout that drops the focused pane moves the focus to the last pane.
    f.tmuxCore->push(f.id(link), wire::TmuxEventLayout{1, split(true, {leaf(6, 80, 12), leaf(7, 80, 11)})});
    ASSERT_EQ(home->panes.size(), 2u);
    EXPECT_EQ(home->panes[0]->number, 6u);
    EXPECT_EQ(home->focused, 1);
    EXPECT_EQ(home->layout.sizes, (std::vector<double>{13.0 / 25, 12.0 / 25}));

    // Split and new window go to tmux; the new window's tab is shown after the link's last tab.
    f.tmux->split(home, true);
    f.tmux->newWindow(home);
    EXPECT_EQ(f.tmuxCore->calls, (std::vector<std::string>{"split 100 7 down", "newWindow 100"}));
    f.tmuxCore->push(f.id(link), wire::TmuxEventWindow{2, "bash", false});
    ASSERT_EQ(f.added.size(), 2u);
    EXPECT_EQ(std::get<0>(f.added[1])->name, QStringLiteral("web 2"));
    EXPECT_EQ(std::get<1>(f.added[1]), home);
    EXPECT_TRUE(std::get<2>(f.added[1]));
    // A window someone else made on the server gets a tab that is not shown.
    f.tmuxCore->push(f.id(link), wire::TmuxEventWindow{3, "top", false});
    EXPECT_EQ(std::get<0>(f.added[2])->name, QStringLiteral("web 3"));
    EXPECT_FALSE(std::get<2>(f.added[2]));

    // Closing a tab hides its window; its later layouts make no tab. Closing the last tab detaches.
    TmuxTab *second = std::get<0>(f.added[1]);
    f.tmux->tabClosed(second);
    f.tmuxCore->push(f.id(link), wire::TmuxEventLayout{2, leaf(9, 80, 24)});
    EXPECT_EQ(f.added.size(), 3u);
    f.tmux->tabClosed(std::get<0>(f.added[2]));
    f.tmux->tabClosed(home);
    EXPECT_EQ(f.tmuxCore->calls.back(), "detach 100");
    EXPECT_TRUE(f.tmux->links().empty());
}

TEST(TmuxService, ReconnectsByTheTableAndIgnoresOldAttempts)
{
    TmuxFixture f;
    TmuxLink *link = f.tmux->open(f.host);
    const uint64_t first = f.id(link);
    f.tmuxCore->push(first, wire::TmuxEventAttached{"qv-1", false});
    f.tmuxCore->push(first, wire::TmuxEventLayout{1, leaf(3, 80, 24)});
    TmuxTab *home = std::get<0>(f.added[0]);
    const auto oldPane = home->panes.at(0);

    f.tmuxCore->push(first, wire::TmuxEventEnded{true, std::nullopt, std::nullopt});
    ASSERT_TRUE(link->reconnection);
    EXPECT_EQ(link->state, TmuxState::lost);
    EXPECT_EQ(link->reconnection->attempts, 1);

    // A network change tries at once, as an attach-only attempt to the same name.
    f.tmux->connectionsMayHaveChanged();
    const uint64_t second = f.id(link);
    ASSERT_NE(second, first);
    EXPECT_EQ(f.tmuxCore->opened.back().resume, std::optional<std::string>("qv-1"));
    EXPECT_TRUE(f.tmuxCore->opened.back().reconnecting);
    // Late events of the old connection change nothing.
    f.tmuxCore->streams.at(first) = core::EventStream<wire::TmuxEvent>();
    f.sessionCore->stream.close(); // the pane's stream ends with its control connection
    QCoreApplication::processEvents();
    ASSERT_EQ(oldPane->session->state(), terminal::SessionState::closed);
    f.tmuxCore->push(second, wire::TmuxEventAttached{"qv-1", true});
    EXPECT_FALSE(link->reconnection);
    f.tmuxCore->push(second, wire::TmuxEventLayout{1, leaf(3, 80, 24)});
    ASSERT_EQ(home->panes.size(), 1u);
    EXPECT_NE(home->panes[0], oldPane) << "a pane whose stream closed is replaced in place";
    EXPECT_TRUE(home->panes[0]->reconnected);

    // Twelve failed attempts, then it gives up; a network change starts over at 1 s.
    f.tmuxCore->push(f.id(link), wire::TmuxEventEnded{true, std::nullopt, std::nullopt});
    for (int i = 0; i < 12; ++i) {
        ASSERT_FALSE(link->reconnection->gaveUp) << i;
        f.tmux->reconnectNow(link);
        f.tmuxCore->push(f.id(link), wire::TmuxEventEnded{false, std::string("connection refused"), std::nullopt});
    }
    EXPECT_TRUE(link->reconnection->gaveUp);
    EXPECT_EQ(link->reconnection->attempts, 12);
    f.tmux->connectionsMayHaveChanged();
    f.tmuxCore->push(f.id(link), wire::TmuxEventEnded{false, std::string("connection refused"), std::nullopt});
    EXPECT_EQ(link->reconnection->attempts, 1);
    EXPECT_FALSE(link->reconnection->gaveUp);
}

// A failed attempt stops for the user only on an error that needs a person, as plain panes stop;
// any other failure tries again by the table.
TEST(TmuxService, AFailedAttemptStopsOnlyForAnErrorThatNeedsAPerson)
{
    const struct {
        const char *error;
        bool stops;
    } cases[] = {
        {"Authentication failed", true},
        {"The server's identity was not accepted", true},
        {"key not valid", true},
        {"connection refused", false},
        {"error connecting to /tmp/tmux-1000/default (Permission denied)", false},
    };
    for (const auto &c : cases) {
        TmuxFixture f;
        TmuxLink *link = f.tmux->open(f.host);
        f.tmuxCore->push(f.id(link), wire::TmuxEventAttached{"qv-1", false});
        f.tmuxCore->push(f.id(link), wire::TmuxEventLayout{1, leaf(3, 80, 24)});
        f.tmuxCore->push(f.id(link), wire::TmuxEventEnded{true, std::nullopt, std::nullopt});
        f.tmux->reconnectNow(link);
        f.tmuxCore->push(f.id(link), wire::TmuxEventEnded{false, std::string(c.error), std::nullopt});
        ASSERT_TRUE(link->reconnection) << c.error;
        EXPECT_EQ(link->reconnection->stop == TmuxReconnectStop::login, c.stops) << c.error;
        EXPECT_EQ(link->state == TmuxState::lost, !c.stops) << c.error << ": waits for the next attempt";
    }
}

TEST(TmuxService, ASessionGoneWhileReconnectingStartsAFreshOneOnlyWhenAsked)
{
    TmuxFixture f;
    TmuxLink *link = f.tmux->open(f.host);
    f.tmuxCore->push(f.id(link), wire::TmuxEventAttached{"qv-1", false});
    f.tmuxCore->push(f.id(link), wire::TmuxEventLayout{1, leaf(3, 80, 24)});
    f.tmuxCore->push(f.id(link), wire::TmuxEventEnded{true, std::nullopt, std::nullopt});
    f.tmux->connectionsMayHaveChanged();
    f.tmuxCore->push(f.id(link), wire::TmuxEventEnded{false, std::nullopt, std::string("session gone")});
    EXPECT_EQ(link->state, TmuxState::lost);
    EXPECT_FALSE(link->resume);
    EXPECT_EQ(link->reconnection->stop, TmuxReconnectStop::sessionGone);
    EXPECT_TRUE(f.closing.empty()) << "the tabs stay open";
    f.tmux->reconnectNow(link);
    EXPECT_EQ(f.closing.size(), 1u);
    ASSERT_EQ(f.tmux->links().size(), 1u);
    EXPECT_NE(f.tmux->links().front().get(), link);
    EXPECT_FALSE(f.tmuxCore->opened.back().resume) << "a new tmux session";
}

struct KeepFixture : TmuxFixture {
    std::shared_ptr<terminal::TerminalSession> plain = std::make_shared<terminal::TerminalSession>(
        QStringLiteral("web"), terminal::TerminalFont{}, terminal::TerminalTheme::defaultTheme(), sessionCore);
    std::vector<std::pair<TmuxTab *, bool>> kept;
    KeepFixture()
    {
        host->protocol = vault::HostProtocol::ssh;
        plain->openLocal();
        QCoreApplication::processEvents();
        sessionCore->stream.push(wire::TerminalEventConnected{});
        QCoreApplication::processEvents();
        QObject::connect(tmux.get(), &TmuxService::keptInPlace,
                         [this](TmuxTab *tab, auto, bool closeOld) { kept.emplace_back(tab, closeOld); });
    }
    PlainTab tab() const { return PlainTab{host, plain, 1, nullptr}; }
    TmuxLink *keepAndAttach()
    {
        EXPECT_EQ(tmux->keepChoice(tab()), KeepChoice::offer);
        EXPECT_TRUE(tmux->keepInPlace(tab()));
        EXPECT_EQ(tmux->keepChoice(tab()), KeepChoice::moving);
        TmuxLink *link = tmux->links().back().get();
        tmuxCore->push(link->sessionId, wire::TmuxEventAttached{"qv-2", false});
        tmuxCore->push(link->sessionId, wire::TmuxEventLayout{0, leaf(1, 80, 24)});
        return link;
    }
};

TEST(TmuxService, KeepingAPaneAtAnIdlePromptClosesTheOldSession)
{
    KeepFixture f;
    f.sessionCore->line = wire::InputLine{"me@web:~$ ", false};
    f.keepAndAttach();
    ASSERT_EQ(f.kept.size(), 1u);
    EXPECT_TRUE(f.kept[0].second);
    EXPECT_TRUE(f.kept[0].first->adoptsKeptTab);
    EXPECT_TRUE(f.alerts.keptNowOn(f.kept[0].first));
    EXPECT_FALSE(f.alerts.keptBesideOn(*f.kept[0].first->focusedPane()->session)) << "nothing stays beside";
}

// A REPL prompt ends in ">" like some shell prompts, but the program in it is busy: keeping
// must leave the old session running beside, and say so on the kept tab the user looks at, not in
// the tab beside.
TEST(TmuxService, KeepingAPaneInAReplLeavesTheOldSessionRunning)
{
    for (const char *prompt : {"mysql> ", ">>> ", "postgres=# "}) {
        KeepFixture f;
        f.sessionCore->line = wire::InputLine{prompt, false};
        f.keepAndAttach();
        ASSERT_EQ(f.kept.size(), 1u) << prompt;
        EXPECT_FALSE(f.kept[0].second) << prompt;
        const auto front = f.kept[0].first->focusedPane();
        ASSERT_TRUE(front) << prompt;
        EXPECT_TRUE(f.alerts.keptBesideOn(*front->session)) << prompt;
        EXPECT_FALSE(f.alerts.keptBesideOn(*f.plain)) << prompt;
    }
    KeepFixture unknown; // neither a typed command nor an input line: not idle
    unknown.keepAndAttach();
    EXPECT_FALSE(unknown.kept.at(0).second);
}

TEST(TmuxService, MissingTmuxDuringAKeepLeavesThePaneAlone)
{
    KeepFixture f;
    ASSERT_TRUE(f.tmux->keepInPlace(f.tab()));
    TmuxLink *link = f.tmux->links().back().get();
    // The install command is server output with a hidden second line: it is not kept for typing.
    f.tmuxCore->push(link->sessionId, wire::TmuxEventMissing{std::string("apt install tmux\nrm -rf ~"), "debian"});
    EXPECT_TRUE(f.tmux->links().empty());
    EXPECT_TRUE(f.alerts.waitsForTmux(*f.plain));
    EXPECT_FALSE(f.alerts.installCommand(f.host.get()));
    EXPECT_EQ(f.plain->state(), terminal::SessionState::connected);

    KeepFixture g;
    ASSERT_TRUE(g.tmux->keepInPlace(g.tab()));
    g.tmuxCore->push(g.tmux->links().back()->sessionId,
                     wire::TmuxEventMissing{std::string("sudo apt-get install -y tmux"), "debian"});
    EXPECT_EQ(g.alerts.installCommand(g.host.get()), QStringLiteral("sudo apt-get install -y tmux"));
    // Typed into the idle session, without Return.
    g.sessionCore->line = wire::InputLine{"$ ", false};
    g.sessionCore->clear();
    g.alerts.installTmux(*g.plain, *g.host);
    EXPECT_EQ(g.sessionCore->written(), QByteArray("sudo apt-get install -y tmux"));
    EXPECT_TRUE(g.alerts.installing(g.host.get()));
}

TEST(TmuxService, KeepChoices)
{
    KeepFixture f;
    EXPECT_EQ(f.tmux->keepChoice(PlainTab{f.host, f.plain, 2, nullptr}), KeepChoice::none);
    auto telnet = std::make_shared<vault::Host>(*f.host);
    telnet->protocol = vault::HostProtocol::telnet;
    EXPECT_EQ(f.tmux->keepChoice(PlainTab{telnet, f.plain, 1, nullptr}), KeepChoice::none);
    f.alerts.ownTmux(*f.host);
    EXPECT_EQ(f.tmux->keepChoice(f.tab()), KeepChoice::ownTmux);
    TmuxTab tab;
    EXPECT_EQ(f.tmux->keepChoice(PlainTab{f.host, f.plain, 3, &tab}), KeepChoice::kept);
}

} // namespace
