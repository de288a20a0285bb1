// The session overview over eight live local shells: pages of four with the "New session" cell,
// taps that open, swipes that turn pages, hold-and-drag that reorders the controller's tabs (and
// turns the page at a side edge), a flick up that closes only after the close check agrees, and
// choosing sessions to type to several, with the production question of the phone alert on a
// production host of a throw-away sshd: declined, nothing types together. Screenshots dark and
// light at phone size.
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/terminal/OverviewBar.h"
#include "mobile/terminal/OverviewTile.h"
#include "mobile/terminal/SessionOverview.h"
#include "mobile/terminal/SeveralTyping.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/mobile/kit/PhoneTestSupport.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ShellPrompt.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace app;
using mobile::SessionOverview;
using testing_support::spinUntil;

namespace {

QString ovOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void ovSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

QPointingDevice *ovTouch()
{
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

// A finger on the overview: down at a point, moved through points, lifted at the last.
void ovFinger(QWidget *w, QPointF from, std::vector<QPointF> path, ManualTimers *timers = nullptr, int holdMs = 0)
{
    QWidget *win = w->window();
    const auto at = [&](QPointF p) { return w->mapTo(win, p.toPoint()); };
    QTest::touchEvent(win, ovTouch()).press(0, at(from));
    ovSettle();
    if (timers && holdMs) timers->advance(std::chrono::milliseconds(holdMs));
    QPointF last = from;
    for (QPointF p : path) {
        QTest::touchEvent(win, ovTouch()).move(0, at(p));
        ovSettle();
        last = p;
    }
    QTest::touchEvent(win, ovTouch()).release(0, at(last));
    ovSettle();
}

QPointF ovCentre(const SessionOverview &o, int slot) { return SessionOverview::tileRect(slot, o.size()).center(); }

struct OverviewWorld {
    vault::AppData data;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    AppController c{data};
    std::vector<TerminalTab *> opened;
    std::vector<TerminalTab *> openedLog, closedLog, menuLog;
    int news = 0;

    OverviewWorld()
    {
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
        c.setAsker(asker);
    }
    ~OverviewWorld()
    {
        const auto tabs = c.tabs();
        for (const auto &tab : tabs) c.closeTab(tab.get());
        QCoreApplication::processEvents();
    }
    void openShells(int n)
    {
        for (int i = 0; i < n; ++i) c.openLocal();
        for (const auto &tab : c.tabs()) opened.push_back(tab.get());
        for (int i = 0; i < n; ++i) {
            TerminalPane &pane = c.tabs()[size_t(i)]->pane();
            ASSERT_TRUE(spinUntil([&] { return pane.session().state() == terminal::SessionState::connected; }, 20000));
            // A phone's terminal: about 46 columns by 40 rows.
            const terminal::CellMetrics m = pane.session().renderer().metrics(1);
            pane.session().resize(46, 40, m.width, m.height);
            ASSERT_TRUE(shellprompt::waitForPrompt(pane.session()));
            pane.session().writeText(QStringLiteral("echo tile-%1-ok\r").arg(i));
        }
        for (int i = 0; i < n; ++i) {
            TerminalPane &pane = c.tabs()[size_t(i)]->pane();
            ASSERT_TRUE(spinUntil(
                [&] { return pane.session().screenRows().join('\n').contains(QStringLiteral("tile-%1-ok").arg(i)); }));
        }
    }
    SessionOverview::Inputs inputs(bool darkColours = true)
    {
        SessionOverview::Inputs in;
        in.current = c.tabs().front().get();
        in.focus = in.current;
        in.colors = mobile::DockColors::of(darkColours ? QColor(0x14, 0x16, 0x1a) : QColor(0xfa, 0xfa, 0xf7),
                                           darkColours);
        in.insets = QMarginsF(0, 0, 0, 0);
        in.onOpen = [this](TerminalTab *tab) { openedLog.push_back(tab); };
        in.onNew = [this] { ++news; };
        in.onMenu = [this](TerminalTab *tab) { menuLog.push_back(tab); };
        in.onClose = [this](TerminalTab *tab) {
            closedLog.push_back(tab);
            c.closeTab(tab);
        };
        return in;
    }
    // The overview filling a phone-sized `frame`, shown and settled.
    SessionOverview *showOverview(QWidget &frame)
    {
        auto *column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        auto *overview = new SessionOverview(c, inputs());
        column->addWidget(overview);
        frame.resize(390, 700);
        frame.show();
        ovSettle();
        return overview;
    }
    int indexOf(const TerminalTab *tab) const
    {
        for (size_t i = 0; i < c.tabs().size(); ++i)
            if (c.tabs()[i].get() == tab) return int(i);
        return -1;
    }
};

} // namespace

TEST(SessionOverviewStatics, GeometryFitAndHandoff)
{
    EXPECT_EQ(SessionOverview::tileRect(0, QSizeF(391, 701)), QRectF(0, 0, 195, 350));
    EXPECT_EQ(SessionOverview::tileRect(3, QSizeF(391, 701)), QRectF(196, 351, 195, 350));
    struct Fit {
        QSizeF box, content;
        double scale;
    } fits[] = {{{100, 100}, {0, 50}, 1},
                {{100, 100}, {50, 50}, 1},
                {{100, 100}, {200, 400}, 0.25},
                {{10, 10}, {10000, 10}, 0.05}};
    for (const Fit &f : fits) EXPECT_DOUBLE_EQ(SessionOverview::fitOf(f.box, f.content), f.scale);
    int a = 0, b = 0;
    const auto *tabA = reinterpret_cast<const TerminalTab *>(&a);
    const auto *tabB = reinterpret_cast<const TerminalTab *>(&b);
    mobile::OverviewHandoff::give(tabA, 2, true);
    EXPECT_FALSE(mobile::OverviewHandoff::take(tabB)) << "another tab's hand-off is not taken, and it is gone";
    EXPECT_FALSE(mobile::OverviewHandoff::take(tabA));
    mobile::OverviewHandoff::give(tabA, 2, true);
    const auto taken = mobile::OverviewHandoff::take(tabA);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->page, 2);
    EXPECT_TRUE(taken->stay);
    EXPECT_FALSE(mobile::OverviewHandoff::take(tabA)) << "taken at most once";
}

