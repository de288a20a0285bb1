// The workspace's tab strips offscreen over a real vault, the real core library and real local
// shells, with the host's own window channel: tab states and news, progress reports a program
// prints (OSC 9;4), the tab bar's slots and a tab dragged along it, the tab menu and renaming,
// the desktop menu's life, and detached windows with their strip, moving back and the close
// questions. Screenshots of the bars are written to the build tree, dark and light.
#include "app/kit/T.h"
#include "app/agents/service/AgentsHub.h"
#include "app/agents/views/AgentMarks.h"
#include "app/channels/BinaryMessenger.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/sessions/AppController.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sharing/ShareViews.h"
#include "app/shell/Commands.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/DetachedWindowView.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/DesktopMenu.h"
#include "app/workspace/SessionTab.h"
#include "app/workspace/TabBar.h"
#include "app/workspace/TabClosing.h"
#include "app/workspace/TabStates.h"
#include "app/workspace/TabView.h"
#include "app/workspace/WindowStrip.h"
#include "app/workspace/views/ProgressReport.h"
#include "data/sharing/ShareHost.h"
#include "host/MainWindow.h"
#include "host/WindowBridge.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/kit/ThemeSwitch.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/ShellPrompt.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

using namespace app;
using namespace workspace;
using shell::DetachedWindow;
using shell::WindowManager;
using terminal::ProgressKind;
using terminal::TermProgress;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString shotPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

bool isConnected(const TerminalPane &pane) { return pane.session().state() == terminal::SessionState::connected; }

void settleEvents()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

// Before a picture: the pills and views a rebuild replaced are gone, not painted under the new ones
// (processEvents leaves widgets given to deleteLater standing).
void settleForPicture()
{
    settleEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settleEvents();
}

// The entry of a menu list by element key, in submenus too.
const DeskMenuEntry *findEntry(const DeskEntries &entries, const QString &key)
{
    for (const DeskMenuEntry &e : entries) {
        if (const auto *item = std::get_if<DeskMenuItem>(&e); item && item->key == key) return &e;
        if (const auto *sub = std::get_if<DeskSubmenu>(&e)) {
            if (sub->key == key) return &e;
            if (const DeskMenuEntry *inside = findEntry(sub->children, key)) return inside;
        }
        if (const auto *heading = std::get_if<DeskMenuHeading>(&e); heading && heading->key == key) return &e;
    }
    return nullptr;
}

const DeskMenuItem *itemOf(const DeskEntries &entries, const QString &key)
{
    const DeskMenuEntry *e = findEntry(entries, key);
    return e ? std::get_if<DeskMenuItem>(e) : nullptr;
}

void sendMouse(QWidget *to, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(to->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// Presses on a widget and releases where it is dragged, the moves in between going to the
// widget that took the press (as the pointer's grab does).
void dragFrom(QWidget *widget, QPoint fromGlobal, QPoint toGlobal)
{
    sendMouse(widget, QEvent::MouseButtonPress, fromGlobal, Qt::LeftButton, Qt::LeftButton);
    const QPoint step = (toGlobal - fromGlobal) / 4;
    for (int i = 1; i <= 4; ++i)
        sendMouse(widget, QEvent::MouseMove, fromGlobal + step * i, Qt::NoButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, toGlobal, Qt::LeftButton, Qt::NoButton);
}

void clickOn(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint global = widget->mapToGlobal(widget->rect().center());
    sendMouse(widget, QEvent::MouseButtonPress, global, button, button);
    sendMouse(widget, QEvent::MouseButtonRelease, global, button, Qt::NoButton);
}

// The main window of the host with its window channel on a paired messenger, the controller of
// a real vault with its window manager, and the workspace's tab bar above a text field.
class Tabs : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        if (HasFatalFailure()) return;
        kit::Motion::setReduced(true);
        model = open();
        main = std::make_unique<host::MainWindow>();
        bridge = std::make_unique<host::WindowBridge>(main.get(), QDBusConnection::sessionBus(),
                                                      QDBusConnection::systemBus());
        bridge->setUp(&hostEnd);
        channels::BinaryMessenger::pair(hostEnd, appEnd);
        controller = std::make_unique<AppController>(model->data);
        c = controller.get();
        c->fillFromOpenTabs = false;
        m = new WindowManager(*c, &appEnd);
        m->setMainWindow(main.get());
        struct Views final : shell::DetachedViews {
            QWidget *strip(shell::ShellServices services, DetachedWindow &window) override
            {
                return new WindowStrip(services, window);
            }
            QWidget *tabView(shell::ShellServices services, TerminalTab &tab) override
            {
                return new TerminalTabView(services, tab);
            }
        };
        earlierViews = shell::detachedViews().provide(std::make_unique<Views>());
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        bar = new SessionTabBar(*c);
        column->addWidget(bar);
        field = new QLineEdit;
        column->addWidget(field, 1);
        main->setCentralWidget(page);
        main->move(0, 0);
        main->resize(1000, 400);
        main->show();
        closeQuestions().clear();
    }

    void TearDown() override
    {
        closeQuestions().clear();
        if (controller) {
            for (const auto &tab : c->allTabs()) c->closeTab(tab.get());
            settleEvents();
            controller.reset();
        }
        main.reset();
        shell::detachedViews().provide(std::move(earlierViews));
        SessionTab::clock() = [] { return QDateTime::currentMSecsSinceEpoch(); };
        settleEvents();
        RealVault::TearDown();
    }

    TerminalTab *openLocal()
    {
        c->openLocal();
        TerminalTab *tab = c->tabs().back().get();
        EXPECT_TRUE(spinUntil([tab] { return isConnected(tab->pane()); }, 15000));
        settleEvents();
        return tab;
    }

    // Has the shell print a progress report, then a marker once it has.
    static void report(TerminalPane &pane, const char *stateAndValue)
    {
        pane.session().write(QByteArray("printf '\\033]9;4;") + stateAndValue + "\\007'\r");
    }

    SessionTab *viewOf(TerminalTab *tab) const { return bar->tabView(tab); }

    std::unique_ptr<real_vault_test::Model> model;
    channels::BinaryMessenger hostEnd, appEnd;
    std::unique_ptr<host::MainWindow> main;
    std::unique_ptr<host::WindowBridge> bridge;
    std::unique_ptr<AppController> controller;
    std::unique_ptr<shell::DetachedViews> earlierViews;
    AppController *c = nullptr;
    WindowManager *m = nullptr;
    SessionTabBar *bar = nullptr;
    QLineEdit *field = nullptr;
};

} // namespace

TEST(ProgressReports, StatesValuesAndTexts)
{
    struct Case {
        int state, value;
        std::optional<ProgressKind> kind;
        std::optional<double> fraction;
        const char *en, *es;
    } cases[] = {
        {1, 42, ProgressKind::normal, 0.42, "42%", "42%"},
        {1, 150, ProgressKind::normal, 1.0, "150%", "150%"},
        {1, 0, ProgressKind::normal, 0.0, "0%", "0%"},
        {2, 40, ProgressKind::error, 0.40, "Failed at 40%", "Error al 40%"},
        {3, 57, ProgressKind::busy, std::nullopt, "Working", "En curso"},
        {4, 25, ProgressKind::paused, 0.25, "Paused 25%", "En pausa 25%"},
        {0, 10, std::nullopt, std::nullopt, "", ""},
        {5, 40, std::nullopt, std::nullopt, "", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "state " << k.state << " value " << k.value);
        const std::optional<TermProgress> p = TermProgress::of(k.state, k.value);
        ASSERT_EQ(p.has_value(), k.kind.has_value());
        if (!p) continue;
        EXPECT_EQ(p->kind, *k.kind);
        EXPECT_EQ(p->value, k.kind == ProgressKind::busy ? 0 : k.value);
        EXPECT_EQ(p->fraction(), k.fraction);
        EXPECT_EQ(progressLabel(QStringLiteral("en"), *p), QString::fromUtf8(k.en));
        EXPECT_EQ(progressLabel(QStringLiteral("es"), *p), QString::fromUtf8(k.es));
    }
}

