// The application controller's tabs, panes, broadcast, quick connect, connect questions and
// reconnection, over a session core double and a clock moved by hand.
#include "FakeTmuxCore.h"
#include "SessionFakes.h"

#include "app/kit/ModelColumn.h"
#include "app/sessions/AppController.h"
#include "app/sessions/PromptLine.h"
#include "app/sessions/ReconnectStatus.h"
#include "app/sessions/ScreenAwake.h"
#include "app/sessions/ServerWatch.h"
#include "app/sessions/SessionMade.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabRestore.h"
#include "app/sessions/TerminalLook.h"
#include "app/sessions/TileView.h"
#include "app/sessions/TmuxTabs.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sessions/service/TmuxService.h"
#include "app/themes/service/MyThemes.h"
#include "data/DevicePrefs.h"
#include "data/ServerText.h"
#include "data/connections/ConnectionHistory.h"
#include "data/vault/AppData.h"
#include "data/vault/Identity.h"
#include "data/vault/KnownHost.h"
#include "data/vault/ProxySetting.h"
#include "data/vault/SavedWindow.h"
#include "data/vault/SecretRefs.h"
#include "data/vault/Snippet.h"
#include "data/vault/SshKey.h"
#include "data/vault/SyncService.h"
#include "data/vault/VaultRef.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"
#include "tests/app/sessions/TeamVault.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/StubSyncCore.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

using namespace app;
using testing_support::spinUntil;

namespace {

struct World {
    vault::AppData data;
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<FakeControllerCore> controllerCore = std::make_shared<FakeControllerCore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    AppController c{data};

    World()
    {
        c.setSessionCore(core);
        c.setControllerCore(controllerCore);
        c.setClock(clock);
        c.setAsker(asker);
        appdata::DevicePrefs::shared().autoReconnect = true;
    }
    ~World()
    {
        const auto tabs = c.tabs();
        for (const auto &tab : tabs) c.closeTab(tab.get());
        QCoreApplication::processEvents();
    }

    std::shared_ptr<vault::Host> host(const QString &label, const QString &user = QStringLiteral("ops"),
                                      std::optional<QString> vaultId = std::nullopt)
    {
        auto identity = std::make_shared<vault::Identity>();
        identity->username = user;
        identity->vaultId = vaultId;
        data.identities.push_back(identity);
        auto h = std::make_shared<vault::Host>();
        h->label = label;
        h->address = label + QStringLiteral(".example");
        h->vaultId = vaultId;
        h->ssh.identityId = identity->id;
        data.hosts.push_back(h);
        return h;
    }
    uint64_t idOf(const TerminalPane &pane) const { return pane.session().id(); }
    void drop(const TerminalPane &pane) { core->closeWith(idOf(pane), "the connection was lost"); }
};

} // namespace

TEST(SessionsTabs, NamesTabsApartAndReusesFreedNames)
{
    World w;
    auto web = w.host(QStringLiteral("web"));
    w.c.connect(web);
    w.c.connect(web);
    w.c.connect(web);
    ASSERT_EQ(w.c.tabs().size(), 3u);
    EXPECT_EQ(w.c.tabs()[0]->name, QStringLiteral("web"));
    EXPECT_EQ(w.c.tabs()[1]->name, QStringLiteral("web 2"));
    EXPECT_EQ(w.c.tabs()[2]->name, QStringLiteral("web 3"));
    w.c.closeTab(w.c.tabs()[1].get());
    w.c.connect(web);
    EXPECT_EQ(w.c.tabs().back()->name, QStringLiteral("web 2"));
    // A tab the user named is never renamed apart.
    w.c.tabs()[0]->rename(QStringLiteral("web 3"));
    TerminalTab &named = *w.c.tabs()[0];
    w.c.nameApart(named);
    EXPECT_EQ(named.name, QStringLiteral("web 3"));
}

TEST(SessionsTabs, ATabThatLeavesTheFrontGetsAFreshSidePanel)
{
    World w;
    w.c.openLocal();
    w.c.openLocal();
    TerminalTab &first = *w.c.tabs()[0];
    TerminalTab &second = *w.c.tabs()[1];
    w.c.showTab(0);
    first.sidePanel = true;
    first.sideMounted = true;
    first.sidePage = 2;
    first.sideFolder = QStringLiteral("/srv");
    const int round = first.sideRound;
    const int secondRound = second.sideRound;

    // A page of the main window keeps the tab in front it had.
    w.c.showSftp();
    EXPECT_EQ(first.sidePage, 2);
    EXPECT_TRUE(first.sideMounted);

    w.c.showTab(1);
    EXPECT_EQ(first.sidePage, 5) << "back at the statistics";
    EXPECT_FALSE(first.sideFolder);
    EXPECT_FALSE(first.sideMounted);
    EXPECT_EQ(first.sideRound, round + 1) << "a fresh side panel";
    EXPECT_TRUE(first.sidePanel) << "shown or not stays as it was";
    EXPECT_EQ(second.sideRound, secondRound) << "the tab now in front keeps its own";
    w.c.refresh();
    EXPECT_EQ(first.sideRound, round + 1) << "reset once, when it left";
}

TEST(SessionsTabs, AddsClosesAndRemembersTabs)
{
    World w;
    for (int i = 0; i < 3; ++i) w.c.openLocal();
    w.c.showTab(2);
    auto extra = std::make_shared<TerminalTab>(std::vector{w.c.openLocalPane()}, QStringLiteral("x"));
    w.c.addTab(extra, 0, false);
    EXPECT_EQ(w.c.active(), 3) << "the same tab stays in front";
    auto far = std::make_shared<TerminalTab>(std::vector{w.c.openLocalPane()}, QStringLiteral("far"));
    w.c.addTab(far, 99, false);
    EXPECT_EQ(w.c.tabs().back().get(), far.get());

    // Closing the shown middle tab shows the one after it; the shown last hands over to the one before.
    w.c.showTab(2);
    TerminalTab *after = w.c.tabs()[3].get();
    w.c.closeTab(w.c.tabs()[2].get());
    EXPECT_EQ(w.c.currentTab(), after);
    w.c.showTab(int(w.c.tabs().size()) - 1);
    TerminalTab *before = w.c.tabs()[w.c.tabs().size() - 2].get();
    w.c.closeTab(w.c.currentTab());
    EXPECT_EQ(w.c.currentTab(), before);

    // Eleven closed tabs: the last ten are kept; a local pane is remembered as the empty host id.
    for (int i = 0; i < 11; ++i) w.c.openLocal();
    while (!w.c.tabs().empty()) w.c.closeTab(w.c.tabs().front().get());
    EXPECT_EQ(w.c.closedTabs().size(), 10u);
    EXPECT_TRUE(w.c.closedTabs().back().layout.isLeaf());
    EXPECT_EQ(w.c.closedTabs().back().layout.value(), QString());
    EXPECT_EQ(w.c.closedTabs().back().name, QString());
    EXPECT_EQ(w.c.active(), pageVault);

    // Closing the last pane closes the tab and remembers nothing more.
    w.c.openLocal();
    const size_t remembered = w.c.closedTabs().size();
    TerminalTab *tab = w.c.tabs().front().get();
    w.c.closePane(tab, &tab->pane());
    EXPECT_TRUE(w.c.tabs().empty());
    EXPECT_EQ(w.c.closedTabs().size(), remembered);
}

TEST(SessionsTabs, RenameCleansAndCuts)
{
    TerminalTab tab({}, QStringLiteral("opened"));
    QString emoji;
    for (int i = 0; i < 100; ++i) emoji += QStringLiteral("\U0001F680");
    tab.rename(emoji);
    EXPECT_EQ(tab.name.size(), 160) << "80 emoji of two UTF-16 units";
    tab.rename(QStringLiteral("a\tb"));
    EXPECT_EQ(tab.name, QStringLiteral("a b"));
    EXPECT_TRUE(tab.namedByUser);
    tab.rename(QStringLiteral("  \x01 "));
    EXPECT_EQ(tab.name, QStringLiteral("opened"));
    EXPECT_FALSE(tab.namedByUser);
}

TEST(SessionsTabs, SplitsUnsplitsAndAppliesPresets)
{
    World w;
    w.c.openLocal();
    TerminalTab *tab = w.c.tabs().front().get();
    for (int i = 1; i < 16; ++i) w.c.split(tab, i % 2 == 0);
    EXPECT_EQ(tab->panes.size(), 16u);
    w.c.split(tab, false);
    EXPECT_EQ(tab->panes.size(), 16u) << "no 17th pane";
    EXPECT_EQ(tab->layout().leaves().size(), 16u);

    // One pane: every other pane gets a tab of its own right after, in layout order.
    w.c.openLocal();
    TerminalTab *second = w.c.tabs().back().get();
    w.c.split(second, false);
    w.c.split(second, false);
    TerminalPane *a = second->panes[0].get();
    TerminalPane *b = second->panes[1].get();
    TerminalPane *c = second->panes[2].get();
    second->setLayout(PaneTree::branch(false, {1, 1, 1}, {PaneTree::leaf(b), PaneTree::leaf(a), PaneTree::leaf(c)}));
    second->focus = 0;
    w.c.unsplit(second);
    ASSERT_EQ(w.c.tabs().size(), 4u);
    EXPECT_EQ(&w.c.tabs()[1]->pane(), a);
    EXPECT_EQ(&w.c.tabs()[2]->pane(), b);
    EXPECT_EQ(&w.c.tabs()[3]->pane(), c);

    // A preset takes panes from the window's other tabs first.
    const auto all = w.c.tabs();
    for (const auto &t : all) w.c.closeTab(t.get());
    w.c.openLocal();
    w.c.openLocal();
    w.c.split(w.c.tabs()[1].get(), false);
    w.c.openLocal();
    for (int i = 0; i < 4; ++i) w.c.split(w.c.tabs()[2].get(), false);
    TerminalTab *target = w.c.tabs()[0].get();
    EXPECT_TRUE(w.c.applyLayout(target, vault::LayoutPreset::grid));
    EXPECT_EQ(target->panes.size(), 4u);
    EXPECT_EQ(w.c.tabs().size(), 2u) << "the two-pane tab was taken whole";
    EXPECT_EQ(w.c.tabs()[1]->panes.size(), 4u);
    EXPECT_FALSE(w.c.applyLayout(w.c.tabs()[1].get(), vault::LayoutPreset::stacked));

    // Merging refuses more than 16 panes together.
    EXPECT_FALSE(w.c.mergeTab(w.c.tabs()[1].get(), target, target->panes[0].get(), vault::DropZone::center));
    EXPECT_TRUE(w.c.mergeTab(w.c.tabs()[1].get(), target, target->panes[0].get(), vault::DropZone::right));
    EXPECT_EQ(target->panes.size(), 8u);
    EXPECT_EQ(w.c.tabs().size(), 1u);
}