// After the name a tile's header shows, left to right, the agent mark, the hearing sign and the
// news mark; the name ends before the first of them.
TEST(SessionOverviewStatics, HeaderMarksStandAgentHearingNews)
{
    mobile::TileLook look;
    look.agentPhase = QStringLiteral("waiting");
    look.hearing = true;
    look.news = true;
    const QRectF tile(0, 0, 195, 350);
    const mobile::TileMarks marks = mobile::TileMarks::of(tile, look);
    ASSERT_TRUE(marks.agent && marks.hearing && marks.news);
    EXPECT_LT(marks.agent->right(), marks.hearing->left());
    EXPECT_LT(marks.hearing->right(), marks.news->left());
    EXPECT_LE(marks.textRight, marks.agent->left());
    EXPECT_DOUBLE_EQ(marks.agent->width(), mobile::TileMarks::agentIcon + 6);
    EXPECT_EQ(mobile::TileMarks::agentIcon, 12);
}

// A miniature kept between frames shows what one drawn afresh shows, pixel for pixel, while a shell's
// output scrolls it by a few rows at a time and while the screen is cleared.
TEST(SessionOverviewLive, KeptMiniatureMatchesAFreshOne)
{
    OverviewWorld w;
    ASSERT_NO_FATAL_FAILURE(w.openShells(1));
    terminal::TerminalSession &session = w.c.tabs().front()->pane().session();
    const double ratio = 3;
    const QRectF area(3.5, 50, 183, 300);
    const QMarginsF inset(6, 5, 6, 4);
    const auto paintWith = [&](mobile::MiniatureCache &cache) {
        QImage image(QSize(200, 360) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        QPainter p(&image);
        cache.paint(p, area, inset, session, ratio);
        return image;
    };
    mobile::MiniatureCache kept;
    const QImage blank = paintWith(kept);
    struct Step {
        const char *command;
        const char *shows;
    } steps[] = {{"seq 1000 1060", "1060"},
                 {"seq 2000 2003", "2003"},
                 {"seq 3000 3001", "3001"},
                 {"clear; echo cleared-ok", "cleared-ok"},
                 {"seq 4000 4007", "4007"}};
    for (const Step &step : steps) {
        const int before = session.frames();
        session.writeText(QString::fromLatin1(step.command) + QLatin1Char('\r'));
        ASSERT_TRUE(spinUntil([&] {
            return session.frames() > before && session.screenRows().join('\n').contains(QLatin1String(step.shows));
        })) << step.command;
        ovSettle();
        const QImage shown = paintWith(kept);
        mobile::MiniatureCache fresh;
        EXPECT_EQ(shown, paintWith(fresh)) << "after " << step.command;
        EXPECT_NE(shown, blank) << "after " << step.command;
        EXPECT_EQ(shown.pixelColor(QPoint(5, 160)), QColor(Qt::magenta)) << "nothing drawn outside the area";
    }
    EXPECT_GT(kept.bytes(), 0u);
}

// A closed session's miniature is painted translucent: its background still lies under the copied
// screen (left out only where the copy paints opaquely), so the page behind shows through as much
// as before.
TEST(SessionOverviewLive, ATranslucentMiniatureKeepsItsBackgroundUnderTheCopy)
{
    OverviewWorld w;
    ASSERT_NO_FATAL_FAILURE(w.openShells(1));
    terminal::TerminalSession &session = w.c.tabs().front()->pane().session();
    const double ratio = 3;
    const auto paintAt = [&](double opacity) {
        QImage image(QSize(200, 360) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        QPainter p(&image);
        p.setOpacity(opacity);
        mobile::MiniatureCache cache;
        cache.paint(p, QRectF(3.5, 50, 183, 300), QMarginsF(6, 5, 6, 4), session, ratio);
        return image;
    };
    // Low on the screen, below the prompt and the echo: the terminal's background alone.
    const QPoint blank = (QPointF(100, 300) * ratio).toPoint();
    const QColor background = paintAt(1).pixelColor(blank);
    const QColor shown = paintAt(0.4).pixelColor(blank);
    // The fill at 0.4, then the copy at 0.4 over it: 0.64 of the background, 0.36 of the page.
    const auto expected = [](int bg, int page) { return 0.64 * bg + 0.36 * page; };
    EXPECT_NEAR(shown.red(), expected(background.red(), 255), 3);
    EXPECT_NEAR(shown.green(), expected(background.green(), 0), 3);
    EXPECT_NEAR(shown.blue(), expected(background.blue(), 255), 3);
}

TEST(SessionOverviewLive, EightShellsPageTapDragAndFlick)
{
    kit::Motion::setReduced(true);
    ManualTimers timers;
    HapticLog haptics;
    OverviewWorld w;
    ASSERT_NO_FATAL_FAILURE(w.openShells(8));
    QWidget frame;
    SessionOverview *overview = w.showOverview(frame);

    // 8 tabs and the new cell: three pages, the last holding only the new cell.
    EXPECT_EQ(overview->pageCount(), 3);
    EXPECT_EQ(SessionOverview::pageOf(w.c, w.opened[5]), 1);
    EXPECT_TRUE(overview->hitAt(QPointF(195.2, 100)).tab == nullptr) << "the 1-px gap hits nothing";

    // Screenshots of the live grid, dark and light.
    for (const bool dark : {true, false}) {
        overview->setInputs(w.inputs(dark));
        ovSettle();
        const QString file = ovOutputPath(QStringLiteral("overview-eight-") + (dark ? "dark.png" : "light.png"));
        EXPECT_TRUE(frame.grab().save(file)) << file.toStdString();
    }
    overview->setInputs(w.inputs());

    // A tap opens the tile's tab; a swipe turns the page.
    ovFinger(overview, ovCentre(*overview, 1), {});
    ASSERT_EQ(w.openedLog.size(), 1u);
    EXPECT_EQ(w.openedLog.back(), w.opened[1]);
    ovFinger(overview, QPointF(300, 300), {QPointF(250, 302), QPointF(150, 305), QPointF(60, 305)});
    EXPECT_EQ(overview->page(), 1);
    ovFinger(overview, ovCentre(*overview, 0), {});
    EXPECT_EQ(w.openedLog.back(), w.opened[4]);
    overview->setPage(2, false);
    ovFinger(overview, ovCentre(*overview, 0), {});
    EXPECT_EQ(w.news, 1) << "the new cell starts a new session";
    overview->setPage(0, false);

    // Held still, then let go: the tile's menu, the order unchanged.
    ovFinger(overview, ovCentre(*overview, 2), {}, &timers, 500);
    ASSERT_EQ(w.menuLog.size(), 1u);
    EXPECT_EQ(w.menuLog.back(), w.opened[2]);
    EXPECT_EQ(w.indexOf(w.opened[2]), 2);

    // Held and dragged from the first cell to the last of the page: the controller's order moves.
    const QPointF from = ovCentre(*overview, 0);
    const QPointF to = ovCentre(*overview, 3);
    ovFinger(overview, from, {from + QPointF(20, 20), (from + to) / 2, to}, &timers, 500);
    EXPECT_EQ(w.indexOf(w.opened[0]), 3) << "the first tab took the fourth place";
    EXPECT_EQ(w.indexOf(w.opened[3]), 2);
    EXPECT_FALSE(overview->held());

    // Dragged to the right edge and held there: the page turns after 600 ms.
    {
        QWidget *win = overview->window();
        const auto at = [&](QPointF p) { return overview->mapTo(win, p.toPoint()); };
        const QPointF start = ovCentre(*overview, 1);
        QTest::touchEvent(win, ovTouch()).press(0, at(start));
        timers.advance(std::chrono::milliseconds(500));
        ASSERT_TRUE(overview->held());
        QTest::touchEvent(win, ovTouch()).move(0, at(start + QPointF(30, 0)));
        QTest::touchEvent(win, ovTouch()).move(0, at(QPointF(overview->width() - 10, start.y())));
        ovSettle();
        EXPECT_EQ(overview->page(), 0);
        timers.advance(std::chrono::milliseconds(600));
        EXPECT_EQ(overview->page(), 1) << "the edge turned the page";
        TerminalTab *lifted = overview->held();
        QTest::touchEvent(win, ovTouch()).release(0, at(QPointF(overview->width() - 10, start.y())));
        ovSettle();
        EXPECT_EQ(w.indexOf(lifted), 5) << "dropped on the second page's top right cell";
    }
    overview->setPage(0, false);

    // Without reduced motion, a cell that gives way to the dragged tile moves to its new place.
    {
        kit::Motion::setReduced(false);
        QWidget *win = overview->window();
        const auto at = [&](QPointF p) { return overview->mapTo(win, p.toPoint()); };
        TerminalTab *second = w.c.tabs()[1].get();
        overview->grab();
        const QPointF start = ovCentre(*overview, 0);
        QTest::touchEvent(win, ovTouch()).press(0, at(start));
        timers.advance(std::chrono::milliseconds(500));
        ASSERT_TRUE(overview->held());
        QTest::touchEvent(win, ovTouch()).move(0, at(start + QPointF(30, 0)));
        QTest::touchEvent(win, ovTouch()).move(0, at(ovCentre(*overview, 1)));
        overview->grab();
        EXPECT_TRUE(overview->cellMoving(second)) << "the passed cell moves rather than jumps";
        QTest::touchEvent(win, ovTouch()).release(0, at(ovCentre(*overview, 1)));
        ovSettle();
        kit::Motion::setReduced(true);
    }

    // A flick downwards is damped and never closes; a slow short flick springs back.
    const QPointF c0 = ovCentre(*overview, 0);
    TerminalTab *first = w.c.tabs()[0].get();
    {
        QWidget *win = overview->window();
        const auto at = [&](QPointF p) { return overview->mapTo(win, p.toPoint()); };
        QTest::touchEvent(win, ovTouch()).press(0, at(c0));
        QTest::touchEvent(win, ovTouch()).move(0, at(c0 + QPointF(0, 20)));
        QTest::touchEvent(win, ovTouch()).move(0, at(c0 + QPointF(0, 100)));
        ovSettle();
        EXPECT_NEAR(overview->away(), 15, 0.01) << "downwards at 0.15 of the finger";
        QTest::touchEvent(win, ovTouch()).release(0, at(c0 + QPointF(0, 100)));
        ovSettle();
    }
    EXPECT_FALSE(overview->pushed());
    EXPECT_TRUE(w.closedLog.empty());

    // Flicked up past 35 % of a cell, but the close check refuses: it springs back.
    auto in = w.inputs();
    int asked = 0;
    bool allow = false;
    in.mayClose = [&](TerminalTab *) -> QCoro::Task<bool> {
        ++asked;
        co_return allow;
    };
    overview->setInputs(in);
    const double h = SessionOverview::tileRect(0, overview->size()).height();
    ovFinger(overview, c0, {c0 - QPointF(0, 20), c0 - QPointF(0, 0.5 * h)});
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(w.closedLog.empty());
    EXPECT_EQ(w.indexOf(first), 0);
    // The close check agrees: the tab is closed and left out at once.
    allow = true;
    ovFinger(overview, c0, {c0 - QPointF(0, 20), c0 - QPointF(0, 0.5 * h)});
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(w.closedLog.size(), 1u);
    EXPECT_EQ(w.closedLog.back(), first);
    EXPECT_EQ(w.indexOf(first), -1);
    EXPECT_EQ(SessionOverview::tabsOf(w.c).size(), 7u);
    EXPECT_TRUE(SessionOverview::leaving().empty()) << "dropped once the controller removed it";

    // A fast flick of a short distance: past 700 px/s and over 20 px closes, at events' own times.
    {
        TerminalTab *next = w.c.tabs()[0].get();
        const auto send = [&](QEvent::Type type, QPointF p, ulong ms) {
            QMouseEvent e(type, p, overview->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            e.setTimestamp(ms);
            QApplication::sendEvent(overview, &e);
        };
        send(QEvent::MouseButtonPress, c0, 1000);
        send(QEvent::MouseMove, c0 - QPointF(0, 12), 1010);
        send(QEvent::MouseMove, c0 - QPointF(0, 40), 1030);
        send(QEvent::MouseButtonRelease, c0 - QPointF(0, 40), 1030);
        ovSettle();
        EXPECT_EQ(w.closedLog.back(), next) << "a fling closes";
    }
    kit::Motion::setReduced(false);
}

TEST(SessionOverviewLive, ChoosingTypesToSeveralAndProductionNeedsConsent)
{
    kit::Motion::setReduced(true);
    qv::test::TestSshd sshd;
    sshd.start();
    OverviewWorld w;
    ASSERT_NO_FATAL_FAILURE(w.openShells(2));
    // A production server beside the two shells.
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QString::fromStdString(sshd.userName());
    auto key = std::make_shared<vault::SshKey>();
    key->privateKey = QString::fromStdString(sshd.userPrivateKey());
    w.data.keys.push_back(key);
    identity->keyId = key->id;
    w.data.identities.push_back(identity);
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("prod-db");
    host->address = QString::fromStdString(sshd.address());
    host->ssh.port = sshd.port();
    host->ssh.identityId = identity->id;
    host->environment = QStringLiteral("production");
    w.data.hosts.push_back(host);
    w.c.connect(host);
    TerminalTab *prod = w.c.tabs().back().get();
    ASSERT_TRUE(spinUntil([&] { return prod->pane().session().state() == terminal::SessionState::connected; }, 20000))
        << prod->pane().session().error().value_or(QString()).toStdString();
    ASSERT_TRUE(w.c.isProductionPane(prod->pane()));

    QWidget frame;
    frame.resize(390, 844);
    auto *column = new QVBoxLayout(&frame);
    column->setContentsMargins(0, 0, 0, 0);
    mobile::SeveralTyping several(w.c, &frame);
    // The phone alert itself answers; the question's title and input are recorded on the way.
    std::vector<std::pair<QString, QString>> asked;
    several.setAsk([&asked](QWidget *context, QString title, QString input, QStringList warnings,
                            QString confirm) -> QCoro::Task<bool> {
        asked.emplace_back(title, input);
        co_return co_await mobile::PhoneDialogs::askBeforeInput(context, title, input, warnings, confirm);
    });
    auto *bar = new mobile::OverviewBar(QStringLiteral("en"), {});
    auto *overview = new SessionOverview(w.c, w.inputs());
    column->addWidget(bar);
    column->addWidget(overview, 1);
    const auto wire = [&] {
        auto in = w.inputs();
        in.chosen = several.writing() ? std::optional(several.hearingTabs()) : several.chosen();
        in.writing = several.writing();
        in.onToggle = [&](TerminalTab *tab) {
            if (several.writing()) several.toggleWriting(tab);
            else several.toggleChosen(tab);
        };
        if (!several.writing()) in.onLeave = [&] { several.leaveChoosing(); };
        overview->setInputs(in);
        mobile::OverviewBar::Inputs b;
        if (several.chosen()) b.chosen = int(several.chosen()->size());
        if (several.writing()) b.chosen = int(several.hearingTabs().size());
        b.writing = several.writing();
        b.production = several.chosenProduction();
        b.colors = in.colors;
        b.onSelect = [&] { several.startChoosing(); };
        b.onCancel = [&] { several.leaveChoosing(); };
        b.onTypeToAll = [&] { several.typeToChosen(); };
        bar->setInputs(b);
    };
    QObject::connect(&several, &mobile::SeveralTyping::changed, &frame, wire);
    wire();
    frame.show();
    ovSettle();
    auto *select = bar->findChild<QAbstractButton *>(QStringLiteral("overview-select"));
    auto *typeAll = bar->findChild<QAbstractButton *>(QStringLiteral("overview-type-all"));
    ASSERT_TRUE(select && select->isVisible());

    // Choose one shell: "Type to all" stays off; a tap in choosing marks, it does not open.
    QTest::mouseClick(select, Qt::LeftButton);
    ovSettle();
    EXPECT_EQ(overview->pageCount(), 1) << "no new cell while choosing";
    ovFinger(overview, ovCentre(*overview, 0), {});
    EXPECT_TRUE(w.openedLog.empty());
    ASSERT_TRUE(several.chosen() && several.chosen()->size() == 1u);
    EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("overview-choose-title"))->text(), QStringLiteral("1 selected"));
    EXPECT_FALSE(typeAll->isEnabled());

    // With the production server chosen too, the question lists exactly it; declined, nothing
    // types together and the page stays choosing.
    ovFinger(overview, ovCentre(*overview, 2), {});
    ASSERT_EQ(several.chosen()->size(), 2u);
    EXPECT_TRUE(typeAll->isEnabled());
    QTest::mouseClick(typeAll, Qt::LeftButton);
    QAbstractButton *cancel = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (auto *overlay : frame.findChildren<mobile::PhoneOverlay *>())
            if ((cancel = overlay->findChild<QAbstractButton *>(QStringLiteral("guard-cancel")))) return true;
        return false;
    }));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, QStringLiteral("Type on production too?"));
    EXPECT_EQ(asked[0].second, prod->pane().session().name()) << "exactly the production sessions are listed";
    EXPECT_FALSE(prod->pane().session().name().isEmpty());
    const QString frameShot = ovOutputPath(QStringLiteral("overview-production-question.png"));
    EXPECT_TRUE(frame.grab().save(frameShot));
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(
        spinUntil([&] { return frame.findChildren<mobile::PhoneOverlay *>().isEmpty() || !cancel->isVisible(); }));
    ovSettle();
    EXPECT_FALSE(w.c.togetherScope().on) << "a declined consent types nothing";
    EXPECT_FALSE(several.writing());
    ASSERT_TRUE(several.choosing());
    EXPECT_EQ(several.chosen()->size(), 2u);

    // Without the production server, the two shells type together and the page writes.
    ovFinger(overview, ovCentre(*overview, 2), {});
    ovFinger(overview, ovCentre(*overview, 1), {});
    ASSERT_EQ(several.chosen()->size(), 2u);
    QTest::mouseClick(typeAll, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return several.writing(); }));
    EXPECT_TRUE(w.c.togetherScope().on);
    EXPECT_EQ(w.c.panesHearing(w.c.togetherScope()).size(), 2u);
    EXPECT_TRUE(bar->findChild<QLabel *>(QStringLiteral("overview-writing-hint"))->isVisible());
    for (const bool dark : {true, false}) {
        auto in = overview->inputs();
        in.colors = mobile::DockColors::of(dark ? QColor(0x14, 0x16, 0x1a) : QColor(0xfa, 0xfa, 0xf7), dark);
        overview->setInputs(in);
        ovSettle();
        const QString file = ovOutputPath(QStringLiteral("overview-writing-") + (dark ? "dark.png" : "light.png"));
        EXPECT_TRUE(frame.grab().save(file));
    }
    // Typed once, it reaches both shells.
    w.c.tabs()[0]->pane().session().writeText(QStringLiteral("echo both-$((40+2))\r"));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(spinUntil([&] {
            return w.c.tabs()[size_t(i)]->pane().session().screenRows().join('\n').contains("both-42");
        })) << "shell "
            << i;
    EXPECT_FALSE(prod->pane().session().screenRows().join('\n').contains("both-42"));

    // Leaving one out of two ends typing together: the page chooses again, with the other chosen.
    ovFinger(overview, ovCentre(*overview, 1), {});
    ASSERT_TRUE(spinUntil([&] { return !several.writing(); }));
    EXPECT_FALSE(w.c.togetherScope().on);
    ASSERT_TRUE(several.chosen());
    EXPECT_EQ(several.chosen()->size(), 1u);
    kit::Motion::setReduced(false);
}