TEST(TabBarSizes, WidthOfferedToEveryTab)
{
    EXPECT_EQ(SessionTabBar::offeredWidth(600, 1), 220);
    EXPECT_EQ(SessionTabBar::offeredWidth(1200, 20), 84) << "60 - 4 is held to the narrowest tab";
    EXPECT_EQ(SessionTabBar::offeredWidth(900, 6), 146);
    EXPECT_EQ(SessionTabBar::offeredWidth(0, 0), 220);
}

TEST_F(Tabs, ProgressReportedByTheShellShowsOnItsTab)
{
    TerminalTab *tab = openLocal();
    TabProgress *mark = viewOf(tab)->progress();
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->shown());
    EXPECT_EQ(mark->sizeHint(), QSize(0, 0)) << "no report, no room taken";

    report(tab->pane(), "1;42");
    ASSERT_TRUE(spinUntil([&] { return mark->shown() == TermProgress{ProgressKind::normal, 42}; }));
    EXPECT_EQ(mark->label(), QStringLiteral("42%"));
    EXPECT_EQ(mark->accessibleName(), QStringLiteral("42%"));
    EXPECT_EQ(mark->colour(), kit::T::amber());
    EXPECT_EQ(mark->sizeHint(), QSize(11, 11)) << "a ring of 10.5 + 0.5, without its text";

    report(tab->pane(), "2;40");
    ASSERT_TRUE(spinUntil([&] { return mark->shown() == TermProgress{ProgressKind::error, 40}; }));
    EXPECT_EQ(mark->colour(), kit::T::danger());
    EXPECT_EQ(mark->label(), QStringLiteral("Failed at 40%"));

    report(tab->pane(), "1;150");
    ASSERT_TRUE(spinUntil([&] {
        return mark->shown() == TermProgress{ProgressKind::normal, 150};
    })) << "the number goes through as printed";
    EXPECT_EQ(mark->shown()->fraction(), 1.0);
    EXPECT_EQ(mark->label(), QStringLiteral("150%"));

    report(tab->pane(), "3;57");
    ASSERT_TRUE(spinUntil([&] { return mark->shown() == TermProgress{ProgressKind::busy, 0}; }));
    EXPECT_EQ(mark->label(), QStringLiteral("Working"));

    report(tab->pane(), "5;40");
    ASSERT_TRUE(spinUntil([&] { return !mark->shown(); })) << "an unknown state clears";
    report(tab->pane(), "4;30");
    ASSERT_TRUE(spinUntil([&] { return mark->shown() == TermProgress{ProgressKind::paused, 30}; }));
    EXPECT_EQ(mark->colour(), kit::T::textMuted());
    report(tab->pane(), "0;0");
    ASSERT_TRUE(spinUntil([&] { return !mark->shown(); }));

    // Two panes: the first pane's report wins, the second's shows while the first has none.
    c->split(tab, false);
    ASSERT_TRUE(spinUntil([&] { return isConnected(*tab->panes[1]); }, 15000));
    settleEvents();
    report(*tab->panes[1], "1;30");
    ASSERT_TRUE(spinUntil([&] { return mark->shown() == TermProgress{ProgressKind::normal, 30}; }));
    report(*tab->panes[0], "1;70");
    ASSERT_TRUE(spinUntil([&] { return mark->shown() == TermProgress{ProgressKind::normal, 70}; }));
    report(*tab->panes[0], "0");
    ASSERT_TRUE(spinUntil([&] { return mark->shown() == TermProgress{ProgressKind::normal, 30}; }));
}

// "Try again" puts a new pane in the closed one's place: the tab follows the new session, and its
// spinner goes once that session is connected, with nothing else happening.
TEST_F(Tabs, ATabFollowsThePaneThatReplacedItsClosedOne)
{
    TerminalTab *tab = openLocal();
    ASSERT_TRUE(spinUntil([&] { return isConnected(tab->pane()); }, 15000));
    tab->pane().session().write("exit\r");
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::closed; }));
    tab->pane().reconnection.reset();
    settleEvents();
    const terminal::TerminalSession *before = &tab->pane().session();
    c->reconnect(tab, &tab->pane());
    ASSERT_NE(&tab->pane().session(), before);
    ASSERT_TRUE(spinUntil([&] { return isConnected(tab->pane()); }, 15000));
    settleEvents();
    EXPECT_FALSE(viewOf(tab)->findChild<QWidget *>(QStringLiteral("session-connecting"))->isVisible())
        << "the tab heard its new session connect";
    EXPECT_EQ(sessionStateOf(*c, *tab).text, QStringLiteral("Connected"));
}

TEST_F(Tabs, StatesAndNewsFollowThePanes)
{
    TerminalTab *first = openLocal();
    TerminalTab *second = openLocal();
    EXPECT_EQ(c->active(), 1);
    TabState state = sessionStateOf(*c, *first);
    EXPECT_EQ(state.tone, StateTone::good);
    EXPECT_EQ(state.text, QStringLiteral("Connected"));
    EXPECT_TRUE(viewOf(first)->findChild<QWidget *>(QStringLiteral("session-state-connected")));

    // Output in a background tab is news there; in the selected tab it is not.
    // The first shell prints its line and then nothing more (no prompt after `exec cat`), so no
    // output can arrive after the tab was looked at.
    first->pane().session().markSeen();
    second->pane().session().markSeen();
    first->pane().session().write("echo back''ground; exec cat >/dev/null\r");
    const auto printed = [&] {
        const terminal::TerminalRenderer &screen = first->pane().session().renderer();
        for (int row = 0; row < screen.rows(); ++row) {
            // The printed line, maybe after a prompt the shell showed once the typed line was in.
            const QString text = screen.rowText(row).trimmed();
            if (text.endsWith(QStringLiteral("background")) && !text.contains(QStringLiteral("echo"))) return true;
        }
        return false;
    };
    ASSERT_TRUE(spinUntil(printed, 30000)) << [&] {
        QStringList rows;
        const terminal::TerminalRenderer &screen = first->pane().session().renderer();
        for (int row = 0; row < screen.rows(); ++row) rows << screen.rowText(row);
        return rows.join(QLatin1Char('\n')).toStdString();
    }();
    ASSERT_TRUE(spinUntil([&] { return tabNewsOf(*c, *first, false) == QStringLiteral("New output"); }));
    EXPECT_EQ(tabNewsOf(*c, *first, true), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return viewOf(first)->findChild<QWidget *>(QStringLiteral("session-news-0")); }));
    EXPECT_TRUE(viewOf(first)->toolTip().endsWith(QStringLiteral("\nNew output")));

    // Looking at the tab, then leaving it, clears the news.
    c->showTab(0);
    settleEvents();
    c->showTab(1);
    ASSERT_TRUE(spinUntil([&] { return !first->pane().session().newOutput(); }));
    EXPECT_EQ(tabNewsOf(*c, *first, false), std::nullopt);

    // A shell that ends closes its tab's state.
    second->pane().session().write("exit\r");
    ASSERT_TRUE(spinUntil([&] { return second->pane().session().state() == terminal::SessionState::closed; }));
    state = sessionStateOf(*c, *second);
    EXPECT_EQ(state.tone, StateTone::danger);
    EXPECT_EQ(state.text,
              second->pane().session().error() ? QStringLiteral("Connection failed") : QStringLiteral("Closed"));

    // A closed pane whose reconnection is under way reads "Reconnecting..." with the spinner and
    // no dot; once the reconnection gave up, it is closed again.
    second->pane().reconnection = std::make_unique<Reconnection>();
    c->refresh();
    settleEvents();
    state = sessionStateOf(*c, *second);
    EXPECT_EQ(state.tone, StateTone::warning);
    EXPECT_EQ(state.text, QStringLiteral("Reconnecting..."));
    EXPECT_TRUE(viewOf(second)->findChild<QWidget *>(QStringLiteral("session-connecting"))->isVisible());
    EXPECT_FALSE(viewOf(second)->findChild<QWidget *>(QStringLiteral("session-state-off"))->isVisible());
    second->pane().reconnection->gaveUp = true;
    c->refresh();
    settleEvents();
    EXPECT_EQ(sessionStateOf(*c, *second).tone, StateTone::danger);
    EXPECT_FALSE(viewOf(second)->findChild<QWidget *>(QStringLiteral("session-connecting"))->isVisible());
    second->pane().reconnection.reset();

    // A tab on a production server carries the production bar and says so in its tooltip.
    auto production = std::make_shared<vault::Host>();
    production->label = QStringLiteral("db-1");
    production->environment = QStringLiteral("production");
    first->host = production;
    c->refresh();
    settleEvents();
    QWidget *mark = viewOf(first)->findChild<QWidget *>(QStringLiteral("session-environment"));
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(viewOf(first)->toolTip().split(QLatin1Char('\n')).value(2), QStringLiteral("Production"));
    EXPECT_FALSE(viewOf(second)->findChild<QWidget *>(QStringLiteral("session-environment"))->isVisible());
    first->host = nullptr;

    // The French texts.
    c->setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(sessionStateOf(*c, *first).text, QStringLiteral("Connecté"));
    c->setLanguage(QStringLiteral("en"));
}

