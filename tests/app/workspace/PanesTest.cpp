// A tab's panes over the real core library and real local shells, offscreen: splitting, moving
// and merging panes by their drop targets with the terminals kept running, divider drags, focus
// mode and focus moves, the search bar marking and clearing matches in the core, a four-pane tab
// coming back after a restart, the deck's tiles with typing to all (asking before a flagged command
// goes to a production pane), and the pane notices. Screenshots of a four-pane tab are written to
// the build tree, dark and light.
#include "app/kit/Dialogs.h"
#include "app/kit/T.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/TabRestore.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sessions/views/PasswordHintCard.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/PaneDrop.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/PaneNotices.h"
#include "app/workspace/SearchBar.h"
#include "app/workspace/SessionDeck.h"
#include "app/workspace/TabView.h"
#include "core_api/Zelvik.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"
#include "tests/app/kit/IconTints.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/app/workspace/PaintCount.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace app;
using namespace workspace;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString panesOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void panesInitCore()
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
}

void panesSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

bool panesConnected(const TerminalPane &pane) { return pane.session().state() == terminal::SessionState::connected; }
bool panesShows(const TerminalPane &pane, const QString &text)
{
    return pane.session().screenRows().join('\n').contains(text);
}

QKeyEvent panesPress(int key, Qt::KeyboardModifiers mods) { return QKeyEvent(QEvent::KeyPress, key, mods); }

// Answers the production question as told and counts the questions.
class CountingAsker final : public ConnectAsker {
public:
    bool answer = false;
    int asked = 0;
    QStringList lines;
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return false; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList shown, QString) override
    {
        ++asked;
        lines = shown;
        co_return answer;
    }
    QCoro::Task<bool> askTelnet(QString) override { co_return false; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

// A controller over an empty vault model with the real core's local shells.
class Panes : public testing::Test {
protected:
    void SetUp() override
    {
        panesInitCore();
        controller = std::make_unique<AppController>(data);
        c = controller.get();
        c->fillFromOpenTabs = false;
    }
    void TearDown() override
    {
        view.reset();
        for (const auto &tab : std::vector(c->tabs())) c->closeTab(tab.get());
        panesSettle();
        controller.reset();
        panesSettle();
    }

    TerminalTab *openLocal()
    {
        c->openLocal();
        TerminalTab *tab = c->tabs().back().get();
        EXPECT_TRUE(spinUntil([tab] { return panesConnected(tab->pane()); }, 15000));
        return tab;
    }
    TerminalTabView *show(TerminalTab *tab, QSize size = {1000, 640})
    {
        view = std::make_unique<TerminalTabView>(*c, *tab);
        view->resize(size);
        view->show();
        panesSettle();
        return view.get();
    }
    void waitConnected(TerminalTab *tab)
    {
        for (const auto &pane : tab->panes)
            EXPECT_TRUE(spinUntil([&] { return panesConnected(*pane); }, 15000))
                << pane->session().name().toStdString();
    }
    // Drops a drag of `data` at a point of the cell (fractions of its size).
    bool drop(PaneCell *cell, QMimeData *data, QPointF share)
    {
        const QPoint at(int(cell->width() * share.x()), int(cell->height() * share.y()));
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &enter);
        if (!enter.isAccepted()) {
            delete data;
            return false;
        }
        QDropEvent dropped(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &dropped);
        delete data;
        panesSettle();
        return dropped.isAccepted();
    }

    vault::AppData data;
    std::unique_ptr<AppController> controller;
    AppController *c = nullptr;
    std::unique_ptr<TerminalTabView> view;
};

} // namespace

TEST(PaneRules, WeightsFocusMovesTilesZonesAndMenus)
{
    // Flex weights of split shares.
    const std::pair<double, int> weights[] = {{0.5, 50000}, {0, 1}, {-0.2, 1}, {1.5, 100000}, {0.000001, 1}};
    for (const auto &[size, weight] : weights) EXPECT_EQ(flexWeight(size), weight) << size;

    // Two panes stacked on the right of a large left one: the nearer centre wins, the earlier pane
    // on a tie; an overlap of up to 4 px still counts, more does not.
    const QRect left(0, 0, 500, 600);
    std::vector<std::optional<QRect>> rects{left, QRect(500, 0, 500, 300), QRect(500, 300, 500, 300)};
    EXPECT_EQ(paneToward(left, rects, 0, Direction::right), 1) << "equal distance: earlier pane";
    rects[2] = QRect(500, 200, 500, 400);
    EXPECT_EQ(paneToward(left, rects, 0, Direction::right), 2);
    EXPECT_EQ(paneToward(left, rects, 0, Direction::left), std::nullopt);
    EXPECT_EQ(paneToward(left, {left, QRect(496, 0, 100, 100)}, 0, Direction::right), 1);
    EXPECT_EQ(paneToward(left, {left, QRect(495, 0, 100, 100)}, 0, Direction::right), std::nullopt);
    EXPECT_EQ(paneToward(left, {left, std::nullopt}, 0, Direction::right), std::nullopt) << "not on screen";

    // Tiles: rows of ceil(sqrt(n)), a shorter last row spread wide, never negative.
    const std::pair<int, std::vector<int>> rows[] = {
        {2, {2}}, {3, {2, 1}}, {5, {3, 2}}, {7, {3, 3, 1}}, {10, {4, 4, 2}}};
    for (const auto &[n, perRow] : rows) {
        const std::vector<QRect> tiles = tileRects(n, QSize(1200, 800));
        ASSERT_EQ(int(tiles.size()), n);
        std::vector<int> counted;
        int top = -1;
        for (const QRect &r : tiles) {
            if (r.top() != top) counted.push_back(0);
            top = r.top();
            ++counted.back();
            EXPECT_EQ(r.height(), tiles.front().height()) << "equal heights, n = " << n;
        }
        EXPECT_EQ(counted, perRow) << n;
    }
    const std::vector<QRect> three = tileRects(3, QSize(1200, 800));
    EXPECT_EQ(three[2].left(), 6);
    EXPECT_EQ(three[2].width(), 1200 - 12) << "the last tile spans the row";
    for (const QRect &r : tileRects(9, QSize(10, 10))) {
        EXPECT_GE(r.width(), 0);
        EXPECT_GE(r.height(), 0);
    }
    EXPECT_TRUE(tileRects(0, QSize(100, 100)).empty());

    // Drop zones: the centre square is open on all sides and never a tab's.
    struct Zone {
        bool tab;
        double x, y;
        vault::DropZone zone;
    } zones[] = {{false, 0.5, 0.5, vault::DropZone::center}, {true, 0.5, 0.45, vault::DropZone::top},
                 {false, 0.3, 0.5, vault::DropZone::left},   {false, 0.31, 0.5, vault::DropZone::center},
                 {true, 0.1, 0.1, vault::DropZone::left},    {false, 0.95, 0.5, vault::DropZone::right},
                 {false, 0.5, 0.9, vault::DropZone::bottom}};
    for (const Zone &z : zones) EXPECT_EQ(zoneAt(z.tab, QPointF(z.x, z.y)), z.zone) << z.x << "," << z.y;
    EXPECT_EQ(zoneAt(false, std::nullopt), vault::DropZone::right);

    // The terminal's menu: blanks are no selection; the assistant only when it is on.
    using Entries = std::vector<std::pair<QString, QString>>;
    auto values = [](const Entries &entries) {
        QStringList out;
        for (const auto &entry : entries) out << entry.first;
        return out.join(',');
    };
    EXPECT_EQ(values(terminalMenuEntries(QStringLiteral("   "), false)), QStringLiteral("copy,paste"));
    EXPECT_EQ(values(terminalMenuEntries(QStringLiteral("x"), false)), QStringLiteral("copy,paste,-,hide"));
    EXPECT_EQ(values(terminalMenuEntries({}, true)), QStringLiteral("copy,paste,-,ask"));
}