TEST(SessionsBroadcast, TypingReachesConnectedHearingPanesOnly)
{
    World w;
    auto prod = w.host(QStringLiteral("db"));
    prod->environment = QStringLiteral("production");
    w.c.connect(prod);
    TerminalTab *tab = w.c.tabs().front().get();
    w.c.split(tab, false);
    w.c.split(tab, false);
    TerminalPane *typing = tab->panes[0].get();
    TerminalPane *hearing = tab->panes[1].get();
    TerminalPane *connecting = tab->panes[2].get();
    w.core->connect(w.idOf(*typing));
    w.core->connect(w.idOf(*hearing));
    w.c.setBroadcast(tab->scope(), true);
    EXPECT_TRUE(connecting->session().settings().broadcastProduction);
    EXPECT_EQ(hearing->session().settings().productionNames.size(), 3);

    typing->session().write("ls\r");
    EXPECT_EQ(w.core->writes[w.idOf(*hearing)], QByteArray("ls\r"));
    EXPECT_TRUE(w.core->writes[w.idOf(*connecting)].isEmpty()) << "not connected: dropped, never sent later";
    w.core->connect(w.idOf(*connecting));
    EXPECT_TRUE(w.core->writes[w.idOf(*connecting)].isEmpty());

    w.c.excludeFromBroadcast(tab, typing, true);
    typing->session().write("x");
    EXPECT_EQ(w.core->writes[w.idOf(*hearing)], QByteArray("ls\r")) << "a left-out pane types only into itself";
    w.c.setBroadcast(tab->scope(), false);
    EXPECT_FALSE(hearing->session().settings().broadcastProduction);
}

TEST(SessionsTiles, TileViewNeedsTwoTabsAndEndsWithThem)
{
    World w;
    w.c.openLocal();
    w.c.setTiled(true);
    EXPECT_FALSE(w.c.tiled());
    w.c.setTileWriting(true);
    EXPECT_FALSE(w.c.tileWriting());
    w.c.openLocal();
    w.c.setTileWriting(true);
    EXPECT_TRUE(w.c.tiled());
    EXPECT_TRUE(w.c.tileWriting());
    w.c.toggleTileLeftOut(w.c.tabs()[0].get());
    EXPECT_EQ(w.c.tileHearing().size(), 1u);
    w.c.closeTab(w.c.tabs()[0].get());
    EXPECT_FALSE(w.c.tiled());
}

// A tab renamed by its shell, typing to all, a tab coming or going: every other tile keeps its
// terminal view (and with it the keyboard), and the changed tile shows its change in place.
TEST(SessionsTiles, EachTileKeepsItsTerminalViewAsTheTabsChange)
{
    World w;
    for (int i = 0; i < 3; ++i) w.c.openLocal();
    TileView tiles(w.c);
    tiles.resize(900, 600);
    tiles.show();
    QCoreApplication::processEvents();
    const auto viewOf = [&](TerminalTab *tab) -> terminal::TerminalView * {
        for (auto *view : tiles.findChildren<terminal::TerminalView *>())
            if (view->session() == &tab->pane().session()) return view;
        return nullptr;
    };
    TerminalTab *first = w.c.tabs()[0].get();
    TerminalTab *second = w.c.tabs()[1].get();
    const QPointer<terminal::TerminalView> kept = viewOf(first);
    const QPointer<terminal::TerminalView> renamed = viewOf(second);
    ASSERT_TRUE(kept && renamed);
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another is renamed",
         [&] {
             second->name = QStringLiteral("htop");
             Q_EMIT w.c.changed();
         }},
        {"typing to all", [&] { w.c.setTileWriting(true); }},
        {"another is left out", [&] { w.c.toggleTileLeftOut(second); }},
        {"another comes", [&] { w.c.openLocal(); }},
        {"another goes", [&] { w.c.closeTab(w.c.tabs()[2].get()); }},
    };
    for (const auto &step : cases) {
        step.change();
        QCoreApplication::processEvents();
        EXPECT_EQ(viewOf(first), kept.data()) << step.name;
        EXPECT_EQ(viewOf(second), renamed.data()) << step.name << ": its own change is taken in place";
    }
    EXPECT_EQ(tiles.grid()->count(), 3);
    QStringList titles;
    for (const auto *label : tiles.findChildren<QLabel *>()) titles << label->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("htop")));
    EXPECT_TRUE(tiles.composer()->isVisibleTo(&tiles));
}

TEST(SessionsOpen, QuickConnectParsesAndChecksPorts)
{
    World w;
    auto saved = w.host(QStringLiteral("known"), QStringLiteral("me"));
    struct Case {
        const char *line;
        bool parses;
        const char *user;
        const char *address;
        std::optional<int> port;
    };
    const Case cases[] = {
        {"ssh admin@10.0.0.5 -p 2222", true, "admin", "10.0.0.5", 2222},
        {"admin@box", true, "admin", "box", std::nullopt},
        {"box -p 1", true, "", "box", 1},
        {"box -p 65535", true, "", "box", 65535},
        {"box -p 0", false, "", "", std::nullopt},
        {"box -p 65536", false, "", "", std::nullopt},
        {"box -p 99999999999999999999", false, "", "", std::nullopt},
        {"a@b@box", false, "", "", std::nullopt},
        {"user@@box", false, "", "", std::nullopt},
        {"box:22", true, "", "box", 22},
        {"root@box:2200", true, "root", "box", 2200},
        {"box:22 -p 23", false, "", "", std::nullopt},
        {"ssh ops@[2001:db8::7] -p 2222", true, "ops", "2001:db8::7", 2222},
        {"[::1]", true, "", "::1", std::nullopt},
        {"[box]", false, "", "", std::nullopt},
        {"-p 22 box", true, "", "box", 22},
        {"ssh -p 2222 -l ops box", true, "ops", "box", 2222},
        {"ssh -i key box", false, "", "", std::nullopt},
        {"", false, "", "", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto host = w.c.quickConnectHost(QString::fromUtf8(c.line));
        ASSERT_EQ(host != nullptr, c.parses) << c.line;
        if (!host) continue;
        EXPECT_EQ(host->address, QString::fromUtf8(c.address)) << c.line;
        EXPECT_EQ(host->ssh.port, c.port) << c.line;
        EXPECT_EQ(w.data.identity(host->ssh.identityId)->username, QString::fromUtf8(c.user)) << c.line;
    }
    // A saved host keeps its own login whatever user was typed.
    EXPECT_EQ(w.c.quickConnectHost(QStringLiteral("root@known -p 2200")), saved);
}

TEST(SessionsOpen, HostWithoutLoginSaysSoAndLinesWithControlsAreNotTyped)
{
    World w;
    auto nobody = w.host(QStringLiteral("anon"), QString());
    w.c.connect(nobody);
    EXPECT_EQ(w.c.tabs().back()->pane().session().stage(), QStringLiteral("Login needed"));
    EXPECT_TRUE(w.core->opened.empty());

    auto web = w.host(QStringLiteral("web"));
    w.c.connectPlain(web, QStringLiteral("top\x1b[2J\r"));
    w.c.connectPlain(web, QStringLiteral("uptime\r"));
    const uint64_t refused = w.c.tabs()[1]->pane().session().id();
    const uint64_t typed = w.c.tabs()[2]->pane().session().id();
    w.core->connect(refused);
    w.core->connect(typed);
    w.clock->advance(AppController::plainCommandDelayMs);
    EXPECT_TRUE(w.core->writes[refused].isEmpty());
    EXPECT_EQ(w.core->writes[typed], QByteArray("uptime\r"));
    EXPECT_FALSE(appdata::typeableFromServer(QStringLiteral("/srv/a\u202eb")));
    EXPECT_TRUE(appdata::typeableFromServer(QStringLiteral("/srv/caf\u00e9 dir")));
    EXPECT_EQ(editCommand(QStringLiteral("$EDITOR"), QStringLiteral("/etc/hosts")),
              QStringLiteral("${EDITOR:-vi} '/etc/hosts'"));
    EXPECT_FALSE(editCommand(QStringLiteral("emacs"), QStringLiteral("/etc/hosts")));
    EXPECT_FALSE(editCommand(QStringLiteral("vi"), QStringLiteral("/etc/a\nb")));
}

TEST(SessionsQuestions, HostKeysAreAskedOneAtATimeAndKnownInEveryVaultOfThisPerson)
{
    World w;
    const vault::VaultRef team = sessions_test::ownedTeamVault();
    w.data.setVaults({team});
    auto teamHost = w.host(QStringLiteral("alpha"), QStringLiteral("ops"), QStringLiteral("team"));
    auto other = w.host(QStringLiteral("beta"));
    w.asker->immediate = false;
    w.c.connect(teamHost);
    w.c.connect(other);
    const uint64_t first = w.c.tabs()[0]->pane().session().id();
    const uint64_t second = w.c.tabs()[1]->pane().session().id();
    w.core->askHostKey(first, 1, "alpha.example", 22, "ssh-ed25519 AAAAalpha");
    w.core->askHostKey(second, 2, "beta.example", 22, "ssh-ed25519 AAAAbeta");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.asker->keyQuestions.size(), 1u) << "the second waits for the first";
    w.asker->resolveKeys();
    ASSERT_TRUE(spinUntil([&] { return w.asker->keyQuestions.size() == 2; }));
    w.asker->resolveKeys();
    ASSERT_TRUE(spinUntil([&] { return w.core->hostKeyAnswers.size() == 2; }));
    EXPECT_EQ(w.asker->mostOpen, 1);

    ASSERT_EQ(w.data.knownHosts.size(), 2u);
    EXPECT_EQ(w.data.knownHosts[0]->host, QStringLiteral("alpha.example"));
    EXPECT_FALSE(w.data.knownHosts[0]->vaultId) << "known in every vault of this person, not put in the team's";
    EXPECT_FALSE(w.data.knownHosts[1]->vaultId);

    // The same key with a comment after it is accepted without a question.
    w.asker->immediate = true;
    w.c.connect(teamHost);
    const uint64_t again = w.c.tabs().back()->pane().session().id();
    w.core->askHostKey(again, 3, "alpha.example", 22, "ssh-ed25519 AAAAalpha laptop");
    ASSERT_TRUE(spinUntil([&] { return w.core->hostKeyAnswers.size() == 3; }));
    EXPECT_TRUE(w.core->hostKeyAnswers.back().second);
    EXPECT_EQ(w.asker->keyQuestions.size(), 2u);

    // Known only in another vault (a team's list of keys): asked as new, not as changed.
    auto teamKnown = std::make_shared<vault::KnownHost>();
    teamKnown->vaultId = QStringLiteral("team");
    teamKnown->host = QStringLiteral("delta.example");
    teamKnown->port = 22;
    teamKnown->openssh = QStringLiteral("ssh-ed25519 AAAAdelta");
    w.data.knownHosts.push_back(teamKnown);
    w.c.connect(other);
    w.core->askHostKey(w.c.tabs().back()->pane().session().id(), 4, "delta.example", 22, "ssh-ed25519 AAAAother");
    ASSERT_TRUE(spinUntil([&] { return w.core->hostKeyAnswers.size() == 4; }));
    EXPECT_FALSE(w.asker->keyChanged.back());

    // Without a window nothing is asked and the key is refused.
    w.asker->available = false;
    w.c.connect(other);
    w.core->askHostKey(w.c.tabs().back()->pane().session().id(), 5, "gamma.example", 22, "ssh-ed25519 AAAAg");
    ASSERT_TRUE(spinUntil([&] { return w.core->hostKeyAnswers.size() == 5; }));
    EXPECT_FALSE(w.core->hostKeyAnswers.back().second);
}