TEST_F(Tabs, SlotsOfTheBarAndATabDraggedAlongIt)
{
    TerminalTab *a = openLocal();
    TerminalTab *b = openLocal();
    TerminalTab *third = openLocal();
    settleEvents();
    const auto centreOf = [&](TerminalTab *tab) {
        SessionTab *v = viewOf(tab);
        return QPointF(v->mapTo(main.get(), QPoint(0, 0))) + QPointF(v->width() / 2.0, v->height() / 2.0);
    };
    EXPECT_EQ(bar->slotAt(centreOf(a)), 1) << "the centre of tab k gives k + 1";
    EXPECT_EQ(bar->slotAt(centreOf(a) - QPointF(1, 0)), 0);
    EXPECT_EQ(bar->slotAt(centreOf(third) + QPointF(1, 0)), 3);
    const QRect barRect(bar->mapTo(main.get(), QPoint(0, 0)), bar->size());
    EXPECT_EQ(bar->slotAt(QPointF(centreOf(b).x(), barRect.bottom() + 1 + 8)), 2) << "8 below still counts";
    EXPECT_EQ(bar->slotAt(QPointF(centreOf(b).x(), barRect.bottom() + 1 + 9)), std::nullopt);
    EXPECT_EQ(bar->slotAt(QPointF(barRect.topLeft() + QPoint(10, 10))), 0) << "over the window buttons' room";
    ASSERT_TRUE(WindowManager::mainTabSlotAt());
    EXPECT_EQ((*WindowManager::mainTabSlotAt())(centreOf(b)), 2) << "registered for drops from other windows";

    // A, B, C: A dropped between the centres of B and C gives B, A, C; the selection stays.
    c->showTab(2);
    SessionTab *view = viewOf(a);
    const QPoint from = view->mapToGlobal(view->rect().center());
    const QPoint to = main->mapToGlobal(((centreOf(b) + centreOf(third)) / 2).toPoint());
    dragFrom(view, from, to);
    settleEvents();
    ASSERT_EQ(c->tabs().size(), 3u);
    EXPECT_EQ(c->tabs()[0].get(), b);
    EXPECT_EQ(c->tabs()[1].get(), a);
    EXPECT_EQ(c->tabs()[2].get(), third);
    EXPECT_EQ(c->currentTab(), third);
    EXPECT_FALSE(WindowManager::tabSlotHint().value()) << "the insertion mark goes with the drag";
}

TEST_F(Tabs, TheEmptyRoomOfTheBarOpensItsMenu)
{
    const QPoint room = bar->mapToGlobal(QPoint(bar->width() - 120, bar->height() / 2));
    sendMouse(bar, QEvent::MouseButtonPress, room, Qt::RightButton, Qt::RightButton);
    sendMouse(bar, QEvent::MouseButtonRelease, room, Qt::RightButton, Qt::NoButton);
    QPointer<DeskMenuAt> menu = DeskMenuAt::current();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(spinUntil([&] { return menu && menu->opened(); }, 3000));
    ASSERT_TRUE(menu->menu()->entry(QStringLiteral("bar-menu-new-tab")));
    EXPECT_FALSE(menu->menu()->entry(QStringLiteral("bar-menu-reopen"))->isEnabled()) << "nothing closed yet";
    menu->menu()->entry(QStringLiteral("bar-menu-new-tab"))->trigger();
    menu->menu()->hide();
    EXPECT_EQ(c->active(), int(app::pageNewTab));
    ASSERT_TRUE(spinUntil([&] { return !menu; }, 3000));

    TerminalTab *tab = openLocal();
    c->closeTab(tab);
    sendMouse(bar, QEvent::MouseButtonPress, room, Qt::RightButton, Qt::RightButton);
    menu = DeskMenuAt::current();
    ASSERT_TRUE(spinUntil([&] { return menu && menu->opened(); }, 3000));
    EXPECT_TRUE(menu->menu()->entry(QStringLiteral("bar-menu-reopen"))->isEnabled());
    menu->close();
    ASSERT_TRUE(spinUntil([&] { return !menu; }, 3000));
}

// The vault scope's glyph shows on its pill, amber while the vault page is in front and muted
// behind a tab: the pill's surface once covered a glyph painted beneath it.
TEST_F(Tabs, TheVaultScopeShowsItsGlyphInFrontAndBehind)
{
    QWidget *pill = bar->findChild<QWidget *>(QStringLiteral("vault-switcher-pill"));
    ASSERT_TRUE(pill);
    const auto glyphColours = [&] {
        settleEvents();
        const QImage image = pill->grab().toImage();
        const QColor surface = image.pixelColor(4, image.height() / 2);
        std::vector<QColor> seen;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 6; x < 28 && x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c != surface) seen.push_back(c);
        return seen;
    };
    const auto hasNear = [](const std::vector<QColor> &colours, const QColor &want) {
        return std::any_of(colours.begin(), colours.end(), [&](const QColor &c) {
            return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                std::abs(c.blue() - want.blue()) <
                24;
        });
    };
    c->showVault();
    EXPECT_TRUE(hasNear(glyphColours(), kit::T::amber())) << "no glyph in the amber of a chosen scope";
    openLocal();
    EXPECT_TRUE(hasNear(glyphColours(), kit::T::textMuted())) << "no glyph in the muted colour behind a tab";
}