TEST_F(Panes, SplitMoveAndMergeKeepTheTerminalsRunning)
{
    TerminalTab *tab = openLocal();
    TerminalTabView *tv = show(tab);
    PaneGrid *grid = tv->grid();
    ASSERT_TRUE(grid->cellOf(&tab->pane()));
    EXPECT_FALSE(grid->cellOf(&tab->pane())->header()) << "a lone pane has no header";
    WorkgroupScope workgroup;
    tab->workgroupScope = &workgroup;
    c->refresh();
    panesSettle();
    EXPECT_TRUE(grid->cellOf(&tab->pane())->header()) << "a lone pane of a workgroup has one";
    tab->workgroupScope = nullptr;
    c->refresh();
    panesSettle();
    EXPECT_FALSE(handlePaneKeys(*c, *tab, panesPress(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier)))
        << "focus mode needs two panes";

    // Ctrl+Shift+D splits to the right, Ctrl+Alt+Shift+D below.
    EXPECT_TRUE(handlePaneKeys(*c, *tab, panesPress(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier)));
    EXPECT_TRUE(
        handlePaneKeys(*c, *tab, panesPress(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)));
    ASSERT_EQ(tab->panes.size(), 3u);
    waitConnected(tab);
    panesSettle();
    TerminalPane *a = tab->panes[0].get();
    TerminalPane *b = tab->panes[1].get();
    TerminalPane *d = tab->panes[2].get();
    for (TerminalPane *pane : {a, b, d}) {
        ASSERT_TRUE(grid->cellOf(pane)) << "every pane has a cell";
        ASSERT_TRUE(grid->cellOf(pane)->header()) << "two or more panes show headers";
        EXPECT_TRUE(grid->cellOf(pane)->findChild<QWidget *>(QStringLiteral("pane-focus-") + pane->session().name()));
        EXPECT_TRUE(terminalViewOf(pane) && terminalViewOf(pane)->isVisible());
    }
    QPointer<terminal::TerminalView> termOfB = terminalViewOf(b);

    // B dropped on A's left edge: B now stands left of A, its terminal the same widget.
    ASSERT_FALSE(drop(grid->cellOf(a), dragData(a), {0.05, 0.5})) << "a pane is not dropped on itself";
    ASSERT_TRUE(drop(grid->cellOf(a), dragData(b), {0.05, 0.5}));
    panesSettle();
    ASSERT_TRUE(grid->cellOf(a) && grid->cellOf(b));
    EXPECT_LT(grid->cellOf(b)->mapTo(tv, QPoint(0, 0)).x(), grid->cellOf(a)->mapTo(tv, QPoint(0, 0)).x());
    EXPECT_EQ(terminalViewOf(b), termOfB.data()) << "the terminal view moved with its pane";
    b->session().write("echo moved-$((6*7))\r");
    EXPECT_TRUE(spinUntil([&] { return panesShows(*b, QStringLiteral("moved-42")); }));

    // The preview over a cell: a pane in the middle would swap, a tab there goes to the nearest side.
    const auto previewOf = [&](PaneCell *cell, QMimeData *data, QPointF share) -> std::optional<vault::DropZone> {
        const QPoint at(int(cell->width() * share.x()), int(cell->height() * share.y()));
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &enter);
        const std::optional<vault::DropZone> zone = cell->previewed();
        if (zone) {
            EXPECT_TRUE(cell->preview()->isVisible());
            EXPECT_TRUE(cell->preview()->findChild<QWidget *>(QStringLiteral("drop-zone-") + zoneName(*zone)));
        }
        QDragLeaveEvent leave;
        QApplication::sendEvent(cell, &leave);
        EXPECT_FALSE(cell->previewed()) << "leaving clears the preview";
        delete data;
        return zone;
    };
    EXPECT_EQ(previewOf(grid->cellOf(d), dragData(a), {0.5, 0.5}), vault::DropZone::center);
    TerminalTab *probe = openLocal();
    EXPECT_EQ(previewOf(grid->cellOf(d), dragData(probe), {0.5, 0.45}), vault::DropZone::top);
    EXPECT_EQ(previewOf(grid->cellOf(d), dragData(d), {0.5, 0.5}), std::nullopt) << "not onto itself";
    c->closeTab(probe);
    panesSettle();

    // The middle of a pane swaps the two.
    const QPoint beforeA = grid->cellOf(a)->mapTo(tv, QPoint(0, 0));
    const QPoint beforeD = grid->cellOf(d)->mapTo(tv, QPoint(0, 0));
    ASSERT_TRUE(drop(grid->cellOf(d), dragData(a), {0.5, 0.5}));
    EXPECT_EQ(grid->cellOf(a)->mapTo(tv, QPoint(0, 0)), beforeD);
    EXPECT_EQ(grid->cellOf(d)->mapTo(tv, QPoint(0, 0)), beforeA);

    // A second tab merged onto the bottom of D: its pane joins this tab, its session running.
    TerminalTab *other = openLocal();
    TerminalPane *merged = &other->pane();
    ASSERT_TRUE(drop(grid->cellOf(d), dragData(other), {0.5, 0.95}));
    ASSERT_EQ(c->tabs().size(), 1u) << "the dragged tab is gone";
    ASSERT_EQ(tab->panes.size(), 4u);
    panesSettle();
    ASSERT_TRUE(grid->cellOf(merged));
    EXPECT_GT(grid->cellOf(merged)->mapTo(tv, QPoint(0, 0)).y(), grid->cellOf(d)->mapTo(tv, QPoint(0, 0)).y());
    merged->session().write("echo merged-$((6*7))\r");
    EXPECT_TRUE(spinUntil([&] { return panesShows(*merged, QStringLiteral("merged-42")); }));

    // A tab too big to merge is refused: 13 panes and these 4 make more than 16.
    TerminalTab *big = openLocal();
    for (int i = 0; i < 12; ++i) c->split(big, false);
    ASSERT_EQ(big->panes.size(), 13u);
    EXPECT_FALSE(drop(grid->cellOf(d), dragData(big), {0.5, 0.95}));
    for (int i = 0; i < 3; ++i) c->split(big, false);
    ASSERT_EQ(big->panes.size(), 16u);
    EXPECT_TRUE(handlePaneKeys(*c, *big, panesPress(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier)));
    EXPECT_EQ(big->panes.size(), 16u) << "a full tab stays as it is";
    c->closeTab(big);
    panesSettle();

    // Focus moves follow the screen: from the merged pane (bottom) up reaches D.
    tab->focus = tab->paneIndex(merged);
    EXPECT_TRUE(focusPaneToward(*c, *tab, Direction::up));
    EXPECT_EQ(&tab->pane(), d);
    EXPECT_TRUE(handlePaneKeys(*c, *tab, panesPress(Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier)));
    EXPECT_EQ(&tab->pane(), merged);
    EXPECT_TRUE(handlePaneKeys(*c, *tab, panesPress(Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier)))
        << "handled with nothing to the right";
    EXPECT_EQ(&tab->pane(), merged);

    // Focus mode: the focused pane large, the others in a 300 px column with small headers.
    EXPECT_TRUE(handlePaneKeys(*c, *tab, panesPress(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier)));
    panesSettle();
    QWidget *column = grid->findChild<QWidget *>(QStringLiteral("pane-focus-column"));
    ASSERT_TRUE(column);
    EXPECT_EQ(column->width(), PaneGrid::focusColumnWidth);
    EXPECT_FALSE(grid->cellOf(a)->findChild<QWidget *>(QStringLiteral("pane-focus-") + a->session().name()))
        << "small headers have no focus button";
    EXPECT_TRUE(column->isAncestorOf(grid->cellOf(a)));
    // Clicking into a pane of the column makes it the large one.
    QTest::mouseClick(terminalViewOf(a), Qt::LeftButton, {}, QPoint(20, 20));
    panesSettle();
    EXPECT_EQ(&tab->pane(), a);
    EXPECT_FALSE(column && column->isAncestorOf(grid->cellOf(a)));
    EXPECT_TRUE(handlePaneKeys(*c, *tab, panesPress(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier)));
    panesSettle();
    EXPECT_FALSE(grid->findChild<QWidget *>(QStringLiteral("pane-focus-column")));

    // The close button of a header closes its pane, though the header showed a change of the pane
    // (it took the focus) between the press and the release.
    QPointer<QAbstractButton> close = grid->cellOf(merged)->findChild<QAbstractButton *>(QStringLiteral("pane-close-") +
                                                                                         merged->session().name());
    ASSERT_TRUE(close);
    ASSERT_NE(&tab->pane(), merged);
    const QPoint middle = close->rect().center();
    QTest::mousePress(close, Qt::LeftButton, {}, middle);
    tab->focus = tab->paneIndex(merged);
    c->refresh();
    panesSettle();
    // What a refresh dropped is gone before the release, as in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(
        grid->cellOf(merged)->findChild<QAbstractButton *>(QStringLiteral("pane-close-") + merged->session().name()),
        close.data())
        << "the button was made again";
    QTest::mouseRelease(close, Qt::LeftButton, {}, middle);
    panesSettle();
    EXPECT_EQ(tab->panes.size(), 3u);
    EXPECT_FALSE(tab->holds(merged));
}

