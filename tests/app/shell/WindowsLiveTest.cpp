// The menu bar and the detached windows offscreen over a real vault, the real core library and
// real local shells, with the host's own window channel answering frames: detaching and moving
// tabs back with their sessions running, the close question, drops at screen points, the menu
// items' states, the Linux chords, and a locked app that runs nothing. Screenshots of the opened
// menu bar and a detached window are written to the build tree, dark and light.
#include "app/channels/BinaryMessenger.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/DetachedWindowView.h"
#include "app/shell/MenuBar.h"
#include "app/shell/WindowManager.h"
#include "data/DevicePrefs.h"
#include "host/MainWindow.h"
#include "host/WindowBridge.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/ShellPrompt.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QTest>

using namespace app;
using shell::DetachedWindow;
using shell::MenuBar;
using shell::WindowManager;
using Command = MenuBar::Command;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString windowsLiveOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

bool windowsLiveConnected(const TerminalPane &pane)
{
    return pane.session().state() == terminal::SessionState::connected;
}
bool windowsLiveShows(const TerminalPane &pane, const QString &text)
{
    return pane.session().screenRows().join('\n').contains(text);
}

vault::SavedFrame windowsLiveAt(double x, double y, double w = 900, double h = 560)
{
    vault::SavedFrame f;
    f.x = x;
    f.y = y;
    f.w = w;
    f.h = h;
    return f;
}

void windowsLiveSettle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Before a picture: the views a move replaced are gone, not painted under the new ones
// (processEvents leaves widgets given to deleteLater standing).
void windowsLiveSettleForPicture()
{
    windowsLiveSettle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    windowsLiveSettle();
}

bool activate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return spinUntil([window] { return window->isActiveWindow(); }, 3000);
}

// The main window of the host with its window channel on a paired messenger, the controller of
// a real vault with its window manager, and the main window's menu bar over a text field.
class Windows : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        if (HasFatalFailure()) return;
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
        field = new QLineEdit;
        field->setObjectName(QStringLiteral("main-field"));
        main->setCentralWidget(field);
        bar = new MenuBar(*c, main.get());
        main->setMenuBar(bar);
        main->move(0, 0);
        main->resize(800, 600);
        main->show();
        appdata::DevicePrefs::shared().commandAssist = true;
    }

    void TearDown() override
    {
        if (controller) {
            for (const auto &tab : c->allTabs()) c->closeTab(tab.get());
            windowsLiveSettle();
            controller.reset();
        }
        main.reset();
        windowsLiveSettle();
        RealVault::TearDown();
    }

    TerminalTab *openLocal()
    {
        c->openLocal();
        TerminalTab *tab = c->tabs().back().get();
        EXPECT_TRUE(spinUntil([tab] { return windowsLiveConnected(tab->pane()); }, 15000));
        return tab;
    }

    std::unique_ptr<real_vault_test::Model> model;
    channels::BinaryMessenger hostEnd, appEnd;
    std::unique_ptr<host::MainWindow> main;
    std::unique_ptr<host::WindowBridge> bridge;
    std::unique_ptr<AppController> controller;
    AppController *c = nullptr;
    WindowManager *m = nullptr;
    MenuBar *bar = nullptr;
    QLineEdit *field = nullptr;
};

QWidget *cardIn(QWidget *context)
{
    const auto *host = kit::ModalHost::of(context);
    return host && host->top() ? host->top()->layer()->card() : nullptr;
}

} // namespace