TEST_F(Tabs, ACrowdedBarKeepsTheSelectedTabRoomy)
{
    main->resize(700, 400);
    for (int i = 0; i < 6; ++i) openLocal();
    c->showTab(2);
    settleEvents();
    EXPECT_EQ(bar->offered(), 84);
    SessionTab *selected = viewOf(c->tabs()[2].get());
    SessionTab *narrow = viewOf(c->tabs()[4].get());
    EXPECT_GE(selected->width(), 130);
    EXPECT_EQ(narrow->width(), 84);
    EXPECT_TRUE(selected->roomy());
    EXPECT_FALSE(narrow->roomy());
    const auto closeShown = [](SessionTab *tab) {
        for (auto *button : tab->findChildren<TabIconButton *>(QStringLiteral("session-close")))
            if (button->isVisible()) return true;
        return false;
    };
    EXPECT_TRUE(closeShown(selected)) << "without hovering";
    EXPECT_FALSE(closeShown(narrow));
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(narrow->mapToGlobal(QPoint(10, 10))));
    QApplication::sendEvent(narrow, &enter);
    EXPECT_TRUE(closeShown(narrow)) << "over its end while hovered";
    EXPECT_EQ(narrow->width(), 84);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(narrow, &leave);
    EXPECT_FALSE(closeShown(narrow));
}

TEST_F(Tabs, RenamingATab)
{
    qint64 now = 1'000'000;
    SessionTab::clock() = [&now] { return now; };
    TerminalTab *tab = openLocal();
    SessionTab *view = viewOf(tab);
    ASSERT_TRUE(view->selected());

    clickOn(view);
    now += 500;
    clickOn(view);
    EXPECT_FALSE(view->editing()) << "500 ms apart is not a double click";
    now += 400;
    clickOn(view);
    ASSERT_TRUE(view->editing());
    RenameField *field = view->renameField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("Local terminal"));
    EXPECT_GE(view->width(), 200);

    // Escape leaves the old name, and the loss of focus that follows commits nothing.
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus() || !field->isVisible(); }, 2000));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(view->editing());
    EXPECT_EQ(tab->name, QStringLiteral("Local Terminal"));
    EXPECT_FALSE(tab->namedByUser);

    struct Case {
        const char *what;
        QString typed;
        QString stored;
        bool named;
    } cases[] = {
        {"a plain name", QStringLiteral("build box"), QStringLiteral("build box"), true},
        {"a tab character becomes a space", QStringLiteral("a\tb"), QStringLiteral("a b"), true},
        {"bidi and C1 controls go", QStringLiteral("evil\u202Egnp.exe\u0085"), QStringLiteral("evilgnp.exe"), true},
        {"only spaces bring back the default", QStringLiteral("   "), QStringLiteral("Local Terminal"), false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        RenameRequests::instance().request(tab);
        ASSERT_TRUE(view->editing()) << "the menu bar's rename request";
        view->renameField()->setText(k.typed);
        QTest::keyClick(view->renameField(), Qt::Key_Return);
        EXPECT_FALSE(view->editing());
        EXPECT_EQ(tab->name, k.stored);
        EXPECT_EQ(tab->namedByUser, k.named);
        // The title is painted: a screen reader reads the tab as a selected page tab by its name.
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(view);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::PageTab);
        EXPECT_EQ(read->text(QAccessible::Name), k.named ? k.stored : QStringLiteral("Local terminal"));
        EXPECT_TRUE(read->state().selected);
    }

    // Typing stops at 80 characters; clicking elsewhere commits.
    view->startEditing();
    field = view->renameField();
    field->setText(QString(100, QLatin1Char('x')));
    EXPECT_EQ(field->text().size(), 80);
    field->setFocus();
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }, 2000));
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(field, &out);
    EXPECT_FALSE(view->editing());
    EXPECT_EQ(tab->name, QString(80, QLatin1Char('x')));

    // A request names its tab: a tab that is not selected edits when asked (its tab menu's
    // rename), and the selected one does not.
    TerminalTab *other = openLocal();
    RenameRequests::instance().request(tab);
    EXPECT_TRUE(view->editing());
    EXPECT_FALSE(viewOf(other)->editing());
    view->cancelEditing();
}

TEST_F(Tabs, DeskMenusOpenOneAtATime)
{
    int chosen = 0;
    DeskEntries entries{DeskMenuItem{QStringLiteral("Do it"), [&chosen] { ++chosen; }, std::nullopt,
                                     QStringLiteral("Ctrl+D"), true, true, false, QStringLiteral("do-it")},
                        DeskMenuDivider{}, DeskMenuHeading{QStringLiteral("Group"), QStringLiteral("heading")},
                        DeskMenuItem{QStringLiteral("Gone"),
                                     [&chosen] { chosen += 100; },
                                     std::nullopt,
                                     {},
                                     false,
                                     false,
                                     true,
                                     QStringLiteral("disabled")}};
    const QPoint at = main->mapToGlobal(QPoint(200, 100));
    QPointer<DeskMenuAt> first = showDeskMenu(bar, at, entries);
    bool firstGone = false;
    QObject::connect(first, &DeskMenuAt::gone, [&] { firstGone = true; });
    QPointer<DeskMenuAt> second = showDeskMenu(bar, at, entries);
    EXPECT_TRUE(firstGone) << "replaced in the same turn, the first never opens";
    ASSERT_TRUE(spinUntil([&] { return second && second->menu() && second->menu()->isVisible(); }, 3000));
    EXPECT_EQ(DeskMenuAt::current(), second.data());
    DeskMenu *menu = second->menu();
    EXPECT_GE(menu->width(), 220 + 2 * 5);
    EXPECT_TRUE(menu->testAttribute(Qt::WA_NoMouseReplay)) << "the click that closes it reaches nothing";
    ASSERT_TRUE(menu->entry(QStringLiteral("disabled")));
    EXPECT_FALSE(menu->entry(QStringLiteral("disabled"))->isEnabled());
    EXPECT_FALSE(menu->entry(QStringLiteral("heading"))->isEnabled()) << "a heading takes no focus";
    // The panel lies at the point, with its shadow in the room around it: strongest below, fading
    // out towards the menu's edge.
    const QRect panel = menu->panel();
    EXPECT_EQ(menu->mapToGlobal(panel.topLeft()), at);
    const QImage shot = menu->grab().toImage();
    const int middle = panel.center().x() * shot.width() / menu->width();
    const auto alphaAt = [&](int y) { return qAlpha(shot.pixel(middle, y * shot.height() / menu->height())); };
    EXPECT_EQ(alphaAt(panel.bottom() - 2), 255) << "the panel is opaque";
    EXPECT_GT(alphaAt(panel.bottom() + 3), 0) << "a shadow below the panel";
    EXPECT_LT(alphaAt(panel.bottom() + 3), 255);
    EXPECT_GT(alphaAt(panel.bottom() + 3), alphaAt(panel.top() - 3)) << "the shadow falls below";
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0) << "nothing painted in the outer corner";

    bool secondGone = false;
    QObject::connect(second, &DeskMenuAt::gone, [&] {
        secondGone = true;
        EXPECT_EQ(chosen, 1) << "the action ran before the menu went";
    });
    menu->entry(QStringLiteral("do-it"))->trigger();
    menu->hide();
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(secondGone) << "removed two turns later";
    ASSERT_TRUE(spinUntil([&] { return secondGone; }, 3000));
    EXPECT_EQ(DeskMenuAt::current(), nullptr);

    // A new menu closes the open one.
    QPointer<DeskMenuAt> third = showDeskMenu(bar, at, entries);
    ASSERT_TRUE(spinUntil([&] { return third && third->opened(); }, 3000));
    QPointer<DeskMenuAt> fourth = showDeskMenu(bar, at, entries);
    ASSERT_TRUE(spinUntil([&] { return !third; }, 3000));
    ASSERT_TRUE(spinUntil([&] { return fourth && fourth->opened(); }, 3000));
    fourth->close();
    ASSERT_TRUE(spinUntil([&] { return !fourth; }, 3000));
}