// Sessions whose tiles lie on no page in sight decode no frames while the overview shows: the core
// only tells of their output, which still reaches the session's listeners. A session coming into
// sight is drawn up to date at once and takes frames again; once the overview goes, all do.
TEST(SessionOverviewLive, SessionsOutOfSightTakeNoFramesUntilTheirPageShows)
{
    kit::Motion::setReduced(true);
    OverviewWorld w;
    ASSERT_NO_FATAL_FAILURE(w.openShells(6));
    QWidget frame;
    SessionOverview *overview = w.showOverview(frame);
    terminal::TerminalSession &near = w.opened[1]->pane().session();
    terminal::TerminalSession &far = w.opened[5]->pane().session();
    EXPECT_FALSE(near.offScreen());
    EXPECT_TRUE(far.offScreen()) << "its tile is on the second page";
    const auto drawn = [](const terminal::TerminalSession &session, const QString &line) {
        for (int row = 0; row < session.renderer().rows(); ++row)
            if (session.renderer().rowText(row).trimmed() == line) return true;
        return false;
    };
    const auto told = [](terminal::TerminalSession &session, const QString &line) {
        const QStringList rows = session.screenRows();
        return std::any_of(rows.begin(), rows.end(), [&](const QString &row) { return row.trimmed() == line; });
    };

    int changes = 0;
    QObject::connect(&far, &terminal::TerminalSession::changed, &frame, [&] { ++changes; });
    const int framesBefore = far.frames();
    far.writeText(QStringLiteral("echo far-away-ok\r"));
    ASSERT_TRUE(spinUntil([&] { return told(far, QStringLiteral("far-away-ok")); }));
    ASSERT_TRUE(spinUntil([&] { return changes > 0; })) << "its output is told without frames";
    EXPECT_TRUE(far.newOutput());
    EXPECT_EQ(far.frames(), framesBefore) << "no frame decoded out of sight";
    EXPECT_FALSE(drawn(far, QStringLiteral("far-away-ok")));

    // Its page comes into sight: drawn up to date before anything else runs, then live again.
    overview->setPage(1, false);
    EXPECT_FALSE(far.offScreen());
    EXPECT_TRUE(near.offScreen());
    EXPECT_TRUE(drawn(far, QStringLiteral("far-away-ok")));
    const int framesBack = far.frames();
    far.writeText(QStringLiteral("echo back-ok\r"));
    ASSERT_TRUE(spinUntil([&] { return far.frames() > framesBack && drawn(far, QStringLiteral("back-ok")); }));
    near.writeText(QStringLiteral("echo near-ok\r"));
    ASSERT_TRUE(spinUntil([&] { return told(near, QStringLiteral("near-ok")); }));

    // The overview goes: every session takes frames again, the one left behind drawn up to date.
    frame.hide();
    EXPECT_FALSE(near.offScreen());
    EXPECT_TRUE(drawn(near, QStringLiteral("near-ok")));
    frame.show();
    ovSettle();
    EXPECT_TRUE(near.offScreen()) << "held again while the overview shows the second page";
    delete overview;
    EXPECT_FALSE(near.offScreen()) << "an overview that goes lets its sessions go";
    kit::Motion::setReduced(false);
}
