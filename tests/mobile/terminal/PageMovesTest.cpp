// Moving between sessions on the phone terminal page with two fingers: the terminal follows the
// fingers with a live miniature of the session beside it, a long swipe or a flick brings that
// session's page in, the ends resist and spring back; over a real controller, local shells on
// the real core and the phone shell, with real touch events on the terminal view; and the
// terminal keeping the keyboard across turns of the phone and back from the session overview.
#include "app/agents/service/AgentsHub.h"
#include "app/agents/views/AgentMarks.h"
#include "data/vault/Snippet.h"
#include "mobile/agents/AgentsMobile.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/terminal/JoinTerminalPanel.h"
#include "mobile/terminal/JoinTerminalPieces.h"
#include "mobile/terminal/PageOverview.h"
#include "mobile/terminal/TerminalPanel.h"
#include "terminal/view/TerminalView.h"
#include "tests/mobile/terminal/MovesWorld.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using movesworld::movesSettle;
using movesworld::MovesWorld;
using testing_support::spinUntil;

namespace {

QPointingDevice *touchscreen()
{
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

// Two fingers 80 apart, moved together sideways in steps; `lift` lets them go at the end.
void swipe(QWidget *view, double dx, bool lift = true)
{
    const QPoint a(150, 300), b(230, 300);
    QTest::touchEvent(view, touchscreen()).press(0, a).press(1, b);
    const int steps = 6;
    for (int i = 1; i <= steps; ++i) {
        const QPoint by(int(dx * i / steps), 0);
        QTest::touchEvent(view, touchscreen()).move(0, a + by).move(1, b + by);
    }
    if (lift)
        QTest::touchEvent(view, touchscreen()).release(0, a + QPoint(int(dx), 0)).release(1, b + QPoint(int(dx), 0));
}

// Taps the entry of an open action sheet by its key; false while no open sheet has it.
bool tapSheetEntry(const MovesWorld &w, const QString &key)
{
    for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>())
        if (overlay->isVisible())
            if (auto *entry = overlay->findChild<QAbstractButton *>(key)) {
                entry->click();
                return true;
            }
    return false;
}

} // namespace

// The tile menu's "Duplicate" opens the server again right after the session it copies, and the
// overview gives way to the copy's page.
TEST(PhoneTerminalTileMenu, DuplicateStandsBesideItsSessionAndTheOverviewGoesIntoIt)
{
    MovesWorld w;
    movesworld::useAsker(w);
    qv::test::TestSshd sshd;
    sshd.start();
    w.controller->connect(movesworld::sshdHost(w, sshd));
    app::TerminalTab *server = w.controller->tabs().back().get();
    ASSERT_TRUE(
        spinUntil([&] { return server->pane().session().state() == terminal::SessionState::connected; }, 20000));
    app::TerminalTab *local = w.openLocal();
    w.routes->openTerminal(server);
    w.endSlides();
    ASSERT_TRUE(w.shown());
    mobile::term::PageOverview &overview = mobile::term::PageOverview::of(*w.shown());
    overview.openAt(0, false);
    movesSettle();
    overview.tileMenu(server);
    ASSERT_TRUE(spinUntil([&] { return tapSheetEntry(w, QStringLiteral("tile-menu-duplicate")); }));
    ASSERT_TRUE(spinUntil([&] { return w.controller->tabs().size() == 3; }, 20000));
    const auto &tabs = w.controller->tabs();
    app::TerminalTab *copy = tabs[1].get();
    EXPECT_EQ(tabs[0].get(), server);
    EXPECT_EQ(tabs[2].get(), local) << "the copy stands right after the session it copies";
    ASSERT_TRUE(copy->host && server->host);
    EXPECT_EQ(copy->host->id, server->host->id);
    ASSERT_TRUE(spinUntil([&] { return w.shown() && &w.shown()->tab() == copy; }))
        << "the copy's page replaces the one whose overview was open";
}

