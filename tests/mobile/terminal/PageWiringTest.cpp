// The pieces on the phone terminal page as the app joins them: the session dock, its overview
// button opening the overview over the page, a tile that moves to another session (whose page
// takes the overview over and zooms into its terminal), the list of sessions, the pane strip of
// a split tab, and the closed banner of a shell that ended, whose Reconnect gives a new session;
// over a real controller, local shells on the real core and the phone shell.
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/terminal/JoinTerminalPieces.h"
#include "mobile/terminal/PageOverview.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/terminal/PhoneClosedBanner.h"
#include "mobile/terminal/SessionDock.h"
#include "mobile/terminal/SessionOverview.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPagePoints.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/KeptPoint.h"
#include "tests/support/ShellPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPaintEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using mobile::term::TerminalPage;
using testing_support::spinUntil;

namespace {

QString wireShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void wireSettle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct WireWorld {
    // The page's points, empty for the world and given back after it.
    testing_support::KeptPoint<mobile::term::SessionPieces> keptPieces{mobile::term::sessionPieces()};
    testing_support::KeptPoint<mobile::term::SidePanel> keptPanel{mobile::term::sidePanel()};
    testing_support::KeptPoint<mobile::term::WorkgroupSaving> keptSaving{mobile::term::workgroupSaving()};
    QTemporaryDir dir;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<mobile::PhoneShell> shell;
    mobile::term::TerminalRoutes *routes = nullptr;

    WireWorld()
    {
        qputenv("QUORVANE_APP_SUPPORT", dir.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
        controller = std::make_unique<app::AppController>(data);
        kit::Motion::setReduced(true);
        mobile::joinTerminalPieces();
        mobile::PhoneShell::Pages pages;
        mobile::term::giveTerminalPages(pages, *controller);
        shell = std::make_unique<mobile::PhoneShell>(*controller, std::move(pages));
        routes = &mobile::term::attachRoutes(*shell, *controller);
        shell->setHandset(true);
        shell->resize(390, 844);
        shell->show();
        wireSettle();
    }
    ~WireWorld()
    {
        shell.reset();
        const auto tabs = controller->tabs();
        for (const auto &tab : tabs) controller->closeTab(tab.get());
        wireSettle();
        kit::Motion::setReduced(false);
        qunsetenv("QUORVANE_APP_SUPPORT");
    }
    app::TerminalTab *openLocal()
    {
        controller->openLocal();
        app::TerminalTab *tab = controller->tabs().back().get();
        EXPECT_TRUE(
            spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 15000));
        EXPECT_TRUE(shellprompt::waitForPrompt(tab->pane().session())) << "no prompt from the local shell";
        return tab;
    }
    void endSlides() const
    {
        for (auto *animation : shell->findChildren<QVariantAnimation *>())
            animation->setCurrentTime(animation->duration());
        wireSettle();
    }
    TerminalPage *shown() const { return routes->shown(); }
    QAbstractButton *inOverlay(const QString &key) const
    {
        QAbstractButton *found = nullptr;
        spinUntil([&] {
            for (auto *overlay : shell->findChildren<mobile::PhoneOverlay *>())
                if ((found = overlay->findChild<QAbstractButton *>(key)) && found->isVisible()) return true;
            return false;
        });
        return found;
    }
};

// The rectangles a widget was asked to repaint.
class WirePaintLog final : public QObject {
public:
    std::vector<QRect> rects;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent *>(event)->rect());
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST(PhonePagePieces, DockOverviewMovesAndClosedBannerOnThePage)
{
    WireWorld w;
    app::TerminalTab *first = w.openLocal();
    app::TerminalTab *second = w.openLocal();
    app::TerminalTab *third = w.openLocal();
    w.routes->openTerminal(first);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    auto *dock = qobject_cast<mobile::SessionDock *>(page->dock());
    ASSERT_TRUE(dock) << "the page shows the session dock";
    EXPECT_EQ(dock->shown(), first);
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("pane-strip"))) << "one pane, no strip";

    // The overview button opens the overview over the page, on the page of its session.
    QTest::mouseClick(dock->findChild<QAbstractButton *>(QStringLiteral("dock-overview")), Qt::LeftButton);
    wireSettle();
    mobile::term::PageOverview &overview = mobile::term::PageOverview::of(*page);
    ASSERT_TRUE(overview.open());
    mobile::SessionOverview *grid = overview.overview();
    ASSERT_TRUE(grid && grid->isVisible());
    EXPECT_DOUBLE_EQ(grid->zoom(), 1);
    EXPECT_TRUE(overview.bar()->isVisible());
    for (const bool dark : {true, false}) {
        kit::T::usePalette(dark ? kit::Brightness::dark : kit::Brightness::light);
        wireSettle();
        EXPECT_TRUE(
            w.shell->grab().save(wireShot(QStringLiteral("page-overview-") + (dark ? "dark.png" : "light.png"))));
    }
    kit::T::usePalette(kit::Brightness::dark);

    // A tap on the third session's tile moves there; its page takes the overview over at once,
    // then zooms into its terminal.
    const QPointF tile = mobile::SessionOverview::tileRect(2, grid->size()).center();
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, tile.toPoint());
    w.endSlides();
    TerminalPage *next = w.shown();
    ASSERT_TRUE(next);
    EXPECT_EQ(&next->tab(), third);
    EXPECT_FALSE(mobile::term::PageOverview::of(*next).open()) << "zoomed into the session";

    // The list of sessions from the dock's title moves back to the first.
    auto *nextDock = qobject_cast<mobile::SessionDock *>(next->dock());
    ASSERT_TRUE(nextDock);
    QTest::mouseClick(nextDock->findChild<QAbstractButton *>(QStringLiteral("dock-title")), Qt::LeftButton,
                      Qt::NoModifier, QPoint(40, 22));
    QAbstractButton *row = w.inOverlay(QStringLiteral("sessions-sheet-0"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return w.shown() && &w.shown()->tab() == first; }));
    w.endSlides();
    page = w.shown();
    for (const bool dark : {true, false}) {
        kit::T::usePalette(dark ? kit::Brightness::dark : kit::Brightness::light);
        wireSettle();
        EXPECT_TRUE(w.shell->grab().save(wireShot(QStringLiteral("page-dock-") + (dark ? "dark.png" : "light.png"))));
    }
    kit::T::usePalette(kit::Brightness::dark);

    // A split tab shows the pane strip.
    w.controller->split(first, false);
    ASSERT_TRUE(spinUntil([&] {
        return first->panes.size() == 2 && first->panes[1]->session().state() == terminal::SessionState::connected;
    }));
    wireSettle();
    EXPECT_TRUE(spinUntil([&] { return w.shown()->findChild<QWidget *>(QStringLiteral("pane-strip")) != nullptr; }));

    // The shell of the second tab ends: its page shows the closed banner; Reconnect gives a new one.
    w.routes->openTerminal(second);
    w.endSlides();
    page = w.shown();
    ASSERT_EQ(&page->tab(), second);
    app::TerminalPane *ended = &second->pane();
    ended->session().writeText(QStringLiteral("exit\r"));
    ASSERT_TRUE(spinUntil([&] { return ended->session().state() == terminal::SessionState::closed; }, 15000));
    ASSERT_TRUE(spinUntil([&] { return page->closedBanner() && page->closedBanner()->isVisible(); }));
    auto *banner = qobject_cast<mobile::PhoneClosedBanner *>(page->closedBanner());
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->state().title, QStringLiteral("Connection closed"));
    for (const bool dark : {true, false}) {
        kit::T::usePalette(dark ? kit::Brightness::dark : kit::Brightness::light);
        wireSettle();
        EXPECT_TRUE(w.shell->grab().save(wireShot(QStringLiteral("page-closed-") + (dark ? "dark.png" : "light.png"))));
    }
    kit::T::usePalette(kit::Brightness::dark);
    QTest::mouseClick(banner->findChild<QAbstractButton *>(QStringLiteral("banner-reconnect")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] { return !second->panes.empty() && second->pane().session().state() == terminal::SessionState::connected; },
        15000))
        << "Reconnect gave the tab a new session";
}

