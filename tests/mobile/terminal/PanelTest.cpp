// The phone terminal's panel as the app joins it, over a real controller, a local shell on the
// real core and the phone shell: the page's panel action opens the sheet on the tab's page, the
// segments and their fallback for a pane without SSH, Done, Escape and a second open; the route's
// drag settles or closes by position and velocity; the appearance page's stepper, themes and
// other-themes search change the open pane at once; an SSH pane to a throw-away sshd lists the server
// pages. Screenshots dark and light.
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "mobile/connections/history/PanelHistoryPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/terminal/JoinTerminalPanel.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/terminal/PanelAppearance.h"
#include "mobile/terminal/PanelRoute.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPagePoints.h"
#include "mobile/terminal/TerminalPanel.h"
#include "tablet/SplitPane.h"
#include "terminal/TerminalTheme.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/mobile/terminal/PanelWorld.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using mobile::term::TerminalPage;
using mobile::term::TerminalPanel;
using mobile::term::TerminalPanelRoute;
using testing_support::spinUntil;

using namespace panel_test;

// The page's panel action opens the sheet of the tab; the segments and pages for a local pane,
// each choice stored on the tab; a second open changes nothing; Done and Escape close it.
TEST(PhonePanel, RoutesOfTheSheetForALocalPane)
{
    PanelWorld w;
    TerminalPage *page = w.openLocalPage();
    ASSERT_TRUE(page);
    app::TerminalTab &tab = page->tab();
    EXPECT_EQ(tab.sidePage, 5) << "a new tab remembers the server page";
    // The top bar's "Side panel" button.
    ASSERT_TRUE(page->topBar());
    auto *opener = page->topBar()->findChild<QWidget *>(QStringLiteral("panel-open"));
    ASSERT_TRUE(opener);
    QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
    panelSettle();
    ASSERT_TRUE(mobile::term::terminalPanelOpen());
    ASSERT_TRUE(w.panel());
    EXPECT_EQ(w.panel()->page(), 0) << "without SSH the server page gives way to Commands";
    EXPECT_EQ(w.segments(), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(lineText(w.inPanel<mobile::TextBlock>(QStringLiteral("panel-title"))), QStringLiteral("Commands"));
    EXPECT_EQ(lineText(w.inPanel<mobile::TextBlock>(QStringLiteral("panel-server"))), QStringLiteral("Local terminal"));
    EXPECT_TRUE(w.inPanel(QStringLiteral("panel-page-0"))->isChecked());
    w.shoot(*page, QStringLiteral("panel-commands"));

    struct Route {
        int segment;
        const char *title;
        const char *pageClass;
    };
    const Route routes[] = {{1, "History", "mobile::PanelHistoryPage"},
                            {3, "Appearance", "mobile::term::PanelAppearancePage"},
                            {0, "Commands", "mobile::term::PanelSavedPage"}};
    for (const Route &route : routes) {
        SCOPED_TRACE(route.title);
        w.click(QStringLiteral("panel-page-") + QString::number(route.segment));
        EXPECT_EQ(tab.sidePage, route.segment);
        EXPECT_EQ(w.panel()->page(), route.segment);
        ASSERT_TRUE(w.panel()->pageView());
        EXPECT_TRUE(w.panel()->pageView()->inherits(route.pageClass))
            << w.panel()->pageView()->metaObject()->className();
        EXPECT_EQ(lineText(w.inPanel<mobile::TextBlock>(QStringLiteral("panel-title"))), QLatin1String(route.title));
        EXPECT_TRUE(w.inPanel(QStringLiteral("panel-page-") + QString::number(route.segment))->isChecked());
    }

    // Stored pages that need SSH show Commands and keep the stored choice.
    for (const int stored : {2, 4, 5}) {
        SCOPED_TRACE(stored);
        tab.sidePage = stored;
        w.controller->refresh();
        panelSettle();
        EXPECT_EQ(w.panel()->page(), 0);
        EXPECT_EQ(tab.sidePage, stored);
    }

    // A second open while the panel is up changes nothing, not even the page.
    TerminalPanelRoute *route = TerminalPanelRoute::current();
    tab.sidePage = 1;
    w.controller->refresh();
    panelSettle();
    page->openPanel(3);
    panelSettle();
    EXPECT_EQ(TerminalPanelRoute::current(), route);
    EXPECT_EQ(tab.sidePage, 1);
    EXPECT_EQ(w.panel()->page(), 1);

    // Done closes, and the terminal has the keys again; the page argument of the next open shows
    // that page.
    w.click(QStringLiteral("panel-done"));
    EXPECT_FALSE(mobile::term::terminalPanelOpen());
    panelSettle();
    EXPECT_EQ(page->view()->window()->focusWidget(), page->view()) << "typing after the panel reaches the terminal";
    page->openPanel(3);
    panelSettle();
    ASSERT_TRUE(w.panel());
    EXPECT_EQ(w.panel()->page(), 3);

    // Escape on an inner page goes back one page; on the first page it closes the panel.
    w.tapRow(QStringLiteral("tools-themes-others"));
    TerminalPanelRoute *now = TerminalPanelRoute::current();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->navigator()->depth(), 2);
    QTest::keyClick(now->panel(), Qt::Key_Escape);
    panelSettle();
    EXPECT_EQ(now->navigator()->depth(), 1);
    EXPECT_TRUE(mobile::term::terminalPanelOpen());
    QTest::keyClick(now->panel(), Qt::Key_Escape);
    panelSettle();
    EXPECT_FALSE(mobile::term::terminalPanelOpen());
}