TEST_F(Panes, TheFocusedPaneTakesTheKeyboardOnConnectAfterASplitAndAfterADialog)
{
    // The tab shows while its shell starts, with the keyboard on a button of the window, as after
    // a click on a server's Connect.
    c->openLocal();
    TerminalTab *tab = c->tabs().back().get();
    view = std::make_unique<TerminalTabView>(*c, *tab);
    view->resize(1000, 640);
    auto *button = new QPushButton(QStringLiteral("elsewhere"), view.get());
    view->show();
    QApplication::setActiveWindow(view.get());
    button->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), button);
    ASSERT_TRUE(spinUntil([tab] { return panesConnected(tab->pane()); }, 15000));
    panesSettle();
    EXPECT_EQ(QApplication::focusWidget(), terminalViewOf(&tab->pane())) << "connected";

    ASSERT_TRUE(handlePaneKeys(*c, *tab, panesPress(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier)));
    waitConnected(tab);
    panesSettle();
    ASSERT_EQ(&tab->pane(), tab->panes.back().get());
    EXPECT_EQ(QApplication::focusWidget(), terminalViewOf(&tab->pane())) << "the split's new pane";

    // A dialog gives the keyboard back to the pane it took it from.
    auto told = kit::dialogs::tell(view.get(), QStringLiteral("Title"), QStringLiteral("Text"));
    panesSettle();
    ASSERT_NE(QApplication::focusWidget(), terminalViewOf(&tab->pane()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    panesSettle();
    EXPECT_EQ(QApplication::focusWidget(), terminalViewOf(&tab->pane())) << "after the dialog";
}

TEST_F(Panes, DividersMoveWithinTheirLimits)
{
    TerminalTab *tab = openLocal();
    c->split(tab, false);
    TerminalTabView *tv = show(tab, {805, 400});
    auto *split = tv->grid()->findChild<SplitView *>();
    ASSERT_TRUE(split);
    ASSERT_EQ(split->available(), 800);
    QWidget *divider = split->findChild<QWidget *>(QStringLiteral("divider-1"));
    ASSERT_TRUE(divider);
    EXPECT_EQ(divider->width(), SplitView::dividerSize);
    // A real drag: 80 px right is a tenth of the branch.
    QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(2, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(82, 100), divider->mapToGlobal(QPointF(82, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(divider, &move);
    QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(82, 100));
    EXPECT_NEAR(tab->layout().sizes()[0], 0.6, 1e-9);
    // Far past the neighbour it stops at 0.08.
    split->dragDivider(1, 5000);
    EXPECT_NEAR(tab->layout().sizes()[1], 0.08, 1e-9);
    panesSettle();
    EXPECT_EQ(tv->grid()->findChild<SplitView *>(), split) << "a divider move does not rebuild the grid";
    // A branch whose dividers take all its space ignores drags.
    tv->resize(5, 400);
    panesSettle();
    const auto before = tab->layout().sizes();
    split->dragDivider(1, 30);
    EXPECT_EQ(tab->layout().sizes(), before);
}

TEST_F(Panes, SearchMarksMatchesInTheCoreAndEveryWayOfClosingClearsThem)
{
    TerminalTab *tab = openLocal();
    TerminalPane *first = &tab->pane();
    first->session().write("echo needle-$((6*7))\r");
    ASSERT_TRUE(spinUntil([&] { return panesShows(*first, QStringLiteral("needle-42")); }));
    c->split(tab, false);
    waitConnected(tab);
    TerminalPane *second = tab->panes[1].get();
    second->session().write("echo other-$((6*7))\r");
    ASSERT_TRUE(spinUntil([&] { return panesShows(*second, QStringLiteral("other-42")); }));
    TerminalTabView *tv = show(tab);

    const auto selection = [](TerminalPane *pane) { return pane->session().selectedText().value_or(QString()); };
    enum class Way { closeButton, escape, flagOff, tabLeft };
    for (Way way : {Way::closeButton, Way::escape, Way::flagOff, Way::tabLeft}) {
        SCOPED_TRACE(int(way));
        if (!tv->isVisible()) tv->show();
        tab->findOpen = true;
        c->refresh();
        panesSettle();
        SearchBar *bar = tv->searchBar();
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->query().isEmpty()) << "a new bar starts empty";
        bar->run(true);
        EXPECT_EQ(bar->result(), SearchBar::Result::none) << "nothing happens without a query";

        // The search follows the focused pane: a click into the first one.
        QTest::mouseClick(terminalViewOf(first), Qt::LeftButton, {}, QPoint(30, 30));
        panesSettle();
        ASSERT_EQ(&tab->pane(), first);
        QTest::keyClicks(bar->field(), QStringLiteral("absent-xyz"));
        bar->run(true);
        EXPECT_EQ(bar->result(), SearchBar::Result::notFound);
        EXPECT_TRUE(bar->findChild<QLabel *>(QStringLiteral("terminal-search-note"))->isVisible());
        QTest::keyClick(bar->field(), Qt::Key_Backspace);
        EXPECT_EQ(bar->result(), SearchBar::Result::none) << "typing hides the note";
        bar->field()->setText(QStringLiteral("needle-42"));
        QTest::keyClick(bar->field(), Qt::Key_Return);
        EXPECT_EQ(bar->result(), SearchBar::Result::found);
        EXPECT_TRUE(spinUntil([&] { return selection(first) == QStringLiteral("needle-42"); }))
            << "the core marks the match: " << selection(first).toStdString();
        // The other pane once it has the focus.
        QTest::mouseClick(terminalViewOf(second), Qt::LeftButton, {}, QPoint(30, 30));
        panesSettle();
        bar->field()->setText(QStringLiteral("other-42"));
        bar->run(true);
        EXPECT_TRUE(spinUntil([&] { return selection(second) == QStringLiteral("other-42"); }));

        switch (way) {
        case Way::closeButton:
            bar->findChild<QAbstractButton *>(QStringLiteral("terminal-search-close"))->click();
            break;
        case Way::escape:
            QTest::keyClick(bar->field(), Qt::Key_Escape);
            break;
        case Way::flagOff:
            tab->findOpen = false;
            c->refresh();
            break;
        case Way::tabLeft:
            tv->hide();
            break;
        }
        panesSettle();
        EXPECT_FALSE(tab->findOpen);
        EXPECT_FALSE(tv->searchBar());
        EXPECT_TRUE(spinUntil([&] { return selection(first).isEmpty() && selection(second).isEmpty(); }))
            << "both searched sessions are cleared";
    }
}

TEST_F(Panes, AFourPaneTabComesBackAfterARestart)
{
    appdata::DevicePrefs prefs;
    prefs.restoreTabs = true;
    TerminalTab *tab = openLocal();
    c->split(tab, false);
    c->split(tab, true);
    c->split(tab, false);
    ASSERT_EQ(tab->panes.size(), 4u);
    ASSERT_TRUE(c->applyLayout(tab, vault::LayoutPreset::grid));
    waitConnected(tab);
    {
        TabRestore restore(*c, prefs);
        restore.saveNow();
    }
    ASSERT_TRUE(prefs.lastTabs);
    for (const auto &t : std::vector(c->tabs())) c->closeTab(t.get());
    panesSettle();
    controller.reset();

    // The next launch.
    controller = std::make_unique<AppController>(data);
    c = controller.get();
    c->fillFromOpenTabs = false;
    TabRestore restore(*c, prefs);
    ASSERT_EQ(restore.reopen(restore.saved()), 1);
    ASSERT_EQ(c->tabs().size(), 1u);
    TerminalTab *back = c->tabs()[0].get();
    ASSERT_EQ(back->panes.size(), 4u);
    waitConnected(back);
    TerminalTabView *tv = show(back, {1100, 680});
    // Two rows of two, each pane with its own running shell.
    std::vector<QPoint> corners;
    for (const auto &pane : back->panes) {
        terminal::TerminalView *term = terminalViewOf(pane.get());
        ASSERT_TRUE(term && term->isVisible());
        corners.push_back(term->mapTo(tv, QPoint(0, 0)));
        pane->session().write(QStringLiteral("echo pane-%1-$((6*7))\r").arg(back->paneIndex(pane.get())).toUtf8());
    }
    EXPECT_EQ(corners[0].y(), corners[1].y());
    EXPECT_EQ(corners[2].y(), corners[3].y());
    EXPECT_LT(corners[0].y(), corners[2].y());
    EXPECT_LT(corners[0].x(), corners[1].x());
    for (const auto &pane : back->panes)
        EXPECT_TRUE(spinUntil(
            [&] { return panesShows(*pane, QStringLiteral("pane-%1-42").arg(back->paneIndex(pane.get()))); }));

    // Screenshots, dark and light, with the first pane focused and broadcast on.
    back->focus = 0;
    c->setBroadcast(back->scope(), true);
    c->excludeFromBroadcast(back, back->panes[3].get(), true);
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        c->refresh();
        panesSettle();
        tv->repaint();
        const QString file = panesOutputPath(QStringLiteral("four-pane-tab") +
                                             (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png"));
        EXPECT_TRUE(tv->grab().save(file)) << file.toStdString();
    }
    kit::T::usePalette(kit::Brightness::dark);
}

TEST_F(Panes, TheDeckTilesEveryTabAndTypingToAllAsksBeforeProduction)
{
    auto asker = std::make_shared<CountingAsker>();
    c->setAsker(asker);
    TerminalTab *one = openLocal();
    TerminalTab *two = openLocal();
    // A local shell standing for a production server.
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("prod-db");
    host->environment = QStringLiteral("production");
    terminal::TerminalSession *session = c->newSessionFor(QStringLiteral("prod-db"), nullptr);
    session->openLocal();
    auto prodTab = std::make_shared<TerminalTab>(std::vector{std::make_shared<TerminalPane>(session, host)},
                                                 QStringLiteral("prod-db"), host);
    c->addTab(prodTab);
    TerminalTab *prod = prodTab.get();
    ASSERT_TRUE(spinUntil([&] { return panesConnected(prod->pane()); }, 15000));
    ASSERT_TRUE(c->isProductionPane(prod->pane()));

    SessionDeck deck(*c);
    for (int i = 0; i < 4; ++i) deck.addWidget(new QWidget);
    for (const auto &tab : c->tabs()) deck.addWidget(new SessionTile(*c, *tab, new TerminalTabView(*c, *tab)));
    deck.resize(1200, 760);
    deck.show();
    c->showTab(0);
    deck.setCurrentIndex(4);
    panesSettle();
    EXPECT_FALSE(deck.tiled());
    EXPECT_FALSE(deck.tiles()[1]->isVisible()) << "one tab at a time";

    // The tab bar's buttons: the tile switch always, "Type to all" while tiled.
    TileBarButtons buttons(*c);
    buttons.show();
    EXPECT_TRUE(TileBarButtons::wanted(*c));
    auto *chip = buttons.findChild<QAbstractButton *>(QStringLiteral("tile-write-all"));
    auto *toggle = buttons.findChild<QAbstractButton *>(QStringLiteral("tile-toggle"));
    ASSERT_TRUE(chip && toggle);
    EXPECT_FALSE(chip->isVisible());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Tile all sessions  Ctrl+Shift+G"));
    toggle->click();
    panesSettle();
    ASSERT_TRUE(deck.tiled());
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Back to tabs  Ctrl+Shift+G"));
    const std::vector<QRect> rects = tileRects(3, deck.size());
    const auto tiles = deck.tiles();
    ASSERT_EQ(tiles.size(), 3u);
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_TRUE(tiles[i]->isVisible());
        EXPECT_EQ(tiles[i]->geometry(), rects[i]) << i;
        EXPECT_TRUE(tiles[i]->header()->isVisible());
    }
    // A click on a tile's terminal brings its tab in.
    QTest::mouseClick(terminalViewOf(&two->pane()), Qt::LeftButton, {}, QPoint(30, 30));
    panesSettle();
    EXPECT_EQ(c->currentTab(), two);

    // Typing to all: the panel along the bottom, every tile hearing.
    c->setTileWriting(true);
    panesSettle();
    TileWritePanel *panel = deck.writePanel();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->geometry(),
              QRect(0, deck.height() - SessionDeck::panelHeight, deck.width(), SessionDeck::panelHeight));
    EXPECT_EQ(panel->title()->text(), QStringLiteral("Typing to 3 sessions"));
    EXPECT_EQ(tiles[2]->borderColour(), kit::T::danger()) << "a production tile in the danger tone";
    // A click on a tile while typing leaves it out and never reaches its terminal.
    QTest::mouseClick(tiles[2]->overlay(), Qt::LeftButton, {}, QPoint(40, 40));
    panesSettle();
    EXPECT_TRUE(c->tileLeftOut().contains(prod));
    EXPECT_EQ(panel->title()->text(), QStringLiteral("Typing to 2 sessions"));
    panel->field()->setText(QStringLiteral("echo all-$((6*7))"));
    awaitTask(panel->send());
    EXPECT_EQ(asker->asked, 0) << "no production pane hears";
    EXPECT_TRUE(panel->field()->text().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return panesShows(one->pane(), "all-42") && panesShows(two->pane(), "all-42"); }));
    EXPECT_FALSE(panesShows(prod->pane(), "all-42"));

    // A pane at a password prompt never gets the line: it would be typed as the secret.
    two->pane().session().write(QByteArray("stty -echo; printf 'Password:'; read pw; stty echo; echo \"got[$pw]\"\r"));
    ASSERT_TRUE(spinUntil([&] { return two->pane().session().asksSecret(); }, 10000));
    panel->field()->setText(QStringLiteral("echo sec-$((6*7))"));
    awaitTask(panel->send());
    EXPECT_TRUE(spinUntil([&] { return panesShows(one->pane(), "sec-42"); }));
    two->pane().session().write(QByteArray("\r"));
    EXPECT_TRUE(spinUntil([&] { return panesShows(two->pane(), "got[]"); }));
    EXPECT_FALSE(panesShows(two->pane(), "got[echo")) << "the broadcast line reached the prompt";

    // Back in: a harmless line goes to production unasked; one the command check flags asks once
    // for all the panes, and a no types into none of them and keeps the text.
    QTest::mouseClick(tiles[2]->overlay(), Qt::LeftButton, {}, QPoint(40, 40));
    panesSettle();
    panel->field()->setText(QStringLiteral("echo prod-$((6*7))"));
    awaitTask(panel->send());
    EXPECT_EQ(asker->asked, 0);
    EXPECT_TRUE(spinUntil([&] { return panesShows(prod->pane(), "prod-42") && panesShows(one->pane(), "prod-42"); }));
    asker->answer = false;
    const QString flagged = QStringLiteral("rm -rf /boot/qv-absent-file; echo flag-$((6*7))");
    panel->field()->setText(flagged);
    awaitTask(panel->send());
    EXPECT_EQ(asker->asked, 1);
    ASSERT_EQ(asker->lines.size(), 1);
    EXPECT_FALSE(asker->lines.front().isEmpty()) << "the warning is shown";
    EXPECT_EQ(panel->field()->text(), flagged) << "declined: the text stays";
    asker->answer = true;
    awaitTask(panel->send());
    EXPECT_EQ(asker->asked, 2);
    EXPECT_TRUE(spinUntil([&] { return panesShows(prod->pane(), "flag-42") && panesShows(one->pane(), "flag-42"); }));

    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        c->refresh();
        panesSettle();
        const QString file = panesOutputPath(QStringLiteral("tiles-typing") +
                                             (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png"));
        EXPECT_TRUE(deck.grab().save(file)) << file.toStdString();
    }
    kit::T::usePalette(kit::Brightness::dark);

    // Escape ends typing to all, the tiles stay; closing down to one tab ends the tile view.
    QTest::keyClick(panel->field(), Qt::Key_Escape);
    panesSettle();
    EXPECT_FALSE(c->tileWriting());
    EXPECT_FALSE(deck.writePanel());
    EXPECT_TRUE(deck.tiled());
    // A double click on a tile's header ends the tile view on its tab.
    QTest::mouseDClick(tiles[0]->header(), Qt::LeftButton, {}, QPoint(80, 12));
    panesSettle();
    EXPECT_FALSE(deck.tiled());
    EXPECT_EQ(c->currentTab(), one);
    c->setTiled(true);
    panesSettle();
    EXPECT_TRUE(deck.tiled());
    c->closeTab(prod);
    c->closeTab(two);
    panesSettle();
    EXPECT_FALSE(deck.tiled());
}