// A tab of an SSH host offers the shell integration and the shell history import; the import runs
// the pane's flow, which here, the pane being a local shell, only says that it needs SSH.
TEST_F(Tabs, TheTabMenuOfAnSshTabImportsShellHistory)
{
    TerminalTab *tab = openLocal();
    tab->host = std::make_shared<vault::Host>();
    tab->host->address = QStringLiteral("10.0.0.5");
    DeskEntries entries = viewOf(tab)->menuEntries();
    ASSERT_TRUE(itemOf(entries, QStringLiteral("tab-menu-shell-integration")));
    const DeskMenuItem *import = itemOf(entries, QStringLiteral("tab-menu-import-history"));
    ASSERT_TRUE(import);
    EXPECT_EQ(import->label, QStringLiteral("Import shell history"));
    import->onPressed();
    kit::ModalHost *modal = kit::ModalHost::of(viewOf(tab));
    ASSERT_TRUE(modal);
    ASSERT_TRUE(spinUntil([&] { return modal->top() != nullptr; }, 5000));
    bool saysSsh = false;
    for (QLabel *label : modal->top()->layer()->card()->findChildren<QLabel *>())
        saysSsh = saysSsh || label->text().contains(QStringLiteral("SSH"));
    EXPECT_TRUE(saysSsh);
    modal->top()->close(QVariant());
    EXPECT_TRUE(spinUntil([&] { return modal->top() == nullptr; }, 5000));
}

TEST_F(Tabs, TheTabMenuOfALocalTerminal)
{
    TerminalTab *tab = openLocal();
    auto server = std::make_shared<vault::Host>();
    server->address = QStringLiteral("10.0.0.5");
    auto noAddress = std::make_shared<vault::Host>();
    noAddress->label = QStringLiteral("nowhere");
    c->data().hosts.push_back(server);
    c->data().hosts.push_back(noAddress);

    DeskEntries entries = viewOf(tab)->menuEntries();
    EXPECT_EQ(itemOf(entries, QStringLiteral("tab-menu-new-session"))->label, QStringLiteral("New local terminal"));
    for (const char *absent :
         {"tab-menu-files", "tab-menu-share", "tab-menu-shell-integration", "tab-menu-import-history",
          "tab-menu-typing-all", "tab-menu-new-window", "tab-menu-prev-prompt"})
        EXPECT_FALSE(findEntry(entries, QString::fromLatin1(absent))) << absent;
    EXPECT_FALSE(itemOf(entries, QStringLiteral("tab-menu-close-others"))->enabled) << "the only tab";
    EXPECT_FALSE(itemOf(entries, QStringLiteral("tab-menu-close-right"))->enabled);
    EXPECT_TRUE(itemOf(entries, QStringLiteral("tab-menu-close"))->danger);
    for (const char *preset : {"layout-sideBySide", "layout-stacked", "layout-grid", "layout-mainAndTwo"})
        EXPECT_TRUE(itemOf(entries, QString::fromLatin1(preset))->enabled) << preset;
    EXPECT_FALSE(itemOf(entries, QStringLiteral("layout-even"))->enabled);
    EXPECT_EQ(itemOf(entries, QStringLiteral("tab-menu-add-") + server->id)->label, QStringLiteral("10.0.0.5"));
    EXPECT_FALSE(findEntry(entries, QStringLiteral("tab-menu-add-") + noAddress->id));
    const auto *more = std::get_if<DeskSubmenu>(findEntry(entries, QStringLiteral("tab-menu-more")));
    ASSERT_TRUE(more);
    ASSERT_FALSE(more->children.empty());
    EXPECT_TRUE(std::holds_alternative<DeskMenuHeading>(more->children.front())) << "groups start with their heading";
    EXPECT_TRUE(findEntry(more->children, QStringLiteral("tab-menu-group-session")));
    EXPECT_FALSE(findEntry(more->children, QStringLiteral("tab-menu-group-shell"))) << "an empty group is left out";

    // Three panes: two-pane presets are off, "Type to all" comes in.
    c->split(tab, false);
    c->split(tab, true);
    entries = viewOf(tab)->menuEntries();
    EXPECT_FALSE(itemOf(entries, QStringLiteral("layout-sideBySide"))->enabled);
    EXPECT_FALSE(itemOf(entries, QStringLiteral("layout-stacked"))->enabled);
    EXPECT_TRUE(itemOf(entries, QStringLiteral("layout-grid"))->enabled);
    EXPECT_TRUE(itemOf(entries, QStringLiteral("layout-mainAndTwo"))->enabled);
    EXPECT_TRUE(itemOf(entries, QStringLiteral("layout-even"))->enabled);
    ASSERT_TRUE(itemOf(entries, QStringLiteral("tab-menu-typing-all")));
    EXPECT_EQ(itemOf(entries, QStringLiteral("tab-menu-typing-all"))->label, QStringLiteral("Type to all"));

    // The rename entry edits the name; "Close sessions to the right" closes the tabs after it.
    itemOf(entries, QStringLiteral("tab-menu-rename"))->onPressed();
    EXPECT_TRUE(viewOf(tab)->editing());
    viewOf(tab)->cancelEditing();
    openLocal();
    openLocal();
    c->showTab(0);
    entries = viewOf(tab)->menuEntries();
    ASSERT_TRUE(itemOf(entries, QStringLiteral("tab-menu-close-right"))->enabled);
    itemOf(entries, QStringLiteral("tab-menu-close-right"))->onPressed();
    ASSERT_TRUE(spinUntil([&] { return c->tabs().size() == 1; }));
    EXPECT_EQ(c->tabs()[0].get(), tab);
    c->data().hosts.clear();
}

