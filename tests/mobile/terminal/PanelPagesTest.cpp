// The phone terminal panel's server pages as the app joins them, over a real controller, the real
// core and a throw-away sshd: the files page browses the pane's host from the shell's folder,
// deeper folders open on the panel's own navigator, Escape goes back one folder, and the folder
// last browsed is where the tab's next files page starts; its "Terminal" choice closes the panel.
// The server page shows the host's own figures in the phone look. The containers page lists the
// machine's real Podman containers of a login without the host's name, opens a container over
// the panel and a container's shell as a terminal page. Screenshots dark and light, at phone and
// tablet sizes.
#include "mobile/terminal/PanelPages.h"
#include "app/containers/model/ContainersModel.h"
#include "app/stats/view/ServerStatsPanel.h"
#include "app/workspace/TerminalSidePanel.h"
#include "mobile/containers/ContainersPhoneJoin.h"
#include "mobile/containers/ContainersPhonePages.h"
#include "mobile/files/browse/BrowseJoin.h"
#include "mobile/files/browse/BrowseSession.h"
#include "mobile/files/browse/FilesPage.h"
#include "mobile/files/browse/FolderPage.h"
#include "mobile/files/sheets/PhoneDrops.h"
#include "mobile/files/sheets/SelectionOps.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/terminal/JoinPaneUploads.h"
#include "mobile/terminal/JoinPhoneTerminal.h"
#include "tablet/SplitPane.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/mobile/files/FolderPointsKept.h"
#include "tests/mobile/hosts/ServersPointsDoubles.h"
#include "tests/mobile/terminal/PanelWorld.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/PodmanLogin.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

using mobile::files::FolderPage;
using mobile::files::TerminalFilesPage;
using namespace panel_test;

namespace {

class PanelPagesLive : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        // The phone's joins of the pages the panel shows: the folder page's controls and menu,
        // the containers' shell opening a terminal page, the terminal page's uploads of drops.
        mobile::files::joinBrowseScreens();
        mobile::files::selection::joinFolderPage();
        mobile::containers::joinContainersPhone();
        mobile::term::joinPhoneTerminal();
        mobile::term::joinPaneUploads();
        w = std::make_unique<PanelWorld>();
        w->controller->setAsker(std::make_shared<FakeAsker>());
        if (_sshd) host = qv::test::addLoopbackHost(w->data, *_sshd);
    }
    void TearDown() override { w.reset(); }

    // The folder page on top of the panel's navigator, once it listed its folder.
    FolderPage *listedTop() const
    {
        FolderPage *top = nullptr;
        spinUntil(
            [&] {
                TerminalPanelRoute *route = TerminalPanelRoute::current();
                if (!route) return false;
                QWidget *page = route->navigator()->top();
                top = qobject_cast<FolderPage *>(page);
                if (!top && page) top = page->findChild<FolderPage *>();
                return top && top->path() && (top->items() || top->error());
            },
            20000);
        return top;
    }
    void escape() const
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(TerminalPanelRoute::current(), &press);
        panelSettle();
    }

    std::unique_ptr<PanelWorld> w;
    std::shared_ptr<vault::Host> host;
    // Given back after the test: what the joins above fill.
    files_test::FolderPointsKept _folder;
    servers_test::ServersPointsKept _servers;
};