TEST_F(Panes, NoticesFollowTheSessionAndThePane)
{
    TerminalTab *tab = openLocal();
    TerminalTabView *tv = show(tab);
    TerminalPane *pane = &tab->pane();
    auto *notices = tv->findChild<PaneNotices *>();
    ASSERT_TRUE(notices);
    EXPECT_TRUE(notices->keys().isEmpty());
    terminal::TerminalSession &s = pane->session();

    struct Case {
        bool recording, failed, full, idle;
        const char *key;
        const char *text;
    } cases[] = {
        {true, false, true, false, "recording-indicator", "Recording"},
        {false, false, true, true, "recording-notice", "Recording stopped for inactivity."},
        {false, false, true, false, "recording-notice",
         "Recording stopped: the storage limit was reached. Nothing was deleted."},
        {false, true, false, false, "recording-notice", "Recording stopped: the file could not be written."},
    };
    for (const Case &k : cases) {
        s.setRecording(k.recording, k.failed, k.full, k.idle);
        panesSettle();
        ASSERT_EQ(notices->keys(), QStringList{QString::fromLatin1(k.key)}) << k.text;
        EXPECT_EQ(notices->card(QString::fromLatin1(k.key))->text(), QString::fromUtf8(k.text));
    }
    notices->card(QStringLiteral("recording-notice"))
        ->findChild<QAbstractButton *>(QStringLiteral("recording-close"))
        ->click();
    panesSettle();
    EXPECT_TRUE(notices->keys().isEmpty());
    EXPECT_FALSE(s.recordingFailed());

    // Cards of the session alerts about keeping the session in tmux.
    c->alerts().keptBeside(s);
    c->alerts().keepFailed(s);
    panesSettle();
    EXPECT_EQ(notices->keys(), (QStringList{QStringLiteral("keep-failed"), QStringLiteral("kept-beside")}));
    ASSERT_TRUE(notices->card(QStringLiteral("keep-failed")));
    EXPECT_TRUE(
        notices->card(QStringLiteral("keep-failed"))->findChild<QWidget *>(QStringLiteral("keep-failed-retry")));
    // A card's leading icon is painted in the theme in force, also after a switch.
    const auto iconIn = [](QWidget *card, const QColor &colour) {
        const QImage image = card->grab().toImage();
        for (int y = image.height() / 2 - 7; y <= image.height() / 2 + 7; ++y)
            for (int x = 12; x < 27; ++x)
                if (kit_test::sameColour(image.pixelColor(x, y), colour)) return true;
        return false;
    };
    for (const kit::Brightness brightness : {kit::Brightness::light, kit::Brightness::dark}) {
        kit::applyAppearance(brightness);
        panesSettle();
        EXPECT_TRUE(iconIn(notices->card(QStringLiteral("kept-beside")), kit::T::textMuted()))
            << (brightness == kit::Brightness::light ? "light" : "dark");
    }
    notices->card(QStringLiteral("keep-failed"))
        ->findChild<QAbstractButton *>(QStringLiteral("keep-failed-close"))
        ->click();
    notices->card(QStringLiteral("kept-beside"))
        ->findChild<QAbstractButton *>(QStringLiteral("kept-beside-close"))
        ->click();
    panesSettle();
    EXPECT_TRUE(notices->keys().isEmpty());

    pane->reconnected = true;
    c->refresh();
    panesSettle();
    ASSERT_EQ(notices->keys(), QStringList{QStringLiteral("reconnected-note")});
    notices->card(QStringLiteral("reconnected-note"))
        ->findChild<QAbstractButton *>(QStringLiteral("reconnected-close"))
        ->click();
    panesSettle();
    EXPECT_FALSE(pane->reconnected);
    EXPECT_TRUE(notices->keys().isEmpty());

    // Left alone, the note goes by itself.
    const auto stays = PaneNotices::passingTime();
    PaneNotices::passingTime() = std::chrono::milliseconds(1);
    pane->reconnected = true;
    c->refresh();
    panesSettle();
    EXPECT_EQ(notices->keys(), QStringList{QStringLiteral("reconnected-note")});
    EXPECT_TRUE(spinUntil([&] { return !pane->reconnected && notices->keys().isEmpty(); }));
    PaneNotices::passingTime() = stays;
}