TEST_F(Windows, ATabDetachesAndComesBackWithItsSessionRunning)
{
    openLocal();
    TerminalTab *tab = openLocal();
    const std::shared_ptr<TerminalTab> held = c->tabs()[1];
    terminal::TerminalSession *session = &tab->pane().session();

    DetachedWindow *window = awaitTask(m->detachTab(tab));
    ASSERT_TRUE(window);
    EXPECT_EQ(c->tabs().size(), 1u) << "the tab left the main window";
    EXPECT_EQ(m->windowOf(tab), window);
    EXPECT_EQ(c->allTabs().size(), 2u) << "the controller still counts it";
    EXPECT_EQ(c->tabOf(&tab->pane()), tab);
    EXPECT_TRUE(window->view()->isVisible());
    EXPECT_EQ(window->view()->windowTitle(), QStringLiteral("Quorvane: Local Terminal"));
    EXPECT_EQ(window->view()->tabBar()->tabText(0), QStringLiteral("Local terminal"));
    ASSERT_TRUE(window->view()->viewOf(&tab->pane())) << "the pane has a terminal view in its window";
    EXPECT_EQ(&tab->pane().session(), session);
    session->write("echo detached-$((6*7))\r");
    EXPECT_TRUE(spinUntil([&] { return windowsLiveShows(tab->pane(), QStringLiteral("detached-42")); }));

    // Detaching the only tab of a detached window into a new one ends the old window.
    QPointer<shell::DetachedWindowView> oldView = window->view();
    DetachedWindow *again = awaitTask(m->detachTab(tab));
    ASSERT_TRUE(again);
    EXPECT_TRUE(!oldView || oldView->isHidden());
    EXPECT_TRUE(window->destroyed());
    ASSERT_EQ(m->windows().size(), 1u);
    EXPECT_EQ(m->windows()[0], again);

    m->moveToMain(tab);
    ASSERT_EQ(c->tabs().size(), 2u);
    EXPECT_EQ(c->tabs()[1], held) << "the same tab, at the end";
    EXPECT_EQ(c->active(), 1) << "and shown";
    EXPECT_TRUE(spinUntil([&] { return m->windows().empty(); })) << "an emptied window closes";
    EXPECT_EQ(&tab->pane().session(), session);
    EXPECT_TRUE(windowsLiveConnected(tab->pane()));
    session->write("echo back-$((6*7))\r");
    EXPECT_TRUE(spinUntil([&] { return windowsLiveShows(tab->pane(), QStringLiteral("back-42")); }));
}

TEST_F(Windows, TheWindowInFrontStaysTheLastActiveOneWhileTheAppIsNot)
{
    openLocal();
    TerminalTab *tab = openLocal();
    DetachedWindow *window = awaitTask(m->detachTab(tab));
    ASSERT_TRUE(window);
    // A link from the browser comes while no window of the app is active: the dialog goes to
    // the window that was in front, the detached one here, the main one once it came after.
    ASSERT_TRUE(activate(window->view()));
    QApplication::setActiveWindow(nullptr);
    ASSERT_TRUE(spinUntil([] { return QApplication::activeWindow() == nullptr; }, 3000));
    EXPECT_EQ(m->inFront(), window);
    EXPECT_EQ(m->dialogContext(), window->context());
    ASSERT_TRUE(activate(main.get()));
    QApplication::setActiveWindow(nullptr);
    ASSERT_TRUE(spinUntil([] { return QApplication::activeWindow() == nullptr; }, 3000));
    EXPECT_EQ(m->inFront(), nullptr);
    EXPECT_EQ(m->dialogContext(), main.get());
}