// The drag: a release settles open or closes by where the panel stands and how fast it moves;
// a cancel is a release without velocity; moves without a start are ignored; settling from
// three quarters takes 60 ms, at once under reduced motion.
TEST(PhonePanel, DragSettlesOrClosesByPositionAndVelocity)
{
    struct Case {
        const char *name;
        double dragged;  // fraction of the screen moved right
        double velocity; // screen widths per second, right is positive
        bool closes;
    };
    const Case cases[] = {
        {"slow, mostly open", 0.3, 0.0, false},        {"slow, mostly closed", 0.7, 0.0, true},
        {"fling right, nearly open", 0.05, 1.5, true}, {"fling left, nearly closed", 0.9, -1.5, false},
        {"cancelled, mostly closed", 0.6, 0.0, true},
    };
    for (const bool reduced : {true, false}) {
        PanelWorld w(reduced);
        TerminalPage *page = w.openLocalPage();
        ASSERT_TRUE(page);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (reduced ? " (reduced)" : ""));
            page->openPanel();
            panelSettle();
            TerminalPanelRoute *route = TerminalPanelRoute::current();
            ASSERT_TRUE(route);
            EXPECT_EQ(route->reduced(), reduced);
            route->animation()->setCurrentTime(route->animation()->duration());
            ASSERT_DOUBLE_EQ(route->value(), 1.0);
            TerminalPanel *panel = w.panel();
            const double width = route->width();
            panel->dragMove(-width * 0.2); // no start: ignored
            EXPECT_DOUBLE_EQ(route->value(), 1.0);
            panel->dragBegin();
            panel->dragMove(width * c.dragged);
            EXPECT_NEAR(route->value(), 1.0 - c.dragged, 1e-9);
            if (QString::fromLatin1(c.name).startsWith(QLatin1String("cancelled"))) panel->dragCancel();
            else panel->dragFinish(c.velocity * width);
            EXPECT_FALSE(panel->dragging());
            // The gesture lasts while the panel still moves: it closes following the value.
            if (!reduced) {
                EXPECT_TRUE(route->gestureInProgress()) << c.name;
                if (c.closes) {
                    EXPECT_EQ(route->animation()->easingCurve().type(), QEasingCurve::Linear) << c.name;
                }
            }
            if (!reduced) route->animation()->setCurrentTime(route->animation()->duration());
            panelSettle();
            EXPECT_EQ(!mobile::term::terminalPanelOpen(), c.closes);
            if (!c.closes) {
                EXPECT_DOUBLE_EQ(route->value(), 1.0);
                EXPECT_FALSE(route->gestureInProgress()) << c.name;
                w.click(QStringLiteral("panel-done"));
                if (!reduced) route->animation()->setCurrentTime(route->animation()->duration());
                panelSettle();
            }
            ASSERT_FALSE(mobile::term::terminalPanelOpen());
        }
        // Settling from three quarters.
        page->openPanel();
        panelSettle();
        TerminalPanelRoute *route = TerminalPanelRoute::current();
        ASSERT_TRUE(route);
        route->animation()->setCurrentTime(route->animation()->duration());
        route->dragStart();
        route->dragUpdate(0.25);
        route->dragEnd(0);
        if (reduced) EXPECT_DOUBLE_EQ(route->value(), 1.0);
        else EXPECT_EQ(route->animation()->duration(), 60);
    }
}