// A local terminal at sudo's prompt: the watch sees the prompt, but a pane without a server has
// no password to offer, so the card stays away, also when the pane view refreshes later.
TEST_F(Panes, ALocalTerminalAtAPasswordPromptShowsNoCard)
{
    TerminalTab *tab = openLocal();
    TerminalTabView *tv = show(tab);
    auto *card = tv->findChild<PasswordHintCard *>();
    ASSERT_TRUE(card);
    terminal::TerminalView *term = terminalViewOf(&tab->pane());
    ASSERT_TRUE(term);
    // The prompt starts a row of its own, also when the shell prints its own prompt late.
    QTest::keyClicks(term, QStringLiteral("printf '\\n[sudo] password for alice: '; read answer"));
    QTest::keyClick(term, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return card->watch().shown(); }, 15000))
        << tab->pane().session().screenRows().join('\n').toStdString();
    panesSettle();
    EXPECT_FALSE(card->isVisible());
    c->refresh();
    panesSettle();
    EXPECT_FALSE(card->isVisible()) << "the pane view's refresh shows no empty card";
}

TEST_F(Panes, TabDragsMarkTheirSlotHoverShowsATabAndDropsOutsideMakeAWindow)
{
    TerminalTab *one = openLocal();
    TerminalTab *two = openLocal();
    openLocal();
    const QString main = shell::WindowManager::mainViewId;
    shell::TabSlotHint &hint = shell::WindowManager::tabSlotHint();
    // The main tab bar: tabs 100 px wide along the top 30 px.
    shell::WindowManager::tabBarSlots().insert(main, [](QPointF p) -> std::optional<int> {
        if (p.y() > 30) return std::nullopt;
        return int(p.x() / 100 + 0.5);
    });
    TabSlotMark mark(main, [] { return std::vector<QRect>{{0, 0, 100, 30}, {100, 0, 100, 30}, {200, 0, 100, 30}}; });
    TabSlotFollow::start(c);
    TabSlotFollow::update(c, main, one, {0, 10});
    EXPECT_FALSE(hint.value()) << "the tab's own place";
    TabSlotFollow::update(c, main, one, {100, 10});
    EXPECT_FALSE(hint.value()) << "just after itself is its own place too";
    TabSlotFollow::update(c, main, one, {200, 10});
    ASSERT_TRUE(hint.value());
    EXPECT_EQ(*hint.value(), std::make_pair(2, main));
    ASSERT_TRUE(mark.markRect());
    EXPECT_EQ(mark.markRect()->center().x(), 197);
    TabSlotFollow::update(c, main, one, {300, 10});
    ASSERT_TRUE(mark.markRect());
    EXPECT_EQ(mark.markRect()->left(), 300 - 2 - 1) << "past the end: the last tab's right edge";
    TabSlotFollow::update(c, main, one, {200, 200});
    EXPECT_FALSE(hint.value()) << "off the bar, with no other window known";
    TabSlotFollow::update(c, main, one, {200, 10});
    TabSlotFollow::end();
    EXPECT_FALSE(hint.value());
    shell::WindowManager::tabBarSlots().remove(main);

    // Hovering a dragged tab over another tab's slot shows that tab once, after 650 ms of moves.
    qint64 now = 0;
    const auto systemClock = TabDropSlot::clock();
    TabDropSlot::clock() = [&now] { return now; };
    int shown = 0;
    TabDropSlot slot(*c, *two, [&] { ++shown; }, nullptr, {});
    EXPECT_TRUE(slot.accepts(one));
    EXPECT_FALSE(slot.accepts(two));
    for (const auto &[at, count] :
         std::vector<std::pair<qint64, int>>{{0, 0}, {600, 0}, {650, 0}, {651, 1}, {3000, 1}}) {
        now = at;
        slot.moved();
        EXPECT_EQ(shown, count) << at;
    }
    slot.left();
    now = 4000;
    slot.moved();
    now = 4700;
    slot.moved();
    EXPECT_EQ(shown, 2) << "a new hover fires again";
    TabDropSlot::clock() = systemClock;

    // A drag no target took: inside the window it is the drop-inside action's, outside (or where
    // the outside test says so) a new window's frame at the point, 900 x 560.
    QWidget window;
    window.resize(400, 300);
    window.show();
    panesSettle();
    std::optional<vault::SavedFrame> frame;
    std::optional<QPoint> inside;
    DragOutside outside;
    outside.dropOutside = [&](vault::SavedFrame f) { frame = f; };
    outside.dropInside = [&](QPoint p) { inside = p; };
    dragEnded(&window, {50, 50}, outside);
    EXPECT_EQ(inside, QPoint(50, 50));
    EXPECT_FALSE(frame);
    dragEnded(&window, {500, 40}, outside);
    ASSERT_TRUE(frame);
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(frame->x, origin.x() + 500);
    EXPECT_EQ(frame->y, origin.y() + 40);
    EXPECT_EQ(frame->w, 900);
    EXPECT_EQ(frame->h, 560);
    frame.reset();
    inside.reset();
    outside.outsideTest = [](QPoint) { return true; };
    dragEnded(&window, {50, 50}, outside);
    EXPECT_TRUE(frame);
    EXPECT_FALSE(inside);
}