TEST(PhonePagePieces, SessionMenusRunTheirEntries)
{
    WireWorld w;
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);

    // The session menu of a local terminal: reconnect, search, more; no sharing without a host.
    page->openMenu();
    QAbstractButton *search = w.inOverlay(QStringLiteral("menu-search"));
    ASSERT_TRUE(search);
    EXPECT_TRUE(w.inOverlay(QStringLiteral("menu-reconnect")));
    EXPECT_TRUE(w.inOverlay(QStringLiteral("menu-more")));
    for (auto *overlay : w.shell->findChildren<mobile::PhoneOverlay *>())
        EXPECT_FALSE(overlay->findChild<QAbstractButton *>(QStringLiteral("menu-share")));
    for (const bool dark : {true, false}) {
        kit::T::usePalette(dark ? kit::Brightness::dark : kit::Brightness::light);
        wireSettle();
        EXPECT_TRUE(w.shell->grab().save(wireShot(QStringLiteral("page-menu-") + (dark ? "dark.png" : "light.png"))));
    }
    kit::T::usePalette(kit::Brightness::dark);
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return tab->findOpen; })) << "Search opens the tab's search";
    tab->findOpen = false;
    w.controller->refresh();
    ASSERT_TRUE(spinUntil([&] {
        const auto overlays = w.shell->findChildren<mobile::PhoneOverlay *>();
        return std::none_of(overlays.begin(), overlays.end(), [](QWidget *o) { return o->isVisible(); });
    }));

    // More, then "Hide sensitive data" turns hiding on for the session.
    page->openMenu();
    QAbstractButton *more = w.inOverlay(QStringLiteral("menu-more"));
    ASSERT_TRUE(more);
    QTest::mouseClick(more, Qt::LeftButton);
    QAbstractButton *hide = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (hide = w.inOverlay(QStringLiteral("menu-hide"))) != nullptr; }));
    EXPECT_TRUE(w.inOverlay(QStringLiteral("menu-rename")));
    QTest::mouseClick(hide, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().hideSensitive(); }));
}