TEST_F(Windows, ClosingADetachedWindowAsksAboutItsSessions)
{
    enum class Way { closeButton, menuChord };
    struct Case {
        const char *what;
        Way way;
        const char *button;
        size_t mainTabsAfter;
        bool windowStays;
        bool sessionsRun;
    } cases[] = {
        {"Cancel leaves everything in place", Way::closeButton, "close-window-cancel", 0, true, true},
        {"Close sessions closes its tabs", Way::menuChord, "close-window-sessions", 0, false, false},
        {"Back to main window returns both tabs", Way::closeButton, "close-window-main", 2, false, true},
    };
    for (const Case &test : cases) {
        TerminalTab *first = openLocal();
        c->split(first, false);
        ASSERT_TRUE(spinUntil([&] { return windowsLiveConnected(*first->panes[1]); }, 15000));
        TerminalTab *second = openLocal();
        std::vector<std::shared_ptr<TerminalPane>> panes = first->panes;
        panes.push_back(second->panes[0]);
        DetachedWindow *window = awaitTask(m->detachTab(first));
        m->moveToWindow(second, window, std::nullopt);
        ASSERT_EQ(window->tabs().size(), 2u);
        ASSERT_TRUE(c->tabs().empty());
        QPointer<shell::DetachedWindowView> view = window->view();

        if (test.way == Way::closeButton) {
            view->close();
        } else {
            ASSERT_TRUE(activate(view));
            window->show(1);
            windowsLiveSettle();
            QWidget *focus = QApplication::focusWidget();
            ASSERT_TRUE(qobject_cast<terminal::TerminalView *>(focus)) << "a terminal has the keys";
            QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
        }
        ASSERT_TRUE(spinUntil([&] { return cardIn(window->context()) != nullptr; })) << test.what;
        QWidget *card = cardIn(window->context());
        QStringList texts;
        for (const auto *label : card->findChildren<kit::KitLabel *>()) texts << label->text();
        const QString shown = texts.join('|');
        EXPECT_TRUE(shown.contains(QStringLiteral("Close this window?"))) << test.what;
        EXPECT_TRUE(shown.contains(
            QStringLiteral("3 sessions are open here. They can go back to the main window and keep running.")))
            << shown.toStdString();
        QWidget *button = card->findChild<QWidget *>(QString::fromLatin1(test.button));
        ASSERT_TRUE(button) << test.button;
        QTest::mouseClick(button, Qt::LeftButton);
        windowsLiveSettle();
        EXPECT_TRUE(spinUntil([&] { return bool(view) == test.windowStays; })) << test.what;
        EXPECT_EQ(c->tabs().size(), test.mainTabsAfter) << test.what;
        for (const auto &pane : panes)
            EXPECT_EQ(!pane->disposed() && windowsLiveConnected(*pane), test.sessionsRun) << test.what;
        if (test.windowStays) {
            EXPECT_EQ(window->tabs().size(), 2u) << test.what;
        }
        for (const auto &tab : c->allTabs()) c->closeTab(tab.get());
        ASSERT_TRUE(spinUntil([&] { return m->windows().empty(); }));
    }
}

TEST_F(Windows, AWindowDestroyedFromOutsideGivesItsTabsBackUnselected)
{
    openLocal();
    TerminalTab *a = openLocal();
    TerminalTab *b = openLocal();
    DetachedWindow *window = awaitTask(m->detachTab(a));
    m->moveToWindow(b, window, 0);
    EXPECT_EQ(window->tabs()[0].get(), b) << "slot 0 puts it first";
    EXPECT_EQ(window->currentTab(), b) << "and selects it";
    c->showTab(0);
    delete window->view();
    ASSERT_TRUE(spinUntil([&] { return m->windows().empty(); }));
    ASSERT_EQ(c->tabs().size(), 3u);
    EXPECT_EQ(c->active(), 0) << "the shown tab stays shown";
    EXPECT_TRUE(windowsLiveConnected(a->pane()) && windowsLiveConnected(b->pane()))
        << "no session ends with its window";
}

TEST_F(Windows, ATabMovesToASlotCountedBeforeTheMove)
{
    TerminalTab *a = openLocal();
    TerminalTab *b = openLocal();
    TerminalTab *d = openLocal();
    DetachedWindow *window = awaitTask(m->detachTab(a));
    m->moveToWindow(b, window, std::nullopt);
    m->moveToWindow(d, window, std::nullopt);
    window->show(2);
    struct Case {
        TerminalTab *tab;
        int slot;
        std::vector<TerminalTab *> order;
    } cases[] = {
        {a, 2, {b, a, d}}, // position 0 to slot 2 lands at 1
        {a, 2, {b, a, d}}, // the gap after itself leaves it in place
        {d, 0, {d, b, a}},
        {b, 9, {d, a, b}}, // past the end: last
    };
    for (const Case &test : cases) {
        window->moveTabToSlot(test.tab, test.slot);
        std::vector<TerminalTab *> order;
        for (const auto &tab : window->tabs()) order.push_back(tab.get());
        EXPECT_EQ(order, test.order);
        EXPECT_EQ(window->currentTab(), d) << "the selected tab stays selected";
    }
    EXPECT_EQ(window->view()->tabBar()->tabText(0), QStringLiteral("Local terminal"));
    ASSERT_NE(WindowManager::current(), nullptr);
    EXPECT_EQ(&WindowManager::current()->sessionTabs(), c);
}