TEST_F(Panes, TheTerminalMenuCopiesTheSelection)
{
    TerminalTab *tab = openLocal();
    TerminalPane *pane = &tab->pane();
    pane->session().write("echo menu-$((6*7))\r");
    ASSERT_TRUE(spinUntil([&] { return panesShows(*pane, QStringLiteral("menu-42")); }));
    TerminalTabView *tv = show(tab);
    appdata::DevicePrefs::shared().commandAssist = false;
    PaneView *paneView = tv->paneViewOf(pane);
    ASSERT_TRUE(paneView);

    // Opens the menu, notes its entries and picks one (none: dismissed).
    const auto pick = [&](const QString &key) {
        QStringList entries;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) return;
            poll.stop();
            for (QAction *action : menu->actions())
                entries << (action->isSeparator() ? QStringLiteral("-")
                                                  : action->objectName() + (action->isEnabled() ? "" : " (off)"));
            QAction *chosen = key.isEmpty() ? nullptr : menu->findChild<QAction *>(key);
            if (chosen) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        poll.start(10);
        awaitTask(paneView->openMenu(paneView->mapToGlobal(QPoint(40, 40))));
        return entries.join(',');
    };
    EXPECT_EQ(pick({}), QStringLiteral("term-menu-copy (off),term-menu-paste")) << "nothing selected";

    ASSERT_TRUE(SearchCore::current().search(pane->session().id(), QStringLiteral("menu-42"), false));
    ASSERT_TRUE(spinUntil([&] { return pane->session().selectedText() == QStringLiteral("menu-42"); }));
    QApplication::clipboard()->clear();
    EXPECT_EQ(pick(QStringLiteral("term-menu-copy")),
              QStringLiteral("term-menu-copy,term-menu-paste,-,term-menu-hide-value"));
    EXPECT_TRUE(spinUntil([] { return QApplication::clipboard()->text() == QStringLiteral("menu-42"); }));
    appdata::DevicePrefs::shared().commandAssist = true;
}