TEST(SessionsReconnect, FollowsTheDelayTableThenGivesUp)
{
    World w;
    w.c.connect(w.host(QStringLiteral("web")));
    TerminalPane *pane = &w.c.tabs()[0]->pane();
    w.core->connect(w.idOf(*pane));
    w.drop(*pane);
    ASSERT_TRUE(pane->reconnection);
    std::vector<int64_t> waits;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(pane->reconnection);
        const auto next = w.clock->nextIn();
        ASSERT_TRUE(next) << "try " << i;
        waits.push_back(*next / 1000);
        w.clock->advance(*next);
        ASSERT_TRUE(pane->reconnection->attempting);
        const uint64_t attempt = pane->reconnection->attemptSession->id();
        w.core->closeWith(attempt, "connection refused");
    }
    EXPECT_EQ(waits, (std::vector<int64_t>{1, 2, 4, 8, 16, 30, 60, 60, 60, 60, 60, 60}));
    EXPECT_TRUE(pane->reconnection->gaveUp);
    EXPECT_FALSE(w.clock->nextIn());
}

TEST(SessionsReconnect, StopsForAPersonOrAMissingLogin)
{
    World w;
    auto host = w.host(QStringLiteral("web"));
    w.c.connect(host);
    TerminalPane *pane = &w.c.tabs()[0]->pane();
    w.core->connect(w.idOf(*pane));
    w.drop(*pane);
    w.clock->advance(1000);
    w.core->closeWith(pane->reconnection->attemptSession->id(), "Authentication failed: password refused");
    EXPECT_EQ(pane->reconnection->stop, ReconnectStop::login);
    EXPECT_FALSE(w.clock->nextIn()) << "a wrong password is not tried again";

    // A pane whose host lost its user name ends at the first try.
    w.c.connect(host);
    TerminalPane *second = &w.c.tabs()[1]->pane();
    w.core->connect(w.idOf(*second));
    w.drop(*second);
    w.data.identity(host->ssh.identityId)->username.clear();
    w.clock->advance(1000);
    ASSERT_TRUE(second->reconnection);
    EXPECT_EQ(second->reconnection->stop, ReconnectStop::login);
    EXPECT_FALSE(second->reconnection->attempting);

    // Closed before it ever connected, or for another reason: no reconnection.
    w.c.connect(w.host(QStringLiteral("other")));
    TerminalPane *never = &w.c.tabs()[2]->pane();
    w.drop(*never);
    EXPECT_FALSE(never->reconnection);
}

TEST(SessionsReconnect, NetworkFlapsRestartTheTableOnceAMinute)
{
    World w;
    w.c.connect(w.host(QStringLiteral("web")));
    TerminalPane *pane = &w.c.tabs()[0]->pane();
    w.core->connect(w.idOf(*pane));
    w.drop(*pane);
    auto failAttempt = [&] {
        ASSERT_TRUE(pane->reconnection->attempting);
        w.core->closeWith(pane->reconnection->attemptSession->id(), "connection refused");
    };
    for (int i = 0; i < 4; ++i) {
        w.clock->advance(*w.clock->nextIn());
        failAttempt();
    }
    EXPECT_EQ(pane->reconnection->attempts, 5);
    // A network change tries at once and starts the table over.
    w.c.connectionsMayHaveChanged();
    failAttempt();
    EXPECT_EQ(*w.clock->nextIn(), 1000);
    EXPECT_EQ(pane->reconnection->attempts, 1);
    // The network flaps every 2 s for 40 s: each flap tries at once, but the table goes on.
    for (int i = 0; i < 20; ++i) {
        w.clock->advance(2000);
        if (pane->reconnection->attempting) failAttempt();
        w.c.connectionsMayHaveChanged();
        failAttempt();
    }
    EXPECT_GE(pane->reconnection->attempts, 12) << "not started over by every flap";
    EXPECT_TRUE(pane->reconnection->gaveUp);
    // A minute after the last restart, a network change may start it over once more.
    w.clock->advance(20000);
    w.c.connectionsMayHaveChanged();
    failAttempt();
    EXPECT_FALSE(pane->reconnection->gaveUp);
    EXPECT_EQ(*w.clock->nextIn(), 1000);
}

TEST(SessionsReconnect, ReplacesThePaneInPlaceKeepingExclusion)
{
    World w;
    w.c.connect(w.host(QStringLiteral("web")));
    TerminalTab *tab = w.c.tabs()[0].get();
    w.c.split(tab, true);
    TerminalPane *top = tab->panes[0].get();
    w.core->connect(w.idOf(*top));
    w.c.excludeFromBroadcast(tab, top, true);
    const auto before = tab->layout().leaves();
    w.drop(*top);
    w.clock->advance(1000);
    const uint64_t attempt = top->reconnection->attemptSession->id();
    EXPECT_EQ(w.core->opened[attempt].op, "ssh");
    w.core->connect(attempt);
    TerminalPane *fresh = tab->panes[0].get();
    ASSERT_NE(fresh, top);
    EXPECT_TRUE(fresh->reconnected);
    EXPECT_EQ(fresh->session().id(), attempt);
    EXPECT_EQ(tab->layout().leaves().front(), fresh);
    EXPECT_EQ(tab->layout().leaves().back(), before.back());
    EXPECT_TRUE(tab->scope().leftOut.contains(fresh));
}

TEST(SessionsLook, FontSizeStaysInRange)
{
    World w;
    w.c.changeFontSize(100);
    EXPECT_EQ(w.c.font().size, 40);
    w.c.changeFontSize(-100);
    EXPECT_EQ(w.c.font().size, 4);
    w.c.changeFontSize(13 - w.c.font().size);
    EXPECT_EQ(w.c.font().size, 13);
}