// The tab menu's commands are the command table's: each item shows the table's text, chord and
// state for its own tab, and runs on that tab, not on the one in front.
TEST_F(Tabs, TheTabMenuRunsTheTablesCommandsOnItsOwnTab)
{
    TerminalTab *clicked = openLocal();
    TerminalTab *front = openLocal();
    ASSERT_EQ(c->currentTab(), front);
    const shell::CommandState state = shell::commandState(*c, clicked);
    const DeskEntries entries = viewOf(clicked)->menuEntries();
    const struct {
        const char *key;
        shell::CommandId id;
        const char *label;
        const char *chord;
        bool enabled;
    } shown[] = {
        {"tab-menu-reconnect", shell::CommandId::reconnect, "Reconnect", "", true},
        {"tab-menu-new-session", shell::CommandId::newSessionHere, "New local terminal", "", true},
        {"tab-menu-split-h", shell::CommandId::splitSide, "Split side by side", "Ctrl+Shift+D", true},
        {"tab-menu-split-v", shell::CommandId::splitDown, "Split top and bottom", "Ctrl+Alt+Shift+D", true},
        {"tab-menu-search", shell::CommandId::search, "Search", "Ctrl+Shift+F", true},
        {"tab-menu-rename", shell::CommandId::rename, "Rename session", "", true},
        {"layout-sideBySide", shell::CommandId::twoSide, "Two side by side", "Ctrl+Alt+1", true},
        {"layout-even", shell::CommandId::evenSizes, "Even sizes", "Ctrl+Alt+0", false},
        {"tab-menu-hide", shell::CommandId::hideSensitive, "Hide sensitive data", "", true},
        {"tab-menu-detach", shell::CommandId::moveToNew, "Move to new window", "", true},
        {"tab-menu-close", shell::CommandId::closeTab, "Close session", "Ctrl+Shift+W", true},
    };
    for (const auto &k : shown) {
        SCOPED_TRACE(k.key);
        const DeskMenuItem *item = itemOf(entries, QString::fromLatin1(k.key));
        ASSERT_TRUE(item);
        const shell::CommandItem table = shell::commandItem(k.id, state);
        EXPECT_EQ(item->label, QString::fromUtf8(k.label));
        EXPECT_EQ(item->label, table.label);
        EXPECT_EQ(item->shortcut, QString::fromLatin1(k.chord));
        EXPECT_EQ(item->shortcut, shell::chordText(k.id));
        EXPECT_EQ(item->enabled, k.enabled);
        EXPECT_EQ(item->enabled, table.enabled);
    }
    // One text per command: the menu bar says what the tab menu says, in every language.
    shell::CommandState french = state;
    french.language = QStringLiteral("fr");
    EXPECT_EQ(shell::commandLabel(shell::CommandId::reconnect, french), QStringLiteral("Reconnecter"));
    EXPECT_EQ(shell::commandItem(shell::CommandId::reconnect, french).label, QStringLiteral("Reconnecter"));

    const struct {
        const char *key;
        std::function<bool(TerminalTab &)> done;
    } runs[] = {
        {"tab-menu-search", [](TerminalTab &t) { return t.findOpen; }},
        {"tab-menu-hide", [](TerminalTab &t) { return t.pane().session().hideSensitive(); }},
        {"tab-menu-split-h", [](TerminalTab &t) { return t.panes.size() == 2; }},
    };
    for (const auto &k : runs) {
        SCOPED_TRACE(k.key);
        ASSERT_FALSE(k.done(*clicked));
        itemOf(viewOf(clicked)->menuEntries(), QString::fromLatin1(k.key))->onPressed();
        settleEvents();
        EXPECT_TRUE(k.done(*clicked)) << "the tab the menu was opened on";
        EXPECT_FALSE(k.done(*front)) << "not the tab in front";
    }
    itemOf(viewOf(clicked)->menuEntries(), QStringLiteral("tab-menu-rename"))->onPressed();
    EXPECT_TRUE(viewOf(clicked)->editing()) << "a tab not selected edits its name";
    EXPECT_FALSE(viewOf(front)->editing());
    viewOf(clicked)->cancelEditing();
}

TEST_F(Tabs, ATabDetachesIntoAWindowWithItsStripAndComesBack)
{
    openLocal();
    TerminalTab *tab = openLocal();
    terminal::TerminalSession *session = &tab->pane().session();
    DeskEntries entries = viewOf(tab)->menuEntries();
    ASSERT_TRUE(itemOf(entries, QStringLiteral("tab-menu-detach")));
    itemOf(entries, QStringLiteral("tab-menu-detach"))->onPressed();
    ASSERT_TRUE(spinUntil([&] { return m->windows().size() == 1 && m->windowOf(tab); }));
    DetachedWindow *window = m->windows()[0];
    auto *strip = qobject_cast<WindowStrip *>(window->view()->tabStrip());
    ASSERT_TRUE(strip) << "the window shows the workspace's strip";
    EXPECT_FALSE(window->view()->tabBar()->isVisible());
    settleEvents();
    WindowTab *entry = strip->entry(tab);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->objectName(), QStringLiteral("window-tab-Local Terminal"));
    EXPECT_EQ(entry->title(), QStringLiteral("Local terminal"));
    EXPECT_EQ(entry->toolTip(), QStringLiteral("Local terminal\nConnected"));
    // The tab shows in the workspace's tab view, its terminal the one that takes the keys.
    const auto tabViewOf = [&](TerminalTab *shown) -> TerminalTabView * {
        for (auto *view : window->view()->findChildren<TerminalTabView *>())
            if (&view->tab() == shown && view->isVisibleTo(window->view())) return view;
        return nullptr;
    };
    TerminalTabView *tabView = tabViewOf(tab);
    ASSERT_TRUE(tabView);
    ASSERT_TRUE(tabView->paneViewOf(&tab->pane()));
    EXPECT_EQ(window->view()->viewOf(&tab->pane()), tabView->paneViewOf(&tab->pane())->terminal());

    // Its menu: back to the main window and close, no new window for the only tab.
    QPointer<DeskMenuAt> menu = entry->openMenu(entry->mapToGlobal(entry->rect().center()));
    ASSERT_TRUE(spinUntil([&] { return menu && menu->opened(); }, 3000));
    EXPECT_TRUE(menu->menu()->entry(QStringLiteral("window-tab-menu-main")));
    EXPECT_FALSE(menu->menu()->entry(QStringLiteral("window-tab-menu-detach")));
    EXPECT_TRUE(menu->menu()->entry(QStringLiteral("window-tab-menu-close")));
    menu->close();
    ASSERT_TRUE(spinUntil([&] { return !menu; }, 3000));

    // A tab dropped on the strip lands at its slot; the registry answers for the window.
    TerminalTab *second = openLocal();
    m->moveToWindow(second, window, std::nullopt);
    settleEvents();
    ASSERT_EQ(window->tabs().size(), 2u);
    window->show(window->indexOf(tab));
    settleEvents();
    EXPECT_TRUE(tabViewOf(tab)) << "the selected tab's view is in front";
    EXPECT_FALSE(tabViewOf(second));
    window->show(window->indexOf(second));
    settleEvents();
    EXPECT_TRUE(tabViewOf(second));
    const auto function = WindowManager::tabBarSlots().value(window->viewId());
    ASSERT_TRUE(function);
    WindowTab *firstEntry = strip->entry(tab);
    const QPointF centre = QPointF(firstEntry->mapTo(window->view(), QPoint(0, 0))) +
        QPointF(firstEntry->width() / 2.0, firstEntry->height() / 2.0);
    EXPECT_EQ(function(centre), 1);
    EXPECT_EQ(function(centre - QPointF(1, 0)), 0);
    // The window's tab keys, while it is in front: Control-Tab wraps both ways, Alt and a digit
    // picks a tab that exists.
    window->view()->show();
    window->view()->raise();
    window->view()->activateWindow();
    QApplication::setActiveWindow(window->view());
    ASSERT_TRUE(spinUntil([&] { return m->inFront() == window; }, 3000));
    ASSERT_EQ(window->selected(), 1);
    QTest::keyClick(window->view(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window->selected(), 0) << "wraps past the last";
    QTest::keyClick(window->view(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->selected(), 1) << "and before the first";
    QTest::keyClick(window->view(), Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(window->selected(), 0);
    QTest::keyClick(window->view(), Qt::Key_9, Qt::AltModifier);
    EXPECT_EQ(window->selected(), 0) << "no ninth tab: not handled";

    // Back to the main window with its session running.
    window->show(window->indexOf(tab));
    settleEvents();
    strip->backButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !m->windowOf(tab); }));
    EXPECT_EQ(c->tabs().back().get(), tab);
    EXPECT_EQ(&tab->pane().session(), session);
    EXPECT_TRUE(isConnected(tab->pane()));
    session->write("echo back-$((6*7))\r");
    EXPECT_TRUE(spinUntil([&] { return session->screenRows().join('\n').contains(QStringLiteral("back-42")); }));
    settleEvents();
    EXPECT_TRUE(viewOf(tab)) << "the main bar shows it again";
}