TEST_F(Windows, OnePaneInADetachedWindowKeepsEverySessionInThatWindow)
{
    openLocal();
    TerminalTab *tab = openLocal();
    c->fillFromOpenTabs = true;
    DetachedWindow *window = awaitTask(m->detachTab(tab));
    ASSERT_TRUE(activate(window->view()));
    window->view()->menuBar()->run(Command::twoSide);
    ASSERT_EQ(tab->panes.size(), 2u) << "a new pane, none taken from the main window";
    EXPECT_EQ(c->tabs().size(), 1u);
    const auto panes = tab->panes;
    ASSERT_TRUE(spinUntil([&] { return windowsLiveConnected(*panes[1]); }, 15000));
    c->unsplit(tab);
    EXPECT_EQ(tab->panes.size(), 2u) << "the main window's unsplit leaves another window's tab alone";
    window->view()->menuBar()->run(Command::onePane);
    ASSERT_EQ(window->tabs().size(), 2u);
    EXPECT_EQ(tab->panes.size(), 1u);
    EXPECT_EQ(c->tabs().size(), 1u);
    for (const auto &pane : panes) EXPECT_TRUE(!pane->disposed() && windowsLiveConnected(*pane));
}

TEST_F(Windows, TabsAndPanesDropWhereTheScreenPointLies)
{
    TerminalTab *a = openLocal();
    TerminalTab *b = openLocal();
    TerminalTab *d = openLocal();
    DetachedWindow *window = awaitTask(m->detachTab(a, windowsLiveAt(1000, 0)));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->view()->frameGeometry().topLeft(), QPoint(1000, 0)) << "placed by the host at the frame";
    windowsLiveSettle();

    // Over the detached window's tab strip, right of its first tab: slot 1, selected there.
    QTabBar *strip = window->view()->tabBar();
    const QPoint inStrip = strip->mapTo(window->view(), strip->tabRect(0).topRight() + QPoint(10, 4));
    const QPoint global = window->view()->geometry().topLeft() + inStrip;
    awaitTask(m->dropTab(b, windowsLiveAt(global.x(), global.y())));
    ASSERT_EQ(window->tabs().size(), 2u);
    EXPECT_EQ(window->tabs()[1].get(), b);
    EXPECT_EQ(window->currentTab(), b);

    // A detached tab over the main window goes back to it (no tab bar registered: at the end).
    awaitTask(m->dropTab(b, windowsLiveAt(300, 300)));
    EXPECT_EQ(c->tabs().back().get(), b);
    EXPECT_EQ(window->tabs().size(), 1u);

    // A main-window tab over the main window, and any tab over no window: a new window there.
    awaitTask(m->dropTab(d, windowsLiveAt(300, 300)));
    DetachedWindow *fresh = m->windowOf(d);
    ASSERT_TRUE(fresh && fresh != window);
    EXPECT_EQ(fresh->view()->frameGeometry(), QRect(300, 300, 900, 560));
    awaitTask(m->dropTab(b, windowsLiveAt(5000, 4000)));
    ASSERT_TRUE(m->windowOf(b));
    EXPECT_EQ(m->windowOf(b)->view()->frameGeometry().topLeft(), QPoint(5000, 4000));

    // A pane of a two-pane tab dropped over another window becomes a tab of its own there.
    c->split(a, true);
    ASSERT_EQ(a->panes.size(), 2u);
    TerminalPane *moving = a->panes[1].get();
    // Its shell connected first: what follows checks that the moves keep it so.
    ASSERT_TRUE(spinUntil([moving] { return windowsLiveConnected(*moving); }, 15000));
    a->focus = 1;
    const QPoint overFresh = fresh->view()->geometry().center();
    awaitTask(m->dropPane(a, moving, windowsLiveAt(overFresh.x(), overFresh.y())));
    EXPECT_EQ(a->panes.size(), 1u);
    EXPECT_EQ(a->focus, 0) << "the focus index stays valid";
    ASSERT_EQ(fresh->tabs().size(), 2u);
    EXPECT_EQ(&fresh->tabs()[1]->pane(), moving);
    EXPECT_EQ(fresh->currentTab(), fresh->tabs()[1].get());
    // The only pane of a tab moves its whole tab.
    awaitTask(m->dropPane(a, &a->pane(), windowsLiveAt(overFresh.x(), overFresh.y())));
    EXPECT_EQ(m->windowOf(a), fresh);
    EXPECT_TRUE(windowsLiveConnected(*moving) && windowsLiveConnected(a->pane()));

    // A restored window is fitted to the present screens: at least 320 by 240, on a screen.
    TerminalTab *restored = openLocal();
    const std::shared_ptr<TerminalTab> restoredTab = c->tabs().back();
    c->releaseTab(restored);
    DetachedWindow *back = awaitTask(m->openRestored({restoredTab}, windowsLiveAt(-5000, -5000, 200, 100)));
    ASSERT_TRUE(back);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame asked for is 320 by 240 at the screen's corner; the window keeps its own least size.
    EXPECT_EQ(back->view()->frameGeometry().topLeft(), screen.topLeft());
    EXPECT_EQ(back->view()->size(), back->view()->minimumSizeHint().expandedTo(back->view()->minimumSize()));
    EXPECT_EQ(back->currentTab(), restored);

    // Content frames: every window with its view id, the main window last.
    const auto frames = awaitTask(m->contentFrames());
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().second, WindowManager::mainViewId);
    EXPECT_EQ(m->handleOfView(fresh->view()->tabBar()), fresh->handle());
    EXPECT_EQ(m->handleOfView(field), 0);
    const auto saved = awaitTask(m->savedFrameOf(fresh));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->x, 300);
    EXPECT_TRUE(saved->monitor.has_value()) << "the frame overlaps the offscreen screen";
}