// The user's themes own the app's terminal theme; the controller follows them both ways, also
// after it has stopped following or the themes went away.
TEST(SessionsLook, TheControllerFollowsTheUsersThemes)
{
    World w;
    w.c.openLocal();
    TerminalPane &pane = w.c.tabs()[0]->pane();
    terminal::TerminalTheme dusk = terminal::TerminalTheme::defaultTheme();
    dusk.name = QStringLiteral("Dusk");
    terminal::TerminalTheme dawn = dusk;
    dawn.name = QStringLiteral("Dawn");
    auto mine = std::make_unique<themes::MyThemes>(w.data, std::vector{dusk, dawn});
    mine->setTheme(dusk);

    w.c.followThemes(mine.get());
    EXPECT_EQ(w.c.theme().name, QStringLiteral("Dusk")) << "taken over at once";
    EXPECT_EQ(pane.session().renderer().theme().name, QStringLiteral("Dusk"));
    mine->setTheme(dawn);
    EXPECT_EQ(w.c.theme().name, QStringLiteral("Dawn"));
    EXPECT_EQ(pane.session().renderer().theme().name, QStringLiteral("Dawn"));
    w.c.setTheme(dusk);
    EXPECT_EQ(mine->current().name, QStringLiteral("Dusk")) << "the owner holds the choice";
    EXPECT_EQ(w.c.theme().name, QStringLiteral("Dusk"));
    std::vector<QString> names;
    for (const auto &theme : w.c.themes()) names.push_back(theme.name);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Dusk"), QStringLiteral("Dawn")}));

    mine.reset();
    w.c.setTheme(dawn);
    EXPECT_EQ(w.c.theme().name, QStringLiteral("Dawn")) << "the controller works alone again";
}

// The controller gives every session its questions: the production and clipboard questions for
// all, and, in SSH panes, the hold of an Enter that starts a coding agent.
TEST(SessionsController, SessionsGetTheirQuestionHooks)
{
    World w;
    w.c.connect(w.host(QStringLiteral("web-1")));
    w.c.openLocal();
    const terminal::SessionHooks &ssh = w.c.tabs()[0]->pane().session().hooks();
    const terminal::SessionHooks &local = w.c.tabs()[1]->pane().session().hooks();
    for (const terminal::SessionHooks *hooks : {&ssh, &local}) {
        EXPECT_TRUE(hooks->confirmInput);
        EXPECT_TRUE(hooks->clipboardQuestion);
    }
    ASSERT_TRUE(ssh.onReturn);
    EXPECT_FALSE(local.onReturn);
    EXPECT_FALSE(ssh.onReturn(QStringLiteral("claude"))) << "a session not connected holds nothing";
}

// A program on the server asks to set the clipboard: the user sees the start of a long text, who
// asks, its length and what the check found; a yes copies the whole (cleaned) text.
TEST(SessionsController, AServersClipboardRequestIsAskedFirst)
{
    World w;
    w.core->pasteCheck.hidden = true;
    w.core->pasteCheck.warnings = {wire::Warning{"own", 1, "Looks odd", "", false}};
    w.c.connect(w.host(QStringLiteral("web-1")));
    const uint64_t id = w.c.tabs().back()->pane().session().id();
    w.core->connect(id);
    const std::string text(4001, 'a');
    w.core->streams.at(id).push(wire::TerminalEventClipboard{text});
    ASSERT_TRUE(spinUntil([&] { return w.asker->inputAsked.size() == 1; }));
    const FakeAsker::InputQuestion &asked = w.asker->inputAsked[0];
    EXPECT_EQ(asked.title, QStringLiteral("Copy to the clipboard?"));
    EXPECT_EQ(asked.confirm, QStringLiteral("Copy"));
    EXPECT_EQ(asked.text, QString(4000, QLatin1Char('a')) + QStringLiteral("..."));
    EXPECT_EQ(asked.lines,
              (QStringList{QStringLiteral("web-1 wants to put this text on your clipboard."),
                           QStringLiteral("4001 characters in all. Only the start is shown here."),
                           QStringLiteral("Looks odd"), QStringLiteral("Hidden characters will be removed.")}));
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::clipboard()->text().size() == 4001; }));
}

// A host's start-up text that the command check warns of is asked for on a production host, in
// the user's language with the warning's line from the danger texts; declined, it is not typed.
TEST(SessionsController, AWarnedStartUpTextAsksInTheUsersLanguage)
{
    World w;
    w.c.setLanguage(QStringLiteral("it"));
    auto snippet = std::make_shared<vault::Snippet>();
    snippet->script = QStringLiteral("rm -rf ./build");
    w.data.snippets.push_back(snippet);
    auto host = w.host(QStringLiteral("web-1"));
    host->environment = QStringLiteral("production");
    host->ssh.startupSnippetId = snippet->id;
    w.controllerCore->warning = wire::Warning{"guard.rm-recursive-force", 1, "Recursive forced delete",
                                              "Everything goes.", true};
    w.asker->answer = false;
    w.c.connect(host);
    const uint64_t id = w.c.tabs().back()->pane().session().id();
    w.core->connect(id);
    ASSERT_TRUE(
        spinUntil([&] { return w.c.tabs().back()->pane().session().state() == terminal::SessionState::connected; }));
    w.clock->advance(app::Openers::startupDelayMs);
    ASSERT_TRUE(spinUntil([&] { return w.asker->inputAsked.size() == 1; }));
    const FakeAsker::InputQuestion &asked = w.asker->inputAsked[0];
    EXPECT_EQ(asked.title, QStringLiteral("Eseguire in produzione?"));
    EXPECT_EQ(asked.confirm, QStringLiteral("Esegui"));
    EXPECT_EQ(asked.lines,
              QStringList{QStringLiteral("Eliminazione ricorsiva forzata. Questo elimina tutto ciò che si trova "
                                         "sotto la destinazione senza chiedere, e non si può annullare.")});
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.core->writes[id].contains("rm -rf")) << "declined, nothing is typed";
}

// Syncing rests while the app is hidden: the vault watch stops and no pass runs; shown again, the
// watch is back with an immediate pass. A stopped service no longer hears it.
TEST(SessionsController, SyncRestsWhileTheAppIsHidden)
{
    struct WatchCountingCore final : testing_support::StubSyncCore {
        int watches = 0;
        int stops = 0;
        core::EventStream<std::string> watch() override
        {
            ++watches;
            return core::EventStream<std::string>();
        }
        void watchStop() override { ++stops; }
    };
    auto core = std::make_shared<WatchCountingCore>();
    vault::AppData data;
    AppController c{data, core};
    c.sync().start();
    ASSERT_TRUE(spinUntil([&] { return c.sync().state() == vault::SyncState::upToDate; }));
    const int passes = core->syncs;
    ASSERT_EQ(core->watches, 1);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_EQ(core->stops, 1);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
    EXPECT_EQ(core->stops, 1) << "paused once";
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(core->watches, 2);
    ASSERT_TRUE(spinUntil([&] { return core->syncs == passes + 1 && !c.sync().passRunning(); }));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(core->stops, 1) << "a window without focus is still shown";
    c.sync().stop();
    const int stopsAfterStop = core->stops;
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(core->stops, stopsAfterStop);
    EXPECT_EQ(core->watches, 2);
}

// The display is held awake only while the setting is on, a terminal tab is in front and the app
// is active; only changes are sent, and ending lets the display sleep again.
TEST(SessionsLook, TheScreenStaysAwakeWhileATerminalIsInFront)
{
    World w;
    appdata::DevicePrefs prefs;
    std::vector<bool> sent;
    auto awake = std::make_unique<ScreenAwake>(w.c, prefs, [&](bool on) { sent.push_back(on); });
    w.c.openLocal();
    EXPECT_TRUE(sent.empty()) << "the setting is off";
    prefs.keepScreenOn = true;
    Q_EMIT prefs.changed();
    EXPECT_EQ(sent, std::vector<bool>{true});
    w.c.showVault();
    w.c.showTab(0);
    EXPECT_EQ(sent, (std::vector<bool>{true, false, true})) << "the vault page in front lets it sleep";
    awake->appStateChanged(Qt::ApplicationInactive);
    awake->appStateChanged(Qt::ApplicationHidden);
    awake->appStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(sent, (std::vector<bool>{true, false, true, false, true})) << "nothing repeats while away";
    w.c.refresh();
    EXPECT_EQ(sent.size(), 5u) << "no change, nothing sent";
    awake.reset();
    EXPECT_EQ(sent.back(), false);
}

TEST(SessionsAfterConnecting, AuditFindingsAreCountedBySeverity)
{
    HostAudit audit;
    EXPECT_EQ(audit.count(2), 0);
    audit.result = wire::ServerAudit{};
    for (uint8_t severity : {2, 1, 2, 0}) {
        wire::AuditItem item;
        item.severity = severity;
        audit.result->items.push_back(item);
    }
    EXPECT_EQ(audit.count(2), 2);
    EXPECT_EQ(audit.count(1), 1);
    EXPECT_EQ(audit.count(3), 0);
}

TEST(SessionsPrompt, ProgramPromptsAreNotAnIdleShell)
{
    struct Case {
        const char *line;
        bool shell;
    };
    const Case cases[] = {
        {"user@web:~$ ", true},
        {"root@db:/srv# ", true},
        {"bash-5.2# ", true},
        {"% ", true},
        {"~/src \u276F ", true},
        {"\u279C  app git:(main) ", false},
        {"\u279C ", true},
        {"user@host ~> ", true},
        {"mysql> ", false},
        {"MariaDB [(none)]> ", false},
        {"sqlite> ", false},
        {"postgres=# ", false},
        {"postgres=> ", false},
        {">>> ", false},
        {"... ", false},
        {"irb(main):001:0> ", false},
        {"> ", false},
        {"Password: ", false},
        {"", false},
    };
    for (const Case &c : cases) EXPECT_EQ(looksLikeShellPrompt(QString::fromUtf8(c.line)), c.shell) << c.line;
}