TEST(PhoneTerminalSwipe, TwoFingersBringInTheSessionBesideWithItsLivePreview)
{
    MovesWorld w;
    app::TerminalTab *first = w.openLocal();
    app::TerminalTab *second = w.openLocal();
    app::TerminalTab *third = w.openLocal();
    third->pane().session().write(QByteArrayLiteral("echo beside-ready\r"));
    ASSERT_TRUE(spinUntil([&] { return movesworld::screenText(third->pane().session()).contains("beside-ready"); }));
    w.routes->openTerminal(second);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page && page->view());
    EXPECT_EQ(page->beside(true), third);
    EXPECT_EQ(page->beside(false), first);

    // Fingers held 150 to the left: the terminal follows and the next session shows beside it.
    swipe(page->view(), -150, false);
    movesSettle();
    EXPECT_TRUE(page->panning());
    EXPECT_NEAR(page->slide(), -150, 1);
    EXPECT_EQ(page->besideTab(), third);
    ASSERT_TRUE(page->slidePreview());
    EXPECT_TRUE(page->slidePreview()->isVisible());
    EXPECT_EQ(page->slidePreview()->objectName(), QStringLiteral("slide-next"));
    EXPECT_EQ(page->slidePreview()->x(), page->view()->x() + page->width());
    w.shootBoth(QStringLiteral("page-swipe"));
    ASSERT_TRUE(page->topBar());
    EXPECT_EQ(page->topBar()->mapTo(page, QPoint(0, 0)).y(), 0);
    EXPECT_EQ(page->topBar()->parentWidget()->height(), 44) << "the header holds the top bar after a rebuild";
    QTest::touchEvent(page->view(), touchscreen()).release(0, QPoint(0, 300)).release(1, QPoint(80, 300));
    EXPECT_FALSE(page->panning());
    EXPECT_TRUE(page->slideMoving()) << "the terminal slides the rest of the way first";
    w.endSlides();
    ASSERT_TRUE(w.shown());
    EXPECT_EQ(&w.shown()->tab(), third);

    // On the last session a swipe to the left moves a quarter of the way and springs back.
    page = w.shown();
    swipe(page->view(), -120, false);
    movesSettle();
    EXPECT_NEAR(page->slide(), -30, 1);
    EXPECT_EQ(page->besideTab(), nullptr);
    EXPECT_TRUE(!page->slidePreview() || page->slidePreview()->isHidden());
    QTest::touchEvent(page->view(), touchscreen()).release(0, QPoint(30, 300)).release(1, QPoint(110, 300));
    w.endSlides();
    EXPECT_EQ(page->slide(), 0);
    EXPECT_EQ(&w.shown()->tab(), third);

    // Fingers to the right bring the one before back.
    swipe(page->view(), 160);
    w.endSlides();
    EXPECT_EQ(&w.shown()->tab(), second);
}

TEST(PhoneTerminalSwipe, SwitchesPastTheShareOrOnAFlickInItsDirection)
{
    MovesWorld w;
    w.openLocal();
    app::TerminalTab *middle = w.openLocal();
    w.openLocal();
    struct Case {
        const char *name;
        double offset, velocity;
        bool switches;
    };
    // The page is 390 wide: 0.28 of it is 109.2.
    const Case cases[] = {
        {"slow, under the share", -109, 0, false},  {"slow, just past it", -110, 0, true},
        {"slow to the right", 110, -100, true},     {"short fast flick", -30, -600, true},
        {"flick back against it", -30, 600, false}, {"flick too short", -20, -900, false},
        {"flick just too slow", -30, -500, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.routes->openTerminal(middle);
        w.endSlides();
        TerminalPage *page = w.shown();
        ASSERT_EQ(&page->tab(), middle);
        ASSERT_EQ(page->width(), 390);
        page->twoFingerPan(c.offset / 2);
        page->twoFingerPan(c.offset);
        EXPECT_DOUBLE_EQ(page->slide(), c.offset);
        page->twoFingerPanEnd(c.velocity);
        w.endSlides();
        EXPECT_EQ(&w.shown()->tab() != middle, c.switches);
        if (!c.switches) {
            EXPECT_EQ(w.shown()->slide(), 0);
        }
    }

    // Under reduced motion the terminal stays still and a swipe that qualifies switches at once.
    kit::Motion::setReduced(true);
    w.routes->openTerminal(middle);
    w.endSlides();
    TerminalPage *page = w.shown();
    page->twoFingerPan(-200);
    EXPECT_EQ(page->slide(), 0);
    page->twoFingerPanEnd(0);
    movesSettle();
    EXPECT_NE(&w.shown()->tab(), middle);
    kit::Motion::setReduced(false);

    // With the overview open two fingers do nothing.
    w.routes->openTerminal(middle);
    w.endSlides();
    page = w.shown();
    mobile::term::PageOverview::of(*page).openAt(0, false);
    page->twoFingerPan(-200);
    EXPECT_FALSE(page->panning());
    EXPECT_EQ(page->slide(), 0);
}

TEST(PhoneTerminalPanelCommands, RunningOrPastingASavedCommandClosesThePanelFirst)
{
    MovesWorld w;
    mobile::joinTerminalPanel();
    auto snippet = std::make_shared<vault::Snippet>();
    snippet->label = QStringLiteral("answer");
    snippet->script = QStringLiteral("echo panel-ran-$((40+2))");
    w.data.snippets.push_back(snippet);
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    terminal::TerminalSession &session = tab->pane().session();

    for (const bool run : {true, false}) {
        SCOPED_TRACE(run ? "run" : "paste");
        page->openPanel(0);
        w.endSlides();
        ASSERT_TRUE(mobile::term::terminalPanelOpen());
        QAbstractButton *button = nullptr;
        QWidget *row = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            button = w.shell->window()->findChild<QAbstractButton *>(QStringLiteral("tools-saved-run-") + snippet->id);
            row = w.shell->window()->findChild<QWidget *>(QStringLiteral("tools-saved-") + snippet->id);
            return button && row && button->isVisible();
        }));
        if (run) {
            button->click();
        } else {
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, 10));
        }
        movesSettle();
        EXPECT_FALSE(mobile::term::terminalPanelOpen()) << "the panel closes first";
        w.endSlides();
        if (run) {
            EXPECT_TRUE(spinUntil([&] {
                return movesworld::screenText(session).contains(QStringLiteral("panel-ran-42"));
            })) << movesworld::screenText(session).toStdString();
        } else {
            // Pasted at the prompt beside the line that ran, and not run.
            EXPECT_TRUE(spinUntil([&] {
                return movesworld::screenText(session).count(QStringLiteral("panel-ran-$((40+2))")) == 2;
            })) << movesworld::screenText(session).toStdString();
            movesSettle();
            EXPECT_EQ(movesworld::screenText(session).count(QStringLiteral("panel-ran-42")), 1);
        }
    }
}