// The appearance page changes the open pane at once: the stepper in whole points between 8 and
// 24, a product theme, another built-in theme found by the search, and the font picker inside
// the panel; the check mark and the "Other themes" value follow.
TEST(PhonePanel, AppearancePageChangesTheOpenPane)
{
    PanelWorld w;
    TerminalPage *page = w.openLocalPage();
    ASSERT_TRUE(page);
    terminal::TerminalSession &session = page->tab().pane().session();
    terminal::TerminalFont font = w.controller->font();
    font.size = 13.6;
    w.controller->setFont(font);
    page->openPanel(3);
    panelSettle();
    auto *appearance = qobject_cast<mobile::term::PanelAppearancePage *>(w.panel()->pageView());
    ASSERT_TRUE(appearance);
    EXPECT_TRUE(spinUntil([&] { return appearance->themesLoaded(); }));
    panelSettle();

    // The stepper: 13.6 shows 14, and "+" sets 15 on the pane.
    EXPECT_EQ(w.inPanel<QLabel>(QStringLiteral("tools-size"))->text(), QStringLiteral("14"));
    w.click(QStringLiteral("tools-size-up"));
    EXPECT_EQ(w.controller->font().size, 15);
    EXPECT_EQ(session.renderer().font().size, 15);
    EXPECT_EQ(w.inPanel<QLabel>(QStringLiteral("tools-size"))->text(), QStringLiteral("15"));
    struct Bound {
        double size;
        bool downEnabled, upEnabled;
    };
    for (const Bound &b : {Bound{8, false, true}, Bound{24, true, false}, Bound{16, true, true}}) {
        SCOPED_TRACE(b.size);
        font = w.controller->font();
        font.size = b.size;
        w.controller->setFont(font);
        panelSettle();
        EXPECT_EQ(w.inPanel(QStringLiteral("tools-size-down"))->isEnabled(), b.downEnabled);
        EXPECT_EQ(w.inPanel(QStringLiteral("tools-size-up"))->isEnabled(), b.upEnabled);
    }
    w.click(QStringLiteral("tools-size-down"));
    EXPECT_EQ(session.renderer().font().size, 15);

    // A product theme: on the pane, and checked.
    std::vector<terminal::TerminalTheme> product, others;
    for (const auto &theme : terminal::terminal_theme::loadTerminalThemes())
        (terminal::terminal_theme::isQuorvaneTheme(theme) ? product : others).push_back(theme);
    ASSERT_GE(product.size(), 2u);
    ASSERT_FALSE(others.empty());
    const terminal::TerminalTheme pick = product[0].name == w.controller->theme().name ? product[1] : product[0];
    w.click(QStringLiteral("tools-theme-") + pick.name);
    EXPECT_EQ(w.controller->theme().name, pick.name);
    EXPECT_EQ(session.renderer().theme().name, pick.name);
    auto *tile = w.inPanel(QStringLiteral("tools-theme-") + pick.name);
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->findChild<QWidget *>(QStringLiteral("tools-theme-check")));

    // Other themes: the count while a product theme is current; a search that matches nothing,
    // then one built-in theme by name, set on the pane; back in the panel the row shows its name.
    auto *othersRow = w.inPanel<mobile::ValueRow>(QStringLiteral("tools-themes-others"));
    ASSERT_TRUE(othersRow);
    const auto rowShows = [](QWidget *row, const QString &text) {
        for (auto *block : row->findChildren<mobile::TextBlock *>())
            if (block->text() == text) return true;
        return false;
    };
    const QString count = QString::number(others.size());
    EXPECT_TRUE(rowShows(othersRow, count)) << "the count of dark and light themes";
    w.tapRow(QStringLiteral("tools-themes-others"));
    TerminalPanelRoute *route = TerminalPanelRoute::current();
    ASSERT_EQ(route->navigator()->depth(), 2);
    auto *search = w.inPanel<QLineEdit>(QString());
    for (auto *field : route->findChildren<QLineEdit *>())
        if (field->isVisibleTo(route)) search = field;
    ASSERT_TRUE(search);
    QTest::keyClicks(search, QStringLiteral("zzzz no theme"));
    panelSettle();
    EXPECT_TRUE(w.inPanel<QWidget>(QStringLiteral("tools-themes-none")));
    EXPECT_FALSE(w.inPanel<QWidget>(QStringLiteral("tools-themes-dark")));
    EXPECT_FALSE(w.inPanel<QWidget>(QStringLiteral("tools-themes-light")));
    search->clear();
    QTest::keyClicks(search, others.front().name);
    panelSettle();
    EXPECT_FALSE(w.inPanel(QStringLiteral("tools-theme-") + product[0].name)) << "no product theme here";
    w.click(QStringLiteral("tools-theme-") + others.front().name);
    EXPECT_EQ(session.renderer().theme().name, others.front().name);
    route->navigator()->pop();
    panelSettle();
    panelSettle();
    othersRow = w.inPanel<mobile::ValueRow>(QStringLiteral("tools-themes-others"));
    ASSERT_TRUE(othersRow);
    EXPECT_TRUE(rowShows(othersRow, others.front().name)) << "the row names the current built-in theme";

    // The font picker opens inside the panel and sets the family on the pane.
    w.tapRow(QStringLiteral("tools-font"));
    ASSERT_EQ(route->navigator()->depth(), 2);
    EXPECT_TRUE(route->navigator()->top()->inherits("mobile::FontPicker"));
    w.click(QStringLiteral("font-JetBrains Mono"));
    EXPECT_EQ(session.renderer().font().family, QStringLiteral("JetBrains Mono"));

    w.shoot(*page, QStringLiteral("panel-appearance"));
    w.shoot(*page, QStringLiteral("panel-other-themes"), [&w] { w.tapRow(QStringLiteral("tools-themes-others")); });
}