TEST_F(Windows, MenuItemsFollowTheStateInFront)
{
    struct Case {
        const char *what;
        std::function<MenuBar *()> arrange;
        std::vector<std::pair<Command, bool>> expected;
    };
    std::vector<Case> cases = {
        {"the vault page in front, no window",
         [&] {
             openLocal();
             c->showVault();
             return bar;
         },
         {{Command::closeTab, false},
          {Command::splitSide, false},
          {Command::onePane, false},
          {Command::reconnect, false},
          {Command::moveToNew, false},
          {Command::backToMain, false},
          {Command::hideSensitive, false},
          {Command::closeWindow, true},
          {Command::newTab, true},
          {Command::newLocal, true},
          {Command::palette, true},
          {Command::reopenClosed, false},
          {Command::lock, false}}},
        {"one main tab, not tiled",
         [&] {
             c->showTab(0);
             return bar;
         },
         {{Command::closeTab, true},
          {Command::tile, false},
          {Command::typeToAll, false},
          {Command::twoSide, true},
          {Command::onePane, false},
          {Command::evenSizes, false},
          {Command::disconnect, false},
          {Command::newSessionHere, true},
          {Command::moveToNew, true}}},
        {"a tab of three panes",
         [&] {
             c->split(c->currentTab(), false);
             c->split(c->currentTab(), true);
             return bar;
         },
         {{Command::twoSide, false},
          {Command::twoStacked, false},
          {Command::grid, true},
          {Command::mainAndTwo, true},
          {Command::onePane, true},
          {Command::evenSizes, true}}},
        {"two main tabs, then tiled",
         [&] {
             openLocal();
             c->setTiled(true);
             return bar;
         },
         {{Command::tile, true}, {Command::typeToAll, true}}},
        {"a closed tab to reopen",
         [&] {
             c->setTiled(false);
             c->closeTab(c->tabs().back().get());
             return bar;
         },
         {{Command::reopenClosed, true}, {Command::tile, false}}},
        {"a detached window in front",
         [&] {
             openLocal();
             DetachedWindow *window = awaitTask(m->detachTab(c->tabs().back().get()));
             EXPECT_TRUE(activate(window->view()));
             return window->view()->menuBar();
         },
         {{Command::tile, false},
          {Command::typeToAll, false},
          {Command::rename, false},
          {Command::backToMain, true},
          {Command::closeWindow, true},
          {Command::closeTab, true},
          {Command::splitSide, true}}},
    };
    for (Case &test : cases) {
        MenuBar *menus = test.arrange();
        windowsLiveSettle();
        menus->rebuild();
        for (const auto &[command, on] : test.expected)
            EXPECT_EQ(menus->action(command)->isEnabled(), on) << test.what << ": command " << int(command);
    }

    // Every menu in order; the Window menu lists the detached window by its tab.
    EXPECT_EQ(bar->menuTitles(), QStringList({"Quorvane", "File", "Edit", "View", "Session", "Window", "Help"}));
    bar->rebuild();
    auto *windowMenu = bar->findChild<QMenu *>(QStringLiteral("menu-window"));
    ASSERT_TRUE(windowMenu);
    QStringList entries;
    for (QAction *entry : windowMenu->actions()) entries << entry->text();
    EXPECT_TRUE(entries.contains(QStringLiteral("Local terminal"))) << entries.join('|').toStdString();

    // The settings window in front: one "Close window" that closes it.
    bool settingsClosed = false;
    m->settingsInFront = [] { return true; };
    m->closeSettings = [&] { settingsClosed = true; };
    bar->rebuild();
    auto *file = bar->findChild<QMenu *>(QStringLiteral("menu-file"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->actions().contains(bar->action(Command::closeSettings)));
    EXPECT_FALSE(file->actions().contains(bar->action(Command::closeTab)));
    bar->run(Command::closeSettings);
    EXPECT_TRUE(settingsClosed);
    m->settingsInFront = nullptr;

    // Importing known hosts through the core: what the core answers is shown in the window in
    // front, and nothing reaches the vault when the import fails.
    ASSERT_TRUE(activate(main.get()));
    const size_t known = model->data.knownHosts.size();
    bar->run(Command::importKnownHosts);
    kit::Toast *toast = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (toast = main->findChild<kit::Toast *>()) != nullptr; }));
    if (toast->text().startsWith(QStringLiteral("Nothing was imported: ")))
        EXPECT_EQ(model->data.knownHosts.size(), known) << toast->text().toStdString();
    else EXPECT_TRUE(toast->text().contains(QStringLiteral(" already there"))) << toast->text().toStdString();

    // Command suggestions off: no "Ask for a command".
    appdata::DevicePrefs::shared().commandAssist = false;
    bar->rebuild();
    auto *edit = bar->findChild<QMenu *>(QStringLiteral("menu-edit"));
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->actions().contains(bar->action(Command::ask)));
}