TEST(PhoneTerminalAgentMark, TheDockTitleMarksTheSessionsAgentAndOpensItsPage)
{
    MovesWorld w;
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page && page->dock());
    agents::AgentsHub *hub = agents::AgentsHub::of(*w.controller);
    ASSERT_TRUE(hub);
    tab->pane().session().writeText(QStringLiteral("sh '%1' codex-approval\r").arg(QStringLiteral(QV_AGENT_SCREEN)));
    agents::AgentTabMark *mark = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            mark = page->dock()->findChild<agents::AgentTabMark *>(QStringLiteral("dock-agent"));
            return hub->entryOf(&tab->pane().session()) && mark && mark->isVisible() && mark->width() > 0;
        },
        20000));
    EXPECT_EQ(mark->badge()->objectName(), QStringLiteral("agent-mark-waiting"));
    w.shootBoth(QStringLiteral("page-dock-agent"));
    mark = page->dock()->findChild<agents::AgentTabMark *>(QStringLiteral("dock-agent"));
    ASSERT_TRUE(mark);
    QTest::mouseClick(mark, Qt::LeftButton, {}, mark->rect().center());
    EXPECT_TRUE(spinUntil([&] { return w.shell->window()->findChild<mobile::agents::AgentPage *>() != nullptr; }))
        << "the agent's page opens";
}

// What the person types next goes to the session shown: typed at whatever has the keys, it comes
// back in the session's output.
namespace {

bool pageKeysTypedReach(app::TerminalTab &tab, const QString &marker)
{
    QWidget *keys = QApplication::focusWidget();
    if (!keys) return false;
    QTest::keyClicks(keys, QStringLiteral("echo ") + marker + QStringLiteral("-ok"));
    QTest::keyClick(keys, Qt::Key_Return);
    return spinUntil(
        [&] { return movesworld::screenText(tab.pane().session()).contains(marker + QStringLiteral("-ok")); }, 10000);
}

} // namespace

TEST(PhoneTerminalKeys, TheTerminalKeepsTheKeysAcrossTurnsOfThePhone)
{
    MovesWorld w({430, 932});
    w.shell->setHandset(false);
    movesSettle();
    ASSERT_FALSE(w.shell->splitPane().on());
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    w.endSlides();
    ASSERT_TRUE(w.shown() && w.shown()->view());
    ASSERT_TRUE(spinUntil([&] { return w.shown()->view()->hasFocus(); }));
    int turn = 0;
    for (const QSize size : {QSize(932, 430), QSize(430, 932), QSize(932, 430), QSize(430, 932)}) {
        SCOPED_TRACE(size.width());
        w.shell->resize(size);
        movesSettle();
        movesSettle();
        ASSERT_EQ(w.shell->splitPane().on(), size.width() > size.height());
        const auto *keys = qobject_cast<terminal::TerminalView *>(QApplication::focusWidget());
        EXPECT_TRUE(keys && keys->isVisible()) << "the terminal has the keys after the turn";
        EXPECT_TRUE(pageKeysTypedReach(*tab, QStringLiteral("turn") + QString::number(++turn)));
    }
}