// The panel's files page: the shell's folder first, deeper folders over the panel, the folder kept
// on the tab for the next opening, and the "Terminal" choice closing the panel.
TEST_F(PanelPagesLive, FilesPageKeepsTheFolderLastBrowsedOnItsTab)
{
    QTemporaryDir tree;
    ASSERT_TRUE(QDir(tree.path()).mkpath(QStringLiteral("inner/logs")));
    QFile notes(tree.filePath(QStringLiteral("inner/notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("deploy on friday\n");
    notes.close();
    const QString base = QDir(tree.path()).canonicalPath();
    const QString inner = base + QStringLiteral("/inner");
    TerminalPage *page = w->openServerPage(host);
    ASSERT_TRUE(page);
    app::TerminalTab &tab = page->tab();
    auto &drops = mobile::files::PhoneDrops::instance();
    const auto dropsGoTo = [&drops](const mobile::files::DropTarget *target) {
        return spinUntil([&] { return drops.target() == target; }, 5000);
    };
    EXPECT_TRUE(dropsGoTo(page)) << "the server's terminal page takes the drops";

    // A tab whose files page was never opened keeps no folder.
    page->openPanel();
    panelSettle();
    ASSERT_TRUE(w->panel());
    w->click(QStringLiteral("panel-done"));
    EXPECT_FALSE(tab.sideFolder.has_value());

    page->openPanel(workspace::filesPage);
    panelSettle();
    ASSERT_TRUE(w->panel());
    EXPECT_EQ(w->panel()->page(), 2);
    auto *files = qobject_cast<TerminalFilesPage *>(w->panel()->pageView());
    ASSERT_TRUE(files) << "the phone's own files page";
    FolderPage *root = listedTop();
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->error()) << root->error().value_or(QString()).toStdString();
    ASSERT_TRUE(files->session());
    EXPECT_TRUE(files->session()->inPanel);
    EXPECT_EQ(mobile::term::panelBrowsing(&tab), files->session());
    EXPECT_TRUE(spinUntil(
        [&] {
            auto *target = dynamic_cast<QObject *>(drops.target());
            return target && target->parent() == root;
        },
        5000))
        << "the panel's folder page takes them while it shows";
    EXPECT_FALSE(page->claimsDrops());
    const std::optional<QString> home = root->path();
    EXPECT_NE(home, base) << "the first page is the shell's folder";
    EXPECT_EQ(root->window(), w->shell->window());

    // Deeper folders go on the panel's navigator; Escape goes back one of them.
    TerminalPanelRoute *route = TerminalPanelRoute::current();
    root->push(base);
    FolderPage *deeper = listedTop();
    ASSERT_TRUE(deeper && deeper != root);
    EXPECT_EQ(deeper->path(), base);
    EXPECT_EQ(route->navigator()->depth(), 2);
    deeper->push(inner);
    FolderPage *innermost = listedTop();
    ASSERT_TRUE(innermost && innermost->path() == inner);
    EXPECT_EQ(route->navigator()->depth(), 3);
    escape();
    EXPECT_EQ(route->navigator()->depth(), 2) << "Escape goes back one folder";
    EXPECT_TRUE(mobile::term::terminalPanelOpen());

    // Closing the panel keeps the folder of the newest page on the tab; the next files page starts
    // there.
    route->pop();
    EXPECT_EQ(tab.sideFolder, base) << "kept as the panel starts closing";
    panelSettle();
    EXPECT_FALSE(mobile::term::panelBrowsing(&tab));
    spinUntil([] { return !TerminalPanelRoute::current(); });
    page->openPanel();
    panelSettle();
    ASSERT_TRUE(w->panel());
    EXPECT_EQ(w->panel()->page(), 2) << "the panel reopens on the files page";
    root = listedTop();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->path(), base);

    // A folder opened and the panel closed there: the next page starts in it.
    root->push(inner);
    ASSERT_TRUE(listedTop() && listedTop()->path() == inner);
    TerminalPanelRoute::current()->pop();
    panelSettle();
    EXPECT_EQ(tab.sideFolder, inner);
    spinUntil([] { return !TerminalPanelRoute::current(); });
    page->openPanel();
    panelSettle();
    root = listedTop();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->path(), inner);

    // Another page of the panel: the files page goes at once and leaves its folder with the tab,
    // before the next page could read it.
    tab.sideFolder = base;
    w->panel()->choose(workspace::serverStatsPage);
    EXPECT_EQ(tab.sideFolder, inner);
    panelSettle();
    EXPECT_FALSE(mobile::term::panelBrowsing(&tab));
    w->click(QStringLiteral("panel-page-2"));
    root = listedTop();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->path(), inner);

    // "Terminal" closes the panel and shows the terminal.
    root->toTerminal();
    panelSettle();
    EXPECT_FALSE(mobile::term::terminalPanelOpen());
    EXPECT_EQ(tab.sideFolder, inner);
    EXPECT_TRUE(dropsGoTo(page)) << "the terminal page takes the drops back";

    spinUntil([] { return !TerminalPanelRoute::current(); });
    w->shoot(*page, QStringLiteral("panel-files-phone"), [this] { listedTop(); });
    w->shoot(*page, QStringLiteral("panel-files-deeper-phone"), [&] {
        if (FolderPage *shown = listedTop()) shown->push(inner + QStringLiteral("/logs"));
        listedTop();
    });
}