TEST_F(Windows, LinuxChordsRouteToTheirCommands)
{
    openLocal();
    TerminalTab *tab = openLocal();
    DetachedWindow *window = awaitTask(m->detachTab(tab));
    ASSERT_TRUE(activate(window->view()));
    window->show(0);
    windowsLiveSettle();
    auto keys = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, key, mods);
        windowsLiveSettle();
    };
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    ASSERT_TRUE(qobject_cast<terminal::TerminalView *>(QApplication::focusWidget()));

    struct Case {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::function<bool()> happened;
    } inTerminal[] = {
        {"Ctrl+Shift+D splits side by side", Qt::Key_D, ctrlShift,
         [&] { return tab->panes.size() == 2 && !tab->splitDown; }},
        {"Ctrl+Alt+Shift+D splits top and bottom", Qt::Key_D, ctrlShift | Qt::AltModifier,
         [&] { return tab->panes.size() == 3 && tab->splitDown; }},
        {"Ctrl+Alt+3 lays four in a grid, taken from the terminal", Qt::Key_3, Qt::ControlModifier | Qt::AltModifier,
         [&] { return tab->panes.size() == 4; }},
        {"Ctrl+= zooms in, taken from the terminal", Qt::Key_Equal, Qt::ControlModifier,
         [&] { return c->font().size == 14; }},
        {"Ctrl+0 goes back to 13 points", Qt::Key_0, Qt::ControlModifier, [&] { return c->font().size == 13; }},
        {"Ctrl+- zooms out", Qt::Key_Minus, Qt::ControlModifier, [&] { return c->font().size == 12; }},
        {"Ctrl+Shift+F opens the find bar", Qt::Key_F, ctrlShift, [&] { return tab->findOpen; }},
        {"Ctrl+Shift+L opens a local terminal", Qt::Key_L, ctrlShift, [&] { return c->tabs().size() == 2; }},
    };
    for (const Case &test : inTerminal) {
        ASSERT_TRUE(activate(window->view()));
        window->show(0);
        windowsLiveSettle();
        keys(test.key, test.mods);
        EXPECT_TRUE(spinUntil(test.happened, 3000)) << test.what;
    }
    // Back to the main window and out again through the Window menu's items.
    ASSERT_TRUE(activate(window->view()));
    window->view()->menuBar()->run(Command::backToMain);
    EXPECT_EQ(c->tabs().back().get(), tab);
    EXPECT_TRUE(m->windows().empty());
    c->showTab(int(c->tabs().size()) - 1);
    ASSERT_TRUE(activate(main.get()));
    bar->run(Command::moveToNew);
    ASSERT_EQ(m->windows().size(), 1u);
    window = m->windows()[0];
    ASSERT_TRUE(spinUntil([&] { return window->view()->isVisible(); }));
    EXPECT_EQ(window->currentTab(), tab);
    EXPECT_EQ(tab->panes.size(), 4u) << "its panes came along";

    // Ctrl+Shift+W closes the tab in front (the detached one), which takes its window along.
    ASSERT_TRUE(activate(window->view()));
    keys(Qt::Key_W, ctrlShift);
    EXPECT_TRUE(spinUntil([&] { return m->windows().empty(); })) << "Ctrl+Shift+W";
    EXPECT_FALSE(c->closedTabs().empty());

    // In the main window, over a text field.
    ASSERT_TRUE(activate(main.get()));
    field->setFocus();
    windowsLiveSettle();
    // A closed local terminal of one pane comes back.
    c->closeTab(c->tabs().back().get());
    const size_t before = c->tabs().size();
    keys(Qt::Key_T, ctrlShift | Qt::AltModifier);
    EXPECT_TRUE(spinUntil([&] { return c->tabs().size() == before + 1; })) << "Ctrl+Alt+Shift+T reopens";
    ASSERT_TRUE(activate(main.get()));
    field->setFocus();
    keys(Qt::Key_T, ctrlShift);
    EXPECT_EQ(c->active(), pageNewTab) << "Ctrl+Shift+T shows the new-tab page";
    field->setFocus();
    keys(Qt::Key_N, ctrlShift);
    EXPECT_TRUE(spinUntil([&] { return m->windows().size() == 1; })) << "Ctrl+Shift+N opens a new window";
    // Paste goes into the focused field, not a terminal.
    ASSERT_TRUE(activate(main.get()));
    field->setFocus();
    field->clear();
    QApplication::clipboard()->setText(QStringLiteral("pasted text"));
    keys(Qt::Key_V, ctrlShift);
    EXPECT_EQ(field->text(), QStringLiteral("pasted text"));
}