TEST(SessionsHops, HopsFollowTheHostsSettings)
{
    World w;
    auto target = w.host(QStringLiteral("app"), QStringLiteral("deploy"), QStringLiteral("v1"));
    auto jump1 = w.host(QStringLiteral("bastion"), QStringLiteral("jumper"));
    auto jump2 = w.host(QStringLiteral("inner"), QStringLiteral("inner"));
    auto nouser = w.host(QStringLiteral("blank"), QString());
    w.data.identity(target->ssh.identityId)->password = QStringLiteral("saved-password");
    target->ssh.chainHostIds = QStringList{jump1->id, nouser->id, QStringLiteral("missing"),
                                           jump2->id, target->id, QStringLiteral("after")};
    target->ssh.proxy = vault::ProxySetting{
        vault::ProxyKind::http, QStringLiteral(" proxy.lan "), std::nullopt, QString(), QString(), false};
    jump2->ssh.proxy = vault::ProxySetting{vault::ProxyKind::socks5, QStringLiteral("socks"), std::nullopt,
                                           QStringLiteral("u"),      QStringLiteral("p"),     true};
    auto known = [&](const char *algorithm, std::optional<QString> vaultId) {
        auto k = std::make_shared<vault::KnownHost>();
        k->host = target->address;
        k->port = 22;
        k->algorithm = QString::fromLatin1(algorithm);
        k->vaultId = std::move(vaultId);
        w.data.knownHosts.push_back(k);
    };
    known("ssh-ed25519", std::nullopt);
    known("ssh-rsa", QStringLiteral("v2"));
    known("ecdsa-sha2-nistp256", QStringLiteral("v1"));

    const auto hop = w.c.hopFor(*target);
    ASSERT_TRUE(hop);
    EXPECT_EQ(hop->username, "deploy");
    EXPECT_EQ(hop->port, 22);
    EXPECT_EQ(hop->kex, std::optional<std::string>("prefer"));
    EXPECT_FALSE(hop->proxy) << "a host behind jump hosts reaches the proxy through its first leg";
    EXPECT_EQ(hop->knownAlgorithms, (std::vector<std::string>{"ssh-ed25519", "ecdsa-sha2-nistp256"}));
    ASSERT_EQ(hop->auths.size(), 2u);
    EXPECT_EQ(std::get<wire::SshAuthPassword>(hop->auths[0]).field0, "saved-password");
    EXPECT_TRUE(std::holds_alternative<wire::SshAuthKeyboardInteractive>(hop->auths[1]));

    const auto jumps = w.c.jumpsFor(*target);
    ASSERT_EQ(jumps.size(), 2u) << "no user, a missing id and what follows the host's own id are left out";
    EXPECT_EQ(jumps[0].username, "jumper");
    ASSERT_TRUE(jumps[0].proxy);
    EXPECT_EQ(jumps[0].proxy->kind, "http");
    EXPECT_EQ(jumps[0].proxy->host, "proxy.lan");
    EXPECT_EQ(jumps[0].proxy->port, 8080);
    EXPECT_FALSE(jumps[0].proxy->username) << "blank proxy user and password go as none";
    ASSERT_TRUE(jumps[1].proxy) << "a later jump host keeps its own proxy";
    EXPECT_EQ(jumps[1].proxy->port, 1080);

    // A given empty password leaves the saved one out; keyboard-interactive stays.
    const auto typed = w.c.hopFor(*target, std::nullopt, QString());
    ASSERT_EQ(typed->auths.size(), 1u);
    EXPECT_FALSE(w.c.hopFor(*nouser));

    // Keep-alive 0 on the host overrides the device default.
    target->ssh.keepaliveSecs = 0;
    EXPECT_FALSE(w.c.keepaliveFor(*target));
    target->ssh.keepaliveSecs = 30;
    EXPECT_EQ(w.c.keepaliveFor(*target), 30u);

    // Forwarding offers the identity's key; the agent's questions name a key without a label in
    // the user's language.
    EXPECT_FALSE(w.c.hops().agentFor(*target)) << "forwarding is off unless chosen";
    auto key = std::make_shared<vault::SshKey>();
    key->privateKey = QStringLiteral("pem");
    w.data.keys.push_back(key);
    w.data.identity(target->ssh.identityId)->keyId = key->id;
    target->ssh.agentForwarding = true;
    w.c.setLanguage(QStringLiteral("fr"));
    const auto agent = w.c.hops().agentFor(*target);
    ASSERT_TRUE(agent);
    ASSERT_EQ(agent->keys.size(), 1u);
    EXPECT_EQ(agent->keys[0].label, "Clé sans nom");
    EXPECT_TRUE(agent->confirm) << "asking before each use is the default";
}

TEST(SessionsOpen, AFileLinkOpensTheHostsFilesAtItsFolderAndTheFileForEditing)
{
    World w;
    auto host = w.host(QStringLiteral("web"));
    w.c.connect(host);
    terminal::TerminalSession &ssh = w.c.tabs().back()->pane().session();
    ASSERT_TRUE(ssh.hooks().onFileLink) << "SSH panes open their file links";
    w.c.openLocal();
    EXPECT_FALSE(w.c.tabs().back()->pane().session().hooks().onFileLink) << "a local shell has no server files";
    w.controllerCore->folders = {"/srv/app"};

    const struct {
        const char *link, *folder;
        std::optional<QString> edit;
    } cases[] = {
        {"/srv/app/config.yml", "/srv/app", QStringLiteral("/srv/app/config.yml")},
        {"/srv/app", "/srv/app", std::nullopt},
        {"/var/log/", "/var/log", std::nullopt},
        {"/notes.txt", "/", QStringLiteral("/notes.txt")},
        {"/", "/", std::nullopt},
    };
    for (const auto &c : cases) {
        w.c.setFilesRequest(std::nullopt);
        w.c.pendingEditPath = QStringLiteral("left over");
        ssh.hooks().onFileLink(QString::fromLatin1(c.link));
        ASSERT_TRUE(spinUntil([&] { return w.c.filesRequest().has_value(); })) << c.link;
        EXPECT_EQ(w.c.filesRequest()->host, host) << c.link;
        EXPECT_EQ(w.c.filesRequest()->folder, QString::fromLatin1(c.folder)) << c.link;
        EXPECT_EQ(w.c.pendingEditPath, c.edit) << c.link;
    }

    // A shell with its own file pages takes the link instead.
    std::vector<std::pair<QString, std::optional<QString>>> opened;
    w.c.filesOpener = [&](std::shared_ptr<vault::Host>, QString folder, std::optional<QString> edit) {
        opened.emplace_back(folder, edit);
    };
    w.c.setFilesRequest(std::nullopt);
    ssh.hooks().onFileLink(QStringLiteral("/srv/app/run.sh"));
    ASSERT_TRUE(spinUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(
        opened[0],
        (std::pair<QString, std::optional<QString>>{QStringLiteral("/srv/app"), QStringLiteral("/srv/app/run.sh")}));
    EXPECT_FALSE(w.c.filesRequest());
    w.c.filesOpener = nullptr;
}

TEST(SessionsHops, APasswordTypedForOneConnectionReachesTheAreasBeforeItOpens)
{
    const app::SessionMadeScope joined;
    World w;
    std::vector<std::pair<uint64_t, QString>> heard;
    app::addSessionPassword([&](app::SessionMadeIn, terminal::TerminalSession &session, const QString &password) {
        EXPECT_FALSE(w.core->opened.count(session.id())) << "heard before the session opens";
        heard.emplace_back(session.id(), password);
    });
    auto host = w.host(QStringLiteral("db"), QStringLiteral("ann"));
    w.c.connect(host);
    w.c.connect(host, std::nullopt, QString());
    EXPECT_TRUE(heard.empty()) << "no typed password, or an empty one, tells nothing";
    w.c.connect(host, QStringLiteral("root"), QStringLiteral("typed-once"));
    const uint64_t id = w.c.tabs().back()->pane().session().id();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (std::pair<uint64_t, QString>{id, QStringLiteral("typed-once")}));
    EXPECT_TRUE(w.core->opened.count(id));
}

TEST(SessionsOpen, OtherProtocolsSayWhyTheyDoNotStart)
{
    World w;
    auto mosh = w.host(QStringLiteral("m"));
    mosh->ssh.useMosh = true;
    mosh->ssh.proxy = vault::ProxySetting{vault::ProxyKind::socks5, QStringLiteral("p"), 1080, {}, {}, true};
    w.c.connect(mosh);
    EXPECT_EQ(w.c.tabs().back()->pane().session().error(),
              QStringLiteral("Mosh cannot go through a proxy. Turn off Mosh or the proxy for this server."));
    mosh->ssh.proxy.reset();
    w.c.connect(mosh);
    EXPECT_EQ(w.core->opened[w.c.tabs().back()->pane().session().id()].op, "mosh");

    auto serial = w.host(QStringLiteral("s"));
    serial->protocol = vault::HostProtocol::serial;
    w.c.connect(serial);
    EXPECT_EQ(w.c.tabs().back()->pane().session().error(),
              QStringLiteral(
                  "Serial consoles work on a computer with the adapter plugged in. This device has no serial port."));
    w.controllerCore->serial = true;
    appdata::DevicePrefs::shared().serialPaths.remove(serial->id);
    w.c.connect(serial);
    EXPECT_EQ(w.c.tabs().back()->pane().session().error(),
              QStringLiteral("Choose the serial port of this computer in the server\u2019s settings."));

    auto telnet = w.host(QStringLiteral("t"));
    telnet->protocol = vault::HostProtocol::telnet;
    auto &prefs = appdata::DevicePrefs::shared();
    prefs.telnetAccepted.removeAll(appdata::DevicePrefs::telnetKey(telnet->id, telnet->address));
    w.asker->answer = false;
    w.c.connect(telnet);
    ASSERT_TRUE(spinUntil([&] { return w.c.tabs().back()->pane().session().error().has_value(); }));
    EXPECT_EQ(w.c.tabs().back()->pane().session().error(), QStringLiteral("Not connected: Telnet was not confirmed."));
    w.asker->answer = true;
    w.data.snippets.clear();
    w.c.connect(telnet);
    ASSERT_TRUE(spinUntil([&] { return w.core->opened.count(w.c.tabs().back()->pane().session().id()) > 0; }));
    const auto &options = w.core->opened[w.c.tabs().back()->pane().session().id()].telnet;
    EXPECT_EQ(options.port, 23);
    EXPECT_EQ(options.username, std::optional<std::string>("ops"));
    EXPECT_TRUE(prefs.telnetWarned(telnet->id, telnet->address)) << "asked once on this device";
    prefs.telnetAccepted.removeAll(appdata::DevicePrefs::telnetKey(telnet->id, telnet->address));
}