TEST(PaneViewStates, CurtainBannerAndClosedBannerFollowTheSession)
{
    vault::AppData data;
    AppController c(data);
    auto fake = std::make_shared<FakeCore>();
    c.setSessionCore(fake);
    c.setControllerCore(std::make_shared<FakeControllerCore>());
    int banners = 0;
    // A closed banner that counts how often the view asks for one; no side panel.
    class CountedBanner final : public TabPanels {
    public:
        explicit CountedBanner(int &made) : _made(made) { }
        QWidget *sidePanel(TabViewServices, TerminalTab &) override { return nullptr; }
        QWidget *closedBanner(TabViewServices, TerminalTab &, TerminalPane &) override
        {
            ++_made;
            auto *banner = new QLabel(QStringLiteral("closed"));
            banner->setObjectName(QStringLiteral("closed-banner"));
            return banner;
        }

    private:
        int &_made;
    };
    std::unique_ptr<TabPanels> before = tabPanels().provide(std::make_unique<CountedBanner>(banners));
    struct Case {
        const char *what;
        std::optional<std::string> error;
        bool curtain, closedBanner;
    } cases[] = {
        {"failed to log in: the connect screen", std::string("Permission denied"), true, false},
        {"the connection was lost: the terminal and the closed banner", std::string("the connection was lost"), false,
         true},
        {"ended without error: the closed banner", std::nullopt, false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        c.openLocal();
        TerminalTab *tab = c.tabs().back().get();
        const uint64_t id = tab->pane().session().id();
        TerminalTabView view(c, *tab);
        view.resize(800, 500);
        view.show();
        panesSettle();
        PaneView *pane = view.paneViewOf(&tab->pane());
        ASSERT_TRUE(pane);
        EXPECT_TRUE(pane->curtainShown()) << "connecting";
        fake->connect(id);
        fake->streams.at(id).push(wire::TerminalEventBanner{"prod.example",
                                                            "Welcome\x1b[31m to \xe2\x80\xae"
                                                            "prod\x07"});
        ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }));
        panesSettle();
        EXPECT_FALSE(pane->curtainShown());
        auto *bar = pane->findChild<QWidget *>(QStringLiteral("server-banner-bar"));
        ASSERT_TRUE(bar && bar->isVisible());
        EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("server-banner-text"))->text(),
                  QStringLiteral("Welcome to prod"))
            << "server text shown without escapes, bidi and control characters";
        EXPECT_LE(pane->terminal()->geometry().top(), bar->geometry().bottom() + 1);
        EXPECT_GE(pane->terminal()->geometry().top(), bar->height()) << "the terminal sits below the bar";
        bar->findChild<QAbstractButton *>(QStringLiteral("server-banner-close"))->click();
        panesSettle();
        EXPECT_FALSE(bar->isVisible());
        fake->closeWith(id, k.error);
        ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::closed; }));
        panesSettle();
        EXPECT_EQ(pane->curtainShown(), k.curtain);
        QWidget *closed = pane->findChild<QWidget *>(QStringLiteral("closed-banner"));
        EXPECT_EQ(closed && closed->isVisible(), k.closedBanner);
        c.closeTab(tab);
        panesSettle();
    }
    EXPECT_EQ(banners, 2);
    tabPanels().provide(std::move(before));
}