TEST_F(Windows, ALockedAppRunsNoCommand)
{
    AppLock lock;
    c->setAppLock(&lock);
    openLocal();
    TerminalTab *tab = openLocal();
    DetachedWindow *window = awaitTask(m->detachTab(tab));
    ASSERT_TRUE(activate(window->view()));
    window->show(0);
    windowsLiveSettle();
    QPointer<QWidget> terminal = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<terminal::TerminalView *>(terminal.data()));

    awaitTask(lock.lockNow());
    windowsLiveSettle();
    EXPECT_TRUE(window->view()->showsCover());
    EXPECT_FALSE(terminal->isVisible()) << "the terminals are off stage";
    EXPECT_FALSE(window->view()->tabBar()->isVisible()) << "and so are the tabs' names";
    EXPECT_EQ(window->view()->windowTitle(), QStringLiteral("Quorvane"));
    EXPECT_EQ(bar->menuTitles(), QStringList({"Quorvane"}));
    EXPECT_FALSE(bar->action(Command::lock)->isEnabled());

    const auto snapshot = [&] {
        return QStringLiteral("%1/%2/%3/%4/%5/%6/%7")
            .arg(c->tabs().size())
            .arg(m->windows().size())
            .arg(tab->panes.size())
            .arg(c->active())
            .arg(c->font().size)
            .arg(tab->findOpen)
            .arg(tab->pane().session().hideSensitive());
    };
    const QString before = snapshot();
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const std::pair<Qt::Key, Qt::KeyboardModifiers> chords[] = {{Qt::Key_D, ctrlShift},
                                                                {Qt::Key_L, ctrlShift},
                                                                {Qt::Key_T, ctrlShift},
                                                                {Qt::Key_W, ctrlShift},
                                                                {Qt::Key_N, ctrlShift},
                                                                {Qt::Key_F, ctrlShift},
                                                                {Qt::Key_Q, ctrlShift},
                                                                {Qt::Key_Equal, Qt::ControlModifier},
                                                                {Qt::Key_3, Qt::ControlModifier | Qt::AltModifier}};
    for (QWidget *target : {static_cast<QWidget *>(window->view()), terminal.data(), static_cast<QWidget *>(field)}) {
        for (const auto &[key, mods] : chords) QTest::keyClick(target, key, mods);
        windowsLiveSettle();
    }
    // Not even an action triggered in code runs, wherever its widget is.
    for (MenuBar *menus : {bar, window->view()->menuBar()})
        for (int command = int(Command::checkUpdates); command <= int(Command::feedback); ++command) {
            if (Command(command) == Command::quit) continue;
            menus->action(Command(command))->trigger();
            menus->run(Command(command));
        }
    windowsLiveSettle();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(cardIn(window->context()), nullptr) << "no close question either";
    c->setAppLock(nullptr);
}