// On a tablet the page sits in the split layout and the panel covers at most 420 of the right.
TEST(PhonePanel, TabletPanelBesideTheList)
{
    PanelWorld w;
    w.shell->setHandset(false);
    w.shell->resize(1180, 820);
    panelSettle();
    w.controller->openLocal();
    app::TerminalTab *tab = w.controller->tabs().back().get();
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }));
    w.routes->openTerminal(tab);
    panelSettle();
    panelSettle();
    ASSERT_TRUE(w.shell->splitPane().on());
    TerminalPage *page = w.shell->detail()->findChild<TerminalPage *>();
    ASSERT_TRUE(page);
    page->openPanel(3);
    panelSettle();
    TerminalPanelRoute *route = TerminalPanelRoute::current();
    ASSERT_TRUE(route);
    EXPECT_EQ(route->size(), w.shell->size());
    EXPECT_EQ(route->panel()->width(), 420);
    EXPECT_EQ(route->panel()->geometry().right(), w.shell->width() - 1);
    w.shoot(*page, QStringLiteral("panel-tablet"));
}

namespace {

// A finger at a place on the screen, whatever the widget under it moved since.
void sendPointer(QWidget *to, QEvent::Type type, QPoint global, ulong time)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(to->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, held, Qt::NoModifier);
    event.setTimestamp(time);
    QApplication::sendEvent(to, &event);
    panelSettle();
}

} // namespace