// A detached window's tab carries the mark of the agent running in it, after its title, through
// the real core's reading of the screen; a click on the mark (through the window, as a pointer's
// press and release) opens that agent on the agents page without selecting or dragging the tab.
TEST_F(Tabs, ADetachedTabCarriesItsAgentsMark)
{
    using namespace std::chrono_literals;
    // The agents' mark alone: the strips' agents entry is the main window's.
    class AgentMarkOnly final : public workspace::TabBarAgents {
    public:
        QWidget *entry(app::Uses<app::SessionTabs, app::Openers>) override { return nullptr; }
        QWidget *mark(app::SessionTabs &tabs, std::weak_ptr<app::TerminalTab> tab, std::function<bool()> selected,
                      QWidget *parent) override
        {
            return agents::tabAgentMark(tabs, std::move(tab), std::move(selected), parent);
        }
    };
    std::unique_ptr<workspace::TabBarAgents> before = workspace::tabBarAgents().provide(
        std::make_unique<AgentMarkOnly>());
    c->alerts().readEvery = 20ms;
    c->alerts().readInFront = 20ms;
    agents::AgentsHub *hub = agents::AgentsHub::of(*c);
    ASSERT_TRUE(hub);
    int fronts = 0;
    hub->front = [&fronts] { ++fronts; };
    TerminalTab *tab = openLocal();
    DetachedWindow *window = awaitTask(m->detachTab(tab));
    ASSERT_TRUE(window);
    auto *strip = qobject_cast<WindowStrip *>(window->view()->tabStrip());
    ASSERT_TRUE(strip);
    window->view()->resize(700, 300);
    window->view()->show();
    window->show(0);
    settleEvents();
    WindowTab *entry = strip->entry(tab);
    ASSERT_TRUE(entry && entry->agentPlace());
    EXPECT_EQ(entry->agentPlace()->objectName(), QStringLiteral("window-tab-agent-Local Terminal"));
    EXPECT_FALSE(entry->agentPlace()->isVisible()) << "no agent: no mark";
    const int plainWidth = entry->width();

    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        tab->pane().session().writeText(
            QStringLiteral("sh '%1' codex-approval\r").arg(QStringLiteral(QV_AGENT_SCREEN)));
        ASSERT_TRUE(spinUntil(
            [&] {
                const agents::AgentEntry *e = hub->entryOf(&tab->pane().session());
                return e && e->question() && e->question()->choices.size() == 3 && entry->agentPlace()->isVisible();
            },
            20000));
        settleEvents();
        auto *mark = entry->agentPlace()->findChild<agents::AgentTabMark *>();
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->badge()->objectName(), QStringLiteral("agent-mark-waiting"));
        EXPECT_EQ(mark->toolTip(), QStringLiteral("Codex: Waiting for you"));
        const int markWidth = entry->agentPlace()->width();
        EXPECT_GT(markWidth, 12);
        EXPECT_EQ(entry->width(), plainWidth + markWidth) << "the pill makes room for the mark";
        const int titleEnd = 10 + 7 + 7 + workspace::textWidth(kit::T::font(TabBarSizes::font, 600), entry->title());
        EXPECT_EQ(entry->agentPlace()->x(), titleEnd) << "right after the title";
        EXPECT_LT(entry->agentPlace()->geometry().right(), entry->closeButton()->x()) << "before the close button";
        EXPECT_EQ(entry->visibleRegion().boundingRect().width(), entry->width()) << "the strip shows the pill whole";
        settleForPicture();
        EXPECT_TRUE(window->view()
                        ->grab(QRect(0, 0, window->view()->width(), 60))
                        .save(shotPath(QStringLiteral("detached-strip-agent") +
                                       (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png"))));
        // Clear the screen for the next round: the agent goes and so does its mark.
        tab->pane().session().writeText(QStringLiteral("clear\r"));
        ASSERT_TRUE(spinUntil([&] { return !hub->entryOf(&tab->pane().session()); }, 20000));
        ASSERT_TRUE(spinUntil([&] { return !entry->agentPlace()->isVisible(); }, 3000));
        EXPECT_EQ(entry->width(), plainWidth);
    }
    kit::applyAppearance(kit::Brightness::dark);

    tab->pane().session().writeText(QStringLiteral("sh '%1' codex-approval\r").arg(QStringLiteral(QV_AGENT_SCREEN)));
    ASSERT_TRUE(spinUntil([&] { return entry->agentPlace()->isVisible(); }, 20000));
    settleEvents();
    auto *mark = entry->agentPlace()->findChild<agents::AgentTabMark *>();
    ASSERT_TRUE(mark);
    QWindow *native = window->view()->windowHandle();
    ASSERT_TRUE(native);
    const QPoint at = mark->mapTo(window->view(), mark->rect().center());
    QTest::mouseClick(native, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(spinUntil([&] { return c->active() == app::pageAgents; }, 3000)) << "the mark opens the agents page";
    ASSERT_TRUE(hub->shown());
    EXPECT_EQ(hub->shown()->session, &tab->pane().session());
    EXPECT_EQ(fronts, 1) << "the main window comes forward";
    EXPECT_TRUE(m->windowOf(tab)) << "a click is not a drag: the tab stays in its window";
    workspace::tabBarAgents().provide(std::move(before));
}

// A detached window's tab carries the share mark while one of its sessions is shared, after its
// title and before the close button, the pill making room for it; the share's end takes it away.
TEST_F(Tabs, ADetachedTabCarriesTheShareMark)
{
    class ShareMarkOfPanes final : public workspace::TabShareMark {
    public:
        QWidget *mark(app::SessionTabs &tabs, std::weak_ptr<app::TerminalTab> tab, QWidget *parent) override
        {
            return new sharing::ShareTabMark(
                [tab] {
                    std::vector<terminal::TerminalSession *> out;
                    if (const auto held = tab.lock())
                        for (const auto &pane : held->panes) out.push_back(&pane->session());
                    return out;
                },
                tabs.language(), 12, 6, parent);
        }
    };
    std::unique_ptr<workspace::TabShareMark> before = workspace::tabShareMark().provide(
        std::make_unique<ShareMarkOfPanes>());
    TerminalTab *tab = openLocal();
    DetachedWindow *window = awaitTask(m->detachTab(tab));
    ASSERT_TRUE(window);
    auto *strip = qobject_cast<WindowStrip *>(window->view()->tabStrip());
    ASSERT_TRUE(strip);
    window->view()->resize(700, 300);
    window->view()->show();
    window->show(0);
    settleEvents();
    WindowTab *entry = strip->entry(tab);
    ASSERT_TRUE(entry && entry->shareMark());
    EXPECT_FALSE(entry->shareMark()->isVisible()) << "not shared: no mark";
    const int plainWidth = entry->width();

    core::EventStream<wire::ShareHostEvent> stream;
    sharing::ShareHost::setStartStream([&stream](const sharing::ShareHost &) { return stream; });
    stream.push(wire::ShareHostEventStarted{"quorvane://join#v1.k", "K7QM4XZP", 4, 600});
    auto host = awaitTask(sharing::ShareHost::start(&tab->pane().session(), QStringLiteral("ana"), false));
    sharing::ShareHost::setStartStream({});
    ASSERT_TRUE(host && host->live());
    sharing::ShareChanges::instance().bump();
    std::vector<wire::ShareGuest> guests;
    for (const char *name : {"Bo", "Cy"}) {
        wire::ShareGuest g;
        g.id = std::string("g-") + name;
        g.name = name;
        g.online = true;
        g.admitted = true;
        guests.push_back(g);
    }
    stream.push(wire::ShareHostEventGuests{guests});
    ASSERT_TRUE(spinUntil([&] { return entry->shareMark()->isVisible() && entry->width() > plainWidth; }, 3000));
    settleEvents();
    auto *mark = qobject_cast<sharing::ShareTabMark *>(entry->shareMark());
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->guestIds().size(), 2u);
    EXPECT_EQ(mark->toolTip(), QStringLiteral("Shared, 2 guests"));
    EXPECT_EQ(entry->width(), plainWidth + mark->width()) << "the pill makes room for the mark";
    const int titleEnd = 10 + 7 + 7 + workspace::textWidth(kit::T::font(TabBarSizes::font, 600), entry->title());
    EXPECT_EQ(mark->x(), titleEnd) << "right after the title";
    EXPECT_LT(mark->geometry().right(), entry->closeButton()->x()) << "before the close button";
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        settleEvents();
        EXPECT_TRUE(window->view()
                        ->grab(QRect(0, 0, window->view()->width(), 60))
                        .save(shotPath(QStringLiteral("detached-strip-shared") +
                                       (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png"))));
    }
    kit::applyAppearance(kit::Brightness::dark);

    stream.push(wire::ShareHostEventEnded{"stopped"});
    ASSERT_TRUE(spinUntil([&] { return !entry->shareMark()->isVisible(); }, 3000));
    settleEvents();
    EXPECT_EQ(entry->width(), plainWidth);
    workspace::tabShareMark().provide(std::move(before));
}

TEST_F(Tabs, ClosingADetachedWindowAsksWhatClosingItsTabsAsks)
{
    TerminalTab *three = openLocal();
    c->split(three, false);
    c->split(three, true);
    TerminalTab *one = openLocal();
    DetachedWindow *window = awaitTask(m->detachTab(three));
    m->moveToWindow(one, window, std::nullopt);
    settleEvents();

    int asked = 0;
    m->askCloseWindow = [&asked](QWidget *, int sessions) -> QCoro::Task<shell::CloseWindowChoice> {
        asked = sessions;
        co_return shell::CloseWindowChoice::closeSessions;
    };
    struct Asking final : shell::TabsClosing {
        QCoro::Task<bool> close(QWidget *context, SessionTabs &open, std::vector<TerminalTab *> tabs) override
        {
            co_return co_await closeTabsAsking(context, open, std::move(tabs));
        }
    };
    auto earlierClosing = shell::tabsClosing().provide(std::make_unique<Asking>());
    std::vector<size_t> questions;
    bool agree = false;
    closeQuestions().push_back([&](QWidget *, SessionTabs &, std::vector<TerminalTab *> tabs) -> QCoro::Task<bool> {
        questions.push_back(tabs.size());
        co_return agree;
    });

    awaitTask(m->askToClose(window));
    EXPECT_EQ(asked, 4) << "3 + 1 panes";
    EXPECT_EQ(questions, std::vector<size_t>{2}) << "one question for both tabs";
    EXPECT_EQ(window->tabs().size(), 2u) << "refused: nothing closes";
    EXPECT_FALSE(window->destroyed());

    // The strip's close button asks the same.
    settleEvents();
    auto *strip = qobject_cast<WindowStrip *>(window->view()->tabStrip());
    ASSERT_TRUE(strip);
    strip->entry(one)->closeButton()->click();
    EXPECT_EQ(questions, (std::vector<size_t>{2, 1}));
    EXPECT_EQ(window->tabs().size(), 2u);

    agree = true;
    awaitTask(m->askToClose(window));
    EXPECT_EQ(questions, (std::vector<size_t>{2, 1, 2}));
    EXPECT_TRUE(spinUntil([&] { return m->windows().empty(); }));
    EXPECT_TRUE(c->allTabs().empty());
    shell::tabsClosing().provide(std::move(earlierClosing));
}

namespace {
QImage withMenu(QWidget *window, QMenu *menu)
{
    QImage image = window->grab().toImage();
    QPainter p(&image);
    p.drawPixmap(window->mapFromGlobal(menu->pos()), menu->grab());
    return image;
}
} // namespace

// The titles, marks and pills of a bar made before a switch of theme draw what a bar made after it
// draws: the selected tab and one beside it, with a name of its own.
TEST_F(Tabs, TheBarFollowsASwitchOfTheme)
{
    openLocal()->rename(QStringLiteral("deploy logs"));
    openLocal();
    field->setFocus();
    for (const kit::Brightness from : {kit::Brightness::light, kit::Brightness::dark}) {
        kit::applyAppearance(from);
        const auto behind = kit_test::viewsLeftBehind([this] { return new SessionTabBar(*c); }, &settleEvents,
                                                      QSize(1000, bar->height()));
        EXPECT_TRUE(behind.empty()) << behind.front();
    }
    kit::applyAppearance(kit::Brightness::dark);
}

TEST_F(Tabs, ScreenshotsOfTheBarsDarkAndLight)
{
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        const QString suffix = brightness == kit::Brightness::dark ? "-dark.png" : "-light.png";
        TerminalTab *busy = openLocal();
        TerminalTab *named = openLocal();
        named->rename(QStringLiteral("deploy logs"));
        TerminalTab *split = openLocal();
        c->split(split, false);
        ASSERT_TRUE(spinUntil([&] { return isConnected(*split->panes[1]); }, 15000));
        // Its prompt seen while the tab is in front: no news on it once the first tab is shown.
        ASSERT_TRUE(shellprompt::waitForPrompt(split->panes[1]->session()));
        report(busy->pane(), "1;60");
        ASSERT_TRUE(spinUntil([&] { return viewOf(busy)->progress()->shown().has_value(); }));
        named->pane().session().write("echo news\r");
        c->showTab(0);
        ASSERT_TRUE(spinUntil([&] { return tabNewsOf(*c, *named, false).has_value(); }));
        // The bar shows the news once the session tells of its frames (at most every 100 ms).
        ASSERT_TRUE(spinUntil([&] { return viewOf(named)->findChild<QWidget *>(QStringLiteral("session-news-1")); }));
        field->setFocus();
        settleEvents();
        settleForPicture();
        EXPECT_TRUE(bar->grab().save(shotPath(QStringLiteral("tab-bar") + suffix)));

        QPointer<DeskMenuAt> menu = viewOf(busy)->openMenu(viewOf(busy)->mapToGlobal(QPoint(20, 24)));
        ASSERT_TRUE(spinUntil([&] { return menu && menu->opened() && menu->menu()->isVisible(); }, 3000));
        settleEvents();
        EXPECT_TRUE(withMenu(main.get(), menu->menu()).save(shotPath(QStringLiteral("tab-menu") + suffix)));
        // Its "More" submenu with the group headings.
        QMenu *more = menu->menu()->entry(QStringLiteral("tab-menu-more"))->menu();
        ASSERT_TRUE(more);
        more->popup(main->mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(spinUntil([&] { return more->isVisible(); }, 3000));
        settleEvents();
        EXPECT_TRUE(more->grab().save(shotPath(QStringLiteral("tab-menu-more") + suffix)));
        more->hide();
        menu->close();
        ASSERT_TRUE(spinUntil([&] { return !menu; }, 3000));

        DetachedWindow *window = awaitTask(m->detachTab(named));
        m->moveToWindow(split, window, std::nullopt);
        window->view()->resize(900, 300);
        settleEvents();
        settleForPicture();
        EXPECT_TRUE(window->view()->grab().save(shotPath(QStringLiteral("detached-strip") + suffix)));
        for (const auto &each : c->allTabs()) c->closeTab(each.get());
        ASSERT_TRUE(spinUntil([&] { return m->windows().empty(); }));
    }
    kit::applyAppearance(kit::Brightness::dark);
}