TEST(PhoneTerminalKeys, BackFromTheOverviewTheSessionHasTheKeysItHad)
{
    MovesWorld w;
    app::TerminalTab *a = w.openLocal();
    app::TerminalTab *b = w.openLocal();
    w.routes->openTerminal(b);
    w.endSlides();
    ASSERT_TRUE(w.shown() && w.shown()->view());
    ASSERT_TRUE(spinUntil([&] { return w.shown()->view()->hasFocus(); }));

    // Without the keys before, the session takes none afterwards.
    auto &own = mobile::term::PageOverview::of(*w.shown());
    w.shown()->view()->clearFocus();
    own.toggle();
    movesSettle();
    ASSERT_TRUE(own.open());
    own.openFromOverview(b);
    w.endSlides();
    EXPECT_FALSE(QApplication::focusWidget()) << "nothing took the keys";
    w.shown()->view()->setFocus();

    // Back to the page's own session.
    own.toggle();
    movesSettle();
    ASSERT_TRUE(own.open());
    own.openFromOverview(b);
    w.endSlides();
    EXPECT_TRUE(spinUntil([&] { return w.shown()->view() && w.shown()->view()->hasFocus(); }))
        << "the own session has the keys again";
    EXPECT_TRUE(pageKeysTypedReach(*b, QStringLiteral("own")));

    // Into another session.
    auto &other = mobile::term::PageOverview::of(*w.shown());
    other.toggle();
    movesSettle();
    ASSERT_TRUE(other.open());
    other.openFromOverview(a);
    movesSettle();
    w.endSlides();
    ASSERT_TRUE(w.shown());
    ASSERT_EQ(&w.shown()->tab(), a);
    EXPECT_TRUE(spinUntil([&] { return w.shown()->view() && w.shown()->view()->hasFocus(); }))
        << "the session chosen has the keys";
    EXPECT_TRUE(pageKeysTypedReach(*a, QStringLiteral("other")));

    // Back to the list, and into the session again.
    w.shown()->back();
    w.endSlides();
    ASSERT_EQ(w.shown(), nullptr);
    w.routes->openTerminal(b);
    w.endSlides();
    ASSERT_TRUE(w.shown());
    EXPECT_TRUE(spinUntil([&] { return w.shown()->view() && w.shown()->view()->hasFocus(); }))
        << "the session opened again has the keys";
    EXPECT_TRUE(pageKeysTypedReach(*b, QStringLiteral("again")));
}

// Beside the list, the detail shows the next session in a page made anew when one closes.
TEST(PhoneTerminalKeys, BesideTheListTheNextSessionHasTheKeysOfTheOneClosed)
{
    MovesWorld w({1000, 800});
    ASSERT_TRUE(w.shell->splitPane().on());
    app::TerminalTab *a = w.openLocal();
    app::TerminalTab *b = w.openLocal();
    app::TerminalTab *c = w.openLocal();
    struct Way {
        const char *name;
        app::TerminalTab *closed, *next;
        std::function<void(TerminalPage &)> close;
    };
    const Way ways[] = {
        {"closeSession", c, b, [](TerminalPage &page) { page.closeSession(); }},
        {"the dock", b, a, [](TerminalPage &page) { mobile::term::PageOverview::of(page).closeFromDock(&page.tab()); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        w.routes->openTerminal(way.closed);
        movesSettle();
        auto *page = w.shell->detail()->findChild<TerminalPage *>();
        ASSERT_TRUE(page && page->embedded() && page->view());
        ASSERT_EQ(&page->tab(), way.closed);
        page->view()->setFocus();
        ASSERT_TRUE(page->view()->hasFocus());
        way.close(*page);
        movesSettle();
        auto *next = w.shell->detail()->findChild<TerminalPage *>();
        ASSERT_TRUE(next);
        ASSERT_EQ(&next->tab(), way.next);
        EXPECT_TRUE(spinUntil([&] { return next->view() && next->view()->hasFocus(); }))
            << "the next session has the keys";
        EXPECT_TRUE(pageKeysTypedReach(*way.next, QStringLiteral("beside")));
    }
}