namespace {

// The window with its menu bar, and the open menu drawn where it opened.
QImage withOpenMenu(QWidget *window, QMenu *menu)
{
    QImage image = window->grab().toImage();
    QPainter p(&image);
    const QPoint where = window->mapFromGlobal(menu->pos());
    p.drawPixmap(where, menu->grab());
    return image;
}

} // namespace

TEST_F(Windows, ScreenshotsOfTheMenusAndADetachedWindow)
{
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        const QString suffix = brightness == kit::Brightness::dark ? "-dark.png" : "-light.png";
        TerminalTab *tab = openLocal();
        c->split(tab, false);
        ASSERT_TRUE(spinUntil([&] { return windowsLiveConnected(*tab->panes[1]); }, 15000));
        // Typed before the prompt, the command's echo stood above the prompt in the picture.
        ASSERT_TRUE(shellprompt::waitForPrompt(tab->panes[0]->session()));
        tab->panes[0]->session().write("printf 'detached window\\n'\r");
        TerminalTab *second = openLocal();
        DetachedWindow *window = awaitTask(m->detachTab(tab, windowsLiveAt(40, 40)));
        m->moveToWindow(second, window, std::nullopt);
        window->show(0);
        ASSERT_TRUE(spinUntil([&] { return windowsLiveShows(*tab->panes[0], QStringLiteral("detached window")); }));
        ASSERT_TRUE(activate(window->view()));
        windowsLiveSettle();
        windowsLiveSettleForPicture();
        EXPECT_TRUE(window->view()->grab().save(windowsLiveOutputPath(QStringLiteral("detached-window") + suffix)));
        {
            AppLock lock;
            c->setAppLock(&lock);
            awaitTask(lock.lockNow());
            windowsLiveSettle();
            EXPECT_TRUE(
                window->view()->grab().save(windowsLiveOutputPath(QStringLiteral("detached-window-locked") + suffix)));
            c->setAppLock(nullptr);
            windowsLiveSettle();
        }

        // The View menu open over the detached window's tab of two panes.
        MenuBar *menus = window->view()->menuBar();
        auto *view = menus->findChild<QMenu *>(QStringLiteral("menu-view"));
        ASSERT_TRUE(view);
        menus->setActiveAction(view->menuAction());
        ASSERT_TRUE(spinUntil([&] { return view->isVisible(); }, 3000));
        windowsLiveSettle();
        EXPECT_TRUE(
            withOpenMenu(window->view(), view).save(windowsLiveOutputPath(QStringLiteral("menu-bar-view") + suffix)));
        view->hide();
        windowsLiveSettle();

        // The File menu of the main window with the vault page in front.
        ASSERT_TRUE(activate(main.get()));
        auto *file = bar->findChild<QMenu *>(QStringLiteral("menu-file"));
        ASSERT_TRUE(file);
        bar->setActiveAction(file->menuAction());
        ASSERT_TRUE(spinUntil([&] { return file->isVisible(); }, 3000));
        windowsLiveSettle();
        EXPECT_TRUE(
            withOpenMenu(main.get(), file).save(windowsLiveOutputPath(QStringLiteral("menu-bar-file") + suffix)));
        file->hide();
        for (const auto &each : c->allTabs()) c->closeTab(each.get());
        ASSERT_TRUE(spinUntil([&] { return m->windows().empty(); }));
    }
    kit::applyAppearance(kit::Brightness::dark);
}