TEST(SessionsReconnect, StatusLinesAndKeepaliveLabels)
{
    const QString en = QStringLiteral("en");
    Reconnection r;
    r.nextAtMs = 10'000;
    EXPECT_EQ(r.secondsLeft(7'800), 3) << "2.2 s left shows 3";
    EXPECT_EQ(reconnectStatusText(r, 7'800, en), QStringLiteral("Trying again in 3 s. Nothing you type is sent."));
    r.attempting = true;
    EXPECT_EQ(reconnectStatusText(r, 7'800, en), QStringLiteral("Reconnecting..."));
    r.gaveUp = true;
    EXPECT_EQ(reconnectStatusText(r, 0, en), QStringLiteral("Could not reconnect. Check the network and try again."));
    r.stop = ReconnectStop::login;
    EXPECT_EQ(reconnectStatusText(r, 0, en),
              QStringLiteral("This server asks you to sign in. Press Reconnect to do it."));
    EXPECT_EQ(keepaliveChoiceName(en, std::nullopt, 30, 15), QStringLiteral("From group: 30 s"));
    EXPECT_EQ(keepaliveChoiceName(en, 0, std::nullopt, 15), QStringLiteral("Off"));
    EXPECT_EQ(keepaliveChoiceName(en, std::nullopt, std::nullopt, 15), QStringLiteral("Default (15 s)"));
    EXPECT_EQ(keepaliveChoiceName(en, std::nullopt, std::nullopt, 0), QStringLiteral("Default (off)"));
    // The other languages have their own words; the number and " s" stay.
    EXPECT_EQ(keepaliveChoiceName(QStringLiteral("fr"), std::nullopt, 30, 15), QStringLiteral("Du groupe\u00a0: 30 s"));
    EXPECT_EQ(reconnectStatusText(r, 0, QStringLiteral("it-IT")),
              QStringLiteral("Questo server ti chiede di accedere. Premi Riconnetti per farlo."));
}

TEST(SessionsAfterConnecting, DetectsTheSystemProbesOnceASecondAndHoldsLogins)
{
    World w;
    w.controllerCore->os = wire::ServerOsInfo{"linux", "debian", "Debian GNU/Linux", "12", "6.1", "bash", "apt"};
    auto host = w.host(QStringLiteral("web"));
    const QString reference = vault::SecretRefs::marker() + QStringLiteral("abc");
    w.data.identity(host->ssh.identityId)->password = reference;
    w.c.connect(host);
    auto mosh = w.host(QStringLiteral("m"));
    mosh->ssh.useMosh = true;
    w.c.connect(mosh);
    w.core->connect(w.c.tabs()[0]->pane().session().id());
    w.core->connect(w.c.tabs()[1]->pane().session().id());
    ASSERT_TRUE(spinUntil([&] { return host->os.has_value(); }));
    EXPECT_EQ(host->os->id, QStringLiteral("debian"));
    EXPECT_EQ(w.controllerCore->detections.size(), 1u) << "a Mosh session gets no detection";
    EXPECT_FALSE(mosh->os);

    // Two network changes within a second probe each live session once.
    w.c.connectionsMayHaveChanged();
    w.c.connectionsMayHaveChanged();
    EXPECT_EQ(w.controllerCore->checks.size(), 2u);
    w.clock->advance(1000);
    w.c.connectionsMayHaveChanged();
    EXPECT_EQ(w.controllerCore->checks.size(), 4u);

    // Locking holds the hops of the hosts in use and their secret references.
    testing_support::awaitTask(w.c.holdLoginsInUse());
    EXPECT_EQ(w.c.heldLogins().size(), 2u);
    ASSERT_EQ(w.controllerCore->holds.size(), 1u);
    EXPECT_EQ(w.controllerCore->holds[0], (std::vector<std::string>{reference.toStdString()}));
    w.c.releaseHeldLogins();
    EXPECT_TRUE(w.c.heldLogins().empty());
    EXPECT_EQ(w.controllerCore->releases, 1);
}

TEST(SessionsTabs, OpenServerShowsTheConnectingTabAndClosedTabsReopen)
{
    World w;
    auto web = w.host(QStringLiteral("web"));
    auto db = w.host(QStringLiteral("db"));
    TerminalTab *first = w.c.openServer(web);
    w.c.openLocal();
    EXPECT_EQ(w.c.openServer(web), first) << "still connecting: shown instead of opened again";
    EXPECT_EQ(w.c.currentTab(), first);
    EXPECT_EQ(w.c.tabs().size(), 2u);

    // Newest first; a closed tab whose host is gone gives way to the next older one.
    w.c.connect(db);
    const auto all = w.c.tabs();
    for (const auto &tab : all) w.c.closeTab(tab.get());
    w.data.hosts.erase(std::remove(w.data.hosts.begin(), w.data.hosts.end(), db), w.data.hosts.end());
    w.c.reopenClosedTab();
    ASSERT_EQ(w.c.tabs().size(), 1u);
    EXPECT_FALSE(w.c.tabs()[0]->pane().host()) << "the local shell, as db is gone";
    w.c.reopenClosedTab();
    ASSERT_EQ(w.c.tabs().size(), 2u);
    EXPECT_EQ(w.c.tabs()[1]->pane().host(), web);
    w.c.reopenClosedTab();
    EXPECT_EQ(w.c.tabs().size(), 2u) << "nothing left to reopen";
}

TEST(SessionsAfterConnecting, AgentRequestsAreAskedAndRefusedWithoutAWindow)
{
    World w;
    // An unlocked lock, and notices of it that change nothing, tell the agent nothing.
    AppLock lock;
    w.c.setAppLock(&lock);
    Q_EMIT lock.changed();
    testing_support::awaitTask(lock.vaultGone());
    EXPECT_TRUE(w.controllerCore->agentLocks.empty());
    EXPECT_FALSE(w.c.locked());

    auto host = w.host(QStringLiteral("build"));
    host->ssh.agentForwarding = true;
    w.c.connect(host);
    w.c.connect(host);
    ASSERT_EQ(w.controllerCore->agentSubscriptions, 1) << "one subscription however many sessions forward";
    ASSERT_TRUE(w.controllerCore->agentListener);

    // Asked, allowed.
    w.controllerCore->agentListener({7, 1, "build-server", "Deploy key", "Signature in the namespace file", true});
    ASSERT_TRUE(spinUntil([&] { return w.controllerCore->agentAnswers.size() == 1; }));
    EXPECT_EQ(w.controllerCore->agentAnswers[0], (std::pair<uint64_t, bool>{7, true}));
    ASSERT_EQ(w.asker->agentQuestions.size(), 1u);
    EXPECT_EQ(w.asker->agentQuestions[0].requester, QStringLiteral("build-server"));
    EXPECT_EQ(w.asker->agentQuestions[0].keyLabel, QStringLiteral("Deploy key"));
    EXPECT_EQ(w.asker->agentQuestions[0].detail, QStringLiteral("Signature in the namespace file"));

    // The user says no; then no window can ask: both are refusals, and the latter asks nobody.
    w.asker->answer = false;
    w.controllerCore->agentListener({8, 1, "build-server", "Deploy key", "", true});
    w.asker->available = false;
    w.controllerCore->agentListener({9, 1, "build-server", "Deploy key", "", true});
    ASSERT_TRUE(spinUntil([&] { return w.controllerCore->agentAnswers.size() == 3; }));
    EXPECT_EQ(w.controllerCore->agentAnswers[1], (std::pair<uint64_t, bool>{8, false}));
    EXPECT_EQ(w.controllerCore->agentAnswers[2], (std::pair<uint64_t, bool>{9, false}));
    EXPECT_EQ(w.asker->agentQuestions.size(), 2u);

    // A use that needs no answer is shown, in the user's language, and answered by nobody.
    w.asker->available = true;
    w.c.setLanguage(QStringLiteral("fr"));
    w.controllerCore->agentListener({10, 1, "ci", "RSA key", "", false});
    EXPECT_EQ(w.asker->agentNotices, QStringList{QStringLiteral("ci a signé avec votre clé RSA key")});
    EXPECT_EQ(w.controllerCore->agentAnswers.size(), 3u);
}

TEST(SessionsAfterConnecting, ServerAuditsKeepTheNewestResultOrTheError)
{
    World w;
    auto host = w.host(QStringLiteral("db"));
    host->ssh.port = 2222;
    w.controllerCore->audit = wire::ServerAudit{"SSH-2.0-OpenSSH_9.2", {}};
    int changes = 0;
    QObject::connect(&w.c, &AppController::changed, [&] { ++changes; });
    testing_support::awaitTask(w.c.checkServer(host));
    ASSERT_EQ(w.controllerCore->audits.size(), 1u);
    EXPECT_EQ(w.controllerCore->audits[0], (std::pair<std::string, uint16_t>{"db.example", 2222}));
    ASSERT_TRUE(w.c.audits().contains(host->id));
    EXPECT_FALSE(w.c.audits()[host->id].running);
    ASSERT_TRUE(w.c.audits()[host->id].result);
    EXPECT_EQ(w.c.audits()[host->id].result->banner, "SSH-2.0-OpenSSH_9.2");
    EXPECT_EQ(changes, 2) << "running, then done";

    w.controllerCore->audit.reset();
    testing_support::awaitTask(w.c.checkServer(host));
    EXPECT_FALSE(w.c.audits()[host->id].result) << "the newest audit replaces the older";
    EXPECT_EQ(w.c.audits()[host->id].error, QStringLiteral("Connection refused"));
}

// Each change reaches the narrow signal of its aspect and changed(), and no other aspect's
// listeners: a screen of the tabs does not rebuild for a new font, nor one of the look for a tab.
// Layouts, broadcast and tiles are part of the tabs; a files request reaches only the files page.
TEST(SessionsAspects, AChangeReachesOnlyTheListenersOfItsAspect)
{
    World w;
    auto host = w.host(QStringLiteral("db"));
    w.controllerCore->audit = wire::ServerAudit{"SSH-2.0-OpenSSH_9.2", {}};
    w.c.openLocal();
    struct Heard {
        int tabs = 0, look = 0, audits = 0, changed = 0, files = 0;
        bool operator==(const Heard &) const = default;
    } heard;
    SessionTabs &tabs = w.c;
    TabLayouts &layouts = w.c;
    Openers &openers = w.c;
    TerminalLook &look = w.c;
    ServerWatch &servers = w.c;
    QObject::connect(&tabs.tabsNotifier(), &Notifier::changed, [&] { ++heard.tabs; });
    QObject::connect(&look.lookNotifier(), &Notifier::changed, [&] { ++heard.look; });
    QObject::connect(&servers.auditsNotifier(), &Notifier::changed, [&] { ++heard.audits; });
    QObject::connect(&openers.filesNotifier(), &Notifier::changed, [&] { ++heard.files; });
    QObject::connect(&w.c, &AppController::changed, [&] { ++heard.changed; });
    terminal::TerminalTheme dusk = terminal::TerminalTheme::defaultTheme();
    dusk.name = QStringLiteral("Dusk");

    const struct {
        const char *name;
        std::function<void()> change;
        Heard expected;
    } cases[] = {
        {"a font size", [&] { look.changeFontSize(1); }, {0, 1, 0, 1}},
        {"a theme", [&] { look.setTheme(dusk); }, {0, 1, 0, 1}},
        {"a new tab", [&] { openers.openLocal(); }, {1, 0, 0, 1}},
        {"the page shown", [&] { tabs.showVault(); }, {1, 0, 0, 1}},
        {"a split", [&] { layouts.split(tabs.tabs().front().get(), true); }, {1, 0, 0, 1}},
        {"an even layout", [&] { layouts.evenLayout(tabs.tabs().front().get()); }, {1, 0, 0, 1}},
        {"a tab's broadcast", [&] { layouts.setBroadcast(tabs.tabs().front()->scope(), true); }, {1, 0, 0, 1}},
        {"the deck's tiles", [&] { layouts.setTiled(true); }, {1, 0, 0, 1}},
        {"a files request",
         [&] {
             openers.setFilesRequest(Openers::FilesRequest{host, std::nullopt});
         },
         {0, 0, 0, 0, 1}},
        {"a server's files", [&] { openers.showFilesAt(host, QStringLiteral("/srv")); }, {1, 0, 0, 1, 1}},
        {"a closed tab", [&] { tabs.closeTab(tabs.tabs().back().get()); }, {1, 0, 0, 1}},
        {"an audit", [&] { testing_support::awaitTask(servers.checkServer(host)); }, {0, 0, 2, 2}},
        {"a screen's change in place", [&] { tabs.refresh(); }, {1, 1, 1, 1}},
        {"a terminal setting", [&] { w.c.applyBellSetting(); }, {1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        heard = {};
        c.change();
        EXPECT_EQ(heard.tabs, c.expected.tabs) << c.name;
        EXPECT_EQ(heard.look, c.expected.look) << c.name;
        EXPECT_EQ(heard.audits, c.expected.audits) << c.name;
        EXPECT_EQ(heard.changed, c.expected.changed) << c.name;
        EXPECT_EQ(heard.files, c.expected.files) << c.name;
    }
}

// The windows hear a pane's requests for the keyboard through the tabs' service, every one the
// controller makes and in its order.
TEST(SessionsAspects, APanesRequestForTheKeyboardReachesTheTabsService)
{
    World w;
    w.c.openLocal();
    w.c.openLocal();
    SessionTabs &tabs = w.c;
    TabLayouts &layouts = w.c;
    Openers &openers = w.c;
    std::vector<TerminalPane *> heard, made;
    QObject::connect(&tabs.paneFocus(), &PaneFocus::requested, [&](TerminalPane *pane) { heard.push_back(pane); });
    QObject::connect(&w.c, &AppController::focusRequested, [&](TerminalPane *pane) { made.push_back(pane); });
    TerminalTab *first = tabs.tabs().front().get();
    const struct {
        const char *name;
        std::function<void()> request;
        std::function<TerminalPane *()> pane;
    } cases[] = {
        {"a tab shown", [&] { tabs.showTab(0); }, [&] { return &first->pane(); }},
        {"a split", [&] { layouts.split(first, true); }, [&] { return first->panes.back().get(); }},
        {"an opener's request", [&] { openers.requestFocus(first->panes.front().get()); },
         [&] { return first->panes.front().get(); }},
    };
    for (const auto &c : cases) {
        heard.clear();
        made.clear();
        c.request();
        ASSERT_FALSE(heard.empty()) << c.name;
        EXPECT_EQ(heard, made) << c.name;
        EXPECT_EQ(heard.back(), c.pane()) << c.name;
    }
}

namespace {

wire::TmuxCell tmuxLeaf(uint32_t pane, uint16_t cols, uint16_t rows)
{
    return wire::TmuxCell{cols, rows, pane, false, {}};
}
wire::TmuxCell tmuxSplit(bool vertical, std::vector<wire::TmuxCell> children)
{
    return wire::TmuxCell{80, 24, std::nullopt, vertical, std::move(children)};
}

// The controller with a recording tmux core.
struct TmuxWorld : World {
    std::shared_ptr<FakeTmuxCore> tmuxCore = std::make_shared<FakeTmuxCore>();
    TmuxWorld()
    {
        c.tmux().setCore(tmuxCore);
        c.tmux().atPrompt = [](terminal::TerminalSession &) { return false; };
    }
    uint64_t attach(TmuxLink *link, const std::string &name = "qv1", bool resumed = false)
    {
        const uint64_t id = link->sessionId;
        tmuxCore->push(id, wire::TmuxEventAttached{name, resumed});
        return id;
    }
};

} // namespace

// tmux windows are the controller's tabs and tmux panes their panes: the placeholder gives way to
// the first layout, a layout's sizes become the split tree's, windows made elsewhere get tabs that
// are not shown, a closed tab's window stays hidden, and the user's split and pane close go to tmux.
TEST(SessionsTmux, WindowsAndPanesAreTabsAndPanes)
{
    TmuxWorld w;
    auto web = w.host(QStringLiteral("web"));
    TmuxLink *link = w.c.tmux().open(web);
    ASSERT_EQ(w.c.tabs().size(), 1u);
    TerminalTab *home = w.c.tabs()[0].get();
    EXPECT_TRUE(home->hasTmuxLink);
    ASSERT_EQ(home->panes.size(), 1u);
    EXPECT_FALSE(home->pane().tmuxPane) << "the placeholder";
    const uint64_t id = w.attach(link);
    EXPECT_EQ(home->keptSession, QStringLiteral("qv1"));
    w.tmuxCore->push(id, wire::TmuxEventWindow{1, "bash", true});
    w.tmuxCore->push(id, wire::TmuxEventLayout{1, tmuxSplit(false, {tmuxLeaf(1, 40, 24), tmuxLeaf(2, 39, 24)})});
    ASSERT_EQ(home->panes.size(), 2u);
    EXPECT_EQ(home->panes[0]->tmuxPane, 1u);
    EXPECT_EQ(home->panes[1]->tmuxPane, 2u);
    ASSERT_FALSE(home->layout().isLeaf());
    EXPECT_FALSE(home->layout().vertical());
    EXPECT_NEAR(home->layout().sizes()[0], 41.0 / 81.0, 1e-9);
    EXPECT_EQ(home->focus, 1) << "the last pane when tmux named none";

    w.c.split(home, true);
    EXPECT_EQ(w.tmuxCore->calls.back(), "split " + std::to_string(id) + " 2 down");
    EXPECT_EQ(home->panes.size(), 2u) << "the pane arrives with tmux's next layout";

    w.tmuxCore->push(id, wire::TmuxEventWindow{2, "top", false});
    ASSERT_EQ(w.c.tabs().size(), 2u);
    TerminalTab *second = w.c.tabs()[1].get();
    EXPECT_EQ(second->name, QStringLiteral("web 2"));
    EXPECT_EQ(w.c.active(), 0) << "a window made elsewhere is not shown";
    w.tmuxCore->push(id, wire::TmuxEventLayout{2, tmuxLeaf(3, 80, 24)});
    EXPECT_EQ(second->pane().tmuxPane, 3u);

    w.c.closePane(home, home->panes[0].get());
    EXPECT_EQ(w.tmuxCore->calls.back(), "killPane " + std::to_string(id) + " 1");
    ASSERT_EQ(home->panes.size(), 1u);
    w.tmuxCore->push(id, wire::TmuxEventActivePane{1, 1});
    EXPECT_EQ(home->panes.size(), 1u) << "a closed pane does not come back before tmux's next layout";

    w.c.closeTab(second);
    EXPECT_EQ(w.c.tabs().size(), 1u);
    w.tmuxCore->push(id, wire::TmuxEventLayout{2, tmuxLeaf(3, 80, 24)});
    EXPECT_EQ(w.c.tabs().size(), 1u) << "the hidden window gets no tab again";
    EXPECT_EQ(std::count(w.tmuxCore->calls.begin(), w.tmuxCore->calls.end(), "detach " + std::to_string(id)), 0);

    w.tmuxCore->push(id, wire::TmuxEventWindowClosed{1});
    EXPECT_TRUE(w.c.tabs().empty()) << "tmux closed the window";
}

// Without tmux on the server the kept tab closes and the host opens in an ordinary tab; a running
// plain pane kept in place turns its tab into the kept session's, the busy old session going on
// in a tab beside, not shown.
TEST(SessionsTmux, MissingTmuxOpensAPlainTabAndAKeepTurnsTheTab)
{
    TmuxWorld w;
    auto web = w.host(QStringLiteral("web"));
    TmuxLink *link = w.c.tmux().open(web);
    w.tmuxCore->push(link->sessionId, wire::TmuxEventMissing{std::string("sudo apt-get install -y tmux"), "debian"});
    ASSERT_EQ(w.c.tabs().size(), 1u);
    EXPECT_FALSE(w.c.tabs()[0]->hasTmuxLink) << "an ordinary tab of the same host";
    EXPECT_EQ(w.c.tabs()[0]->host, web);

    TerminalTab *plain = w.c.tabs()[0].get();
    plain->rename(QStringLiteral("deploy"));
    w.core->connect(w.idOf(plain->pane()));
    ASSERT_EQ(w.c.tmuxTabs().keepChoice(plain), KeepChoice::offer);
    TerminalPane *old = &plain->pane();
    std::vector<TerminalPane *> focused;
    QObject::connect(&w.c, &AppController::focusRequested, [&](TerminalPane *pane) { focused.push_back(pane); });
    ASSERT_TRUE(w.c.tmuxTabs().keepInPlace(plain));
    EXPECT_EQ(w.c.tmuxTabs().keepChoice(plain), KeepChoice::moving);
    TmuxLink *keeping = w.c.tmux().links().back().get();
    const uint64_t id = w.attach(keeping, "qv2");
    w.tmuxCore->push(id, wire::TmuxEventWindow{1, "bash", true});
    w.tmuxCore->push(id, wire::TmuxEventLayout{1, tmuxLeaf(5, 80, 24)});
    ASSERT_EQ(w.c.tabs().size(), 2u);
    EXPECT_EQ(w.c.tabs()[0].get(), plain) << "kept in place";
    EXPECT_TRUE(plain->hasTmuxLink);
    EXPECT_EQ(plain->pane().tmuxPane, 5u);
    EXPECT_EQ(plain->keptSession, QStringLiteral("qv2"));
    TerminalTab *beside = w.c.tabs()[1].get();
    EXPECT_EQ(&beside->pane(), old) << "the busy session goes on beside";
    EXPECT_EQ(beside->name, QStringLiteral("deploy")) << "under the name the user gave the kept tab";
    EXPECT_FALSE(old->disposed());
    EXPECT_EQ(w.c.active(), 0);
    // Said on the kept tab the user looks at, whose tmux pane takes the keyboard.
    EXPECT_TRUE(w.c.alerts().keptBesideOn(plain->pane().session()));
    EXPECT_FALSE(w.c.alerts().keptBesideOn(old->session()));
    ASSERT_FALSE(focused.empty());
    EXPECT_EQ(focused.back(), &plain->pane());
}

// A kept session's connections are in the connection log as plain ones are (not its panes'), a
// lost one ended as lost and the next attempt logged anew; its host-key question names the host's
// vault, where the accepted key is kept; the server's banner shows on the placeholder; a device
// key signature, which nothing here gives yet, is refused at once so that the sign-in goes on.
TEST(SessionsTmux, AKeptSessionIsLoggedAndAsksAsAPlainOneDoes)
{
    TmuxWorld w;
    const vault::VaultRef team = sessions_test::ownedTeamVault();
    w.data.setVaults({team});
    auto web = w.host(QStringLiteral("web"), QStringLiteral("ops"), QStringLiteral("team"));
    const auto entries = [&] { return w.c.connectionHistory().entries(); };
    const size_t before = entries().size();

    TmuxLink *link = w.c.tmux().open(web);
    const uint64_t id = link->sessionId;
    ASSERT_EQ(entries().size(), before + 1);
    EXPECT_EQ(entries().front().hostKey, web->id);
    EXPECT_EQ(entries().front().kind, appdata::ConnectionKind::ssh);
    EXPECT_TRUE(w.c.connectionHistory().isActive(entries().front()));

    w.tmuxCore->push(
        id, wire::TmuxEventHostKeyRequest{7, "web.example", 22, "ssh-ed25519", "SHA256:abc", "ssh-ed25519 AAAAweb"});
    ASSERT_TRUE(spinUntil([&] { return !w.tmuxCore->hostKeyAnswers.empty(); }));
    EXPECT_EQ(w.tmuxCore->hostKeyAnswers[0], std::make_pair(uint64_t(7), true));
    ASSERT_EQ(w.asker->keyQuestions.size(), 1u);
    EXPECT_EQ(w.asker->keyQuestions[0].vault, QStringLiteral("team"));
    ASSERT_EQ(w.data.knownHosts.size(), 1u);
    EXPECT_FALSE(w.data.knownHosts[0]->vaultId) << "known in every vault of this person, not put in the team's";

    TerminalTab *home = w.c.tabs()[0].get();
    w.tmuxCore->push(id, wire::TmuxEventBanner{"web.example", "Authorised use only"});
    EXPECT_EQ(home->pane().session().banner(), QStringLiteral("Authorised use only"));
    EXPECT_FALSE(home->pane().session().bannerClosed());

    w.tmuxCore->push(
        id, wire::TmuxEventDeviceSignRequest{8, "phone-key", "ssh-ed25519 AAAAdev", "ops@web.example", {1, 2, 3}});
    ASSERT_EQ(w.tmuxCore->deviceSignAnswers.size(), 1u);
    EXPECT_EQ(w.tmuxCore->deviceSignAnswers[0].first, 8u);
    EXPECT_FALSE(w.tmuxCore->deviceSignAnswers[0].second);

    w.attach(link);
    w.tmuxCore->push(id, wire::TmuxEventLayout{1, tmuxSplit(false, {tmuxLeaf(1, 40, 24), tmuxLeaf(2, 39, 24)})});
    ASSERT_EQ(home->panes.size(), 2u);
    EXPECT_EQ(entries().size(), before + 1) << "the panes are not connections of their own";
    w.tmuxCore->push(id, wire::TmuxEventEnded{true, std::nullopt, std::nullopt});
    ASSERT_TRUE(link->reconnection);
    EXPECT_EQ(link->lastTrackError, QStringLiteral("the connection was lost"));
    ASSERT_EQ(entries().size(), before + 1);
    EXPECT_FALSE(w.c.connectionHistory().isActive(entries().front()));
    EXPECT_EQ(entries().front().outcome, appdata::ConnectionOutcome::success) << "it had connected";

    w.c.tmux().reconnectNow(link);
    w.attach(link, "qv1", true);
    ASSERT_EQ(entries().size(), before + 2) << "the attempt that came back";
    EXPECT_TRUE(w.c.connectionHistory().isActive(entries().front()));
    w.c.tmux().detach(link);
    EXPECT_FALSE(w.c.connectionHistory().isActive(entries().front()));

    // A kept session that never got in ends its entry with why.
    TmuxLink *refused = w.c.tmux().open(web);
    w.tmuxCore->push(refused->sessionId,
                     wire::TmuxEventEnded{false, std::string("Authentication failed"), std::nullopt});
    ASSERT_EQ(entries().size(), before + 3);
    EXPECT_EQ(entries().front().outcome, appdata::ConnectionOutcome::authFailed);
}

// A kept tab saved at quit comes back by its tmux session's name, once: a session already attached
// is not opened again.
TEST(SessionsTmux, RestoredKeptTabsAttachByNameOnce)
{
    TmuxWorld w;
    auto web = w.host(QStringLiteral("web"));
    appdata::DevicePrefs prefs;
    TabRestore restore(w.c, prefs);
    vault::SavedTab saved;
    saved.layout = vault::SplitTree<QString>::leaf(web->id);
    saved.kept = QStringLiteral("qv7");
    vault::SavedWindow window;
    window.tabs = {saved, saved};
    EXPECT_EQ(restore.reopen({window}), 1);
    ASSERT_EQ(w.tmuxCore->opened.size(), 1u);
    EXPECT_EQ(w.tmuxCore->opened[0].resume, std::optional<std::string>("qv7"));
    ASSERT_EQ(w.c.tabs().size(), 1u);
    EXPECT_TRUE(w.c.tabs()[0]->hasTmuxLink);
    EXPECT_TRUE(w.c.tmux().attachedTo(*web, QStringLiteral("qv7")));
}