// A finger on the left edge strip moves the panel; a quick flick closes it, a slow short drag
// brings it back; "Done" does nothing while a dialog stands over the panel.
TEST(PhonePanel, EdgeDragAndDoneUnderADialog)
{
    PanelWorld w;
    TerminalPage *page = w.openLocalPage();
    ASSERT_TRUE(page);
    struct Flick {
        const char *name;
        int firstDx, secondDx;
        ulong secondAfterMs;
        bool closes;
    };
    const Flick flicks[] = {{"quick flick", 20, 200, 100, true}, {"slow short drag", 20, 30, 900, false}};
    for (const Flick &f : flicks) {
        SCOPED_TRACE(f.name);
        page->openPanel();
        panelSettle();
        TerminalPanelRoute *route = TerminalPanelRoute::current();
        ASSERT_TRUE(route);
        auto *edge = w.inPanel<QWidget>(QStringLiteral("panel-edge"));
        ASSERT_TRUE(edge);
        EXPECT_EQ(edge->width(), 20);
        EXPECT_EQ(edge->height(), w.panel()->height());
        const QPoint start = edge->mapToGlobal(QPoint(10, 400));
        sendPointer(edge, QEvent::MouseButtonPress, start, 1000);
        sendPointer(edge, QEvent::MouseMove, start + QPoint(f.firstDx, 0), 1050);
        EXPECT_TRUE(w.panel()->dragging());
        sendPointer(edge, QEvent::MouseMove, start + QPoint(f.firstDx + f.secondDx, 0), 1050 + f.secondAfterMs);
        EXPECT_NEAR(route->value(), 1.0 - double(f.firstDx + f.secondDx) / route->width(), 1e-9)
            << "the panel follows the finger";
        sendPointer(edge, QEvent::MouseButtonRelease, start + QPoint(f.firstDx + f.secondDx, 0),
                    1060 + f.secondAfterMs);
        EXPECT_EQ(!mobile::term::terminalPanelOpen(), f.closes);
        if (!f.closes) {
            EXPECT_DOUBLE_EQ(route->value(), 1.0);
            w.click(QStringLiteral("panel-done"));
        }
        ASSERT_FALSE(mobile::term::terminalPanelOpen());
    }

    // A dialog over the panel: Done waits for it.
    page->openPanel();
    panelSettle();
    auto *dialog = mobile::PhoneOverlay::open(w.panel(), new QWidget, mobile::PhoneOverlay::Placement::centre);
    ASSERT_TRUE(dialog);
    panelSettle();
    w.click(QStringLiteral("panel-done"));
    EXPECT_TRUE(mobile::term::terminalPanelOpen());
    dialog->finish();
    panelSettle();
    w.click(QStringLiteral("panel-done"));
    EXPECT_FALSE(mobile::term::terminalPanelOpen());
}

// An SSH pane lists six segments, Server first and Appearance last, and a new SSH tab's panel
// opens on the server page with the host's title under the page's.
TEST(PhonePanelLive, SshPaneListsTheServerPages)
{
    qv::test::TestSshd sshd;
    sshd.start();
    PanelWorld w;
    w.controller->setAsker(std::make_shared<FakeAsker>());
    auto key = std::make_shared<vault::SshKey>();
    key->label = QStringLiteral("test key");
    key->privateKey = QString::fromStdString(sshd.userPrivateKey());
    w.data.keys.push_back(key);
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QString::fromStdString(sshd.userName());
    identity->keyId = key->id;
    w.data.identities.push_back(identity);
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("loopback");
    host->address = QString::fromStdString(sshd.address());
    host->ssh.port = sshd.port();
    host->ssh.identityId = identity->id;
    w.data.hosts.push_back(host);
    w.controller->connect(host);
    app::TerminalTab *tab = w.controller->tabs().back().get();
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 20000));
    w.routes->openTerminal(tab);
    panelSettle();
    TerminalPage *page = w.routes->shown();
    ASSERT_TRUE(page);
    page->openPanel();
    panelSettle();
    ASSERT_TRUE(w.panel());
    EXPECT_EQ(w.segments(),
              (QStringList{QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                           QStringLiteral("4"), QStringLiteral("3")}));
    EXPECT_EQ(w.panel()->page(), 5);
    EXPECT_EQ(lineText(w.inPanel<mobile::TextBlock>(QStringLiteral("panel-title"))), QStringLiteral("Server"));
    EXPECT_EQ(lineText(w.inPanel<mobile::TextBlock>(QStringLiteral("panel-server"))), QStringLiteral("loopback"));
    w.click(QStringLiteral("panel-page-2"));
    EXPECT_EQ(w.panel()->page(), 2);
    EXPECT_EQ(tab->sidePage, 2);
    w.shoot(*page, QStringLiteral("panel-ssh"));
}