// Another pane of the tab gets a page and a browse session of its own, starting where the tab's
// last files page was; a page whose terminal ends keeps its listing.
TEST_F(PanelPagesLive, EachPaneGetsItsOwnFilesPageAndKeepsItsListing)
{
    QTemporaryDir tree;
    const QString base = QDir(tree.path()).canonicalPath();
    TerminalPage *page = w->openServerPage(host);
    ASSERT_TRUE(page);
    app::TerminalTab &tab = page->tab();
    tab.sideFolder = base;
    page->openPanel(workspace::filesPage);
    panelSettle();
    auto *first = qobject_cast<TerminalFilesPage *>(w->panel()->pageView());
    ASSERT_TRUE(first);
    FolderPage *root = listedTop();
    ASSERT_TRUE(root && root->path() == base);
    const std::shared_ptr<mobile::files::BrowseSession> firstSession = first->session();

    // A second pane takes the focus: its own page, waiting for its session, then its own visit.
    w->controller->split(&tab, false);
    panelSettle();
    ASSERT_EQ(tab.panes.size(), 2u);
    auto *second = qobject_cast<TerminalFilesPage *>(w->panel()->pageView());
    ASSERT_TRUE(second && second != first);
    ASSERT_TRUE(spinUntil([&] { return second->session() != nullptr; }, 20000));
    EXPECT_NE(second->session(), firstSession);
    EXPECT_EQ(second->session()->startAt.get(), &tab.pane());
    EXPECT_EQ(mobile::term::panelBrowsing(&tab), second->session());
    root = listedTop();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->path(), base) << "it starts where the tab's last files page was";

    // The pane's shell ends: the listing stays.
    tab.pane().session().write(QByteArrayLiteral("exit\r"));
    ASSERT_TRUE(spinUntil([&] { return tab.pane().session().state() != terminal::SessionState::connected; }, 20000));
    panelSettle();
    EXPECT_EQ(w->panel()->pageView(), second);
    EXPECT_TRUE(second->findChild<FolderPage *>());
    EXPECT_FALSE(second->findChild<QWidget *>(QStringLiteral("terminal-files-waiting")));
}