// A split tab, so the tab view's background shows beside the divider: neither a change of
// another tab nor a new font repaints the view, a new background does.
TEST(PaneViewStates, TheTabViewRepaintsOnlyForANewBackground)
{
    vault::AppData data;
    AppController c(data);
    auto fake = std::make_shared<FakeCore>();
    c.setSessionCore(fake);
    c.setControllerCore(std::make_shared<FakeControllerCore>());
    c.openLocal();
    TerminalTab *tab = c.tabs().back().get();
    c.split(tab, false);
    ASSERT_EQ(tab->panes.size(), 2u);
    for (const auto &pane : tab->panes) fake->connect(pane->session().id());
    ASSERT_TRUE(spinUntil([&] { return panesConnected(*tab->panes[0]) && panesConnected(*tab->panes[1]); }));
    {
        TerminalTabView view(c, *tab);
        view.resize(800, 500);
        view.show();
        panesSettle();
        workspace_tests::PaintCount paints(&view);
        const QColor first = c.theme().background;
        const QColor other = first == QColor(0x10, 0x20, 0x30) ? QColor(0x30, 0x20, 0x10) : QColor(0x10, 0x20, 0x30);
        struct Case {
            const char *what;
            std::function<void()> change;
            bool repaints;
        } cases[] = {
            {"another tab opens",
             [&] {
                 c.openLocal();
                 fake->connect(c.tabs().back()->pane().session().id());
             },
             false},
            {"a new font",
             [&] {
                 terminal::TerminalFont font = c.font();
                 font.size += 2;
                 c.setFont(font);
             },
             false},
            {"a new background",
             [&] {
                 terminal::TerminalTheme theme = c.theme();
                 theme.background = other;
                 c.setTheme(theme);
             },
             true},
        };
        for (const Case &k : cases) {
            SCOPED_TRACE(k.what);
            paints.paints = 0;
            k.change();
            panesSettle();
            EXPECT_EQ(paints.paints > 0, k.repaints) << paints.paints << " paints";
        }
    }
    for (const auto &open : std::vector(c.tabs())) c.closeTab(open.get());
    panesSettle();
}