// While the page's own shell prints under the open overview, only that tile's miniature is drawn
// again: the page behind keeps its bars, and the rest of the overview is left alone.
TEST(PhonePagePieces, PrintingUnderTheOverviewRepaintsOnlyThatMiniature)
{
    WireWorld w;
    app::TerminalTab *printing = w.openLocal();
    w.openLocal();
    w.routes->openTerminal(printing);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    mobile::term::PageOverview &layer = mobile::term::PageOverview::of(*page);
    layer.openAt(0, false);
    wireSettle();
    mobile::SessionOverview *grid = layer.overview();
    ASSERT_TRUE(grid && grid->isVisible());
    terminal::TerminalSession &session = printing->pane().session();
    const auto shows = [&](const QString &line) {
        return [&session, line] {
            for (const QString &row : session.screenRows())
                if (row.trimmed() == line) return true;
            return false;
        };
    };
    // Output for about a second, so that the session tells of its frames several times; what is
    // told once the command has started and before it ends (the title may change then) counts.
    session.writeText(QStringLiteral("for i in $(seq 1 40); do echo line-$i; sleep 0.03; done\r"));
    ASSERT_TRUE(spinUntil(shows(QStringLiteral("line-3")), 15000));
    const QPointer<QWidget> topBar = page->topBar();
    ASSERT_TRUE(topBar);
    WirePaintLog log;
    grid->installEventFilter(&log);
    const int framesBefore = session.frames();
    ASSERT_TRUE(spinUntil(shows(QStringLiteral("line-36")), 15000));
    grid->removeEventFilter(&log);
    EXPECT_GT(session.frames() - framesBefore, 10);
    ASSERT_FALSE(log.rects.empty()) << "the tile followed its session";
    const QRect body =
        grid->placeOf(0).adjusted(0, mobile::SessionOverview::kHeader, 0, 0).toAlignedRect().adjusted(-2, -2, 2, 2);
    for (const QRect &rect : log.rects)
        EXPECT_TRUE(body.contains(rect)) << "repainted beyond the miniature: " << rect.x() << "," << rect.y() << " "
                                         << rect.width() << "x" << rect.height();
    EXPECT_EQ(page->topBar(), topBar.data()) << "the page's bars were not made anew";
}