// The server page: the host's figures read by the stats scripts over the test server, in the
// phone look (44-high rows and buttons), made afresh for the pane's host.
TEST_F(PanelPagesLive, ServerPageShowsTheHostsFiguresInThePhoneLook)
{
    TerminalPage *page = w->openServerPage(host);
    ASSERT_TRUE(page);
    page->openPanel();
    panelSettle();
    ASSERT_TRUE(w->panel());
    EXPECT_EQ(w->panel()->page(), 5) << "a new server tab opens its panel on the server page";
    auto *stats = qobject_cast<stats::ServerStatsPanel *>(w->panel()->pageView());
    ASSERT_TRUE(stats) << "the statistics, not the not-available page";
    const auto ready = [&] {
        auto *cpu = w->inPanel<QWidget>(QStringLiteral("stats-cpu"));
        auto *memory = w->inPanel<QWidget>(QStringLiteral("stats-memory"));
        return cpu && memory;
    };
    ASSERT_TRUE(spinUntil(ready, 30000)) << "the page reads the server";
    auto *more = w->inPanel<QWidget>(QStringLiteral("stats-more"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->height(), 44) << "the phone look's rows";
    // The busy figure needs two readings.
    const auto figure = [&] {
        auto *value = w->inPanel<QLabel>(QStringLiteral("stats-cpu-value"));
        return ready() && value && value->text().endsWith(QLatin1Char('%'));
    };
    EXPECT_TRUE(spinUntil(figure, 30000));
    w->shoot(*page, QStringLiteral("panel-server-phone"), [&] { spinUntil(figure, 30000); });
}

// On a tablet the panel's files and server pages fill its 420 beside the list.
TEST_F(PanelPagesLive, TabletPanelShowsTheServerPages)
{
    w->useTablet();
    TerminalPage *page = w->openServerPage(host);
    ASSERT_TRUE(page);
    ASSERT_TRUE(w->shell->splitPane().on());
    page->openPanel(workspace::filesPage);
    panelSettle();
    ASSERT_TRUE(w->panel());
    EXPECT_EQ(TerminalPanelRoute::current()->panel()->width(), 420);
    FolderPage *root = listedTop();
    ASSERT_TRUE(root);
    EXPECT_LE(root->width(), 420);
    w->shoot(*page, QStringLiteral("panel-files-tablet"), [this] { listedTop(); });
    w->click(QStringLiteral("panel-page-5"));
    // The busy figure needs two readings.
    const auto ready = [&] {
        auto *value = w->inPanel<QLabel>(QStringLiteral("stats-cpu-value"));
        return value && value->text().endsWith(QLatin1Char('%'));
    };
    ASSERT_TRUE(spinUntil(ready, 30000));
    w->shoot(*page, QStringLiteral("panel-server-tablet"), [&] { spinUntil(ready, 30000); });
}

// The containers page over the machine's real Podman (skipped without it).
class PanelContainersLive : public PanelPagesLive {
protected:
    static void SetUpTestSuite() { _login = std::make_unique<qv::test::PodmanLogin>(); }
    static void TearDownTestSuite() { _login.reset(); }

    void SetUp() override
    {
        if (!_login->installed()) GTEST_SKIP() << "podman is not installed";
        ASSERT_TRUE(_login->ready()) << _login->failure().toStdString();
        PanelPagesLive::SetUp();
        host = qv::test::addLoopbackHost(w->data, _login->sshd(), QStringLiteral("shop"));
    }

    // The panel's containers page once its model listed the server's containers.
    mobile::containers::ContainersPhonePage *listed() const
    {
        mobile::containers::ContainersPhonePage *page = nullptr;
        spinUntil(
            [&] {
                TerminalPanel *panel = w->panel();
                page = panel && panel->pageView()
                    ? panel->pageView()->findChild<mobile::containers::ContainersPhonePage *>()
                    : nullptr;
                return page && page->model().phase() != containers::ContainersPhase::checking && !page->model().busy();
            },
            60000);
        return page;
    }
    std::optional<containers::DockerContainer> named(mobile::containers::ContainersPhonePage *page,
                                                     const QString &name) const
    {
        for (const containers::DockerContainer &c : page->model().containers())
            if (c.name == name) return c;
        return std::nullopt;
    }

    static inline std::unique_ptr<qv::test::PodmanLogin> _login;
};

TEST_F(PanelContainersLive, ListsTheServersContainersAndOpensThemOverThePanel)
{
    TerminalPage *page = w->openServerPage(host);
    ASSERT_TRUE(page);
    page->openPanel(workspace::containersPage);
    panelSettle();
    ASSERT_TRUE(w->panel());
    EXPECT_EQ(w->panel()->page(), 4);
    ASSERT_TRUE(w->inPanel<QWidget>(QStringLiteral("panel-containers")));
    mobile::containers::ContainersPhonePage *list = listed();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->model().phase(), containers::ContainersPhase::ready)
        << list->model().error().value_or(QString()).toStdString();
    const std::optional<containers::DockerContainer> idle = named(list, QStringLiteral("qv-idle"));
    ASSERT_TRUE(idle);
    panelSettle();

    // The header names the server; the summary line does not, and the page's head is its search
    // field alone.
    auto *count = w->inPanel<QLabel>(QStringLiteral("containers-count"));
    ASSERT_TRUE(count);
    EXPECT_FALSE(count->text().contains(QStringLiteral("shop"))) << count->text().toStdString();
    EXPECT_TRUE(count->text().contains(QStringLiteral("stopped"))) << count->text().toStdString();
    EXPECT_FALSE(w->inPanel<QWidget>(QStringLiteral("large-title"))) << "the panel's title stands for it";
    auto *search = w->inPanel<QWidget>(QStringLiteral("panel-containers-search"));
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->isVisibleTo(TerminalPanelRoute::current()));
    EXPECT_TRUE(w->inPanel<QWidget>(QStringLiteral("containers-group-qvshop")));

    // A container's page goes over the panel; Escape brings the list back.
    TerminalPanelRoute *route = TerminalPanelRoute::current();
    list->model().setShowStopped(true);
    list->openContainer(*idle);
    panelSettle();
    ASSERT_EQ(route->navigator()->depth(), 2);
    EXPECT_EQ(route->navigator()->top()->objectName(), QStringLiteral("container-phone-") + idle->id);
    escape();
    EXPECT_EQ(route->navigator()->depth(), 1);
    EXPECT_TRUE(mobile::term::terminalPanelOpen());
    w->shoot(*page, QStringLiteral("panel-containers-phone"), [this] { listed(); });
    w->shoot(*page, QStringLiteral("panel-container-phone"), [&] {
        if (auto *shown = listed()) shown->openContainer(*idle);
        panelSettle();
    });

    // A running container's shell: the panel closes and the new tab's terminal page shows.
    if (!_login->running()) GTEST_SKIP() << "no container runs here: " << _login->failure().toStdString();
    page->openPanel();
    panelSettle();
    list = listed();
    ASSERT_TRUE(list);
    const std::optional<containers::DockerContainer> web = named(list, QStringLiteral("qv-web"));
    ASSERT_TRUE(web && web->running);
    list->openContainer(*web);
    panelSettle();
    auto *shell = w->inPanel(QStringLiteral("container-shell"));
    ASSERT_TRUE(shell);
    const size_t before = w->controller->tabs().size();
    shell->click();
    panelSettle();
    EXPECT_FALSE(mobile::term::terminalPanelOpen());
    ASSERT_EQ(w->controller->tabs().size(), before + 1);
    app::TerminalTab *opened = w->controller->tabs().back().get();
    ASSERT_TRUE(w->routes->shown());
    EXPECT_EQ(&w->routes->shown()->tab(), opened) << "the container's terminal shows";
}

TEST_F(PanelContainersLive, TabletPanelListsTheContainers)
{
    w->useTablet();
    TerminalPage *page = w->openServerPage(host);
    ASSERT_TRUE(page);
    page->openPanel(workspace::containersPage);
    panelSettle();
    ASSERT_TRUE(listed());
    EXPECT_EQ(TerminalPanelRoute::current()->panel()->width(), 420);
    w->shoot(*page, QStringLiteral("panel-containers-tablet"), [this] { listed(); });
}

} // namespace
